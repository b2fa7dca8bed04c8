// The catalogue's slide of the 3D objects as the player draws it: the stream of discs, the butterflies and the
// clock, each alone over the picture, show in their places; none covers the picture.
#include "CatalogueSlideFixture.h"

#include <iterator>
#include <vector>

namespace {

using namespace demotest;

using CatalogueObjectsTest = CatalogueSlideTest;

constexpr UnitBox kFrame{0, 0, 640, 400};

TEST_F(CatalogueObjectsTest, EachObjectLayerShowsInItsPlace)
{
    GoToSlide(L"Catalogue: 3D objects", 2.0f);
    const LayerPlace places[] = {
        {"KR_3D_in_2D_array_Constructor, twelve discs streaming across the picture", kFrame, kFrame, 8000},
        {"KR_ButterflyConstructor, three butterflies flying about the picture", kFrame, kFrame, 1500},
        // 100 x 100 design pixels about the middle.
        {"KR_ClockConstructor, the dial in the middle", {220, 100, 420, 300}, {216, 96, 424, 304}, 20000},
    };
    EachLayerAlone(places, [&](const LayerPlace& place, const CpuImage& image, const CpuImage& bare) {
        ExpectShownIn(image, bare, place);
        EXPECT_LT(ChangedIn(image, bare, kFrame), 640 * 400 / 4) << "covers the picture";
    });
}

} // namespace
