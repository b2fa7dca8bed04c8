// The image effects on a real device: a 16 x 8 picture of two gradients fitted into a 128 x 96 target (one texel
// is 8 x 8 pixels, the picture starting 16 rows down), each effect drawn through its compiled effect as the
// project stores it, read back against the plain picture, and again after a device reset.
#include "support/EffectRecords.h"
#include "support/LayerSlideFixture.h"

#include "archive/document/KR_DocResManager.h"
#include "effects/image/KR_CloudFX.h"
#include "effects/image/KR_DayToNight.h"
#include "effects/image/KR_ExpandFX.h"
#include "effects/image/KR_FireFX.h"
#include "effects/image/KR_LightFX.h"
#include "effects/image/KR_MoveFX.h"
#include "effects/image/KR_PatternBrush.h"
#include "effects/image/KR_PerspectiveFX.h"
#include "effects/image/KR_Sarnik.h"
#include "effects/image/KR_WaterFX.h"
#include "effects/image/KR_WavesFX.h"
#include "effects/lights/FakeUndervater.h"
#include "effects/lights/KR_FlameLight.h"
#include "effects/lights/LightStates.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr int kPictureWidth = 16;
constexpr int kPictureHeight = 8;
// A 2 x 2 checker of black and white, tiled by the pattern brush and scrolled by the waterfall.
const ResourceKey kPattern{L"C:\\pictures\\pattern.png", 12};
// The bump's relief: a ridge across, rising over the left half of the picture and falling over the right.
const ResourceKey kRidge{L"C:\\pictures\\ridge.png", 13};
// Grey 0.75 all over: a fire's noise that is the same everywhere.
const ResourceKey kEvenNoise{L"C:\\pictures\\even.png", 14};

// Texel (x, y) of the picture: red grows to the right, green downwards.
std::uint32_t PictureTexel(int x, int y)
{
    return 0xFF000040u | (static_cast<std::uint32_t>(x * 16) << 16) | (static_cast<std::uint32_t>(y * 32) << 8);
}

class ImageEffectDeviceTest : public testsupport::LayerSlideDeviceTest
{
protected:
    void SetUp() override
    {
        LayerSlideDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        stepLayers = false;   // each test steps its effect
        testsupport::FilePicture(device(), *document, kPicture, kPictureWidth, kPictureHeight,
                                 {testsupport::Texels(kPictureWidth, kPictureHeight, PictureTexel)});
        // The water's bump map: a ripple of red and green around 0.5, blue (the height) with it.
        testsupport::FilePicture(device(), *document, KR_FileLink3(89, L"common_res.dll").key, 8, 8,
                                 {testsupport::Texels(8, 8, [](int x, int y) {
                                     const std::uint32_t r = (x % 2) ? 0xF0 : 0x10;
                                     const std::uint32_t g = (y % 2) ? 0xF0 : 0x10;
                                     return 0xFF000000u | (r << 16) | (g << 8) | ((r + g) / 2);
                                 })});
        testsupport::FilePicture(device(), *document, kPattern, 2, 2, {testsupport::Texels(2, 2, [](int x, int y) {
                                     return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
                                 })});
        // The flames' patterns (bright at the bottom), their noise and the heat's bump map.
        for (int id : {7, 93})
            testsupport::FilePicture(device(), *document, KR_FileLink3(id, L"common_res.dll").key, 8, 8,
                                     {testsupport::Texels(8, 8, [](int, int y) {
                                         return 0xFF000000u | 0x010101u * static_cast<std::uint32_t>(y * 36);
                                     })});
        testsupport::FilePicture(device(), *document, KR_FileLink3(8, L"common_res.dll").key, 8, 8,
                                 {testsupport::Texels(8, 8, [](int x, int y) {
                                     return 0xFF000000u |
                                            0x010101u * static_cast<std::uint32_t>(160 + 12 * ((x + y) % 8));
                                 })});
        testsupport::FilePicture(device(), *document, KR_FileLink3(62, L"common_res.dll").key, 8, 8,
                                 {testsupport::Texels(8, 8, [](int x, int y) {
                                     const std::uint32_t r = (x % 2) ? 0xF0 : 0x10;
                                     const std::uint32_t g = (y % 2) ? 0xF0 : 0x10;
                                     return 0xFF000000u | (r << 16) | (g << 8);
                                 })});
        // Heights 0, 0.25, .. 1 at column 4, then down again to 0.25 (and 0 again as it wraps).
        testsupport::FilePicture(device(), *document, kRidge, 8, 8,
                                 {testsupport::Texels(8, 8,
                                                      [](int x, int) {
                                                          return 0xFF000000u |
                                                                 0x010101u * static_cast<std::uint32_t>(
                                                                                 (x <= 4 ? x : 8 - x) * 255 / 4);
                                                      })},
                                 testsupport::Filed::AsFrames, {0.0f});
        testsupport::FilePicture(device(), *document, kEvenNoise, 8, 8,
                                 {testsupport::Texels(8, 8, [](int, int) { return 0xFFC0C0C0u; })});
        StartLight(kPicture, NewLight());
    }
    // The slide's scene renderer, made once per test.
    virtual std::unique_ptr<KR_2D_Light> NewLight() { return std::make_unique<KR_2D_Light>(); }

