// The 2D lights, one slide each: rain on the lagoon's water, code raining over the nebula's light, the dusk seen in a
// swinging glass ball on a stand, and a lake under the dusk's mountains. The pictures the lights link to by their
// built-in ids (glyph strip, ball highlights, stand) and the lake's bump map are made here.
#include "DemoSlides.h"
#include "SlideArt.h"

#include "archive/document/GuidPicture.h"
#include "effects/lights/DdsFiles.h"
#include "effects/lights/FakeLake2D.h"
#include "effects/lights/KR_GlassBallLight.h"
#include "effects/lights/KR_MatrixCodeLight.h"
#include "effects/lights/KR_WaterRingLight.h"
#include "scene/KRW_Camera.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mkproject {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHold = 8.0f;

// The slide over the picture with the light T as its scene renderer, set up as the builder sets up its own.
template <class T>
T* LightSlide(DemoBuilder& demo, std::unique_ptr<KR_SlideContainer>& slide, const wchar_t* name,
              const std::wstring& pictureFile)
{
    slide = demo.Slide(name, pictureFile, kHold);
    const DemoImage picture = demo.Picture(pictureFile);
    auto* light = new T();
    light->image.key = picture.link.key;
    light->camera.mode.SetValue(KRW_Camera::Still);
    light->camera.SetViewSize(picture.width, picture.height);
    slide->root.SetObject(light);
    return light;
}

// ---- pictures made in code (A8R8G8B8, straight alpha)

// The distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / std::max(dx * dx + dy * dy, 1e-6f), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A vertical strip of 24 square glyphs of 32 pixels, white strokes on transparency: each glyph joins a few points
// of a 3 x 4 lattice with strokes, as a made-up script.
std::vector<unsigned char> GlyphStrip()
{
    constexpr int kSide = 32, kGlyphs = 24;
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(kSide) * kSide * kGlyphs, 0);
    std::uint32_t seed = 40;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
    };
    for (int g = 0; g < kGlyphs; ++g) {
        float strokes[6][4];
        const int count = 3 + next(3);
        for (int s = 0; s < count; ++s) {
            const int a = next(12);
            int b = next(12);
            if (b == a)
                b = (a + 4) % 12;
            strokes[s][0] = 7.0f + 9.0f * static_cast<float>(a % 3);
            strokes[s][1] = 5.0f + 7.3f * static_cast<float>(a / 3);
            strokes[s][2] = 7.0f + 9.0f * static_cast<float>(b % 3);
            strokes[s][3] = 5.0f + 7.3f * static_cast<float>(b / 3);
        }
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                float d = 1e9f;
                for (int s = 0; s < count; ++s)
                    d = std::min(d, SegmentDistance(x + 0.5f, y + 0.5f, strokes[s][0], strokes[s][1], strokes[s][2],
                                                    strokes[s][3]));
                texels[static_cast<std::size_t>(g * kSide + y) * kSide + x] = Argb(1 - Smooth(1.8f, 3.0f, d), 1, 1, 1);
            }
    }
    return WriteArgbDds(kSide, kSide * kGlyphs, texels);
}

// A square over the ball: u, v in 0..1 from the top left; the ball's rim is at radius 0.496 about the middle.
template <class Shade>
std::vector<unsigned char> BallPicture(Shade shade)
{
    constexpr int kSide = 256;
    std::vector<std::uint32_t> texels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            texels[static_cast<std::size_t>(y) * kSide + x] = shade((x + 0.5f) / kSide, (y + 0.5f) / kSide);
    return WriteArgbDds(kSide, kSide, texels);
}

// The first highlight: a soft window of light at the upper left with a bright core.
std::vector<unsigned char> Highlight()
{
    return BallPicture([](float u, float v) {
        const float glow = std::exp(-(std::pow((u - 0.33f) / 0.13f, 2.0f) + std::pow((v - 0.27f) / 0.09f, 2.0f)));
        const float core = std::exp(-(std::pow((u - 0.31f) / 0.035f, 2.0f) + std::pow((v - 0.25f) / 0.025f, 2.0f)));
        return Argb(std::min(0.55f * glow + core, 1.0f), 1, 1, 1);
    });
}

// The second: the glass's edge, dark towards the lower right and lit along the upper left.
std::vector<unsigned char> Rim()
{
    return BallPicture([](float u, float v) {
        const float dx = u - 0.5f, dy = v - 0.5f, r = std::hypot(dx, dy) / 0.496f;
        const float edge = Smooth(0.72f, 1.0f, r) * (1 - Smooth(0.99f, 1.01f, r));
        const float side = (dx + dy) / std::max(std::hypot(dx, dy), 1e-4f) * 0.5f + 0.5f; // 1 at the lower right
        const float lit = 1 - side;
        return Argb(edge * (0.25f + 0.45f * std::abs(side - 0.5f) * 2), lit, lit, lit * 0.95f + 0.05f);
    });
}

