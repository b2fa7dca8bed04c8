// The smoke slide, over a night valley made here: a camp fire flickering by the static animation with its smoke
// rising and drifting in the wind, fireflies wandering above the meadow, a bird flying to and fro along a path
// across the sky, and an explosion bursting again and again above the far hills. Every picture is made here.
#include "DemoSlides.h"
#include "SlideArt.h"

#include "effects/generator/KR_BrownAnimation.h"
#include "effects/generator/KR_ExplosionConstructor.h"
#include "effects/generator/KR_PathAnimtion.h"
#include "effects/generator/KR_Smoke.h"
#include "effects/generator/KR_StaticAnimation.h"
#include "effects/lights/DdsFiles.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mkproject {

namespace {

// Built-in ids of the slide's effects: the static animation's own link and the sprites' and explosion's effects.
constexpr int kStaticAnimationEffect = 116, kSpritesEffect = 6155, kExplosionEffect = 6156;
constexpr unsigned kWidth = 1280, kHeight = 720;

// A picture shaded texel by texel: an opaque one as a BMP file, one with alpha as an A8R8G8B8 DDS file.
template <class Shade>
std::vector<unsigned char> Painted(unsigned width, unsigned height, Shade shade, bool alpha = true)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                shade((x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height));
    if (!alpha)
        return EncodeBmp(width, height, pixels);
    const std::vector<std::uint8_t> file = WriteArgbDds(width, height, pixels);
    return std::vector<unsigned char>(file.begin(), file.end());
}

// Smooth value noise that tiles over the unit square, in [0, 1].
float TileNoise(float u, float v, int cells, std::uint32_t seed)
{
    const auto lattice = [&](int i, int j) {
        std::uint32_t h = static_cast<std::uint32_t>((i % cells + cells) % cells) * 73856093u ^
                          static_cast<std::uint32_t>((j % cells + cells) % cells) * 19349663u ^ seed * 83492791u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h >> 8) & 0xFFFF) / 65535.0f;
    };
    const float x = u * cells, y = v * cells;
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    const float fx = Smooth(0.0f, 1.0f, x - i), fy = Smooth(0.0f, 1.0f, y - j);
    const float top = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * fx;
    const float bottom = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * fx;
    return top + (bottom - top) * fy;
}

// The valley at night: a deep blue sky over a warm horizon, two ranges of hills and a dark meadow.
std::vector<unsigned char> Valley()
{
    return Painted(kWidth, kHeight, [](float u, float v) {
        const float farHills = 0.56f + 0.05f * std::sin(u * 7.0f + 1.0f) + 0.03f * std::sin(u * 19.0f);
        const float nearHills = 0.70f + 0.06f * std::sin(u * 4.0f + 2.5f) + 0.02f * std::sin(u * 23.0f);
        if (v > nearHills) {
            const float grass = 0.08f + 0.04f * TileNoise(u * 3.0f, v * 2.0f, 16, 5);
            return Argb(1, grass * 0.7f, grass * 1.2f, grass * 0.6f);
        }
        if (v > farHills)
            return Argb(1, 0.10f, 0.10f, 0.16f);
        const float glow = Smooth(0.25f, farHills, v);
        return Argb(1, 0.05f + 0.30f * glow, 0.07f + 0.16f * glow, 0.20f + 0.05f * glow);
    }, false);
}

// A soft round puff, white.
std::vector<unsigned char> Puff()
{
    return Painted(64, 64, [](float u, float v) {
        const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
        const float n = 0.75f + 0.25f * TileNoise(u, v, 4, 9);
        return Argb((1.0f - Smooth(0.2f, 1.0f, r)) * n * 0.8f, 1, 1, 1);
    });
}

// Frame k of the camp fire: a flame tongue of its own height and lean over glowing embers.
std::vector<unsigned char> FireFrame(int k)
{
    const float height = 0.65f + 0.12f * std::sin(static_cast<float>(k) * 2.1f);
    const float lean = 0.06f * std::sin(static_cast<float>(k) * 1.3f + 0.5f);
    return Painted(64, 96, [=](float u, float v) {
        const float up = 1.0f - v;   // 0 at the embers
        const float centre = 0.5f + lean * up;
        const float width = 0.32f * (1.0f - up / height) + 0.02f;
        const float across = std::fabs(u - centre) / std::max(width, 0.01f);
        const float flame = up < height ? (1.0f - Smooth(0.6f, 1.0f, across)) : 0.0f;
        const float embers = (1.0f - Smooth(0.0f, 0.1f, up)) * (1.0f - Smooth(0.25f, 0.45f, std::fabs(u - 0.5f)));
        const float a = std::max(flame, embers);
        const float heat = std::clamp(1.0f - up / height - across * 0.5f, 0.0f, 1.0f);
        return Argb(a, 1.0f, 0.35f + 0.6f * heat, 0.1f + 0.5f * heat * heat);
    });
}

