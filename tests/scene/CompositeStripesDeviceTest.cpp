// Every pass that lays the composed picture back over the slide, on a picture of one-pixel stripes: with settings
// that leave the picture as it is, the frame must come back as the plain background draws it, at the player's
// off-screen factor and at 1, where the last composition lands on the screen and where it lands in the other
// target. A pass that samples the composed picture half a texel off moves it and blurs the stripes away.
#include "support/DocumentFixtures.h"
#include "support/LayerSlideFixture.h"

#include "archive/document/KR_DocResManager.h"
#include "effects/generator/KR_AirBrush.h"
#include "effects/generator/KR_FallingStars.h"
#include "effects/generator/KR_Firework.h"
#include "effects/generator/KR_LightningGN.h"
#include "effects/image/KR_DayToNight.h"
#include "effects/image/KR_ExpandFX.h"
#include "effects/image/KR_LightFX.h"
#include "effects/image/KR_MoveFX.h"
#include "effects/image/KR_PatternBrush.h"
#include "effects/image/KR_PerspectiveFX.h"
#include "effects/image/KR_Sarnik.h"
#include "effects/image/KR_WaterFX.h"
#include "effects/image/KR_WavesFX.h"
#include "effects/lights/FakeUndervater.h"
#include "effects/lights/KR_FlameLight.h"
#include "effects/lights/KR_GlassBallLight.h"
#include "effects/lights/KR_WaterRingLight.h"
#include "effects/particle/KR_RainOnGlass.h"
#include "effects/particle/ZEL_StaticLineCtrl.h"
#include "objects/KR_DischargeFX.h"
#include "particles/classic/FixedParticles.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "particles/parts/ZEL_PSGeometry_Emitter.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "render/ZEL_TextureSRC.h"
#include "scene/KR_FXObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 48;
const ResourceKey kStripes{L"C:\\pictures\\stripes.png", 41};
const ResourceKey kWhite{L"C:\\pictures\\white.png", 42};
const ResourceKey kClear{L"C:\\pictures\\clear.png", 43};
const ResourceKey kEven{L"C:\\pictures\\even.png", 44};
const ResourceKey kBlack{L"C:\\pictures\\black.png", 45};
const ResourceKey kParticleEffect{L"common_res.dll", 185};
const KR_HLSLEffectFile kGlowFx{ResourceKey(L"C:\\effects\\generator_glow.fxo", 51)};

// Red in odd columns, green in odd rows, blue where the two differ: every texel differs from its four neighbours.
std::uint32_t StripeTexel(int x, int y)
{
    return 0xFF000000u | (x % 2 ? 0xFF0000u : 0u) | (y % 2 ? 0x00FF00u : 0u) | ((x + y) % 2 ? 0x0000FFu : 0u);
}

// The stripes fill the 128 x 96 target, two screen pixels a texel; the off-screen factor is the test's parameter.
class CompositeStripesTest : public testsupport::LayerSlideDeviceTest, public ::testing::WithParamInterface<int> {
public:
    // The rows below set up their layers through these.
    using LayerSlideDeviceTest::AddLayer;
    using LayerSlideDeviceTest::device;
    using LayerSlideDeviceTest::document;
    using LayerSlideDeviceTest::layers;
    using LayerSlideDeviceTest::light;
    using LayerSlideDeviceTest::StartLight;

    int UnitOffscreenFactor() const override { return GetParam(); }

    void SetUp() override
    {
        LayerSlideDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        FilePicture(kStripes, kPictureWidth, kPictureHeight, StripeTexel);
        const testsupport::Filed both = testsupport::Filed::AsPictureAndFrames;
        FilePicture(
            kWhite, 2, 2, [](int, int) { return 0xFFFFFFFFu; }, both);
        FilePicture(
            kClear, 2, 2, [](int, int) { return 0x00000000u; }, both);
        FilePicture(
            kEven, 8, 8, [](int, int) { return 0xFF808080u; }, both);
        FilePicture(kBlack, 2, 2, [](int, int) { return 0xFF000000u; });
        // The water's bump map, the heat's and the flames' pictures, even: no ripple, no shimmer.
        for (int id : {7, 8, 62, 89, 93})
            FilePicture(KR_FileLink3(id, L"common_res.dll").key, 8, 8, [](int, int) { return 0xFF808080u; });
        testsupport::FileEffectFixture(device(), *document, kParticleEffect, L"effects\\particle_system.fxo");
        testsupport::FileEffectFixture(device(), *document, GlowBlurEffectKey(), L"effects\\blur_effect.fxo");
    }

