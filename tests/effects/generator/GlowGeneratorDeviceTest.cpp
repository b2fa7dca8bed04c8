// The glowing generators on the device: falling stars, fireworks and lightning through generator_glow.fx, their
// layers drawn into the generator's pair of targets and laid over the picture composed so far.
#include "GeneratorDeviceFixture.h"

#include "effects/generator/KR_Bling.h"
#include "effects/generator/KR_FallingStars.h"
#include "effects/generator/KR_Firework.h"
#include "effects/generator/KR_LightningGN.h"

#include <algorithm>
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
    testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { Frame(0.05f * static_cast<float>(301 + i)); }, 0, 59);
}
} // namespace

namespace
{
using namespace gentest;

// A glow layer as it ran before it skipped an empty pass: every frame composes and runs the pass.
class EveryFramePass : public KR_ParticlesObj
{
public:
    using KR_ParticlesObj::KR_ParticlesObj;
    void DrawLayer(KR_ABRender& renderer, int& count) override { ZEL_RenderObj::DrawLayer(renderer, count); }
};

// A glow layer that composes before it draws its targets: its whole pass runs after the composition.
class TargetsAfterComposing : public KR_ParticlesObj
{
public:
    using KR_ParticlesObj::KR_ParticlesObj;
    void DrawLayer(KR_ABRender& renderer, int& count) override
    {
        if (generator->DrawsNothing(*this)) {
            renderer.SkipComposeLayer(count);
            return;
        }
        ZEL_RenderObj::DrawLayer(renderer, count);
        auto* textured = dynamic_cast<KR_TexParticleGenerator*>(generator);
        targetsLeft = textured && textured->glowCore != nullptr;
    }
    bool targetsLeft = false;
};

// The player's off-screen factor over a picture whose every pixel differs from its neighbours, so that any change
// in how the frame is composed shows.
class GlowSkipDeviceTest : public GeneratorDeviceTest
{
protected:
    int UnitOffscreenFactor() const override { return 3; }

    // A bolt from (2, 2) to (14, 6) in its default colours: a core 2 picture pixels wide in a glow 4 wide.
    void SetUpBolt(KR_LightningGN& bolt)
    {
        bolt.images = {KR_ImageFileLink(kWhite)};
        bolt.effectLink = kGlowFx;
        bolt.start.value = D3DXVECTOR3(2.0f, 2.0f, 0.0f);
        bolt.end.value = D3DXVECTOR3(14.0f, 6.0f, 0.0f);
        bolt.coreWidth.value = 2;
        bolt.glowWidth.value = 4;
    }

    // One opaque green star 2 pixels wide at (11, 3), drawn without a glow.
    void SetUpPlainStar(KR_TwinklingStars& plain)
    {
        plain.images = {KR_ImageFileLink(kWhite)};
        plain.effectLink = kLayersFx;
        plain.size.value = 2;
        plain.colour1.colour.value = 0x00FF00;
        plain.AddPoint(D3DXVECTOR3(11.0f, 3.0f, 0.0f), 1.0f, 0.0f, 0.0f, 0.0f);
        plain.points[0].channels[ChannelAlpha] = 1.0f;
    }

    void SetUp() override
    {
        GeneratorDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        testsupport::FilePicture(device(), *document, kPattern, 16, 12, {testsupport::Texels(16, 12, [](int x, int y) {
                                     return 0xFF000000u | ((x * 37 + y * 11) & 0xFF) << 16 |
                                            ((x * 13 + y * 71) & 0xFF) << 8 | ((x * 89 + y * 5) & 0xFF);
                                 })});
        StartLight(kPattern);
    }

    // The frame at 0.1 s of the layers (the first drawn last), made either way (or with the whole glow passes
    // after their compositions).
    testsupport::CpuImage Draw(const std::vector<KR_ParticleGenerator*>& descriptions, bool skipping,
                               bool targetsFirst = true)
    {
        layers.clear();
        std::srand(1);
        for (KR_ParticleGenerator* description : descriptions)
            layers.emplace_back(!targetsFirst ? new TargetsAfterComposing(description->Clone())
                                : skipping    ? description->CreateObject()
                                              : new EveryFramePass(description->Clone()));
        Frame(0.05f);
        Frame(0.1f);
        return Image();
    }

