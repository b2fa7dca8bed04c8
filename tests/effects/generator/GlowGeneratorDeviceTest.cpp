// The glowing generators on the device: falling stars, fireworks and lightning through generator_glow.fx, their
// layers drawn into the generator's pair of targets and laid over the picture composed so far.
#include "GeneratorDeviceFixture.h"

#include "effects/generator/KR_FallingStars.h"
#include "effects/generator/KR_Firework.h"
#include "effects/generator/KR_LightningGN.h"

#include <cstdlib>

namespace
{
using namespace gentest;

// The grey picture brightened by pure blue in screen mode: the glow alone.
constexpr std::uint32_t kBlueGlow = 0x4040FF;

// The layers set their techniques by name; what a freshly made effect starts with is its first technique.
TEST_F(GeneratorDeviceTest, GlowEffectStartsWithItsFirstTechnique)
{
    SafeRelease<ID3DXEffect> effect = document->GetEffect(kGlowFx.key);
    ASSERT_TRUE(effect);
    D3DXHANDLE first = effect->GetTechnique(0);
    ASSERT_NE(first, nullptr);
    D3DXTECHNIQUE_DESC desc = {};
    ASSERT_EQ(effect->GetTechniqueDesc(first, &desc), D3D_OK);
    EXPECT_STREQ(desc.Name, "BlendMask_Max");
    EXPECT_EQ(effect->GetCurrentTechnique(), first);
    EXPECT_NE(effect->GetTechniqueByName("Main"), nullptr);
}

// A still firework at (8, 4): rockets 4 picture pixels wide in red inside blue glows twice as wide, no sparks.
void SetUpFirework(KR_FireworkSimple& firework, const ResourceKey& picture, const KR_HLSLEffectFile& effect)
{
    firework.images = {KR_ImageFileLink(picture)};
    firework.effectLink = effect;
    firework.origin.value = D3DXVECTOR3(8.0f, 4.0f, 0.0f);
    firework.rocketsPerLaunch.value = 2;
    firework.rocketSize.value = 4;
    firework.rocketSpeed.SetValue(0);
    firework.glowScale.SetValue(25);
    firework.colour1.colour.value = 0x0000FF;   // red (COLORREF)
    firework.colour2.colour.value = 0xFF0000;   // blue
}

TEST_F(GeneratorDeviceTest, FireworkGlowsOverThePictureInEveryBlendModeThroughAReset)
{
    for (int blend = 0; blend < 4; ++blend) {
        SCOPED_TRACE(blend);
        layers.clear();
        KR_FireworkSimple firework;
        SetUpFirework(firework, kWhite, kGlowFx);
        firework.blend.value = blend;
        KR_ParticlesObj& object = Add(firework);
        EXPECT_EQ(object.NeedsComposedPicture(), 1) << "its last pass reads the composed picture";
        ASSERT_EQ(object.LayerCount(), 2);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                ResetSlide();
            EXPECT_EQ(Frame(0.05f * static_cast<float>(pass + 1)), 0) << "every vote was used";
            const testsupport::CpuImage image = Image();
            EXPECT_PIXEL_NEAR(image, ScreenX(8.0f), ScreenY(4.0f), 0xFF0000, 10) << "the rocket, pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(11.0f), ScreenY(4.0f), kBlueGlow, 10) << "its glow, pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(14.0f), ScreenY(4.0f), kGrey, 6) << "the picture, pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(2.0f), ScreenY(1.0f), kGrey, 6) << "the picture, pass " << pass;
        }
        EXPECT_EQ(object.LayerQuadCount(0), 1) << "one rocket at the first frame, the next 0.25 s later";
    }
}

TEST_F(GeneratorDeviceTest, GlowLayersThatCannotDrawAskForNoComposedPicture)
{
    KR_FireworkSimple noEffect;
    SetUpFirework(noEffect, kWhite, KR_HLSLEffectFile(ResourceKey(L"C:\\effects\\missing.fxo", 9)));
    KR_FireworkSimple noImage;
    SetUpFirework(noImage, ResourceKey(L"C:\\pictures\\missing.png", 5), kGlowFx);
    KR_LightningGN bolt;
    bolt.effectLink = kGlowFx;   // no image
    bolt.end.value = D3DXVECTOR3(10.0f, 4.0f, 0.0f);
    KR_FallingStars threeImages;
    threeImages.images = {KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite)};
    threeImages.effectLink = kGlowFx;
    threeImages.starSize.value = 4;
    threeImages.starRate.SetValue(50000);
    threeImages.region.SetRect(0.0f, 0.0f, D3DXVECTOR3(8.0f, 4.0f, 0.0f));
    for (KR_ParticleGenerator* g : {static_cast<KR_ParticleGenerator*>(&noEffect),
                                    static_cast<KR_ParticleGenerator*>(&noImage),
                                    static_cast<KR_ParticleGenerator*>(&bolt),
                                    static_cast<KR_ParticleGenerator*>(&threeImages)})
        EXPECT_EQ(Add(*g).NeedsComposedPicture(), 0);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_PIXEL_NEAR(image, ScreenX(8.0f), ScreenY(4.0f), kGrey, 6) << "not a white frame, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(3.0f), ScreenY(4.0f), kGrey, 6) << "pass " << pass;
    });
}