    // The description's runtime object as the slide's one layer, its effect stored from the fixture.
    KR_BrushObj& Show(KR_FX_Constructor& description, const wchar_t* fixture)
    {
        StoreEffect(description.effectLink, fixture);
        layers.clear();
        return static_cast<KR_BrushObj&>(AddLayer(description));
    }

    testsupport::CpuImage PlainPicture()
    {
        std::vector<KR_SafePtr<KR_ABObj>> kept;
        kept.swap(layers);
        Frame();
        layers.swap(kept);
        return Image();
    }

    const ResourceKey kPicture{L"C:\\pictures\\gradients.png", 11};
};

// Pixels of the rows from..to (exclusive) and columns left..right that differ from the plain picture by more than
// 12 in a channel.
int ChangedRows(const testsupport::CpuImage& image, const testsupport::CpuImage& plain, int from, int to, int left = 0,
                int right = 128)
{
    return testsupport::DifferingPixels(image, plain, left, from, right, to, 12);
}

// Changed pixels of the picture area (rows 16 to 79).
int ChangedPixels(const testsupport::CpuImage& image, const testsupport::CpuImage& plain)
{
    return ChangedRows(image, plain, 16, 80);
}

// Pixels of the rows whose colour is black.
int BlackPixels(const testsupport::CpuImage& image, int from, int to)
{
    int black = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < 128; ++x)
            black += testsupport::ColorDistance(image.At(x, y), 0xFF000000u) <= 8;
    return black;
}