    const ResourceKey kPattern{L"C:\\pictures\\pattern.png", 14};
};

// Nothing glows while every quad of a layer's glow pass is transparent: the pass and its compose step are skipped
// and the vote stays, so the slide is composed as before. Skipped before another layer's compose step, the layer
// leaves the frame exactly as the slide without it; as the slide's last vote it shows the picture composed so far
// as its pass did, which copied it through the pass's shader (a channel may round by one level).
TEST_F(GlowSkipDeviceTest, ALayerWithNothingGlowingSkipsItsPassAndLeavesTheFrameAsItWas)
{
    KR_LightningGN dark;
    SetUpBolt(dark);
    dark.colour1.transparency.SetValue(100);
    dark.colour2.transparency.SetValue(100);
    KR_FireworkSimple unlit;
    SetUpFirework(unlit, kWhite, kGlowFx);
    unlit.origin.value = D3DXVECTOR3(4.0f, 6.0f, 0.0f);
    unlit.colour1.transparency.SetValue(100);
    unlit.colour2.transparency.SetValue(100);
    KR_FireworkSimple lit;
    SetUpFirework(lit, kWhite, kGlowFx);
    KR_TwinklingStars plain;
    SetUpPlainStar(plain);

    using Layers = std::vector<KR_ParticleGenerator*>;
    const struct {
        const char* name;
        Layers layers;      // the first drawn last
        Layers reference;   // drawn with every pass when withPass
        bool withPass;
        int tolerance;
    } cases[] = {
        {"a dark bolt alone", {&dark}, {&dark}, true, 1},
        {"two dark layers", {&unlit, &dark}, {&unlit}, true, 1},
        {"a dark bolt last", {&dark, &lit}, {&dark, &lit}, true, 1},
        {"a dark firework last, over plain stars", {&unlit, &plain, &lit}, {&unlit, &plain, &lit}, true, 1},
        {"a dark bolt first", {&lit, &dark}, {&lit}, false, 0},
        {"a dark bolt first, under plain stars", {&lit, &plain, &dark}, {&lit, &plain}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::CpuImage reference = Draw(c.reference, !c.withPass);
        const testsupport::CpuImage skipping = Draw(c.layers, true);
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            auto& object = static_cast<KR_ParticlesObj&>(*layers[i]);
            const bool unseen = c.layers[i] == &dark || c.layers[i] == &unlit;
            EXPECT_EQ(object.generator->DrawsNothing(object), unseen) << "layer " << i;
            EXPECT_EQ(object.NeedsComposedPicture(), c.layers[i] == &plain ? 0 : 1) << "layer " << i;
        }
        EXPECT_EQ(composedLeft, 0) << "every vote was spent";
        const int differing = testsupport::DifferingPixels(reference, skipping, 0, 0, reference.width,
                                                           reference.height, c.tolerance);
        EXPECT_EQ(differing, 0);
        if (differing) {
            testsupport::SaveFailureImage(reference, "reference");
            testsupport::SaveFailureImage(skipping, "skipping");
        }
        if (std::find(c.layers.begin(), c.layers.end(), &lit) != c.layers.end()) {
            EXPECT_PIXEL_NEAR(skipping, ScreenX(8.0f), 4 * 8, 0xFF0000, 10) << "the lit rocket";
        }
    }
}

// A glow layer draws its pair of targets before its composition, which then composes straight over the picture
// without ending a pass for its cleared target alone: the frame is the same, pixel for pixel, as with the targets
// drawn after the composition, whether the layer composes in place between others, last on the screen or alone.
TEST_F(GlowSkipDeviceTest, GlowTargetsAreDrawnBeforeTheCompositionWithTheSameFrame)
{
    KR_LightningGN bolt;
    SetUpBolt(bolt);
    KR_FireworkSimple firework;
    SetUpFirework(firework, kWhite, kGlowFx);
    firework.origin.value = D3DXVECTOR3(4.0f, 6.0f, 0.0f);
    KR_FallingStars stars;
    stars.images = {KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite),
                    KR_ImageFileLink(kWhite2)};
    stars.effectLink = kGlowFx;
    stars.starSize.value = 2;
    stars.starRate.SetValue(1000);
    stars.fadeInTime.SetValue(10);
    stars.shineTime.SetValue(20);
    stars.fadeOutTime.SetValue(20);
    stars.region.SetRect(16.0f, 8.0f, D3DXVECTOR3(8.0f, 4.0f, 0.0f));
    KR_TwinklingStars plain;
    SetUpPlainStar(plain);

    using Layers = std::vector<KR_ParticleGenerator*>;
    const struct {
        const char* name;
        Layers layers; // the first drawn last
    } cases[] = {
        {"a bolt alone", {&bolt}},
        {"falling stars alone", {&stars}},
        {"a firework over a bolt", {&firework, &bolt}},
        {"a bolt over plain stars over falling stars", {&bolt, &plain, &stars}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::CpuImage reference = Draw(c.layers, true, false);
        for (const KR_SafePtr<KR_ABObj>& layer : layers)
            if (auto* after = dynamic_cast<TargetsAfterComposing*>(layer.Get()))
                EXPECT_FALSE(after->targetsLeft) << "the whole pass composed its own targets";
        const testsupport::CpuImage image = Draw(c.layers, true);
        for (const KR_SafePtr<KR_ABObj>& layer : layers) {
            auto& object = static_cast<KR_ParticlesObj&>(*layer);
            EXPECT_FALSE(object.generator->DrawsNothing(object));
            if (auto* tex = dynamic_cast<KR_TexParticleGenerator*>(object.generator))
                EXPECT_EQ(tex->glowCore, nullptr) << "the compose step used the targets drawn before it";
        }
        EXPECT_EQ(composedLeft, 0) << "every vote was spent";
        const int differing =
            testsupport::DifferingPixels(reference, image, 0, 0, reference.width, reference.height, 0);
        EXPECT_EQ(differing, 0);
        if (differing) {
            testsupport::SaveFailureImage(reference, "reference");
            testsupport::SaveFailureImage(image, "targets-first");
        }
        EXPECT_NE(testsupport::DifferingPixels(reference, Draw({}, true), 0, 0, reference.width, reference.height, 4),
                  0)
            << "the layers show";
    }
}
} // namespace
