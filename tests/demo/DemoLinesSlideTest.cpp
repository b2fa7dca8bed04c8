// The demo's lines slide: a violet ribbon multiplied into the dusk sky, shooting stars, a waving rope and fireflies
// drawn over the still picture.
#include "tools/DemoProjectFixture.h"

namespace {

using namespace demotest;

// The 1280 x 720 picture fits the 640 x 400 unit at half size between bars of 20 rows.
std::uint32_t PictureUnder(const CpuImage& picture, int x, int y)
{
    return PictureAt(picture, 1280, 720, 2 * x, 2 * (y - 20));
}

TEST_F(DemoProjectTest, TheLinesSlideMultipliesARibbonAndDrawsLinesAndFirefliesOverDusk)
{
    Prepare();
    const CpuImage a = GoToSlide(L"Lines", 3.0f);
    const CpuImage b = FrameAt(now + 0.5f);
    const CpuImage picture = CurrentPicture();
    EXPECT_TRUE(AllBlack(a, 0, 0, kWidth, 18));
    EXPECT_GT(MeanDifference(a, b, 0, 22, kWidth, 378), 0.5) << "the lines and the fireflies stood still";

    // The ribbon crosses the middle of the sky at picture (640, 280): darker there than the picture.
    int darker = 0, samples = 0;
    for (int x = 280; x <= 360; x += 8, ++samples)
        darker += Brightest(a.At(x, 160)) + 20 < Brightest(PictureUnder(picture, x, 160));
    EXPECT_GT(darker, samples * 3 / 4) << "the multiplied ribbon does not darken the sky";

    // Below it, the rope and the fireflies light the mountains.
    int brighter = 0;
    samples = 0;
    for (int y = 200; y < 370; y += 4)
        for (int x = 8; x < kWidth - 8; x += 4, ++samples)
            brighter += Brightest(a.At(x, y)) > Brightest(PictureUnder(picture, x, y)) + 24;
    EXPECT_GT(brighter, samples / 100) << "no rope or fireflies over the mountains";
}

} // namespace