    void TearDown() override
    {
        layers.clear();
        kept.clear();
        LayerSlideDeviceTest::TearDown();
    }

    // A picture of width x height design pixels, one texel each, filed as a picture (and as its frames when asked).
    void FilePicture(const ResourceKey& key, int width, int height, const std::function<D3DCOLOR(int, int)>& texel,
                     testsupport::Filed filed = testsupport::Filed::AsPicture)
    {
        testsupport::FilePicture(device(), *document, key, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                 {testsupport::Texels(width, height, texel)}, filed);
    }

    // A still firework of two rockets at the design point through the glow effect, kept.
    KR_FireworkSimple& Firework(const D3DXVECTOR3& origin)
    {
        testsupport::StoreEffectFixture(*document, kGlowFx.key, L"effects\\generator_glow.fxo");
        auto& firework = Keep(new KR_FireworkSimple);
        firework.images = {KR_ImageFileLink(kWhite)};
        firework.effectLink = kGlowFx;
        firework.origin.value = origin;
        firework.rocketsPerLaunch.value = 2;
        firework.rocketSize.value = 4;
        firework.rocketSpeed.SetValue(0);
        return firework;
    }
    // A white square 8 design pixels wide over the middle of the picture, drawn before every other layer.
    void AddSquare()
    {
        auto& square = Keep(new FixedParticles);
        Describe(square.settings);
        square.settings.size.value = 8;
        square.points = {D3DXVECTOR3(kPictureWidth / 2, kPictureHeight / 2, 0)};
        AddLayer(square);
    }
    // The description, kept until the row's layers are gone.
    template <class T>
    T& Keep(T* description)
    {
        kept.emplace_back(description);
        return *description;
    }
    // Two runtime objects of the description: the first composes into the other target, the last onto the screen.
    void AddTwice(KR_ABObj_Constructor& description)
    {
        AddLayer(description);
        AddLayer(description);
    }
    // Calm water over the whole scene that neither bends nor lights the picture.
    void StartCalmWater()
    {
        auto made = std::make_unique<KR_WaterRingLight>();
        made->wholeScene.value = 1;
        made->dropStrength.value = 0;
        made->refractionDepth.value = 0;
        made->dropRate.SetValue(0);
        made->specularIntensity.SetValue(0);
        StartLight(kStripes, std::move(made));
    }
    // The underwater light without waves.
    void StartStillUnderwater()
    {
        auto made = std::make_unique<FakeUndervater>();
        made->effect.amplitude.SetValue(0);
        testsupport::StoreEffectFixture(*document, made->effect.effectLink.key, L"effects\\image_underwater.fxo");
        StartLight(kStripes, std::move(made));
    }
    // The flame light without flames, its heat pass on or off, without strength.
    void StartFlames(int heatOn)
    {
        auto made = std::make_unique<KR_FlameLight>();
        made->fireOn.value = 0;
        made->heatOn.value = heatOn;
        made->heat.strength.SetValue(0);
        testsupport::StoreEffectFixture(*document, made->fire->effectLink.key, L"effects\\image_fire.fxo");
        testsupport::StoreEffectFixture(*document, made->heat.effectLink.key, L"effects\\image_heat.fxo");
        StartLight(kStripes, std::move(made));
    }
    // The classic settings drawing white particles through the particle effect.
    static void Describe(ParticleSettings& settings, const ResourceKey& picture = kWhite)
    {
        settings.textureLink.value.links.emplace_back();
        settings.textureLink.value.links.back().key = picture;
        settings.effectLink.key = kParticleEffect;
        settings.size.value = 2;
    }

