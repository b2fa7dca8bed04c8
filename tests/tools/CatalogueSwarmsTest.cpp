// The catalogue's slide of the sprite swarms as the player draws it: each layer, alone over the picture, shows in
// its place and nowhere else. The swarms spread over their placement (the whole picture), the pictures that stand
// at a point show there, the grass stands on the bottom edge and the bolt runs between its two points.
#include "CatalogueSlideFixture.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

using namespace demotest;

constexpr UnitBox kFrame{0, 0, 640, 400};

// A 32-pixel sprite standing at a design point, with a little room for its sway.
constexpr UnitBox StandingAt(int x, int y)
{
    return {2 * x - 36, 2 * y - 36, 2 * x + 36, 2 * y + 36};
}

struct Place {
    const char* what;
    UnitBox where;  // it shows here
    UnitBox bounds; // and nowhere outside
    int least;      // pixels of where that differ clearly from the bare frame
    int frames = 1; // in one of this many frames 0.05 s apart
};

class CatalogueSwarmsTest : public CatalogueSlideTest {};

TEST_F(CatalogueSwarmsTest, EachLayerShowsInItsPlace)
{
    // The frames of the table fall within the slide's hold, before it fades out at 5.5 s.
    GoToSlide(L"Catalogue: swarms", 2.0f);
    const Place places[] = {
        {"KR_BirdConstructor, flying over the picture", kFrame, kFrame, 20000},
        {"KR_DischargeConstructor, standing at (240, 100)", StandingAt(240, 100), StandingAt(240, 100), 1500},
        {"KR_DischargeFXConstructor, a bolt from (40, 40) to (280, 160)",
         {80, 80, 560, 320},
         {30, 20, 610, 380},
         10000},
        {"KR_FishConstructor, swimming over the picture", kFrame, kFrame, 20000},
        {"KR_FlowConstructor, still over the picture", kFrame, kFrame, 20000},
        {"KR_FlowerConstructor, swaying at (160, 100)", StandingAt(160, 100), StandingAt(160, 100), 1500},
        {"KR_FogConstructor, drifting over the picture", kFrame, kFrame, 9000},
        {"KR_GhostConstructor, shown by its manual timeline", kFrame, kFrame, 15000},
        {"KR_GodRayConstructor, rays over the picture", kFrame, kFrame, 50000},
        {"KR_GrassConstructor, blades on the bottom edge", {0, 336, 640, 400}, {0, 320, 640, 400}, 10000},
        {"KR_LightingConstructor, flashing somewhere", kFrame, kFrame, 800, 30},
        {"KR_RainConstructor, drops falling over the picture", kFrame, kFrame, 12000},
        {"KR_SparkleConstructor, over the picture", kFrame, kFrame, 10000},
        {"KR_StatObjConstructor, standing at (80, 100)", StandingAt(80, 100), StandingAt(80, 100), 1500},
    };
    std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
    ASSERT_EQ(layers.size(), std::size(places));
    for (std::size_t i = 0; i < std::size(places); ++i) {
        SCOPED_TRACE(places[i].what);
        EnableOnly(-1);
        const CpuImage bare = FrameAt(now + 0.05f);
        EnableOnly(static_cast<int>(i));
        int most = -1;
        CpuImage shown;
        for (int frame = 0; frame < places[i].frames; ++frame) {
            const CpuImage image = FrameAt(now + 0.05f);
            const int changed = ChangedIn(image, bare, places[i].where);
            if (changed > most) {
                most = changed;
                shown = image;
            }
            EXPECT_EQ(ChangedIn(image, bare, kFrame), ChangedIn(image, bare, places[i].bounds))
                << "drawn outside its place: " << testsupport::SaveFailureImage(image, "layer");
        }
        EXPECT_GT(most, places[i].least) << testsupport::SaveFailureImage(shown, "layer") << " against "
                                         << testsupport::SaveFailureImage(bare);
    }
}

} // namespace
