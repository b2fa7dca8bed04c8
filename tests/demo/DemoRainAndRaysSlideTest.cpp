// The demo's rain on the window at dusk as the player draws it: drops on the pane showing the dusk beyond them
// turned about, sliding on, and warm rays drifting through the sky behind the glass.
#include "tools/DemoProjectFixture.h"

#include "effects/particle/KR_RainOnGlass.h"
#include "effects/particle/KR_RayOfLight.h"

namespace {

using namespace demotest;

class DemoRainAndRaysSlideTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        if (!HasFatalFailure())
            Prepare();
    }

    // The dusk (1280 x 720) as it is fitted into the unit: 16:9 into 640 x 400 from y = 20.
    static std::uint32_t PictureAtScreen(const CpuImage& picture, int x, int y)
    {
        return PictureAt(picture, 1280, 720, x * 2, (y - 20) * 2);
    }
    static int Warmth(std::uint32_t argb) { return Channel(argb, 16) - Channel(argb, 0); }
};

TEST_F(DemoRainAndRaysSlideTest, DropsShowTheDuskTurnedAboutAndRaysLightTheSky)
{
    const CpuImage image = GoToSlide(L"Rain on glass", 3.0f);
    const KR_SlideContainer* slide = show->CurrentSlide();
    ASSERT_NE(slide, nullptr);
    ASSERT_EQ(slide->layers.size(), 2u);
    const CpuImage picture = CurrentPicture();

    // Left of the rays' quad, the sky grows warmer downwards: a pixel warmer than the dusk at its own place shows
    // the dusk from further down, seen through a drop (dimming and white highlights never warm a pixel).
    int turned = 0;
    for (int y = 24; y < 376; ++y)
        for (int x = 0; x < 150; ++x)
            turned += Warmth(image.At(x, y)) > Warmth(PictureAtScreen(picture, x, y)) + 30;
    EXPECT_GT(turned, 40) << "drops turning the dusk about";

    CpuImage later;
    for (int frame = 0; frame < 20; ++frame)
        later = FrameAt(now + 0.05f);
    EXPECT_GT(MeanDifference(image, later, 0, 20, 640, 380), 0.5) << "drops land and slide, rays drift";

    // Under the sun, in the middle of the rays' band (their ends fade), rays add warm light; they pulse, so the
    // brighter of the two frames counts.
    auto lit = [&](const CpuImage& frame) {
        int count = 0;
        for (int y = 110; y < 290; ++y)
            for (int x = 300; x < 640; ++x) {
                const std::uint32_t p = frame.At(x, y), q = PictureAtScreen(picture, x, y);
                count += Channel(p, 16) > Channel(q, 16) + 15 && Channel(p, 8) + 4 >= Channel(q, 8);
            }
        return count;
    };
    EXPECT_GT(std::max(lit(image), lit(later)), 340 * 180 / 50) << "rays of light";
    if (HasFailure()) {
        testsupport::SaveFailureImage(image, "rain");
        testsupport::SaveFailureImage(later, "later");
    }
}

} // namespace