// One channel (16 red, 8 green, 0 blue) of a pixel.
int Channel(std::uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// Pixels of the picture area whose channel differs from the plain picture's by more than 12.
int MovedInChannel(const testsupport::CpuImage& image, const testsupport::CpuImage& plain, int shift)
{
    int moved = 0;
    for (int y = 16; y < 80; ++y)
        for (int x = 0; x < 128; ++x)
            moved += std::abs(Channel(image.At(x, y), shift) - Channel(plain.At(x, y), shift)) > 12;
    return moved;
}

// Red, green and blue of a pixel added up.
int Brightness(std::uint32_t pixel)
{
    return Channel(pixel, 16) + Channel(pixel, 8) + Channel(pixel, 0);
}

// Nothing but the picture's own colours: no white or black frame.
bool LooksLikeAPicture(const testsupport::CpuImage& image)
{
    const std::uint32_t centre = image.At(64, 48) & 0xFFFFFF;
    return centre != 0xFFFFFF && centre != 0;
}

struct EffectCase {
    const char* name;
    const wchar_t* fixture;
    std::function<KR_FX_Constructor*()> make;
    int minChanged;
    std::vector<int> modes = {0, 1, 2};
};

// The region over the whole 16 x 8 picture, corners 0 (left, top), 1 (left, bottom), 2 (right, top), 3.
void CoverPicture(KR_FX_Constructor& effect)
{
    effect.region.corners[0].value = D3DXVECTOR3(0, 0, 0);
    effect.region.corners[1].value = D3DXVECTOR3(0, kPictureHeight, 0);
    effect.region.corners[2].value = D3DXVECTOR3(kPictureWidth, 0, 0);
    effect.region.corners[3].value = D3DXVECTOR3(kPictureWidth, kPictureHeight, 0);
}

// Perspective about the line across the middle of the picture, motion 0 (tilt A forward).
KR_PerspectiveFX* NewPerspective()
{
    auto* perspective = new KR_PerspectiveFX;
    perspective->effectLink = KR_HLSLEffectFile(L"C:\\effects\\perspective.fxo");
    perspective->centre.value = D3DXVECTOR3(8, 4, 0);
    CoverPicture(*perspective);
    return perspective;
}

// Night falls in grey, multiplied by (128, 128, 255), under a soft light of neutral grey.
KR_DayToNight* NewNight()
{
    auto* night = new KR_DayToNight;
    night->effectLink = KR_HLSLEffectFile(L"C:\\effects\\night.fxo");
    night->multiplyColour.value = 0x00FF8080;
    night->desaturation.SetValue(100);
    night->softLightColour.Set(0, 0, 50);
    CoverPicture(*night);
    return night;
}

// The ridge over the whole picture at strength 2, its strength following the visibility.
KR_BumpFX* NewBump()
{
    auto* bump = new KR_BumpFX;
    bump->effectLink = KR_HLSLEffectFile(L"C:\\effects\\bump.fxo");
    bump->bumpImage.key = kRidge;
    bump->strength.SetValue(20);
    bump->strengthMode.value = 0;
    bump->animation.value = 0;
    CoverPicture(*bump);
    return bump;
}

// Ripples along the angle moving the picture by 0.1 of it.
KR_SarnikLinear* NewLinearRipple(unsigned angle)
{
    auto* ripple = new KR_SarnikLinear;
    ripple->effectLink = KR_HLSLEffectFile(L"C:\\effects\\linear.fxo");
    ripple->angle.SetValue(angle);
    ripple->amount.SetValue(50);
    CoverPicture(*ripple);
    return ripple;
}

// Rings about the picture's centre moving it by 0.1 of it, across (axis 1) or down (axis 0).
KR_SarnikRadial* NewRadialRipple(int axis)
{
    auto* ripple = new KR_SarnikRadial;
    ripple->effectLink = KR_HLSLEffectFile(L"C:\\effects\\radial.fxo");
    ripple->centre.value = D3DXVECTOR3(8, 4, 0);
    ripple->amplitude.SetValue(20);
    ripple->axis.SetValue(axis);
    CoverPicture(*ripple);
    return ripple;
}

// A swirl of up to 0.5 radians about the picture's centre, squeezed along 30 degrees.
KR_SarnikVortical* NewSwirl()
{
    auto* swirl = new KR_SarnikVortical;
    swirl->effectLink = KR_HLSLEffectFile(L"C:\\effects\\vortical.fxo");
    swirl->centre.value = D3DXVECTOR3(8, 4, 0);
    swirl->amplitude.SetValue(100);
    swirl->swirlAngle.value = 30;
    swirl->ellipseDeformation.SetValue(500);
    CoverPicture(*swirl);
    return swirl;
}

std::vector<EffectCase> Effects()
{
    return {
        {"waves", L"effects\\image_waves.fxo", [] {
             auto* waves = new KR_WavesFX;
             waves->amplitude.SetValue(400);   // 0.1 of the picture
             return waves;
         }, 400},
        {"light", L"effects\\image_light.fxo", [] { return new KR_LightFX; }, 2000},
        {"light II", L"effects\\image_light_blend.fxo", [] {
             auto* light = new KR_LightFX_II;
             light->effectLink = KR_HLSLEffectFile(190, L"common_res.dll");
             light->blendMode.value = 1;
             light->colour.value = 0x0000FF;
             light->intensity.SetValue(80);
             return light;
         }, 2000},
        {"water", L"effects\\image_water.fxo", [] {
             auto* water = new KR_WaterFX;
             water->bumpTurn.SetValue(200);   // 0.2: a strong refraction
             return water;
         }, 400},
        {"move", L"effects\\image_move.fxo", [] {
             auto* move = new KR_MoveFX;
             move->amount.SetValue(1250);   // 0.25 of the picture
             return move;
         }, 1000},
        {"underwater", L"effects\\image_underwater.fxo", [] {
             auto* under = new KR_UnderwaterFX;
             under->amplitude.SetValue(400);   // 0.05 of the picture
             return under;
         }, 300},
        {"pattern brush", L"effects\\image_pattern.fxo", [] {
             auto* brush = new KR_PatternBrush;
             brush->patternImage.key = kPattern;
             return brush;
         }, 2000},
        {"background copy", L"effects\\image_background_copy.fxo", [] {
             auto* copy = new KR_BackgroundCopy;
             copy->placement.extraA.value = 4;   // a quarter of the picture
             return copy;
         }, 2000},
        {"expand", L"effects\\image_expand.fxo", [] {
             auto* expand = new KR_ExpandFX;
             expand->centre.value = D3DXVECTOR3(8, 4, 0);
             return expand;
         }, 1000},
        {"radial wave", L"effects\\image_radial_wave.fxo", [] {
             auto* wave = new KR_RadialWaveFX;
             wave->centre.value = D3DXVECTOR3(8, 4, 0);
             wave->amplitude.SetValue(400);   // 0.1
             wave->wavePeriod.SetValue(500);  // rings 0.05 apart
             return wave;
         }, 300},
        {"rotation", L"effects\\image_rotation.fxo", [] {
             auto* rotation = new KR_RotationFX;
             rotation->effectLink = KR_HLSLEffectFile(L"C:\\effects\\rotation.fxo");
             rotation->centre.value = D3DXVECTOR3(8, 4, 0);
             rotation->aspect.SetValue(1000);
             rotation->speed.SetValue(200);   // 1 radian per second
             return rotation;
         }, 1000},
        {"bend", L"effects\\image_bend.fxo", [] {
             auto* bend = new KR_BendFX;
             bend->effectLink = KR_HLSLEffectFile(L"C:\\effects\\bend.fxo");
             bend->centre.value = D3DXVECTOR3(8, 4, 0);
             bend->angleA.SetValue(150);   // 0.3 radians
             bend->bend.SetValue(50);
             CoverPicture(*bend);
             return bend;
         }, 1000},
        {"fire", L"effects\\image_fire.fxo", [] {
             auto* fire = new KR_FireFX;
             fire->brightness.SetValue(50);   // 1.0
             CoverPicture(*fire);
             return fire;
         }, 1000},
        {"clouds", L"effects\\image_clouds.fxo", [] {
             auto* clouds = new KR_CloudFX;
             clouds->effectLink = KR_HLSLEffectFile(L"C:\\effects\\clouds.fxo");
             clouds->cloudImage.key = kPattern;
             clouds->colour2.value = 0xFFFFFF;
             clouds->density.SetValue(25);   // 0.5
             CoverPicture(*clouds);
             return clouds;
         }, 1000},
        {"heat", L"effects\\image_heat.fxo", [] {
             auto* heat = new KR_HeatDistortion;
             heat->effectLink = KR_HLSLEffectFile(L"C:\\effects\\heat.fxo");
             heat->strength.SetValue(5000);   // a shift of up to 0.2 of the picture
             CoverPicture(*heat);
             return heat;
         }, 300},
        {"stretch", L"effects\\image_stretch.fxo", [] {
             auto* stretch = new KR_StretchFX;
             stretch->effectLink = KR_HLSLEffectFile(L"C:\\effects\\stretch.fxo");
             stretch->centre.value = D3DXVECTOR3(8, 4, 0);
             stretch->lineDirection.SetValue(30);
             stretch->amplitudeB.SetValue(60);   // pulled by 0.6 of the distance from the line
             CoverPicture(*stretch);
             return stretch;
         }, 500},
        {"perspective", L"effects\\image_perspective.fxo", [] {
             auto* perspective = NewPerspective();
             perspective->tiltA.SetValue(100);   // 0.2: turned by 1 radian
             perspective->depth.SetValue(2);
             return perspective;
         }, 500},
        {"day to night", L"effects\\image_day_to_night.fxo", [] { return NewNight(); }, 2000},
        {"bump", L"effects\\image_bump.fxo", [] { return NewBump(); }, 2000},
        {"sarnik linear", L"effects\\image_sarnik_linear.fxo", [] { return NewLinearRipple(0); }, 300},
        {"sarnik radial", L"effects\\image_sarnik_radial.fxo", [] { return NewRadialRipple(1); }, 300},
        {"sarnik vortical", L"effects\\image_sarnik_vortical.fxo", [] { return NewSwirl(); }, 300},
        {"waterfall", L"effects\\image_waterfall.fxo", [] {
             auto* fall = new KR_WaterfallFX;
             fall->effectLink = KR_HLSLEffectFile(L"C:\\effects\\waterfall.fxo");
             fall->layers.value = 4;
             fall->amount.SetValue(50);   // 0.2 of the picture
             fall->angle.SetValue(270);   // down
             fall->colour.value = 0xFFFFFF;
             fall->noiseAmplitude.SetValue(2000);   // 0.2
             fall->threshold.SetValue(1000);        // 0: every texel shows in the waves
             fall->noiseImage.key = kPattern;
             CoverPicture(*fall);
             return fall;
         }, 500, {0}},
    };
}
}

