// The glass ball light on the device: the composed picture seen through the bump-mapped ball in front of the
// gradient backdrop, and a real device reset.
#include "effects/lights/KR_GlassBallLight.h"

#include "LightDeviceFixture.h"

#include <cstring>

namespace {

using namespace lighttest;

// Each test fills in a ball's fields, calls StartSlide, draws frames at chosen times and reads the
// screen back with Image, then compares single pixels or counts pixels over the 128 x 96 picture.
// MakeBall gives the common start, a motionless ball in front of a plain blue gradient, so a test
// changes just the settings it examines. Those settings are made before StartSlide, and
// ResetAndRestart is followed by a new Frame before the next Image. Pictures are saved only once a
// check has failed.
class GlassBallDeviceTest : public LightDeviceTest {
protected:
    KR_GlassBallLight& MakeBall()
    {
        KR_GlassBallLight& ball = Make<KR_GlassBallLight>();
        ball.backdrop.key = ResourceKey(L"", 5);
        // Both ends of the gradient are the same colour, so a pixel clear of the ball can be
        // compared with kBlue whatever row it lies in.
        ball.gradientTop.value = 0xFF0000; // blue
        ball.gradientBottom.value = 0xFF0000;
        // With no motion, frames drawn at different times can be compared pixel by pixel, which
        // the check after the reset depends on.
        ball.motionMode.value = KR_GlassBallLight::Still;
        return ball;
    }