// The stand: a dark wooden cradle under the ball, a neck and a wide foot, lit from the upper left.
std::vector<unsigned char> Stand()
{
    constexpr int kWidth = 256, kHeight = 128;
    std::vector<std::uint32_t> texels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight, c = std::abs(u - 0.5f);
            // Half widths of the profile: the cradle's rim, the neck, then the foot.
            float half = 0;
            if (v < 0.35f)
                half = 0.36f - 0.14f * (v / 0.35f);
            else if (v < 0.7f)
                half = 0.22f - 0.08f * std::sin((v - 0.35f) / 0.35f * kPi);
            else
                half = 0.22f + 0.24f * Smooth(0.7f, 0.85f, v);
            const float inside = (1 - Smooth(half - 0.008f, half + 0.008f, c)) * Smooth(0.0f, 0.02f, v) *
                                 (1 - Smooth(0.97f, 0.995f, v));
            const float light = 0.35f + 0.65f * (1 - Smooth(0.0f, half, std::abs(u - 0.5f + half * 0.45f)));
            const float grain = 0.06f * std::sin(u * 90.0f + std::sin(v * 13.0f) * 3.0f);
            const float shade = std::clamp(light + grain, 0.0f, 1.0f);
            texels[static_cast<std::size_t>(y) * kWidth + x] =
                Argb(inside, 0.36f * shade, 0.2f * shade, 0.1f * shade);
        }
    return WriteArgbDds(kWidth, kHeight, texels);
}

// Ripples parallel to the shore, denser towards the viewer: du and dv are the slopes of a sum of waves.
std::vector<unsigned char> LakeBumps()
{
    constexpr int kSide = 256;
    std::vector<std::int8_t> dudv(kSide * kSide * 2);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float u = static_cast<float>(x) / kSide, v = static_cast<float>(y) / kSide;
            const float a = 2 * kPi * (18 * v * (0.6f + 0.4f * v) + 0.6f * std::sin(2 * kPi * 3 * u));
            const float b = 2 * kPi * (7 * u + 11 * v);
            const float du = 0.35f * std::cos(a) * 0.6f * 2 * kPi * 3 * std::cos(2 * kPi * 3 * u) / 30 +
                             0.3f * std::cos(b) * 7 / 11;
            const float dv = 0.7f * std::cos(a) + 0.3f * std::cos(b);
            dudv[(static_cast<std::size_t>(y) * kSide + x) * 2] =
                static_cast<std::int8_t>(std::clamp(du * 110.0f, -127.0f, 127.0f));
            dudv[(static_cast<std::size_t>(y) * kSide + x) * 2 + 1] =
                static_cast<std::int8_t>(std::clamp(dv * 110.0f, -127.0f, 127.0f));
        }
    const std::vector<std::uint8_t> file = WriteV8U8Dds(kSide, kSide, dudv);
    return std::vector<unsigned char>(file.begin(), file.end());
}

// ---- the slides

std::unique_ptr<KR_SlideContainer> MakeWaterRing(DemoBuilder& demo)
{
    std::unique_ptr<KR_SlideContainer> slide;
    auto* water = LightSlide<KR_WaterRingLight>(demo, slide, L"Water ring", L"lagoon.png");
    water->dropRate.SetValue(120);
    water->dropStrength.SetValue(100);
    water->refractionDepth.SetValue(100);
    return slide;
}

std::unique_ptr<KR_SlideContainer> MakeMatrixCode(DemoBuilder& demo)
{
    std::unique_ptr<KR_SlideContainer> slide;
    auto* code = LightSlide<KR_MatrixCodeLight>(demo, slide, L"Matrix code", L"nebula.png");
    code->glyphImage = demo.BuiltInPicture(40, L"common_res.dll", GlyphStrip()).link;
    code->backgroundMode.SetValue(KR_MatrixCodeLight::LuminanceBackground);
    code->cellSize.SetValue(20);
    code->density.SetValue(45);
    code->trailColour.SetValue(0x40FF40); // green (COLORREF)
    code->headColour.SetValue(0xE0FFE0);
    return slide;
}

std::unique_ptr<KR_SlideContainer> MakeGlassBall(DemoBuilder& demo)
{
    std::unique_ptr<KR_SlideContainer> slide;
    auto* ball = LightSlide<KR_GlassBallLight>(demo, slide, L"Glass ball", L"dusk.png");
    ball->firstOverlay = demo.BuiltInPicture(58, L"common_res.dll", Highlight()).link;
    ball->secondOverlay = demo.BuiltInPicture(59, L"common_res.dll", Rim()).link;
    ball->stand = demo.BuiltInPicture(184, L"common_res.dll", Stand()).link;
    ball->standShown.SetValue(1);
    ball->size.SetValue(55);
    ball->speed.SetValue(100);
    ball->lensStrength.SetValue(40);
    ball->ballPosition.value = POINT{0, -70};
    ball->gradientTop.SetValue(0x401810);    // deep blue (COLORREF)
    ball->gradientBottom.SetValue(0x050203);
    ball->motionMode.SetValue(KR_GlassBallLight::Swing);
    return slide;
}

std::unique_ptr<KR_SlideContainer> MakeLake(DemoBuilder& demo)
{
    std::unique_ptr<KR_SlideContainer> slide;
    auto* lake = LightSlide<FakeLake2D>(demo, slide, L"Lake", L"dusk.png");
    lake->lakeLevel.SetValue(40); // the lower 0.3 of the picture
    lake->lakeColour.SetValue(0x402010);
    lake->shoreWidth.SetValue(6);
    GuidPicture bumps;
    bumps.key = lake->bumpKey;
    const std::vector<unsigned char> bytes = LakeBumps();
    bumps.picture.SetData(bytes.data(), static_cast<int>(bytes.size()));
    demo.document.savedGuidPictures.insert(std::move(bumps));
    return slide;
}

const DemoSlideRegistration waterRing(60, &MakeWaterRing);
const DemoSlideRegistration matrixCode(61, &MakeMatrixCode);
const DemoSlideRegistration glassBall(62, &MakeGlassBall);
const DemoSlideRegistration lake(63, &MakeLake);

} // namespace

} // namespace mkproject
