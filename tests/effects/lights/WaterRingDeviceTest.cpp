// The water ring light on the device: the picture seen through the water, with and without the layers, rings that
// move the picture, a real device reset, and steady frames that allocate nothing.
#include "effects/lights/KR_WaterRingLight.h"

#include "LightDeviceFixture.h"

#include "effects/lights/LightStates.h"

#include <cstdlib>

namespace {

using namespace lighttest;

class WaterRingDeviceTest : public LightDeviceTest {
protected:
    KR_WaterRingLight& MakeWater(int wholeScene)
    {
        KR_WaterRingLight& water = Make<KR_WaterRingLight>();
        water.wholeScene.value = wholeScene;
        water.specularIntensity.SetValue(0); // the picture's own colours
        water.dropRate.SetValue(0);
        return water;
    }

    // Fit: the picture is 128 x 64 from y = 16; its columns are 32 pixels wide, its rows 32 high.
    void ExpectPicture(const testsupport::CpuImage& image)
    {
        EXPECT_PIXEL_NEAR(image, 16, 30, kRed, 24);
        EXPECT_PIXEL_NEAR(image, 80, 66, kWhite, 24);
        EXPECT_PIXEL_NEAR(image, 112, 66, kGrey, 24);
        EXPECT_PIXEL_NEAR(image, 64, 6, kBlack, 0) << "the border bars";
        EXPECT_PIXEL_NEAR(image, 64, 90, kBlack, 0);
    }
};

TEST_F(WaterRingDeviceTest, ThePictureIsSeenThroughTheWaterAndSurvivesAReset)
{
    for (int wholeScene : {0, 1}) {
        SCOPED_TRACE(wholeScene);
        MakeWater(wholeScene);
        StartSlide();
        for (int i = 0; i < 40; ++i)
            Frame(0.02f * i); // the first drop dies out
        ExpectPicture(Image());
        EXPECT_EQ(light->targets.currentTexture != nullptr, wholeScene == 1)
            << "off-screen targets only for the water over the whole scene";

        ResetAndRestart();
        Frame(1.0f);
        Frame(1.02f);
        const testsupport::CpuImage image = Image();
        ExpectPicture(image);
        if (HasFailure())
            testsupport::SaveFailureImage(image);
    }
}

TEST_F(WaterRingDeviceTest, RingsMoveThePicture)
{
    KR_WaterRingLight& water = MakeWater(0);
    water.dropStrength.value = 100;
    water.refractionDepth.value = 100;
    StartSlide();
    Frame(0.0f);
    for (int i = 0; i < 200; ++i)
        water.surface.Simulate(); // calm water
    Frame(0.02f);
    const testsupport::CpuImage calm = Image();
    std::srand(1);   // the drops' places: rings that cross the picture's colour edges
    for (int i = 0; i < 12; ++i)
        water.surface.Drop();
    Frame(0.04f);
    Frame(0.06f);
    const testsupport::CpuImage rippled = Image();
    EXPECT_GT(testsupport::DifferingPixels(calm, rippled, 0, 16, 128, 80, 40), 20) << "the rings refract the picture";
}

TEST_F(WaterRingDeviceTest, TheClipPlaneStateIsRestoredAndSteadyFramesAllocateNothing)
{
    MakeWater(0);
    StartSlide();
    SetClipPlaneEnableState(1);
    Frame(0.0f);
    EXPECT_EQ(ClipPlaneEnableState(), 1u);
    SetClipPlaneEnableState(0);
    Frame(0.02f);
    testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { Frame(0.02f * (2 + i)); }, 0, 4);
}

// A dynamic or default-pool buffer makes the driver here set aside about 64 MB each for the rest of the process:
// the water's buffers are managed and static (the frames above show the picture through them, and through a reset).
TEST_F(WaterRingDeviceTest, TheWaterBuffersAreManagedAndStatic)
{
    const WaterSurface& surface = MakeWater(0).surface;
    StartSlide();
    Frame(0.0f);
    ASSERT_TRUE(surface.vertexBuffer && surface.indexBuffer);
    D3DVERTEXBUFFER_DESC vertices = {};
    D3DINDEXBUFFER_DESC indices = {};
    surface.vertexBuffer->GetDesc(&vertices);
    surface.indexBuffer->GetDesc(&indices);
    EXPECT_EQ(vertices.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(indices.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(vertices.Usage & D3DUSAGE_DYNAMIC, 0u);
}

} // namespace