    std::vector<std::unique_ptr<KR_ABObj_Constructor>> kept;
    // The row is set up over a white square that a layer drew before it.
    bool overSquare = false;
};

// Off the picture (design pixels): what a layer draws there never reaches the target, its passes over the picture
// quad still run.
const D3DXVECTOR3 kAway(-400.0f, -400.0f, 0.0f);

struct StripeCase {
    const char* name;
    // Sets up the layers (and the scene renderer, for the lights) with settings that leave the picture alone.
    std::function<void(CompositeStripesTest&)> setUp;
    // Levels a channel may round by: the water resamples the picture through its grid of triangles.
    int tolerance = 0;
    // The scene renderer drawing the plain background its own way, for a light whose states differ from the plain
    // renderer's; null for the plain renderer.
    std::function<void(CompositeStripesTest&)> reference = nullptr;
};

// The quad over the whole picture.
void CoverPicture(MediaQuad& q)
{
    q.corners[0].value = D3DXVECTOR3(0, 0, 0);
    q.corners[1].value = D3DXVECTOR3(0, kPictureHeight, 0);
    q.corners[2].value = D3DXVECTOR3(kPictureWidth, 0, 0);
    q.corners[3].value = D3DXVECTOR3(kPictureWidth, kPictureHeight, 0);
}

// An image effect of the fixture in FX mode 1 (composing in place) and mode 2 (on a fresh target). Mode 2 draws over
// a target of the layers drawn since the last composition alone, without the picture: over the square only mode 1.
template <class Effect>
StripeCase ImageEffect(const char* name, const wchar_t* fixture, std::function<void(Effect&)> neutral)
{
    return {name, [fixture, neutral](CompositeStripesTest& t) {
                for (int mode : {1, 2}) {
                    if (mode == 2 && t.overSquare)
                        continue;
                    Effect& fx = t.Keep(new Effect);
                    neutral(fx);
                    fx.fxMode.value = mode;
                    testsupport::StoreEffectFixture(*t.document, fx.effectLink.key, fixture);
                    t.AddLayer(fx);
                }
            }};
}