// Each effect changes the picture in the FX modes whose drawing reads it, and goes on doing so after a device
// reset (its effect comes back from the document's store).
TEST_F(ImageEffectDeviceTest, EachEffectChangesThePictureAndSurvivesAReset)
{
    const testsupport::CpuImage plain = PlainPicture();
    ASSERT_PIXEL_NEAR(plain, 68, 52, PictureTexel(8, 4) & 0xFFFFFF, 8);
    for (const EffectCase& c : Effects()) {
        for (int mode : c.modes) {
            SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
            std::unique_ptr<KR_FX_Constructor> description(c.make());
            description->fxMode.value = mode;
            StoreEffect(description->effectLink, c.fixture);
            layers.clear();
            layers.emplace_back(description->CreateObject());
            auto& brush = static_cast<KR_BrushObj&>(*layers.back());
            ASSERT_NE(brush.fx->effect, nullptr);
            if (auto* water = dynamic_cast<KR_WaterFX*>(brush.fx)) {
                EXPECT_NE(water->bumpTexture, nullptr) << "the bump map 89";
            }
            brush.Update(0.1f);
            brush.Update(0.3f);
            Frame();
            testsupport::CpuImage image = Image();
            EXPECT_GE(ChangedPixels(image, plain), c.minChanged);
            EXPECT_TRUE(LooksLikeAPicture(image));

            ResetSlide();
            Frame();
            image = Image();
            EXPECT_GE(ChangedPixels(image, plain), c.minChanged) << "after the reset";
            EXPECT_TRUE(LooksLikeAPicture(image));
        }
    }
}