TEST_F(GeneratorDeviceTest, LightningRibbonRunsFromItsStartThroughAReset)
{
    KR_LightningGN bolt;
    bolt.images = {KR_ImageFileLink(kWhite)};
    bolt.effectLink = kGlowFx;
    bolt.start.value = D3DXVECTOR3(2.0f, 4.0f, 0.0f);
    bolt.end.value = D3DXVECTOR3(14.0f, 4.0f, 0.0f);   // without subdivisions the ribbon ends at x = 10.04
    bolt.coreWidth.value = 2;
    bolt.glowWidth.value = 4;
    bolt.colour1.colour.value = 0x0000FF;
    bolt.colour2.colour.value = 0xFF0000;
    KR_ParticlesObj& object = Add(bolt);
    EXPECT_EQ(object.NeedsComposedPicture(), 1) << "blend mode 0 still reads the composed picture";
    ASSERT_EQ(object.LayerCount(), 3);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_EQ(object.LayerQuadCount(0), 3) << "a start cap, one segment, an end cap";
        EXPECT_EQ(object.LayerQuadCount(1), 1);
        EXPECT_EQ(object.LayerQuadCount(2), 2);
        EXPECT_PIXEL_NEAR(image, ScreenX(6.0f), ScreenY(4.0f), 0xFF0000, 10) << "the core, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(9.5f), ScreenY(4.0f), 0xFF0000, 10) << "the core, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(6.0f), ScreenY(5.5f), kBlueGlow, 10) << "the glow, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(6.0f), ScreenY(7.0f), kGrey, 6) << "beside it, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(13.0f), ScreenY(4.0f), kGrey, 6) << "beyond its end, pass " << pass;
    });
}

TEST_F(GeneratorDeviceTest, FallingStarsShineInTheirGlowsThroughAReset)
{
    KR_FallingStars stars;
    stars.images = {KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite),
                    KR_ImageFileLink(kWhite2)};
    stars.effectLink = kGlowFx;
    stars.starSize.value = 4;
    stars.glowScale.SetValue(25);
    stars.starRate.SetValue(50000);   // 1000 a second
    stars.shineTime.SetValue(1000);
    stars.region.SetRect(0.0f, 0.0f, D3DXVECTOR3(8.0f, 4.0f, 0.0f));
    stars.colour1.colour.value = 0x0000FF;
    stars.colour2.colour.value = 0xFF0000;
    std::srand(1);
    KR_ParticlesObj& object = Add(stars);
    EXPECT_EQ(object.NeedsComposedPicture(), 1);
    ASSERT_EQ(object.LayerCount(), 4);
    Frame(0.05f);   // born transparent
    ASSERT_GT(object.LayerQuadCount(0), 0);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_PIXEL_NEAR(image, ScreenX(8.0f), ScreenY(4.0f), 0xFF0000, 10) << "the stars, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(11.0f), ScreenY(4.0f), kBlueGlow, 10) << "their glow, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(14.0f), ScreenY(4.0f), kGrey, 6) << "pass " << pass;
    });
}

TEST_F(GeneratorDeviceTest, SteadyGlowFramesAllocateNothing)
{
    KR_LightningGN bolt;
    bolt.images = {KR_ImageFileLink(kWhite)};
    bolt.effectLink = kGlowFx;
    bolt.start.value = D3DXVECTOR3(1.0f, 1.0f, 0.0f);
    bolt.end.value = D3DXVECTOR3(15.0f, 7.0f, 0.0f);
    bolt.coreWidth.value = 1;
    bolt.glowWidth.value = 3;
    bolt.subdivisions.value = 6;
    bolt.jaggedness.SetValue(60);
    bolt.firstLevelBranches.value = 4;
    bolt.secondLevelBranches.value = 4;
    bolt.thirdLevelBranches.value = 4;
    bolt.branchLength.SetValue(40);
    bolt.branchAngle.SetValue(40);
    bolt.endWidth.SetValue(70);
    bolt.flicker.SetValue(50);
    Add(bolt);
    KR_FireworkSimple burst;
    SetUpFirework(burst, kWhite, kGlowFx);
    burst.rocketsPerLaunch.value = 20;
    burst.rocketSpeed.SetValue(100);
    burst.timing.SetValue(TimelineRandom);
    burst.timing.Current()->state = TimelineShown;
    Add(burst);
    // Births and deaths every frame: a continuous firework shedding sparks, and falling stars with trails.
    KR_FireworkSimple sparkling;
    SetUpFirework(sparkling, kWhite, kGlowFx);
    sparkling.originClock.SetValue(50);
    sparkling.rocketsPerLaunch.value = 8;
    sparkling.rocketSpeed.SetValue(10);
    sparkling.trails.value = 1;
    sparkling.rate.SetValue(10);
    sparkling.life.SetValue(40);
    sparkling.speed.SetValue(20);
    Add(sparkling);
    KR_FallingStars stars;
    stars.images = {KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite),
                    KR_ImageFileLink(kWhite2)};
    stars.effectLink = kGlowFx;
    stars.starSize.value = 2;
    stars.starSpeed.SetValue(2);
    stars.starRate.SetValue(1000);   // 20 a second
    stars.fadeInTime.SetValue(10);
    stars.shineTime.SetValue(20);
    stars.fadeOutTime.SetValue(20);
    stars.trails.value = 1;
    stars.rate.SetValue(5);
    stars.life.SetValue(30);
    stars.region.SetRect(16.0f, 8.0f, D3DXVECTOR3(8.0f, 4.0f, 0.0f));
    Add(stars);
    std::srand(1);
    for (int i = 1; i <= 300; ++i)   // until every list has grown to its steady size
        Frame(0.05f * static_cast<float>(i));
    EXPECT_GT(static_cast<KR_ParticlesObj&>(*layers[2]).LayerQuadCount(0), 8) << "rockets and sparks";
    EXPECT_GT(static_cast<KR_ParticlesObj&>(*layers[3]).LayerQuadCount(1), 0) << "trails of the stars";
    testsupport::AllocationCounter counter;
    for (int i = 301; i < 360; ++i)
        Frame(0.05f * static_cast<float>(i));
    EXPECT_EQ(counter.Count(), 0);
}
} // namespace
