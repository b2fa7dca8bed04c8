// The demo's closing slide as the player draws it: the lit 3D letters and the 2D line under them, the text sprites
// over the nebula, the credit line moving along the bottom, and the text effects stored in the project under their
// links.
#include "tools/DemoProjectFixture.h"

#include "text/KR_StaticText.h"
#include "text/ZEL_2DTex.h"
#include "text/ZEL_3DTex.h"

namespace {

using namespace demotest;

class DemoTextSlideTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (!HasFatalFailure())
            Prepare();
    }
};

TEST_F(DemoTextSlideTest, TheTextSpritesShowAndTheCreditLineScrolls)
{
    const CpuImage first = GoToSlide(L"The end", 6.0f);
    const CpuImage later = FrameAt(now + 1.0f);
    const CpuImage bare = BareWidePicture(first);
    // Picture rows 652..684 (the credit line), 566..630 (the farewell on its panel), 524..556 (the small line).
    EXPECT_GT(MeanDifference(first, bare, 0, 346, 640, 362), 8.0) << "the credit line";
    EXPECT_GT(MeanDifference(first, bare, 192, 303, 448, 335), 8.0) << "the farewell and its panel";
    EXPECT_GT(MeanDifference(first, bare, 192, 282, 448, 298), 4.0) << "the small line";
    EXPECT_GT(MeanDifference(first, later, 0, 346, 640, 362), 8.0) << "the credit line moves";
    EXPECT_LT(MeanDifference(first, later, 192, 303, 448, 335), 1.0) << "the farewell stands";
    if (HasFailure()) {
        testsupport::SaveFailureImage(first, "first");
        testsupport::SaveFailureImage(later, "later");
        testsupport::SaveFailureImage(bare, "bare");
    }
}

TEST_F(DemoTextSlideTest, TheTextSpriteEffectsAreStoredInTheProject)
{
    EXPECT_NE(document->GetEffect(ResourceKey(L"common_res.dll", KR_StaticText::kEffectId)), nullptr);
    EXPECT_NE(document->GetEffect(ResourceKey(L"Demo\\text_constructors.fxo", 1)), nullptr);
}

// "THE END" in gold 3D letters at 0.32 of the picture's height, and the 2D line at 0.55 once it has slid in.
TEST_F(DemoTextSlideTest, TheLettersStandLitAndTheLineShowsUnderThem)
{
    const int index = SlideIndex(L"The end");
    ASSERT_GE(index, 0);
    EXPECT_EQ(static_cast<std::size_t>(index), show->Slides().size() - 1) << "the last slide";
    EXPECT_NE(document->GetEffect(ResourceKey(L"common_res.dll", 8110)), nullptr);
    // Past the line's hidden half second and its slide-in of 1.5 s.
    const CpuImage frame = GoToSlide(L"The end", 3.5f);
    const CpuImage bare = BareWidePicture(frame);
    // 16:9 into 640 x 400: 640 x 360 from y = 20, half a screen pixel a picture pixel.
    const auto changed = [&](int top, int bottom) {
        return testsupport::DifferingPixels(frame, bare, 0, top, 640, bottom, 60);
    };
    // The letters: 7 cells of 16 design pixels about y = 230, lit gold faces among them.
    const int lettersTop = 20 + 115 - 30, lettersBottom = 20 + 115 + 30;
    EXPECT_GT(changed(lettersTop, lettersBottom), 3000) << "the 3D letters";
    int gold = 0;
    for (int y = lettersTop; y < lettersBottom; ++y)
        for (int x = 150; x < 490; ++x) {
            const std::uint32_t p = frame.At(x, y);
            gold += Channel(p, 16) > 150 && Channel(p, 8) > 90 && Channel(p, 0) < Channel(p, 16) - 60;
        }
    EXPECT_GT(gold, 1000) << "lit in the font colour";
    // The 2D line about y = 396: letters of 14 screen pixels.
    const int lineY = 20 + 396 / 2;
    EXPECT_GT(changed(lineY - 14, lineY + 14), 1500) << "the 2D line";
    EXPECT_LT(changed(lettersBottom + 4, lineY - 20), 200) << "nothing between them";
    if (HasFailure())
        testsupport::SaveFailureImage(frame, "frame");
}

} // namespace