// A firefly: a bright point with a soft halo, bright or dim by the frame.
std::vector<unsigned char> Firefly(float brightness)
{
    return Painted(32, 32, [=](float u, float v) {
        const float r = std::hypot(u - 0.5f, v - 0.5f) * 2.0f;
        return Argb(brightness * (1.0f - Smooth(0.0f, 1.0f, r)), 1, 1, 1);
    });
}

// A bird seen from the side, its wings up or down; it faces right.
std::vector<unsigned char> Bird(bool wingsUp)
{
    return Painted(64, 32, [=](float u, float v) {
        const float body = std::hypot((u - 0.55f) / 0.22f, (v - 0.6f) / 0.1f) < 1.0f ? 1.0f : 0.0f;
        const float head = std::hypot((u - 0.8f) / 0.07f, (v - 0.52f) / 0.11f) < 1.0f ? 1.0f : 0.0f;
        const float wingV = wingsUp ? 0.6f - 0.5f * (1.0f - std::fabs(u - 0.5f) * 3.0f) : 0.62f + 0.3f * (u - 0.3f);
        const float wing = u > 0.25f && u < 0.65f && std::fabs(v - wingV) < 0.08f ? 1.0f : 0.0f;
        return Argb(std::max({body, head, wing}), 1, 1, 1);
    });
}

// The explosion's gradient: from a faint deep red (cold) through orange to a white-hot yellow.
std::vector<unsigned char> Gradient()
{
    return Painted(256, 4, [](float u, float) {
        return Argb(Smooth(0.05f, 0.4f, u), 0.6f + 0.4f * Smooth(0.0f, 0.3f, u), 0.1f + 0.9f * Smooth(0.2f, 0.9f, u),
                    0.05f + 0.8f * Smooth(0.6f, 1.0f, u));
    });
}

// The explosion's noise: two octaves of tiling value noise, grey.
std::vector<unsigned char> Noise()
{
    return Painted(128, 128, [](float u, float v) {
        const float n = 0.65f * TileNoise(u, v, 8, 1) + 0.35f * TileNoise(u, v, 16, 2);
        return Argb(1, n, n, n);
    }, false);
}

// An animated picture: the frames filed under one stored name, each shown for delay seconds.
KR_ImageFileLink Animation(DemoBuilder& demo, const std::wstring& storedName,
                           const std::vector<std::vector<unsigned char>>& frames, float delay)
{
    std::vector<StoredResource> records;
    for (const std::vector<unsigned char>& bytes : frames) {
        records.emplace_back(storedName);
        records.back().SetData(bytes.data(), static_cast<int>(bytes.size()));
    }
    return demo.document.ImportImageList(records, std::vector<float>(frames.size(), delay));
}