std::vector<StripeCase> StripeCases()
{
    const KR_HLSLEffectFile layersFx{ResourceKey(L"C:\\effects\\generator_layers.fxo", 52)};
    return {
        // The blends that read the composed picture, composed over it (not in place).
        {"light II in its four blends over the picture",
         [](CompositeStripesTest& t) {
             for (int blend : {1, 2, 3, 4}) {
                 auto& fx = t.Keep(new KR_LightFX_II);
                 fx.fxMode.value = 1;
                 fx.blendMode.value = blend;
                 fx.intensity.SetValue(0);
                 testsupport::StoreEffectFixture(*t.document, fx.effectLink.key, L"effects\\image_light_blend.fxo");
                 t.AddLayer(fx);
             }
         }},
        ImageEffect<KR_LightFX>("light", L"effects\\image_light.fxo", [](KR_LightFX& fx) { fx.intensity.SetValue(0); }),
        ImageEffect<KR_DayToNight>("day to night", L"effects\\image_day_to_night.fxo",
                                   [](KR_DayToNight& fx) {
                                       fx.multiplyColour.value = 0xFFFFFF;
                                       fx.desaturation.SetValue(0);
                                   }),
        ImageEffect<KR_HeatDistortion>("heat", L"effects\\image_heat.fxo",
                                       [](KR_HeatDistortion& fx) { fx.strength.SetValue(0); }),
        ImageEffect<KR_BumpFX>("bump", L"effects\\image_bump.fxo", [](KR_BumpFX& fx) { fx.bumpImage.key = kEven; }),
        ImageEffect<KR_ExpandFX>("expand", L"effects\\image_expand.fxo",
                                 [](KR_ExpandFX& fx) {
                                     fx.amplitudeA.SetValue(0);
                                     fx.amplitudeB.SetValue(0);
                                 }),
        ImageEffect<KR_RadialWaveFX>("radial wave", L"effects\\image_radial_wave.fxo",
                                     [](KR_RadialWaveFX& fx) { fx.amplitude.SetValue(0); }),
        ImageEffect<KR_RotationFX>("rotation", L"effects\\image_rotation.fxo",
                                   [](KR_RotationFX& fx) { fx.speed.SetValue(0); }),
        ImageEffect<KR_BendFX>("bend", L"effects\\image_bend.fxo", [](KR_BendFX&) {}),
        ImageEffect<KR_MoveFX>("move", L"effects\\image_move.fxo", [](KR_MoveFX& fx) { fx.amount.SetValue(0); }),
        ImageEffect<KR_PatternBrush>("pattern brush", L"effects\\image_pattern.fxo",
                                     [](KR_PatternBrush& fx) { fx.patternImage.key = kClear; }),
        ImageEffect<KR_BackgroundCopy>("background copy", L"effects\\image_background_copy.fxo",
                                       [](KR_BackgroundCopy&) {}),
        ImageEffect<KR_PerspectiveFX>("perspective", L"effects\\image_perspective.fxo", [](KR_PerspectiveFX&) {}),
        ImageEffect<KR_StretchFX>("stretch", L"effects\\image_stretch.fxo", [](KR_StretchFX&) {}),
        ImageEffect<KR_SarnikLinear>("sarnik linear", L"effects\\image_sarnik_linear.fxo",
                                     [](KR_SarnikLinear& fx) { fx.amount.SetValue(0); }),
        ImageEffect<KR_SarnikRadial>("sarnik radial", L"effects\\image_sarnik_radial.fxo",
                                     [](KR_SarnikRadial& fx) { fx.amplitude.SetValue(0); }),
        ImageEffect<KR_SarnikVortical>("sarnik vortical", L"effects\\image_sarnik_vortical.fxo",
                                       [](KR_SarnikVortical& fx) { fx.amplitude.SetValue(0); }),
        ImageEffect<KR_WaterFX>("water", L"effects\\image_water.fxo",
                                [](KR_WaterFX& fx) {
                                    fx.bumpTurn.SetValue(0);
                                    fx.highlight.SetValue(0);
                                    fx.shadows.SetValue(0);
                                }),
        ImageEffect<KR_WavesFX>("waves", L"effects\\image_waves.fxo", [](KR_WavesFX& fx) { fx.amplitude.SetValue(0); }),

        // The lights that show the composed slide through a pass of their own.
        {"underwater light", [](CompositeStripesTest& t) { t.StartStillUnderwater(); }},
        {"flame light's heat", [](CompositeStripesTest& t) { t.StartFlames(1); }, 0,
         // The light samples its picture with clamped addressing, which rounds a blend of two texels differently.
         [](CompositeStripesTest& t) { t.StartFlames(0); }},
        {"water ring over the whole scene", [](CompositeStripesTest& t) { t.StartCalmWater(); }, 1},

        // The glowing generators' composition of their targets, the targets empty.
        {"firework", [](CompositeStripesTest& t) { t.AddTwice(t.Firework(kAway)); }},
        // Nothing glows: the layer skips its pass, and the scene renderer shows what it composed itself.
        {"firework with nothing lit",
         [](CompositeStripesTest& t) {
             KR_FireworkSimple& firework = t.Firework(D3DXVECTOR3(8.0f, 8.0f, 0.0f));
             firework.colour1.transparency.SetValue(100);
             firework.colour2.transparency.SetValue(100);
             t.AddLayer(firework);
         }},
        {"lightning",
         [](CompositeStripesTest& t) {
             testsupport::StoreEffectFixture(*t.document, kGlowFx.key, L"effects\\generator_glow.fxo");
             auto& bolt = t.Keep(new KR_LightningGN);
             bolt.images = {KR_ImageFileLink(kWhite)};
             bolt.effectLink = kGlowFx;
             bolt.start.value = kAway;
             bolt.end.value = kAway + D3DXVECTOR3(10.0f, 0.0f, 0.0f);
             t.AddTwice(bolt);
         }},
        {"falling stars",
         [](CompositeStripesTest& t) {
             testsupport::StoreEffectFixture(*t.document, kGlowFx.key, L"effects\\generator_glow.fxo");
             auto& stars = t.Keep(new KR_FallingStars);
             stars.images = {KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite),
                             KR_ImageFileLink(kWhite)};
             stars.effectLink = kGlowFx;
             stars.starSize.value = 4;
             stars.starRate.SetValue(50000);
             stars.shineTime.SetValue(1000);
             stars.region.SetRect(8.0f, 4.0f, kAway);
             t.AddTwice(stars);
         }},
        {"airbrush in screen and colour dodge",
         [layersFx](CompositeStripesTest& t) {
             testsupport::StoreEffectFixture(*t.document, layersFx.key, L"effects\\generator_layers.fxo");
             for (int blend : {1, 2}) {
                 auto& brush = t.Keep(new KR_CustomAirBrush);
                 brush.brushPicture.key = kWhite;
                 brush.effectLink = layersFx;
                 brush.size.value = 4;
                 brush.blend.value = blend;
                 brush.AddPoint(kAway, 0, 0, 0, 0);
                 t.AddLayer(brush);
             }
         }},

        // The particle families' glow over the composed picture, without brightness.
        {"classic particles' glow",
         [](CompositeStripesTest& t) {
             auto& particles = t.Keep(new FixedParticles);
             CompositeStripesTest::Describe(particles.settings);
             particles.settings.glowMode.value = 2;
             particles.settings.glowBrightness.SetValue(0);
             particles.points = {kAway};
             t.AddTwice(particles);
         }},
        {"multiplied line",
         [](CompositeStripesTest& t) {
             auto& line = t.Keep(new ZEL_GrovingLine);
             line.width.SetValue(2);
             CompositeStripesTest::Describe(line.line.settings);
             line.line.settings.blendMode.value = 1;
             line.path.AddPoint(kAway, nullptr);
             line.path.AddPoint(kAway + D3DXVECTOR3(10.0f, 0.0f, 0.0f), nullptr);
             t.AddTwice(line);
         }},
        // Drops all over the pane that add no highlight: the picture seen through them, unbent, covers the slide.
        {"rain on glass",
         [](CompositeStripesTest& t) {
             auto& rain = t.Keep(new KR_RainOnGlass);
             CompositeStripesTest::Describe(rain.settings, kBlack);
             rain.settings.size.value = 24;
             rain.settings.blendMode.value = 1;
             const ResourceKey effect{L"Demo\\rain_on_glass.fx", 1};
             testsupport::FileEffectFixture(t.device(), *t.document, effect, L"effects\\rain_on_glass.fxo");
             t.document->effects[effect]->SetFloat("LensStrength", 0.0f);
             rain.settings.effectLink.key = effect;
             rain.settings.glowMode.value = 2;
             rain.settings.glowColour.value = 0xFFFFFF;
             rain.settings.glowBrightness.SetValue(200);
             rain.emitter.counter.rate.SetValue(400);
             CoverPicture(rain.emitter.geometry.region);
             t.AddLayer(rain);
         },
         1},
        {"particle tree's leaf glow",
         [](CompositeStripesTest& t) {
             auto& tree = t.Keep(new ZEL_PSTree_Root);
             auto* point = new ZEL_PSGeometry_Point();
             point->size.SetValue(100);
             point->opacity.SetValue(0);
             auto* leaf = new ZEL_PSTree_Leaf(KR_SafePtr<ZEL_PtclSys_Geometry>(point));
             auto* source = new ZEL_ResIDTex();
             source->value.links.clear();
             source->value.links.emplace_back();
             source->value.links.back().key = kWhite;
             leaf->texture.SetSource(source);
             leaf->size.value = 2;
             leaf->glowMode.value = 2;
             leaf->glowBrightness.SetValue(0);
             tree.keepGuid = 1;
             tree.position.value = kAway;
             tree.children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(leaf));
             leaf->SetParent(&tree);
             t.AddTwice(tree);
         }},
        {"glowing discharge, normal and screen",
         [](CompositeStripesTest& t) {
             testsupport::StoreEffectFixture(*t.document,
                                             ResourceKey(L"common_res.dll", KR_DischargeFXConstructor::kEffectId),
                                             L"effects\\glow_sprites.fxo", KR_DischargeFXConstructor::kEffectId);
             for (int id : {KR_DischargeFXConstructor::kGlowPictureId, KR_DischargeFXConstructor::kPlainPictureId})
                 t.FilePicture(ResourceKey(L"common_res.dll", id), 1, 1, [](int, int) { return 0xFFFFFFFFu; });
             for (int blend : {0, 1}) {
                 auto& discharge = t.Keep(new KR_DischargeFXConstructor);
                 discharge.start.value = kAway;
                 discharge.end.value = kAway + D3DXVECTOR3(10.0f, 0.0f, 0.0f);
                 discharge.blendMode.value = blend;
                 discharge.intensity.SetValue(0);
                 t.AddLayer(discharge);
             }
         }},
    };
}

} // namespace

