#pragma once
// A catalogue slide as the player draws it, with its layers switched on one at a time.
#include "DemoProjectFixture.h"

#include "scene/KR_ABObj.h"
#include "scene/KR_SlideContainer.h"

#include <cstdlib>
#include <vector>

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

    // Only the current slide's layer at the index enabled (none for -1).
    void EnableOnly(int index)
    {
        std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
        for (std::size_t i = 0; i < layers.size(); ++i)
            layers[i]->SetEnabled(static_cast<int>(i) == index);
    }
};

} // namespace demotest