std::unique_ptr<KR_SlideContainer> MakeSmoke(DemoBuilder& demo)
{
    auto slide = DemoBuilder::Slide(L"Smoke", demo.MadePicture(L"Demo\\valley.bmp", Valley()), 12.0f);
    const KR_HLSLEffectFile sprites = demo.FileEffect(kSpritesEffect, L"generator_animation.fxo");

    // The bird on top, mirrored to face the way it flies.
    auto* bird = new KR_PathAnimtion();
    bird->images = {Animation(demo, L"Demo\\bird.dds", {Bird(true), Bird(false)}, 0.18f)};
    bird->effectLink = sprites;
    for (const D3DXVECTOR3& p : {D3DXVECTOR3(120.0f, 190.0f, 0.0f), D3DXVECTOR3(480.0f, 130.0f, 0.0f),
                                 D3DXVECTOR3(760.0f, 210.0f, 0.0f), D3DXVECTOR3(1160.0f, 150.0f, 0.0f)})
        bird->path.AddPoint(p, nullptr);
    bird->moveClock.SetValue(60);   // 180 pixels a second
    bird->spriteSize.SetValue(90);
    bird->orientation.value = KR_PathAnimtion::kMirrorHorizontally;
    bird->colour1.colour.value = 0xD8D0C8;
    DemoBuilder::AddLayer(*slide, bird);

    // Fireflies over the meadow.
    auto* fireflies = new KR_BrownAnimation();
    fireflies->images = {Animation(demo, L"Demo\\firefly.dds", {Firefly(1.0f), Firefly(0.45f)}, 0.3f)};
    fireflies->effectLink = sprites;
    fireflies->region.SetRect(420.0f, 150.0f, D3DXVECTOR3(700.0f, 560.0f, 0.0f));
    fireflies->spriteCount.value = 16;
    fireflies->spriteSize.SetValue(100);
    fireflies->motionScale.SetValue(40);
    fireflies->retargetPeriod.SetValue(10);
    fireflies->steeringTime.SetValue(10);
    fireflies->colour1.colour.value = 0x80FFD8;   // yellow-green (COLORREF)
    DemoBuilder::AddLayer(*slide, fireflies);

    // The camp fire, over its smoke.
    auto* fire = new KR_StaticAnimation();
    std::vector<std::vector<unsigned char>> flames;
    for (int k = 0; k < 5; ++k)
        flames.push_back(FireFrame(k));
    fire->images = {Animation(demo, L"Demo\\campfire.dds", flames, 0.09f)};
    fire->effectLink = demo.FileEffect(kStaticAnimationEffect, L"generator_animation.fxo");
    fire->rect.SetRect(80.0f, 120.0f, D3DXVECTOR3(330.0f, 590.0f, 0.0f));
    fire->frameClock.SetValue(100);
    fire->colour1.colour.value = 0xFFFFFF;
    DemoBuilder::AddLayer(*slide, fire);

    // Smoke rising from the fire, drifting right in the wind.
    auto* smoke = new KR_Smoke();
    smoke->images = {demo.MadePicture(L"Demo\\puff.dds", Puff()).link};
    smoke->effectLink = sprites;
    smoke->origin.value = D3DXVECTOR3(330.0f, 560.0f, 0.0f);
    smoke->originLife.SetValue(100);   // 4 s
    smoke->originRate.value = 12;
    smoke->originSize.value = 120;
    smoke->direction.SetValue(90);
    smoke->direction.spread.value = 12;
    smoke->originClock.SetValue(35);   // 0.7: a slow plume
    smoke->wind.SetValue(58);          // 16 pixels a second squared to the right
    smoke->colour1.colour.value = 0xB4B4B4;
    smoke->colour1.transparency.SetValue(35);
    DemoBuilder::AddLayer(*slide, smoke);

    // The explosion above the far hills: it grows in, burns, fades and comes back with the same seeded pattern.
    auto* explosion = new KR_ExplosionConstructor();
    explosion->effectLink = demo.FileEffect(kExplosionEffect, L"generator_explosion.fxo");
    explosion->picture = demo.MadePicture(L"Demo\\fire_gradient.dds", Gradient()).link;
    explosion->secondPicture = demo.MadePicture(L"Demo\\fire_noise.bmp", Noise()).link;
    explosion->centre.SetValue(D3DXVECTOR3(930.0f, 330.0f, 0.0f));
    explosion->spriteSize.SetValue(420);
    explosion->colour.SetValue(0x40D0FF);         // yellow-orange (COLORREF)
    explosion->colour2.SetValue(0x0018A0);        // deep red
    explosion->driftDirection.SetValue(90);
    explosion->seed.value = 2026;
    auto* timeline = new ZEL_RandomTimeLine();
    timeline->shown.low.SetValue(350);
    timeline->shown.high.SetValue(350);
    timeline->hidden.low.SetValue(120);
    timeline->hidden.high.SetValue(120);
    timeline->fadeIn.SetValue(90);
    timeline->fadeOut.SetValue(200);
    explosion->timing.value = TimelineRandom;
    explosion->timing.SetTimeLine(timeline);
    DemoBuilder::AddLayer(*slide, explosion);
    return slide;
}

const DemoSlideRegistration smoke(155, &MakeSmoke);

} // namespace

} // namespace mkproject
