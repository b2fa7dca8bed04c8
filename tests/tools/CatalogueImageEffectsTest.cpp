// The catalogue's slide of the image effects as the player draws it: each layer, alone over the picture, shows in
// its place and nowhere else. The region effects change their own cells; the others draw over the whole picture.
#include "CatalogueSlideFixture.h"

#include <climits>
#include <iterator>
#include <vector>

namespace {

using namespace demotest;

constexpr UnitBox kFrame{0, 0, 640, 400};
constexpr UnitBox kNowhere{0, 0, 0, 0};

// The picture in 6 x 4 cells, one per effect in table order: 106.7 x 100 unit pixels each.
constexpr UnitBox Cell(int cell)
{
    return {cell % 6 * 640 / 6, cell / 6 * 100, (cell % 6 + 1) * 640 / 6 + 1, (cell / 6 + 1) * 100};
}

struct Place {
    const char* what;
    UnitBox where;      // it shows here
    UnitBox bounds;     // and nowhere outside
    int least;          // pixels of where that differ clearly from the bare frame
    int most = INT_MAX; // pixels of the frame that may
};

class CatalogueImageEffectsTest : public CatalogueSlideTest {};

TEST_F(CatalogueImageEffectsTest, EachLayerShowsInItsPlace)
{
    GoToSlide(L"Catalogue: image effects", 2.0f);
    const Place places[] = {
        {"KR_BendFX, turning its cell about the middle", Cell(0), Cell(0), 1500},
        {"KR_BumpFX, the soft disc in relief", Cell(1), Cell(1), 1000},
        {"KR_CloudFX, clouds drifting over its cell", Cell(2), Cell(2), 2000},
        {"KR_DayToNight, its cell darkened", Cell(3), Cell(3), 4000},
        {"KR_FireFX, flames in its cell", Cell(4), Cell(4), 2000},
        {"KR_HeatDistortion, its cell shifted by the bump picture 62", Cell(5), Cell(5), 2000},
        {"KR_PerspectiveFX, its cell tilted", Cell(6), Cell(6), 700},
        {"KR_SarnikLinear, waves along its cell", Cell(7), Cell(7), 1000},
        {"KR_SarnikRadial, rings about its middle", Cell(8), Cell(8), 600},
        {"KR_SarnikVortical, a swirl about its middle", Cell(9), Cell(9), 1200},
        {"KR_StretchFX, its cell pulled across the middle", Cell(10), Cell(10), 1200},
        {"KR_WaterfallFX, water falling down its cell", Cell(11), Cell(11), 2000},
        {"KR_ExpandFX, the picture expanded about its centre", kFrame, kFrame, 15000},
        {"KR_LightFX, the picture brightened", kFrame, kFrame, 100000},
        {"KR_LightFX_II, an orange light screened over the picture", kFrame, kFrame, 100000},
        {"KR_MoveFX, the picture moved", kFrame, kFrame, 25000},
        {"KR_PatternBrush, the soft disc tiled over the picture", kFrame, kFrame, 80000},
        {"KR_PatternBrushC, drawing nothing", kNowhere, kNowhere, -1, 0},
        {"KR_RadialWaveFX, rings running out over the picture", kFrame, kFrame, 15000},
        {"KR_RotationFX, the picture turned", kFrame, kFrame, 12000},
        {"KR_WaterFX, the picture under water", kFrame, kFrame, 8000},
        {"KR_WavesFX, waves over the picture", kFrame, kFrame, 8000},
        {"KR_BackgroundCopy, the picture as it is", kNowhere, kFrame, -1, 640 * 400 / 100},
    };
    EachLayerAlone(places, [&](const Place& place, const CpuImage& image, const CpuImage& bare) {
        const int all = ChangedIn(image, bare, kFrame);
        EXPECT_GT(ChangedIn(image, bare, place.where), place.least)
            << testsupport::SaveFailureImage(image, "layer") << " against " << testsupport::SaveFailureImage(bare);
        EXPECT_EQ(all, ChangedIn(image, bare, place.bounds)) << "drawn outside its place";
        EXPECT_LE(all, place.most) << testsupport::SaveFailureImage(image, "layer");
    });
}

} // namespace