TEST_P(CompositeStripesTest, EveryCompositeGivesBackThePlainPicture)
{
    for (const StripeCase& c : StripeCases()) {
        // Alone, and over a white square that a layer drew before it.
        for (bool square : {false, true}) {
            const std::string name = std::string(c.name) + (square ? " over a square" : "");
            overSquare = square;
            layers.clear();
            kept.clear();
            if (c.reference)
                c.reference(*this);
            else
                StartLight(kStripes);
            if (square)
                AddSquare();
            Frame(0.05f);
            Frame(0.1f);
            const testsupport::CpuImage expected = Image();

            layers.clear();
            kept.clear();
            StartLight(kStripes);
            c.setUp(*this);
            if (square)
                AddSquare();
            int votes = light->NeedsOffscreen() ? 1 : 0;
            for (KR_SafePtr<KR_ABObj>& layer : layers)
                votes += layer->NeedsComposedPicture();
            EXPECT_GT(votes, 0) << name << ": the path composes";
            Frame(0.05f);
            Frame(0.1f);
            EXPECT_EQ(composedLeft, 0) << name << ": every vote was spent";
            const testsupport::CpuImage image = Image();
            // The background drawn into a larger target may round differently by one level.
            const int tolerance = std::max(c.tolerance, GetParam() > 1 ? 1 : 0);
            const int differing = testsupport::DifferingPixels(image, expected, 0, 0, 128, 96, tolerance);
            if (differing) {
                int largest = 0;
                for (int y = 0; y < 96; ++y)
                    for (int x = 0; x < 128; ++x)
                        largest = std::max(largest, testsupport::ColorDistance(image.At(x, y), expected.At(x, y)));
                ADD_FAILURE() << name << ": " << differing << " pixels differ, by up to " << largest;
                testsupport::SaveFailureImage(expected, "expected");
                testsupport::SaveFailureImage(image, (name + "-" + std::to_string(GetParam())).c_str());
            }
        }
    }
    layers.clear();
    kept.clear();
}

INSTANTIATE_TEST_SUITE_P(OffscreenFactor, CompositeStripesTest, ::testing::Values(3, 1));

// The glass ball shows the slide's layers in the ball, not the bare picture.
TEST_P(CompositeStripesTest, TheGlassBallShowsTheLayersInItsBall)
{
    auto made = std::make_unique<KR_GlassBallLight>();
    made->motionMode.value = KR_GlassBallLight::Still;
    StartLight(kStripes, std::move(made));
    ASSERT_TRUE(light->NeedsOffscreen());
    Frame(0.05f);
    const testsupport::CpuImage without = Image();
    AddSquare();
    Frame(0.1f);
    EXPECT_GT(testsupport::DifferingPixels(Image(), without, 0, 0, 128, 96, 64), 20) << "the square shows";
    layers.clear();
    kept.clear();
}
