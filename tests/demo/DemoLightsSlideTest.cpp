// The demo's 2D-light slides as the player draws them: drops ringing on the lagoon's water, code raining over the
// nebula's light, the dusk in a glass ball on its stand, and a lake mirroring the dusk's mountains.
#include "tools/DemoProjectFixture.h"

#include "effects/lights/FakeLake2D.h"
#include "effects/lights/KR_GlassBallLight.h"

#include <cstdlib>

namespace {

using namespace demotest;

class DemoLightsSlideTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (!HasFatalFailure())
            Prepare();
    }

    // The picture of the current slide as it is fitted into the unit: 16:9 into 640 x 400 from y = 20.
    std::uint32_t PictureAtScreen(const CpuImage& picture, unsigned width, unsigned height, int x, int y)
    {
        const float scale = static_cast<float>(kWidth) / static_cast<float>(width);
        const float top = (kHeight - static_cast<float>(height) * scale) / 2;
        return PictureAt(picture, width, height, static_cast<int>(x / scale), static_cast<int>((y - top) / scale));
    }
};

TEST_F(DemoLightsSlideTest, DropsRingOnTheLagoonsWater)
{
    std::srand(1); // the drops fall as they do whatever the other slides drew at their making
    const CpuImage first = GoToSlide(L"Water ring", 3.0f);
    CpuImage later;
    for (int frame = 0; frame < 10; ++frame)
        later = FrameAt(now + 0.05f);
    // 4:3 into 16:10: the picture spans x 53 to 587.
    EXPECT_GT(LitShare(first, 60, 0, 580, 400), 0.95) << "the lagoon under the water";
    EXPECT_TRUE(AllBlack(first, 0, 0, 50, 400)) << "the bars";
    EXPECT_GT(MeanDifference(first, later, 60, 0, 580, 400), 1.0) << "the rings spread";
    if (HasFailure()) {
        testsupport::SaveFailureImage(first, "first");
        testsupport::SaveFailureImage(later, "later");
    }
}

TEST_F(DemoLightsSlideTest, CodeRainsOverTheNebulasLight)
{
    GoToSlide(L"Matrix code", 2.0f);
    CpuImage image;
    for (int frame = 0; frame < 40; ++frame) // the code moves on with every frame drawn
        image = FrameAt(now + 0.05f);
    int green = 0, lit = 0;
    for (int y = 20; y < 380; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = image.At(x, y);
            lit += Brightest(p) > 40;
            green += Channel(p, 8) > 40 && Channel(p, 8) > 2 * Channel(p, 16) && Channel(p, 8) > 2 * Channel(p, 0);
        }
    const int area = kWidth * 360;
    EXPECT_GT(green, area / 200) << "green glyphs";
    EXPECT_GT(green, lit * 6 / 10) << "on black: what is lit is code, green but for the white heads";
    EXPECT_LT(lit, area / 2);
    if (HasFailure())
        testsupport::SaveFailureImage(image);
}

TEST_F(DemoLightsSlideTest, TheDuskSwingsInAGlassBallOnItsStand)
{
    const CpuImage image = GoToSlide(L"Glass ball", 3.0f);
    const CpuImage later = FrameAt(now + 1.0f);
    // The gradient backdrop at the sides: deep blue at the top.
    const std::uint32_t side = image.At(20, 40);
    EXPECT_GT(Channel(side, 0), Channel(side, 16) + 20) << std::hex << side;
    // The ball: the dusk's colours in the middle, moving as the ball swings.
    EXPECT_GT(LitShare(image, 280, 150, 360, 230), 0.9);
    EXPECT_GT(MeanDifference(image, later, 200, 80, 440, 300), 2.0) << "the picture swings";
    if (HasFailure()) {
        testsupport::SaveFailureImage(image, "ball");
        testsupport::SaveFailureImage(later, "later");
    }
}

TEST_F(DemoLightsSlideTest, ALakeMirrorsTheDusksMountains)
{
    const CpuImage image = GoToSlide(L"Lake", 3.0f);
    auto* lake = dynamic_cast<FakeLake2D*>(show->CurrentSlide()->root.Get());
    ASSERT_NE(lake, nullptr);
    EXPECT_NE(lake->bumpTexture, nullptr) << "the stored V8U8 bump map";
    const CpuImage picture = CurrentPicture();
    // Lake level 40: the lower 0.3 of the picture (from y = 272) is water.
    int land = 0, water = 0;
    for (int y = 30; y < 370; y += 4)
        for (int x = 0; x < kWidth; x += 4) {
            const int d = testsupport::ColorDistance(image.At(x, y), PictureAtScreen(picture, 1280, 720, x, y));
            (y < 260 ? land : water) += d > 40;
        }
    EXPECT_LT(land, 40) << "the land is the picture";
    EXPECT_GT(water, 400) << "the water is not";
    if (HasFailure())
        testsupport::SaveFailureImage(image);
}

} // namespace
