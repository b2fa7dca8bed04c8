// The image effects' slides: the lagoon seen through water, running waves and a slowly pulsing light; then dusk
// over the mountains with the flame light's fire rising from the bottom, its heat shimmering over the slide, and a
// camp fire in the valley; then night falling over the lagoon while rings run outwards over it. The built-in pictures they link to (the water's bump map 89, the flames' patterns 7 and
// 93, the noise 8 and the heat's bump map 62) are made here and stored under their links.
#include "DemoSlides.h"

#include "effects/image/KR_DayToNight.h"
#include "effects/image/KR_FireFX.h"
#include "effects/image/KR_LightFX.h"
#include "effects/image/KR_Sarnik.h"
#include "effects/image/KR_WaterFX.h"
#include "effects/image/KR_WavesFX.h"
#include "effects/lights/KR_FlameLight.h"
#include "timing/ZEL_ManualTimeLine.h"
#include "timing/ZEL_SmartTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace mkproject {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr int kSide = 64;   // every made picture is 64 x 64 and tiles

std::uint8_t Byte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void PutLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A 32-bit bottom-up BMP of kSide x kSide texels; texel(u, v) gives red, green and blue for u, v in [0, 1).
std::vector<unsigned char> MakeBitmap(const std::function<D3DXVECTOR3(float, float)>& texel)
{
    const std::uint32_t pixels = 4u * kSide * kSide;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    PutLE(out, 54 + pixels, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, kSide, 4);
    PutLE(out, kSide, 4);
    PutLE(out, 1, 2);
    PutLE(out, 32, 2);
    PutLE(out, 0, 4);   // BI_RGB
    PutLE(out, pixels, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    for (int y = kSide - 1; y >= 0; --y)
        for (int x = 0; x < kSide; ++x) {
            const D3DXVECTOR3 c = texel(static_cast<float>(x) / kSide, static_cast<float>(y) / kSide);
            out.push_back(Byte(c.z));
            out.push_back(Byte(c.y));
            out.push_back(Byte(c.x));
            out.push_back(255);
        }
    return out;
}

// A relief of crossing ripples: red and green its slopes about 0.5, blue its height.
D3DXVECTOR3 RippleBump(float u, float v)
{
    const float r = 0.5f + 0.4f * std::sin(kTwoPi * (3.0f * u + v));
    const float g = 0.5f + 0.4f * std::sin(kTwoPi * (2.0f * v - u));
    return D3DXVECTOR3(r, g, (r + g) * 0.5f);
}

// Smooth grey noise of three crossing waves.
D3DXVECTOR3 SoftNoise(float u, float v)
{
    const float n = 0.5f + 0.2f * std::sin(kTwoPi * (2.0f * u + v)) + 0.15f * std::sin(kTwoPi * (3.0f * v - u) + 1.0f) +
                    0.15f * std::sin(kTwoPi * (5.0f * u + 4.0f * v) + 2.0f);
    return D3DXVECTOR3(n, n, n);
}

// Flame tongues: bright at the bottom, fading upwards, `tongues` of them across.
D3DXVECTOR3 FlameTongues(float u, float v, float tongues)
{
    const float f = std::pow(v, 1.5f) * (0.6f + 0.4f * std::cos(kTwoPi * tongues * u));
    return D3DXVECTOR3(f, f, f);
}

std::unique_ptr<KR_SlideContainer> MakeWater(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Water", L"lagoon.png", 12.0f, 110);
    demo.BuiltInPicture(89, kCommonResources, MakeBitmap(RippleBump));

    // Drawn from the last layer to the first: the water, then the waves over it, then the light.
    auto* light = new KR_LightFX();
    light->name = L"Light";
    light->effectLink = demo.FileEffect(76, L"image_light.fxo");
    light->fxMode.value = 1;
    light->speed.SetValue(5);       // one pulse in about six seconds
    light->intensity.SetValue(30);
    DemoBuilder::AddLayer(*slide, light);

    auto* waves = new KR_WavesFX();
    waves->name = L"Waves";
    waves->effectLink = demo.FileEffect(77, L"image_waves.fxo");
    waves->fxMode.value = 1;
    waves->angle.SetValue(60);
    waves->amplitude.SetValue(16);  // 0.004 of the picture
    DemoBuilder::AddLayer(*slide, waves);

    auto* water = new KR_WaterFX();
    water->name = L"Water";
    water->effectLink = demo.FileEffect(90, L"image_water.fxo");
    water->fxMode.value = 1;
    water->bumpTurn.SetValue(40);   // 0.04
    DemoBuilder::AddLayer(*slide, water);
    return slide;
}

std::unique_ptr<KR_SlideContainer> MakeFlames(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Flames", L"dusk.png", 12.0f, 100);
    const DemoImage picture = demo.Picture(L"dusk.png");
    demo.BuiltInPicture(7, kCommonResources, MakeBitmap([](float u, float v) { return FlameTongues(u, v, 3.0f); }));
    // One tongue in the middle, dark at both sides, so the camp fire has no edges.
    demo.BuiltInPicture(93, kCommonResources, MakeBitmap([](float u, float v) {
        return FlameTongues(u + 0.5f, v, 1.0f) * std::pow(std::sin(0.5f * kTwoPi * u), 1.5f);
    }));
    demo.BuiltInPicture(8, kCommonResources, MakeBitmap(SoftNoise));
    demo.BuiltInPicture(62, kCommonResources, MakeBitmap(RippleBump));

    auto* flames = new KR_FlameLight();
    flames->image.key = slide->root->image.key;
    flames->camera.mode.SetValue(slide->root->camera.mode.value);
    flames->camera.zoom.SetValue(slide->root->camera.zoom.value);
    flames->camera.SetViewSize(picture.width, picture.height);
    flames->flameHeight.value = 40;   // the flames' foot 20 % of the picture below it
    flames->fire->effectLink = demo.FileEffect(92, L"image_fire.fxo");
    flames->heat.effectLink = demo.FileEffect(63, L"image_heat.fxo");
    flames->heat.strength.SetValue(100);   // a shimmer of 0.01 of the picture
    slide->root.SetObject(flames);

    // A camp fire in the valley.
    auto* fire = new KR_FireFX();
    fire->name = L"Camp fire";
    fire->effectLink = demo.FileEffect(92, L"image_fire.fxo");
    const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
    fire->region.corners[0].value = D3DXVECTOR3(0.40f * w, 0.62f * h, 0.0f);
    fire->region.corners[1].value = D3DXVECTOR3(0.40f * w, 0.92f * h, 0.0f);
    fire->region.corners[2].value = D3DXVECTOR3(0.52f * w, 0.62f * h, 0.0f);
    fire->region.corners[3].value = D3DXVECTOR3(0.52f * w, 0.92f * h, 0.0f);
    fire->brightness.SetValue(25);   // 0.5
    DemoBuilder::AddLayer(*slide, fire);
    return slide;
}

// The region over the whole picture.
void CoverPicture(KR_FX_Constructor& effect, const DemoImage& picture)
{
    const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
    effect.region.corners[0].value = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    effect.region.corners[1].value = D3DXVECTOR3(0.0f, h, 0.0f);
    effect.region.corners[2].value = D3DXVECTOR3(w, 0.0f, 0.0f);
    effect.region.corners[3].value = D3DXVECTOR3(w, h, 0.0f);
}

std::unique_ptr<KR_SlideContainer> MakeNightfall(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Nightfall", L"lagoon.png", 12.0f, 100);
    const DemoImage picture = demo.Picture(L"lagoon.png");

    // Drawn after the rings, over the picture composed so far: grey-blue night, falling over the first 7 seconds.
    auto* night = new KR_DayToNight();
    night->name = L"Night";
    night->effectLink = demo.FileEffect(1, L"image_day_to_night.fxo", L"Demo\\image_day_to_night.fx");
    night->fxMode.value = 1;
    night->multiplyColour.value = 0x00D08060;   // (96, 128, 208)
    night->desaturation.SetValue(70);
    night->softLightColour.Set(230, 50, 45);    // a dim blue
    night->timing.SetValue(TimelineManual);
    auto* dusk = static_cast<ZEL_ManualTimeLine*>(night->timing.Current());
    dusk->loopLength.SetValue(2000);
    dusk->intervals.insert(TimeInterval{0.0f, 19.9f, 7.0f, 19.8f});
    CoverPicture(*night, picture);
    DemoBuilder::AddLayer(*slide, night);

    // Rings running outwards from the lagoon's middle, moving the picture up and down.
    auto* rings = new KR_SarnikRadial();
    rings->name = L"Rings";
    rings->effectLink = demo.FileEffect(1, L"image_sarnik_radial.fxo", L"Demo\\image_sarnik_radial.fx");
    rings->centre.value = D3DXVECTOR3(0.5f * picture.width, 0.5f * picture.height, 0.0f);
    rings->amplitude.SetValue(1);   // 0.005 of the picture
    rings->speed.SetValue(30);      // 3 radians a second: a ring every 2 seconds
    CoverPicture(*rings, picture);
    DemoBuilder::AddLayer(*slide, rings);
    return slide;
}

const DemoSlideRegistration water(50, &MakeWater);
const DemoSlideRegistration flames(55, &MakeFlames);
const DemoSlideRegistration nightfall(57, &MakeNightfall);

} // namespace

} // namespace mkproject
