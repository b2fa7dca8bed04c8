// The fireworks slide: two fireworks bursting over a town at night and a lightning bolt forking down behind it.
// The night picture, the spark and the bolt's ribbon are made here.
#include "DemoSlides.h"

#include "effects/generator/KR_Firework.h"
#include "effects/generator/KR_LightningGN.h"
#include "effects/lights/DdsFiles.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mkproject {

namespace {

// Built-in ids of the slide's effect and pictures.
constexpr int kGlowEffect = 6151, kSparkPicture = 6152, kBoltPicture = 6153;
constexpr unsigned kNightWidth = 640, kNightHeight = 360;

std::uint32_t Rgb(float r, float g, float b)
{
    auto byte = [](float c) { return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// A deterministic hash in [0, 1) of two integers.
float Hash(int x, int y)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65536.0f;
}

// The night: a deep blue sky lighter towards the horizon with faint stars, and the dark roofs of a town along the
// bottom with a few lit windows.
std::vector<unsigned char> NightPicture()
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kNightWidth) * kNightHeight);
    for (unsigned y = 0; y < kNightHeight; ++y) {
        for (unsigned x = 0; x < kNightWidth; ++x) {
            const float v = static_cast<float>(y) / kNightHeight;
            float r = 0.02f + 0.08f * v * v, g = 0.03f + 0.09f * v * v, b = 0.10f + 0.16f * v;
            if (Hash(static_cast<int>(x), static_cast<int>(y)) > 0.9975f && v < 0.6f)
                r = g = b = 0.55f + 0.4f * Hash(static_cast<int>(y), static_cast<int>(x));
            // Roofs: blocks of 24 pixels with their own heights.
            const int block = static_cast<int>(x) / 24;
            const float roof = 0.78f - 0.12f * Hash(block, 7) - (block % 5 == 2 ? 0.1f : 0.0f);
            if (v > roof) {
                r = 0.015f;
                g = 0.015f;
                b = 0.03f;
                const bool window = (x % 8 >= 3 && x % 8 <= 5) && (y % 12 >= 4 && y % 12 <= 7) &&
                                    Hash(static_cast<int>(x) / 8, static_cast<int>(y) / 12) > 0.8f &&
                                    v > roof + 0.03f;
                if (window) {
                    r = 0.55f;
                    g = 0.45f;
                    b = 0.2f;
                }
            }
            pixels[static_cast<std::size_t>(y) * kNightWidth + x] = Rgb(r, g, b);
        }
    }
    return EncodeBmp(kNightWidth, kNightHeight, pixels);
}

// White with the alpha of shade(u, v), as a DDS with alpha.
template <class Shade>
std::vector<unsigned char> AlphaPicture(int width, int height, Shade shade)
{
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float a = std::clamp(shade((x + 0.5f) / width, (y + 0.5f) / height), 0.0f, 1.0f);
            texels[static_cast<std::size_t>(y) * width + x] =
                (static_cast<std::uint32_t>(a * 255.0f + 0.5f) << 24) | 0xFFFFFF;
        }
    const std::vector<std::uint8_t> file = WriteArgbDds(width, height, texels);
    return std::vector<unsigned char>(file.begin(), file.end());
}

