// The demo's fireworks slide as the player draws it: two fireworks and a lightning bolt over the night made in code,
// compared with the bare picture.
#include "tools/DemoProjectFixture.h"

#include <cstdlib>

namespace {

using namespace demotest;

class DemoFireworksSlideTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (!HasFatalFailure())
            Prepare();
    }

    // The night (640 x 360) fits 640 x 400 from y = 20, one picture pixel to one screen pixel: the share of the
    // pixels of a rectangle clearly brighter than the picture.
    double BrighterShare(const CpuImage& image, const CpuImage& picture, int left, int top, int right, int bottom)
    {
        int lit = 0, n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x, ++n)
                lit += Brightest(image.At(x, y)) > Brightest(PictureAt(picture, 640, 360, x, y - 20)) + 40;
        return static_cast<double>(lit) / n;
    }
};

TEST_F(DemoFireworksSlideTest, FireworksBurstAndLightningForksOverTheNight)
{
    std::srand(1);
    const CpuImage image = GoToSlide(L"Fireworks", 1.55f);
    const CpuImage picture = CurrentPicture();
    // The red firework's burst around (190, 135) on the screen, some 90 pixels across by now.
    EXPECT_GT(BrighterShare(image, picture, 140, 85, 240, 185), 0.05) << "the red firework";
    EXPECT_LT(BrighterShare(image, picture, 0, 25, 60, 80), 0.01) << "the sky far from the bursts stays dark";
    // The bolt from (540, 20) down to about (490, 200): a bright crossing in most rows of its course.
    int rows = 0, crossed = 0;
    for (int y = 40; y < 200; y += 8, ++rows) {
        const int chord = 540 - (y - 20) * 70 / 265;
        bool lit = false;
        for (int x = std::max(0, chord - 70); x < std::min(kWidth, chord + 70) && !lit; ++x)
            lit = Brightest(image.At(x, y)) > Brightest(PictureAt(picture, 640, 360, x, y - 20)) + 80;
        crossed += lit;
    }
    EXPECT_GT(crossed, rows * 2 / 3) << "the lightning";
    EXPECT_TRUE(AllBlack(image, 0, 0, kWidth, 18)) << "the bars";
    const CpuImage later = FrameAt(now + 0.5f);
    EXPECT_GT(MeanDifference(image, later, 0, 20, kWidth, 380), 0.3) << "the layers move";
    if (HasFailure()) {
        testsupport::SaveFailureImage(image, "fireworks");
        testsupport::SaveFailureImage(later, "later");
    }
}

} // namespace
