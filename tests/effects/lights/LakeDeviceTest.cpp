// The lake light on the device: the lower band of the picture mirrors the upper one, rippled through the bump map
// stored in the document, tinted towards the viewer, and survives a real device reset.
#include "effects/lights/FakeLake2D.h"

#include "LightDeviceFixture.h"
#include "WaveBumpMap.h"

#include "archive/KR_DocResManager.h"
#include "archive/ResourceKey.h"
#include "effects/lights/DdsFiles.h"

#include <cmath>

namespace {

using namespace lighttest;

class LakeDeviceTest : public LightDeviceTest {
protected:
    // Lake level 0: the lower half of the picture (y 48 to 80 in the fitted 128 x 64) mirrors the upper half.
    FakeLake2D& MakeLake(bool rippled)
    {
        FakeLake2D& lake = Make<FakeLake2D>();
        lake.lakeLevel.SetValue(0);
        lake.tintStrength.SetValue(0);
        lake.shoreWidth.value = 0;
        lake.speed.SetValue(0);
        if (rippled)
            StoreWaveBumpMap(*document, lake.bumpKey, 64);
        return lake;
    }
};

TEST_F(LakeDeviceTest, TheLakeMirrorsTheLandAndTheBumpMapRipplesItAfterAReset)
{
    MakeLake(false);
    StartSlide();
    Frame(0.0f);
    const testsupport::CpuImage calm = Image();
    EXPECT_PIXEL_NEAR(calm, 16, 30, kRed, 24) << "the land";
    EXPECT_PIXEL_NEAR(calm, 80, 30, kGreen, 24);
    EXPECT_PIXEL_NEAR(calm, 16, 74, kRed, 24) << "the lake mirrors the land (blue without it)";
    EXPECT_PIXEL_NEAR(calm, 80, 74, kGreen, 24) << "white without the lake";
    EXPECT_PIXEL_NEAR(calm, 64, 90, kBlack, 0) << "the border bars";

    FakeLake2D& lake = MakeLake(true);
    StartSlide();
    ASSERT_NE(lake.bumpTexture, nullptr) << "the stored V8U8 bump map";
    Frame(0.0f);
    const testsupport::CpuImage rippled = Image();
    ResetAndRestart();
    Frame(0.02f);
    const testsupport::CpuImage after = Image();
    int bent = 0, land = 0, same = 0;
    for (int y = 16; y < 80; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool moved = testsupport::ColorDistance(calm.At(x, y), rippled.At(x, y)) > 60;
            (y < 48 ? land : bent) += moved;
            same += testsupport::ColorDistance(rippled.At(x, y), after.At(x, y)) <= 8;
        }
    EXPECT_GT(bent, 100) << "the ripples bend the reflection";
    EXPECT_EQ(land, 0) << "the land stays";
    EXPECT_GT(same, 128 * 64 * 9 / 10) << "the same lake after the reset";
    if (HasFailure()) {
        testsupport::SaveFailureImage(calm, "calm");
        testsupport::SaveFailureImage(rippled, "rippled");
        testsupport::SaveFailureImage(after, "after");
    }
}

TEST_F(LakeDeviceTest, TheTintDarkensTheLakeTowardsTheViewerAndTheShoreBandBlends)
{
    FakeLake2D& lake = MakeLake(false);
    lake.lakeColour.value = 0x000000; // black water
    lake.tintStrength.SetValue(125);  // alpha 1 at the near edge
    lake.tintFade.SetValue(100);      // 0 at the shoreline
    lake.shoreWidth.value = 2;
    StartSlide();
    Frame(0.0f);
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 80, 79, kBlack, 24) << "the near edge under full tint";
    EXPECT_GT(testsupport::ColorDistance(image.At(80, 50), kBlack), 100) << "the shoreline untinted";
    if (HasFailure())
        testsupport::SaveFailureImage(image);
}

TEST_F(LakeDeviceTest, SteadyFramesAllocateNothingAndTheReflectionTakesItsSize)
{
    FakeLake2D& lake = MakeLake(true);
    lake.reflectionSize.value = 2;
    StartSlide();
    ASSERT_NE(lake.reflection, nullptr);
    D3DSURFACE_DESC desc = {};
    lake.reflection->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 512u);
    EXPECT_EQ(desc.Height, 512u);
    Frame(0.0f);
    testsupport::AllocationCounter counter;
    for (int i = 1; i < 5; ++i)
        Frame(0.02f * i);
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_EQ(lake.targets.currentTexture, nullptr) << "the lake composes nothing off screen";
}

} // namespace
