// The demo's generator slide as the player draws it: twinkling stars and an aurora in the dusk's sky, and a fan of
// rays swinging from the sun, each compared with the bare picture.
#include "tools/DemoProjectFixture.h"

namespace {

using namespace demotest;

class DemoGeneratorSlideTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (!HasFatalFailure())
            Prepare();
    }

    // The dusk (1280 x 720) fitted into 640 x 400 from y = 20: how much brighter the frame is than the picture over
    // a rectangle of the screen, and the share of its pixels that are clearly brighter.
    void Brighter(const CpuImage& image, const CpuImage& picture, int left, int top, int right, int bottom,
                  double& mean, double& share)
    {
        double sum = 0;
        int lit = 0, n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x, ++n) {
                const std::uint32_t p = PictureAt(picture, 1280, 720, x * 2, (y - 20) * 2);
                const int d = Brightest(image.At(x, y)) - Brightest(p);
                sum += d;
                lit += d > 30;
            }
        mean = sum / n;
        share = static_cast<double>(lit) / n;
    }
};

TEST_F(DemoGeneratorSlideTest, StarsAuroraAndRaysLightTheDusk)
{
    const CpuImage image = GoToSlide(L"Stars, aurora and rays", 3.0f);
    const CpuImage picture = CurrentPicture();
    double mean = 0, share = 0;
    // The rays around the sun at (430, 255) on the screen.
    Brighter(image, picture, 330, 180, 530, 330, mean, share);
    EXPECT_GT(mean, 8.0) << "the rays brighten the sky around the sun";
    // The aurora's band across the upper sky: greener than the picture.
    int greener = 0;
    for (int y = 40; y < 150; y += 2)
        for (int x = 0; x < kWidth; x += 2) {
            const std::uint32_t p = PictureAt(picture, 1280, 720, x * 2, (y - 20) * 2);
            greener += Channel(image.At(x, y), 8) > Channel(p, 8) + 25;
        }
    EXPECT_GT(greener, 1500) << "the aurora";
    // Stars: small bright points in the dark sky at the upper left, away from the sun.
    Brighter(image, picture, 0, 20, 200, 60, mean, share);
    EXPECT_GT(share, 0.002) << "stars";
    EXPECT_TRUE(AllBlack(image, 0, 0, kWidth, 18)) << "the bars";
    const CpuImage later = FrameAt(now + 1.0f);
    EXPECT_GT(MeanDifference(image, later, 0, 20, kWidth, 380), 0.5) << "the layers move";
    if (HasFailure()) {
        testsupport::SaveFailureImage(image, "generator");
        testsupport::SaveFailureImage(later, "later");
    }
}

} // namespace
