// The catalogue's slide of the text layers as the player draws it: each text sprite, text on the effect-sprite
// chain, 2D and 3D text, alone over the picture, shows its letters in its own band; the scrolling ones move.
#include "CatalogueSlideFixture.h"

#include <iterator>
#include <vector>

namespace {

using namespace demotest;

using CatalogueTextTest = CatalogueSlideTest;

// The band of a text 240 design pixels wide across the middle, from the design row top, 20 rows high.
constexpr LayerPlace Band(const char* what, int top, int least)
{
    return {what, {80, 2 * top, 560, 2 * top + 40}, {76, 2 * top - 4, 564, 2 * top + 44}, least};
}

const LayerPlace kPlaces[] = {
    Band("KR_StaticText", 20, 3000),
    Band("KR_ScrollingTex, scrolling up through its quad", 45, 2000),
    Band("KR_TextLink", 70, 3000),
    Band("KR_StaticTextConstructor", 95, 3000),
    Band("KR_ScrollingTextConstructor, scrolling to the left", 120, 1000),
    Band("KR_TextLinkConstructor", 145, 3000),
    Band("ZEL_2DTex", 175, 1200),
    // Nine letters of 3 x 21 design pixels a cell about the middle.
    {"ZEL_3DTex", {160, 178, 480, 222}, {150, 170, 490, 230}, 2000},
};

TEST_F(CatalogueTextTest, EachTextLayerShowsInItsBandAndTheScrollingOnesMove)
{
    GoToSlide(L"Catalogue: text", 2.0f);
    std::vector<KR_SafePtr<KR_ABObj>>& layers = show->CurrentSlide()->layers;
    ASSERT_EQ(layers.size(), std::size(kPlaces));
    EnableOnly(-1);
    const CpuImage bare = FrameAt(now + 0.05f);
    for (std::size_t i = 0; i < std::size(kPlaces); ++i) {
        SCOPED_TRACE(kPlaces[i].what);
        EnableOnly(static_cast<int>(i));
        ExpectShownIn(FrameAt(now + 0.05f), bare, kPlaces[i]);
    }

    // Half a second later the scrolling texts stand elsewhere in their bands.
    for (int i : {1, 4}) {
        SCOPED_TRACE(kPlaces[i].what);
        EnableOnly(i);
        const CpuImage first = FrameAt(now + 0.05f);
        const CpuImage later = FrameAt(now + 0.5f);
        EXPECT_GT(ChangedIn(later, first, kPlaces[i].where), 500)
            << testsupport::SaveFailureImage(first, "first") << " then " << testsupport::SaveFailureImage(later, "later");
    }
}

} // namespace