// A soft round spark.
std::vector<unsigned char> SparkPicture()
{
    return AlphaPicture(32, 32, [](float u, float v) {
        const float r2 = ((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 4.0f;
        return std::exp(-r2 * 4.0f) * (r2 < 1.0f ? 1.0f : 0.0f);
    });
}

// The bolt's ribbon: bright along its middle (v = 0.5), soft towards both edges, the same along its length.
std::vector<unsigned char> BoltPicture()
{
    return AlphaPicture(8, 32, [](float, float v) { return std::exp(-std::pow((v - 0.5f) / 0.24f, 2.0f)); });
}

// A random timeline: fade-in, shown, fade-out and hidden in hundredths of a second.
void RandomTiming(KR_ABObj_Constructor& layer, unsigned fadeIn, unsigned shownLow, unsigned shownHigh,
                  unsigned fadeOut, unsigned hiddenLow, unsigned hiddenHigh)
{
    layer.timing.SetValue(TimelineRandom);
    auto* random = dynamic_cast<ZEL_RandomTimeLine*>(layer.timing.Current());
    if (!random)
        return;
    random->fadeIn.SetValue(fadeIn);
    random->shown.low.SetValue(shownLow);
    random->shown.high.SetValue(shownHigh);
    random->fadeOut.SetValue(fadeOut);
    random->hidden.low.SetValue(hiddenLow);
    random->hidden.high.SetValue(hiddenHigh);
}

// A burst of rockets from the origin each time its timeline shows, the rockets shedding sparks.
KR_FireworkSimple* Firework(const KR_ImageFileLink& spark, const KR_HLSLEffectFile& effect, const D3DXVECTOR3& origin,
                            unsigned long core, unsigned long glow)
{
    auto* firework = new KR_FireworkSimple();
    firework->images = {spark};
    firework->effectLink = effect;
    firework->origin.value = origin;
    firework->originClock.SetValue(50);      // speed 1
    firework->rocketsPerLaunch.value = 36;
    firework->rocketSize.value = 7;
    firework->rocketSpeed.SetValue(16);      // 64 pixels a second
    firework->glowScale.SetValue(75);        // glows four times as wide
    firework->trails.value = 1;
    firework->rate.SetValue(9);              // 19 sparks a second from every rocket
    firework->life.SetValue(110);            // sparks live 1.1 s
    firework->sizeFactor.SetValue(4);        // growing by 0.4 of their size
    firework->speed.SetValue(8);             // drifting at up to 8 pixels a second
    firework->colour1.colour.value = core;   // COLORREF
    firework->colour2.colour.value = glow;
    firework->colour2.transparency.SetValue(35);
    return firework;
}

std::unique_ptr<KR_SlideContainer> MakeFireworksSlide(DemoBuilder& demo)
{
    // The slide over the night made here: a picture file's slide with its picture exchanged.
    auto slide = demo.Slide(L"Fireworks", L"dusk.png", 12.0f);
    const DemoImage night = demo.MadePicture(L"Demo\\night.bmp", NightPicture());
    slide->root->image.key = night.link.key;
    slide->root->camera.SetViewSize(night.width, night.height);

    const KR_HLSLEffectFile glow = demo.FileEffect(kGlowEffect, L"generator_glow.fxo");
    const KR_ImageFileLink spark = demo.BuiltInPicture(kSparkPicture, L"common_res.dll", SparkPicture()).link;

    // The bolt, forking down from the clouds behind the roofs: a new shape at every flash.
    auto* bolt = new KR_LightningGN();
    bolt->images = {demo.BuiltInPicture(kBoltPicture, L"common_res.dll", BoltPicture()).link};
    bolt->effectLink = glow;
    bolt->start.value = D3DXVECTOR3(540.0f, 0.0f, 0.0f);
    bolt->end.value = D3DXVECTOR3(470.0f, 265.0f, 0.0f);
    bolt->coreWidth.value = 5;
    bolt->glowWidth.value = 34;
    bolt->subdivisions.value = 7;
    bolt->jaggedness.SetValue(70);       // up to 0.28 of a segment sideways
    bolt->branchLength.SetValue(55);
    bolt->branchAngle.SetValue(45);
    bolt->endWidth.SetValue(75);
    bolt->firstLevelBranches.value = 5;
    bolt->secondLevelBranches.value = 4;
    bolt->thirdLevelBranches.value = 3;
    bolt->flicker.SetValue(40);
    bolt->newShapeEachTime.value = 1;    // no reseeding: the show's random sequence stays its own
    bolt->colour1.colour.value = 0xFFF4F0;
    bolt->colour2.colour.value = 0xFF9060;   // violet blue
    bolt->colour2.transparency.SetValue(30);
    RandomTiming(*bolt, 10, 150, 200, 40, 250, 450);
    DemoBuilder::AddLayer(*slide, bolt);

    auto* red = Firework(spark, glow, D3DXVECTOR3(190.0f, 115.0f, 0.0f), 0xC0E0FF, 0x3030FF);
    RandomTiming(*red, 5, 180, 220, 80, 60, 120);
    DemoBuilder::AddLayer(*slide, red);
    auto* green = Firework(spark, glow, D3DXVECTOR3(380.0f, 150.0f, 0.0f), 0xE0FFFF, 0x40FF60);
    RandomTiming(*green, 5, 140, 180, 70, 40, 90);
    DemoBuilder::AddLayer(*slide, green);
    return slide;
}

const DemoSlideRegistration registration(150, &MakeFireworksSlide);

} // namespace

} // namespace mkproject
