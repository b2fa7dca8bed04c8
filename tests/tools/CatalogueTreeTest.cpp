// The catalogue's particle-tree slide as the player draws it: each tree layer (every geometry and emitter kind, the
// trace and the party balloons) shows over the picture at its place on its own.
#include "DemoProjectFixture.h"

#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

using namespace demotest;

class CatalogueTreeTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        bytes = CatalogueProject();
        ASSERT_FALSE(bytes.empty()) << "no catalogue at " << VELMORA_CATALOGUE_FILE;
        std::srand(1); // the swarms' and emitters' random draws, made with the runtime objects
        Prepare();
    }
};

// The picture is 320 x 200 design pixels, drawn twice as large on the 640 x 400 unit; each layer stands at its
// design point, and its emitted particles fly up to 60 design pixels from it.
TEST_F(CatalogueTreeTest, EveryTreeLayerShowsAtItsPlace)
{
    GoToSlide(L"Catalogue: particle tree", 2.0f); // the emitters' particles and the trails are out
    std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
    const struct {
        const char* what;
        int x, y; // design point
    } places[] = {
        {"point geometry", 40, 40},  {"stem over a swarm", 120, 40}, {"trace", 200, 40},
        {"group", 280, 40},          {"circular emitter", 40, 110},  {"sector emitter", 120, 110},
        {"rect emitter", 200, 110},  {"field emitter", 280, 110},    {"stream emitter", 40, 170},
        {"line emitter", 120, 170},  {"path emitter", 200, 170},     {"party balloons", 280, 170},
    };
    ASSERT_EQ(layers.size(), std::size(places));
    EnableOnly(-1);
    const CpuImage bare = FrameAt(now + 0.05f);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(places[i].what);
        EnableOnly(static_cast<int>(i));
        const CpuImage image = FrameAt(now + 0.05f);
        const int x = 2 * places[i].x, y = 2 * places[i].y;
        EXPECT_GT(Brighter(image, bare, x - 130, y - 130, x + 130, y + 130), 40)
            << testsupport::SaveFailureImage(image, "tree") << " against " << testsupport::SaveFailureImage(bare);
    }
}

} // namespace