// The light at its defaults at the effect time 0 brightens the picture by 0.2.
TEST_F(ImageEffectDeviceTest, LightBrightensByItsMultiplier)
{
    KR_LightFX description;
    StoreEffect(description.effectLink, L"effects\\image_light.fxo");
    layers.emplace_back(description.CreateObject());
    Frame();
    EXPECT_PIXEL_NEAR(Image(), 68, 52, 0x9A9A4D, 6) << "(128, 128, 64) x 1.2";
}

// The light drawn from its effect as the vendor's compiler writes it, each texture parameter without a value
// holding an object record of no bytes: the same brightened picture.
TEST_F(ImageEffectDeviceTest, LightDrawsFromTheCompilersFormOfItsEffect)
{
    const std::vector<std::uint8_t> packed = testsupport::FixtureBytes(L"effects\\image_light.fxo");
    const std::vector<std::uint8_t> compiled = testsupport::WithNullTextureRecords(packed);
    ASSERT_GT(compiled.size(), packed.size()) << "the fixture has textures without records";
    KR_LightFX description;
    testsupport::StoreEffectBytes(*document, description.effectLink.key, compiled);
    layers.emplace_back(description.CreateObject());
    ASSERT_NE(static_cast<KR_BrushObj&>(*layers.back()).fx->effect, nullptr);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), 68, 52, 0x9A9A4D, 6) << "(128, 128, 64) x 1.2";
}

// The light II's five blend techniques over the picture texel (128, 128, 64) with the colour (64, 128, 191) at full
// strength: normal, screen, colour dodge, linear dodge and sum.
TEST_F(ImageEffectDeviceTest, LightIIBlendsByItsMode)
{
    struct Case {
        int blend;
        std::uint32_t expected;
    } cases[] = {
        {0, 0x4080BF}, {1, 0xA0C0CF}, {2, 0xABFFFF}, {3, 0xC0FFFF}, {4, 0xC0FFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blend);
        KR_LightFX_II description;
        description.effectLink = KR_HLSLEffectFile(190, L"common_res.dll");
        description.fxMode.value = 1;
        description.blendMode.value = c.blend;
        description.pulseMode.value = 0;   // constant
        description.colour.value = 0x00BF8040;
        description.intensity.SetValue(100);
        StoreEffect(description.effectLink, L"effects\\image_light_blend.fxo");
        layers.clear();
        layers.emplace_back(description.CreateObject());
        Frame();
        EXPECT_PIXEL_NEAR(Image(), 68, 52, c.expected, 6);
    }
}

// The perspective turns the picture about its line across the middle: the line stays, the half that turns away
// shrinks towards it and leaves black behind, the near half grows past the picture's edge. Without tilts nothing
// moves.
TEST_F(ImageEffectDeviceTest, PerspectiveTurnsThePictureAboutItsLine)
{
    const testsupport::CpuImage plain = PlainPicture();
    std::unique_ptr<KR_PerspectiveFX> still(NewPerspective());
    still->depth.SetValue(2);
    Show(*still, L"effects\\image_perspective.fxo").Update(0.1f);
    Frame();
    EXPECT_EQ(ChangedPixels(Image(), plain), 0) << "tilts of 0";

    std::unique_ptr<KR_PerspectiveFX> turned(NewPerspective());
    turned->tiltA.SetValue(100);   // 0.2: 1 radian, the far half shrinks to 0.39 of the picture, the near grows
    turned->depth.SetValue(2);
    Show(*turned, L"effects\\image_perspective.fxo").Update(0.1f);
    for (const char* when : {"", "after the reset"}) {
        SCOPED_TRACE(when);
        Frame();
        const testsupport::CpuImage image = Image();
        // (The far half narrows too: its corners at the picture's sides turn black.)
        EXPECT_EQ(ChangedRows(image, plain, 46, 50, 2, 126), 0) << "the line keeps its place";
        const int top = BlackPixels(image, 16, 22), bottom = BlackPixels(image, 74, 80);
        EXPECT_EQ(std::max(top, bottom), 6 * 128) << "the far edge leaves black behind";
        EXPECT_EQ(std::min(top, bottom), 0) << "the near half reaches past the picture";
        ResetSlide();
    }
}

