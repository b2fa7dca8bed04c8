#pragma once
// A catalogue slide as the player draws it, whose layers the tests switch on one at a time.
#include "DemoProjectFixture.h"

#include <cstdlib>

namespace demotest {

class CatalogueSlideTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        bytes = CatalogueProject();
        ASSERT_FALSE(bytes.empty()) << "no catalogue at " << VELMORA_CATALOGUE_FILE;
        std::srand(1); // the random draws made with the runtime objects
        Prepare();
    }
};

} // namespace demotest
