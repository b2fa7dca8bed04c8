// The generator effects' slide: twinkling stars in the dusk's sky, an aurora waving across it and a fan of rays
// turning to and fro from the sun. The ray and the aurora pictures are made here.
#include "DemoSlides.h"
#include "SlideArt.h"

#include "effects/generator/KR_Bling.h"
#include "effects/generator/KR_RadialRays.h"
#include "effects/lights/DdsFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mkproject {

namespace {

constexpr float kPi = 3.14159265f;
// Built-in ids of the generator slide's own effect and pictures.
constexpr int kLayersEffect = 6101, kRayPicture = 6102, kAuroraPicture = 6103;

// White with the alpha, 0xAARRGGBB.
std::uint32_t WhiteAlpha(float a)
{
    return (static_cast<std::uint32_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f) << 24) | 0xFFFFFF;
}

template <class Shade>
std::vector<unsigned char> Picture(int width, int height, Shade shade)
{
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texels[static_cast<std::size_t>(y) * width + x] =
                WhiteAlpha(shade((x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height)));
    const std::vector<std::uint8_t> file = WriteArgbDds(width, height, texels);
    return std::vector<unsigned char>(file.begin(), file.end());
}

// A ray: u from the origin to the tip, fading out towards the tip; soft across.
std::vector<unsigned char> RayPicture()
{
    return Picture(128, 32, [](float u, float v) {
        const float across = std::exp(-std::pow((v - 0.5f) / 0.22f, 2.0f));
        return across * std::pow(1.0f - u, 1.6f) * Smooth(0.0f, 0.04f, u);
    });
}

// A curtain of the aurora: bright along its lower edge, fading upwards, soft at the sides.
std::vector<unsigned char> AuroraPicture()
{
    return Picture(32, 128, [](float u, float v) {
        const float sides = Smooth(0.0f, 0.35f, u) * (1.0f - Smooth(0.65f, 1.0f, u));
        return sides * Smooth(0.0f, 0.85f, v) * (1.0f - Smooth(0.88f, 1.0f, v)) * 0.8f;
    });
}

// A small deterministic sequence in [0, 1).
struct Sequence {
    std::uint32_t seed;
    float Next()
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
    }
};

std::unique_ptr<KR_SlideContainer> MakeGeneratorSlide(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Stars, aurora and rays", L"dusk.png", 10.0f);
    const KR_HLSLEffectFile layers = demo.FileEffect(kLayersEffect, L"generator_layers.fxo");

    // Rays from the sun, drawn on top: fourteen strips swinging slowly, screened over the picture. (Jittered rays
    // would reseed the program's random sequence when the show's layers are made, and the slides before this one
    // would then play other random drops and sparks than they do.)
    auto* rays = new KR_RadialRays();
    rays->images = {demo.BuiltInPicture(kRayPicture, L"common_res.dll", RayPicture()).link};
    rays->effectLink = layers;
    rays->origin.value = D3DXVECTOR3(860.0f, 470.0f, 0.0f);
    rays->length.value = 760;
    rays->width.value = 110;
    rays->count.value = 14;
    rays->rayClock.SetValue(20);      // 0.4
    rays->rotationMode.value = 2;     // swing
    rays->swing.SetValue(12);         // 0.24 radians
    rays->colour1.colour.value = 0x90D8FF;   // warm light (COLORREF)
    rays->colour1.transparency.SetValue(45);
    rays->blend.value = 1;            // screen
    DemoBuilder::AddLayer(*slide, rays);

    // The aurora: curtains along a wave across the upper sky, added to it.
    auto* aurora = new KR_Aurora();
    aurora->images = {demo.BuiltInPicture(kAuroraPicture, L"common_res.dll", AuroraPicture()).link};
    aurora->effectLink = layers;
    aurora->size.value = 44;
    aurora->height.value = 190;
    aurora->clock1.SetValue(25);
    aurora->amplitude1.SetValue(35);
    aurora->wavelength1.SetValue(2);
    aurora->clock2.SetValue(18);
    aurora->amplitude2.SetValue(45);
    aurora->wavelength2.SetValue(4);
    aurora->clock3.SetValue(12);
    aurora->amplitude3.SetValue(18);
    aurora->wavelength3.SetValue(6);
    aurora->direction.value = 90;
    aurora->colour1.colour.value = 0x90FF50;   // green (COLORREF)
    aurora->blend.value = 3;                   // sum
    for (int i = 0; i < 64; ++i) {
        const float x = 20.0f + 20.0f * static_cast<float>(i);
        const float y = 170.0f + 55.0f * std::sin(x / 210.0f) + 20.0f * std::sin(x / 73.0f);
        const float slope = (55.0f / 210.0f) * std::cos(x / 210.0f) + (20.0f / 73.0f) * std::cos(x / 73.0f);
        aurora->AddPoint(D3DXVECTOR3(x, y, 0.0f), 1.0f, 0.55f, std::atan(slope), static_cast<float>(i) * 0.7f);
    }
    DemoBuilder::AddLayer(*slide, aurora);

    // Stars in the sky above the ridges, each twinkling around its own size.
    auto* stars = new KR_TwinklingStars();
    stars->images = {demo.Picture(L"star.png").link};
    stars->effectLink = layers;
    stars->size.value = 16;
    stars->colour1.colour.value = 0xFFF0E0;
    stars->blend.value = 3;
    Sequence random{2026};
    for (int i = 0; i < 140; ++i) {
        const float x = random.Next() * 1280.0f;
        const float y = random.Next() * 380.0f * (0.35f + 0.65f * random.Next());
        stars->AddPoint(D3DXVECTOR3(x, y, 0.0f), 0.4f + random.Next() * 0.9f, 0.0f, 0.0f, 0.0f);
        stars->points.back().channels[2] = 0.5f + 0.5f * random.Next();
    }
    DemoBuilder::AddLayer(*slide, stars);
    return slide;
}

const DemoSlideRegistration registration(120, &MakeGeneratorSlide);

} // namespace

} // namespace mkproject