// Night falls as the layer fades in: "Fade" = sin(visibility x pi / 2) takes the picture (128, 128, 64) to its
// grey (0.473) times the multiply colour (128, 128, 255).
TEST_F(ImageEffectDeviceTest, DayToNightFallsAsTheLayerFadesIn)
{
    const struct {
        float visibility;
        std::uint32_t expected;
    } cases[] = {{0.0f, 0x808040}, {0.5f, 0x505068}, {1.0f, 0x3D3D79}};
    std::unique_ptr<KR_DayToNight> night(NewNight());
    KR_BrushObj& layer = Show(*night, L"effects\\image_day_to_night.fxo");
    for (const auto& c : cases) {
        layer.fx->timing.Current()->visibility = c.visibility;
        Frame();
        EXPECT_PIXEL_NEAR(Image(), 68, 52, c.expected, 6) << "visibility " << c.visibility;
    }
    ResetSlide();
    Frame();
    EXPECT_PIXEL_NEAR(Image(), 68, 52, 0x3D3D79, 6) << "after the reset";
}

// The bump lights the ridge from its light's side: at azimuth 0 the slope rising to the right is lit and the
// falling one shaded, at azimuth 180 the other way round. With its strength following an invisible layer the
// ground is flat, and flat ground keeps its colour under any light.
TEST_F(ImageEffectDeviceTest, BumpLightsTheReliefFromItsLight)
{
    const testsupport::CpuImage plain = PlainPicture();
    const int rising = Brightness(plain.At(28, 52)), falling = Brightness(plain.At(100, 52));
    for (unsigned azimuth : {0u, 180u}) {
        SCOPED_TRACE(azimuth);
        std::unique_ptr<KR_BumpFX> bump(NewBump());
        bump->azimuth.SetValue(azimuth);
        KR_BrushObj& layer = Show(*bump, L"effects\\image_bump.fxo");
        ASSERT_NE(layer.fx->effect, nullptr);
        const int lit = azimuth == 0 ? 1 : -1;
        for (const char* when : {"", "after the reset"}) {
            SCOPED_TRACE(when);
            Frame();
            const testsupport::CpuImage image = Image();
            EXPECT_GT(lit * (Brightness(image.At(28, 52)) - rising), 30);
            EXPECT_GT(lit * (falling - Brightness(image.At(100, 52))), 30);
            ResetSlide();
        }
        layer.fx->timing.Current()->visibility = 0.0f;
        Frame();
        EXPECT_EQ(ChangedPixels(Image(), plain), 0) << "flat ground";
    }
}

// Each ripple moves the picture along its axis only: across, where only the red gradient moves, or down, where
// only the green one does; the swirl moves both and leaves its centre.
TEST_F(ImageEffectDeviceTest, RipplesMoveThePictureAlongTheirAxis)
{
    const struct {
        const char* name;
        std::function<KR_FX_Constructor*()> make;
        const wchar_t* fixture;
        bool across, down;
    } cases[] = {
        {"linear at 0 degrees", [] { return NewLinearRipple(0); }, L"effects\\image_sarnik_linear.fxo", true, false},
        {"linear at 90 degrees", [] { return NewLinearRipple(90); }, L"effects\\image_sarnik_linear.fxo", false, true},
        {"radial on axis 1", [] { return NewRadialRipple(1); }, L"effects\\image_sarnik_radial.fxo", true, false},
        {"radial on axis 0", [] { return NewRadialRipple(0); }, L"effects\\image_sarnik_radial.fxo", false, true},
        {"vortical", [] { return NewSwirl(); }, L"effects\\image_sarnik_vortical.fxo", true, true},
    };
    const testsupport::CpuImage plain = PlainPicture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KR_FX_Constructor> description(c.make());
        KR_BrushObj& layer = Show(*description, c.fixture);
        layer.Update(0.1f);
        layer.Update(0.3f);
        Frame();
        const testsupport::CpuImage image = Image();
        const int across = MovedInChannel(image, plain, 16), down = MovedInChannel(image, plain, 8);
        if (c.across)
            EXPECT_GE(across, 300);
        else
            EXPECT_EQ(across, 0);
        if (c.down)
            EXPECT_GE(down, 300);
        else
            EXPECT_EQ(down, 0);
    }
    EXPECT_PIXEL_NEAR(Image(), 64, 48, plain.At(64, 48) & 0xFFFFFF, 12) << "the swirl's centre";
}