    void FlatBump()
    {
        // SetTextureStageState takes a DWORD, so the bits of the float are copied; a numeric cast
        // would turn 0.5, for example, into 0 instead of 0x3F000000.
        const float zero = 0.0f;
        DWORD bits;
        std::memcpy(&bits, &zero, sizeof(bits));
        // These two are the diagonal of the 2 x 2 matrix that scales the bump offsets. The states
        // hold until something sets them again, so the call belongs after one frame and before the
        // next.
        for (auto state : {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT11})
            device()->SetTextureStageState(0, state, bits);
    }
};

TEST_F(GlassBallDeviceTest, TheBallRefractsThePictureBeforeTheBackdropAndSurvivesAReset)
{
    MakeBall();
    StartSlide();
    Frame(0.0f);
    const testsupport::CpuImage image = Image();
    const std::uint32_t centre = image.At(64, 48);
    EXPECT_GT(testsupport::ColorDistance(centre, kBlue), 60) << std::hex << centre << ": the picture in the ball";
    EXPECT_GT(testsupport::ColorDistance(centre, kBlack), 60) << std::hex << centre;

    FlatBump();
    Frame(0.02f);
    const testsupport::CpuImage flat = Image();
    int bent = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        bent += testsupport::ColorDistance(image.pixels[i], flat.pixels[i]) > 40;
    EXPECT_GT(bent, 50) << "the bump map bends the picture";

    ResetAndRestart();
    Frame(0.04f);
    const testsupport::CpuImage after = Image();
    int same = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        same += testsupport::ColorDistance(image.pixels[i], after.pixels[i]) <= 8;
    // The comparison is with the first image, not with the flat one. Of 12288 pixels, 9/10 is
    // 11059, so at least 11060 have to match.
    EXPECT_GT(same, static_cast<int>(image.pixels.size()) * 9 / 10);
    if (HasFailure()) {
        testsupport::SaveFailureImage(image, "ball");
        testsupport::SaveFailureImage(flat, "flat");
    }
}

TEST_F(GlassBallDeviceTest, ScrollingMovesThePictureInTheBallAndSurvivesAReset)
{
    KR_GlassBallLight& ball = MakeBall();
    ball.motionMode.value = KR_GlassBallLight::ScrollRight;
    ball.speed.SetValue(100u);
    StartSlide();
    Frame(10.0f);
    const testsupport::CpuImage before = Image();
    Frame(12.0f); // a quarter of the picture further
    const testsupport::CpuImage after = Image();
    // The square from (46, 30) to (82, 66) is 36 x 36 pixels around the centre (64, 48), which
    // keeps the check inside the ball.
    EXPECT_GT(testsupport::DifferingPixels(before, after, 46, 30, 82, 66, 60), 200) << "the picture in the ball scrolls";
    EXPECT_LT(testsupport::ColorDistance(after.At(2, 48), kBlue), 30) << "the backdrop stays";

    ResetAndRestart();
    // Time 12 is drawn again because a later time would scroll the picture on and the centre
    // pixels could no longer be compared.
    Frame(12.0f);
    const testsupport::CpuImage again = Image();
    EXPECT_LT(testsupport::ColorDistance(again.At(64, 48), after.At(64, 48)), 30);
    if (HasFailure()) {
        testsupport::SaveFailureImage(before, "before");
        testsupport::SaveFailureImage(after, "after");
    }
}

TEST_F(GlassBallDeviceTest, APictureBackdropStandsBehindTheBallWithBlackBands)
{
    KR_GlassBallLight& ball = MakeBall();
    ball.backdropKind.value = 1;
    StartSlide();
    Frame(0.0f);
    const testsupport::CpuImage image = Image();
    // The test picture (16 x 8) fitted into 128 x 96: rows 16 to 80, black bands above and below.
    EXPECT_LT(testsupport::ColorDistance(image.At(2, 20), kRed), 40) << std::hex << image.At(2, 20);
    // The gradient set by MakeBall is blue, so black here also shows that it does not fill the
    // bands round a picture backdrop.
    EXPECT_LT(testsupport::ColorDistance(image.At(64, 4), kBlack), 20) << std::hex << image.At(64, 4);
    EXPECT_LT(testsupport::ColorDistance(image.At(64, 92), kBlack), 20) << std::hex << image.At(64, 92);
    if (HasFailure())
        testsupport::SaveFailureImage(image, "backdrop");
}

TEST_F(GlassBallDeviceTest, APushedViewDrawsTheBallInItAndPoppingRestoresTheScreen)
{
    MakeBall();
    StartSlide();
    Frame(0.0f);
    const testsupport::CpuImage before = Image();
    light->PushViewState(64, 48, PictureFit);
    light->PopViewState();
    // The same time as before the push, so a difference can come just from state that the push and
    // pop left behind.
    Frame(0.0f);
    const testsupport::CpuImage after = Image();
    int same = 0;
    for (std::size_t i = 0; i < before.pixels.size(); ++i)
        same += testsupport::ColorDistance(before.pixels[i], after.pixels[i]) <= 8;
    EXPECT_GT(same, static_cast<int>(before.pixels.size()) * 95 / 100);
    if (HasFailure())
        testsupport::SaveFailureImage(after, "after");
}

TEST_F(GlassBallDeviceTest, MissingPicturesDrawTheBallAndSteadyFramesAllocateNothing)
{
    for (int motion : {KR_GlassBallLight::Swing, KR_GlassBallLight::ScrollLeft}) {
        SCOPED_TRACE(motion);
        KR_GlassBallLight& ball = MakeBall();
        ball.motionMode.value = motion;
        ball.backdropKind.value = 1;
        ball.backdrop.key = ResourceKey(L"", 999); // no such picture: no size to divide by
        ball.firstOverlay.key = ResourceKey(L"", 998);
        ball.standShown.value = 1;
        StartSlide();
        Frame(0.0f);
        Frame(0.02f);
        // The times go on from the two frames above, i = 0 giving 0.04 and i = 1 giving 0.06, so
        // the first-frame work is done before allocations are counted.
        testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { Frame(0.02f * (2 + i)); }, 0, 4);
        const testsupport::CpuImage image = Image();
        EXPECT_GT(testsupport::ColorDistance(image.At(64, 48), kBlack), 60) << std::hex << image.At(64, 48);
        if (HasFailure())
            testsupport::SaveFailureImage(image);
    }
}

} // namespace
