// The demo's particle systems slide as the player draws it: a water jet rising from the foot of the dusk, a vortex
// of golden sparks turning in its sky and stars twinkling above the mountains.
#include "tools/DemoProjectFixture.h"

namespace {

using namespace demotest;

class DemoParticleSystemsSlideTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (!HasFatalFailure())
            Prepare();
    }

    // The pixels of a screen rectangle clearly brighter than the dusk under them (1280 x 720 fitted into 640 x 400:
    // half size from y = 20).
    static int Brighter(const CpuImage& frame, const CpuImage& picture, int left, int top, int right, int bottom)
    {
        int brighter = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const std::uint32_t under = PictureAt(picture, 1280, 720, x * 2, (y - 20) * 2);
                brighter += Brightest(frame.At(x, y)) > Brightest(under) + 40;
            }
        return brighter;
    }
};

TEST_F(DemoParticleSystemsSlideTest, AWaterJetAVortexAndStarsPlayOverTheDusk)
{
    const CpuImage frame = GoToSlide(L"Particle systems", 3.0f);
    const CpuImage picture = CurrentPicture();
    const CpuImage later = FrameAt(now + 0.3f);
    // The jet leaves the foot of the picture at (640, 690), screen (320, 365), and rises some 130 screen pixels.
    EXPECT_GT(Brighter(frame, picture, 290, 220, 350, 365), 150) << "the water jet";
    // The vortex turns about (300, 230), screen (150, 135).
    EXPECT_GT(Brighter(frame, picture, 90, 75, 210, 195), 150) << "the vortex";
    // The stars twinkle in the sky right of the vortex.
    EXPECT_GT(Brighter(frame, picture, 280, 35, 630, 185), 20) << "the stars";
    // The lower left, far from every layer, is the picture.
    EXPECT_LT(Brighter(frame, picture, 10, 290, 110, 375), 10) << "nothing where no layer plays";
    EXPECT_GT(MeanDifference(frame, later, 90, 75, 350, 365), 0.3) << "the particles move";
    if (HasFailure()) {
        testsupport::SaveFailureImage(frame, "frame");
        testsupport::SaveFailureImage(later, "later");
    }
}

} // namespace