// The ripples run in cycles: a whole turn (2 pi) of the effect's clock shows the same picture again, a quarter turn
// another one, and so it goes on after a device reset.
TEST_F(ImageEffectDeviceTest, RipplesComeBackAfterAWholeTurnOfTheirClock)
{
    constexpr float kTurn = 6.2831853f;
    std::unique_ptr<KR_SarnikRadial> ripple(NewRadialRipple(0));
    ripple->speed.SetValue(50);   // the clock runs 5 a second
    KR_BrushObj& layer = Show(*ripple, L"effects\\image_sarnik_radial.fxo");
    // The clock to the total: steps of at most 0.2 s of slide time.
    float slideTime = 0.0f;
    const auto runTo = [&](float total) {
        const float until = total / 5.0f;
        while (slideTime + 0.1f < until)
            layer.Update(slideTime += 0.1f);
        layer.Update(slideTime = until);
        ASSERT_NEAR(layer.fx->speed.total, total, 1e-3f);
    };
    runTo(0.5f);
    Frame();
    const testsupport::CpuImage first = Image();
    runTo(0.5f + kTurn);
    Frame();
    EXPECT_EQ(ChangedPixels(Image(), first), 0) << "a whole turn later";
    runTo(0.5f + kTurn + kTurn / 4.0f);
    Frame();
    const testsupport::CpuImage quarter = Image();
    EXPECT_GE(ChangedPixels(quarter, first), 300) << "a quarter turn later";
    ResetSlide();
    Frame();
    EXPECT_EQ(ChangedPixels(Image(), quarter), 0) << "after the reset";
}

// The fire burns in its region only, placed through the matrices it is sent, and lights the picture it burns over:
// over grey it adds half as much light again as over black.
TEST_F(ImageEffectDeviceTest, FireBurnsInItsRegionAndLightsThePictureUnderIt)
{
    const ResourceKey halves{L"C:\\pictures\\halves.png", 15};
    testsupport::FilePicture(device(), *document, halves, kPictureWidth, kPictureHeight,
                             {testsupport::Texels(kPictureWidth, kPictureHeight,
                                                  [](int x, int) { return x < 8 ? 0xFF000000u : 0xFF808080u; })});
    StartLight(halves);
    const testsupport::CpuImage plain = PlainPicture();

    KR_FireFX fire;
    fire.noiseImage.key = kEvenNoise;
    fire.brightness.SetValue(5);   // 0.1: the flames never saturate the picture
    // The lower half of the picture from column 4 to 12: the screen's columns 32 to 95, rows 48 to 79.
    fire.region.corners[0].value = D3DXVECTOR3(4, 4, 0);
    fire.region.corners[1].value = D3DXVECTOR3(4, 8, 0);
    fire.region.corners[2].value = D3DXVECTOR3(12, 4, 0);
    fire.region.corners[3].value = D3DXVECTOR3(12, 8, 0);
    Show(fire, L"effects\\image_fire.fxo").Update(0.1f);
    for (const char* when : {"", "after the reset"}) {
        SCOPED_TRACE(when);
        Frame();
        const testsupport::CpuImage image = Image();
        EXPECT_EQ(ChangedRows(image, plain, 16, 48), 0) << "above the region";
        EXPECT_EQ(ChangedRows(image, plain, 48, 80, 0, 32) + ChangedRows(image, plain, 48, 80, 96, 128), 0)
            << "beside the region";
        int overBlack = 0, overGrey = 0;
        for (int y = 64; y < 80; ++y)
            for (int x = 40; x < 56; ++x) {
                overBlack += Brightness(image.At(x, y)) - Brightness(plain.At(x, y));
                overGrey += Brightness(image.At(x + 32, y)) - Brightness(plain.At(x + 32, y));
            }
        EXPECT_GT(overBlack, 16 * 16 * 20) << "flames over the black half";
        EXPECT_GT(overGrey, overBlack * 13 / 10) << "the grey half lit by them";
        ResetSlide();
    }
}

// A layer whose effect did not load asks for no composed picture and no target and draws nothing, in every mode:
// the slide's picture stays on screen.
TEST_F(ImageEffectDeviceTest, ALayerWithoutItsEffectLeavesThePicture)
{
    const testsupport::CpuImage plain = PlainPicture();
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        KR_WavesFX description;
        description.fxMode.value = mode;
        description.effectLink = KR_HLSLEffectFile(9999, L"common_res.dll");   // nothing stored, no module
        layers.clear();
        layers.emplace_back(description.CreateObject());
        EXPECT_EQ(layers.back()->NeedsComposedPicture(), 0);
        EXPECT_FALSE(layers.back()->NeedsFreshTarget(true));
        layers.back()->Update(0.1f);
        Frame();
        const testsupport::CpuImage image = Image();
        EXPECT_EQ(ChangedPixels(image, plain), 0);
        EXPECT_PIXEL_NEAR(image, 68, 52, PictureTexel(8, 4) & 0xFFFFFF, 8);
    }
}

// The underwater light shows the slide through its effect; without its effect the slide shows as it is.
class UnderwaterLightTest : public ImageEffectDeviceTest
{
protected:
    std::unique_ptr<KR_2D_Light> NewLight() override
    {
        auto made = std::make_unique<FakeUndervater>();
        made->effect.amplitude.SetValue(400);   // 0.05 of the picture
        StoreEffect(made->effect.effectLink, L"effects\\image_underwater.fxo");
        underwater = made.get();
        return made;
    }
    FakeUndervater* underwater = nullptr;
};

