// The demo's closing slide as the player draws it: the text sprites over the nebula, the credit line moving along
// the bottom, and the text-sprite effects stored in the project under their links.
#include "DemoProjectFixture.h"

#include "text/KR_StaticText.h"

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

} // namespace
