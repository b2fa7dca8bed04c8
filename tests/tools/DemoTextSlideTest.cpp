// The demo's closing slide: "THE END" in lit 3D letters above the middle of the dusk and the line of thanks in
// the lower third, once it has slid in.
#include "DemoProjectFixture.h"

#include "text/ZEL_2DTex.h"
#include "text/ZEL_3DTex.h"

namespace {

using namespace demotest;

TEST_F(DemoProjectTest, TheEndSlideShowsTheLettersAndTheLineOfThanks)
{
    Prepare();
    const int index = SlideIndex(L"The end");
    ASSERT_GE(index, 0);
    EXPECT_EQ(static_cast<std::size_t>(index), show->Slides().size() - 1) << "the last slide";
    const KR_SlideContainer& slide = *show->Slides()[static_cast<std::size_t>(index)];
    ASSERT_GE(slide.layers.size(), 2u);

    // Past the thanks' hidden half second and its slide-in of 1.5 s.
    const CpuImage frame = GoToSlide(L"The end", 3.5f);
    const CpuImage picture = CurrentPicture();
    // 16:9 into 640 x 400: 640 x 360 from y = 20, half a screen pixel a picture pixel.
    const auto bare = [&](int x, int y) { return PictureAt(picture, 1280, 720, x * 2, (y - 20) * 2); };
    const auto changed = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 640; ++x)
                n += testsupport::ColorDistance(frame.At(x, y), bare(x, y)) > 60;
        return n;
    };
    // The letters: 7 x 16 design pixels tall about y = 288, 8 screen pixels a cell; lit gold faces among them.
    const int lettersTop = 20 + 144 - 32, lettersBottom = 20 + 144 + 32;
    EXPECT_GT(changed(lettersTop, lettersBottom), 3000) << "the 3D letters";
    int gold = 0;
    for (int y = lettersTop; y < lettersBottom; ++y)
        for (int x = 150; x < 490; ++x) {
            const std::uint32_t p = frame.At(x, y);
            gold += Channel(p, 16) > 150 && Channel(p, 8) > 90 && Channel(p, 0) < Channel(p, 16) - 60;
        }
    EXPECT_GT(gold, 1000) << "lit in the font colour";
    // The line of thanks about y = 547 of the picture: letters of 14 screen pixels.
    const int lineY = 20 + 547 / 2;
    EXPECT_GT(changed(lineY - 14, lineY + 14), 1500) << "the line of thanks";
    // The sky above the letters stays the picture.
    EXPECT_LT(changed(24, 100), 100);
}

} // namespace