TEST_F(UnderwaterLightTest, ShowsTheSlideThroughItsEffect)
{
    ASSERT_NE(underwater->effect.effect, nullptr);
    SafeRelease<ID3DXEffect> compiled = underwater->effect.effect;
    underwater->effect.effect.Release();   // as when the effect could not be made: the picture as it is
    Frame();
    const testsupport::CpuImage plain = Image();
    ASSERT_PIXEL_NEAR(plain, 68, 52, PictureTexel(8, 4) & 0xFFFFFF, 8);
    underwater->effect.effect = compiled;
    compiled.Release();

    underwater->Update(0.1f);
    underwater->Update(0.3f);
    EXPECT_NEAR(underwater->effect.speed.total, 0.3f * 25.0f, 1e-4f) << "its clock runs with the slide time";
    Frame(0.3f);
    testsupport::CpuImage image = Image();
    EXPECT_GE(ChangedPixels(image, plain), 300);
    EXPECT_TRUE(LooksLikeAPicture(image));

    ResetSlide();
    Frame(0.3f);
    image = Image();
    EXPECT_GE(ChangedPixels(image, plain), 300) << "after the reset";
    EXPECT_TRUE(LooksLikeAPicture(image));
}

// The flame light draws its flames over the lower part of the picture and shimmers the slide through its heat
// pass, leaves the clip planes as it found them, and goes on doing so after a device reset.
class FlameLightTest : public ImageEffectDeviceTest
{
protected:
    std::unique_ptr<KR_2D_Light> NewLight() override
    {
        auto made = std::make_unique<KR_FlameLight>();
        made->flameHeight.value = 20;
        made->fire->brightness.SetValue(50);
        made->heat.strength.SetValue(0);   // first the flames alone
        StoreEffect(made->fire->effectLink, L"effects\\image_fire.fxo");
        StoreEffect(made->heat.effectLink, L"effects\\image_heat.fxo");
        flames = made.get();
        return made;
    }
    KR_FlameLight* flames = nullptr;
};

TEST_F(FlameLightTest, FlamesRiseFromTheBottomAndTheHeatShimmers)
{
    ASSERT_NE(flames->fire->effect, nullptr);
    ASSERT_NE(flames->heat.effect, nullptr);
    EXPECT_EQ(flames->heatOn.value, 1);
    // Height 20: the flames' foot 10 % of the picture height below it, their top 65 % above that.
    ASSERT_GE(flames->fireQuad.vertexCount, 4);
    DX_V::PT* v = flames->fireQuad.LockVertices();
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v[2].y, 1.1f * kPictureHeight, 1e-4f);
    EXPECT_NEAR(v[0].y, 0.45f * kPictureHeight, 1e-4f);
    flames->fireQuad.UnlockVertices();

    flames->fireOn.value = 0;
    Frame();
    const testsupport::CpuImage plain = Image();
    flames->fireOn.value = 1;

    SetClipPlaneEnableState(1);
    Frame(0.3f);
    EXPECT_EQ(ClipPlaneEnableState(), 1u) << "the clip planes as they were";
    SetClipPlaneEnableState(0);
    testsupport::CpuImage image = Image();
    // Rows 16 to 79 hold the picture: its top third stays, the flames light its lower part.
    EXPECT_LE(ChangedRows(image, plain, 16, 36), 40);
    EXPECT_GE(ChangedRows(image, plain, 56, 80), 1000);

    flames->heat.strength.SetValue(5000);   // a shift of up to 0.2 of the picture
    flames->fireOn.value = 0;
    Frame(0.4f);
    image = Image();
    EXPECT_GE(ChangedRows(image, plain, 16, 80), 300) << "the heat shifts the whole slide";
    EXPECT_TRUE(LooksLikeAPicture(image));

    ResetSlide();
    Frame(0.5f);
    image = Image();
    EXPECT_GE(ChangedRows(image, plain, 16, 80), 300) << "after the reset";
    EXPECT_TRUE(LooksLikeAPicture(image));
    flames->fireOn.value = 1;
    flames->heat.strength.SetValue(0);
    Frame(0.6f);
    EXPECT_GE(ChangedRows(Image(), plain, 56, 80), 1000) << "the flames after the reset";
}

// Without its heat effect the light switches the heat off and draws like a plain light with flames.
TEST_F(FlameLightTest, WithoutTheHeatEffectTheHeatIsOff)
{
    document->storedResources.erase(flames->heat.effectLink);
    document->effects.clear();
    flames->CreateDeviceResources();
    EXPECT_EQ(flames->heatOn.value, 0);
    EXPECT_FALSE(flames->NeedsOffscreen());
    Frame(0.3f);
    EXPECT_TRUE(LooksLikeAPicture(Image()));
}
