// The demo's smoke slide as the player draws it: the explosion burning above the far hills, the camp fire and its
// smoke, fireflies over the meadow and the bird in the sky, each compared with the bare valley picture.
#include "tools/DemoProjectFixture.h"

namespace {

using namespace demotest;

class DemoSmokeSlideTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (!HasFatalFailure())
            Prepare();
    }

    // The valley (1280 x 720) fitted into 640 x 400 from y = 20: the mean brightening of a screen rectangle over
    // the picture, the mean gain of one channel, and the share of its pixels clearly brighter.
    struct Change {
        double brighter = 0, red = 0, lit = 0;
    };
    Change Compare(const CpuImage& image, const CpuImage& picture, int left, int top, int right, int bottom)
    {
        Change c;
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x, ++n) {
                const std::uint32_t p = PictureAt(picture, 1280, 720, x * 2, (y - 20) * 2);
                const std::uint32_t q = image.At(x, y);
                const int d = Brightest(q) - Brightest(p);
                c.brighter += d;
                c.red += Channel(q, 16) - Channel(p, 16);
                c.lit += d > 30;
            }
        c.brighter /= n;
        c.red /= n;
        c.lit /= n;
        return c;
    }
};

TEST_F(DemoSmokeSlideTest, ExplosionSmokeFireAndSpritesOverTheValley)
{
    const CpuImage image = GoToSlide(L"Smoke", 3.0f);
    const CpuImage picture = CurrentPicture();
    const Change explosion = Compare(image, picture, 440, 160, 490, 210);   // around (930, 330)
    EXPECT_GT(explosion.brighter, 60.0) << "the explosion burns above the hills";
    EXPECT_GT(explosion.red, 60.0) << "in fire colours";
    const Change outside = Compare(image, picture, 560, 60, 630, 100);
    EXPECT_LT(outside.brighter, 3.0) << "the sky beside it is the picture's";
    const Change fire = Compare(image, picture, 155, 300, 175, 325);      // the fire at (330, 590)
    EXPECT_GT(fire.red, 60.0) << "the camp fire";
    const Change smoke = Compare(image, picture, 150, 180, 200, 270);     // the plume above it
    EXPECT_GT(smoke.brighter, 10.0) << "the smoke";
    const Change meadow = Compare(image, picture, 245, 262, 455, 337);    // the fireflies' region
    EXPECT_GT(meadow.lit, 0.002) << "fireflies";
    EXPECT_TRUE(AllBlack(image, 0, 0, kWidth, 18)) << "the bars";

    const CpuImage later = FrameAt(now + 0.7f);
    EXPECT_GT(MeanDifference(image, later, 0, 20, kWidth, 380), 0.5) << "the layers move";
    EXPECT_GT(MeanDifference(image, later, 0, 60, kWidth, 150), 0.05) << "the bird flies";
    if (HasFailure()) {
        testsupport::SaveFailureImage(image, "smoke");
        testsupport::SaveFailureImage(later, "later");
    }
}

} // namespace
