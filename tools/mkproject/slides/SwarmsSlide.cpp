// Sprite swarms over the dusk: god rays leaning out of the sun, sparkles in the sky, a flock of gulls beating their
// wings, and a glowing discharge crackling down to the far ridge. The swarms' pictures are made here, among them the
// discharge's built-in pictures 95 and 98; its effect 97 is our glow effect.
#include "DemoSlides.h"
#include "SlideArt.h"

#include "effects/lights/DdsFiles.h"
#include "objects/KR_DischargeFX.h"
#include "objects/KR_FishSwarms.h"
#include "objects/KR_PulseSwarms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace mkproject {

namespace {

// ---- pictures made in code (A8R8G8B8, straight alpha)

// The distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / std::max(dx * dx + dy * dy, 1e-6f), 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A picture of width x height whose texel at (x, y) (pixel centres) is shade(x, y).
std::vector<unsigned char> Picture(int width, int height, const std::function<std::uint32_t(float, float)>& shade)
{
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            texels[static_cast<std::size_t>(y) * width + x] = shade(x + 0.5f, y + 0.5f);
    return WriteArgbDds(width, height, texels);
}

// A tall soft strip of light, faint at its ends.
std::vector<unsigned char> RayPicture()
{
    return Picture(32, 256, [](float x, float y) {
        const float u = x / 32 - 0.5f, v = y / 256;
        const float across = std::exp(-(u / 0.2f) * (u / 0.2f));
        return Argb(across * Smooth(0.0f, 0.2f, v) * (1 - Smooth(0.55f, 1.0f, v)), 1, 1, 1);
    });
}

// A four-pointed star with a round core.
std::vector<unsigned char> SparklePicture()
{
    return Picture(32, 32, [](float x, float y) {
        const float u = x / 16 - 1, v = y / 16 - 1;
        const float core = std::exp(-(u * u + v * v) / 0.02f);
        const float rays = std::exp(-(u / 0.06f) * (u / 0.06f)) * (1 - Smooth(0.2f, 1.0f, std::fabs(v))) +
                           std::exp(-(v / 0.06f) * (v / 0.06f)) * (1 - Smooth(0.2f, 1.0f, std::fabs(u)));
        return Argb(std::min(core + rays, 1.0f), 1, 1, 1);
    });
}

// A strip of two frames of a gull seen from afar, 64 x 32 each: wings raised, then lowered.
std::vector<unsigned char> GullStrip()
{
    return Picture(128, 32, [](float x, float y) {
        const bool raised = x < 64;
        const float px = raised ? x : x - 64;
        const float tip = raised ? 7.0f : 25.0f, elbow = raised ? 12.0f : 20.0f;
        float d = std::min({SegmentDistance(px, y, 5, tip, 19, elbow), SegmentDistance(px, y, 19, elbow, 32, 18),
                            SegmentDistance(px, y, 32, 18, 45, elbow), SegmentDistance(px, y, 45, elbow, 59, tip)});
        d = std::min(d, std::hypot(px - 32, (y - 18) * 1.6f) - 1.5f);   // the body
        return Argb(1 - Smooth(1.4f, 2.6f, d), 0.12f, 0.08f, 0.1f);
    });
}

// Two halves of a crackling line across the picture, one above the other, each tapering at both ends; soft is the
// width of the light around the core.
std::vector<unsigned char> BoltPicture(float soft)
{
    return Picture(128, 64, [soft](float x, float y) {
        const float half = y < 32 ? 0.0f : 1.0f;
        const float v = y - 32 * half - 16;
        const float u = x / 128;
        const float wiggle = 2.5f * std::sin(u * 23.0f + half * 2.1f) + 1.5f * std::sin(u * 57.0f + half * 4.0f);
        const float d = std::fabs(v - wiggle);
        const float ends = Smooth(0.0f, 0.12f, u) * (1 - Smooth(0.88f, 1.0f, u));
        const float core = 1 - Smooth(0.8f, 2.0f, d);
        const float light = soft > 0 ? std::exp(-(d / soft) * (d / soft)) * 0.6f : 0.0f;
        return Argb(std::min(core + light, 1.0f) * ends, 0.85f + 0.15f * core, 0.9f + 0.1f * core, 1);
    });
}

// The discharge's glow: a soft band of light, dark where it is clear, as the glow adds its colour.
std::vector<unsigned char> GlowPicture()
{
    return Picture(64, 32, [](float x, float y) {
        const float v = (y - 16) / 16, u = x / 64;
        const float g = std::exp(-(v / 0.45f) * (v / 0.45f)) * Smooth(0.0f, 0.25f, u) * (1 - Smooth(0.75f, 1.0f, u));
        return Argb(g, g, g, g);
    });
}

DemoImage CodePicture(DemoBuilder& demo, const wchar_t* name, const std::vector<unsigned char>& bytes)
{
    DemoImage image;
    PictureSize(bytes, image.width, image.height);
    StoredResource record(std::wstring(L"Demo\\") + name);
    record.SetData(bytes.data(), static_cast<int>(bytes.size()));
    image.link = demo.document.ImportImage(record);
    return image;
}

// ---- the slide

// The placement as fractions of the picture.
void Place(KR_ViewObjCtrl& layer, float left, float right, float top, float bottom)
{
    layer.leftFraction = left;
    layer.rightFraction = right;
    layer.topFraction = top;
    layer.bottomFraction = bottom;
}

std::unique_ptr<KR_SlideContainer> MakeSwarms(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Swarms", L"dusk.png", 12.0f);
    const DemoImage picture = demo.Picture(L"dusk.png");
    const float width = static_cast<float>(picture.width), height = static_cast<float>(picture.height);

    // Drawn from the last layer to the first: the gulls fly in front.
    auto* gulls = new KR_BirdConstructor();
    gulls->name = L"Gulls";
    Place(*gulls, 0.0f, 1.0f, 0.08f, 0.5f);
    gulls->picture = CodePicture(demo, L"gull.dds", GullStrip()).link;
    gulls->stripFlag = 1;
    gulls->frameCount = 2;
    gulls->stripFrameRate = 5.0f;
    gulls->spriteCount.SetValue(9);
    gulls->spriteSize.SetValue(56);
    gulls->sizeScaleMinimum = 0.6f;
    gulls->horizontalSpeed = 90.0f;
    gulls->verticalSpeed = 14.0f;
    DemoBuilder::AddLayer(*slide, gulls);

    auto* sparkles = new KR_SparkleConstructor();
    sparkles->name = L"Sparkles";
    Place(*sparkles, 0.0f, 1.0f, 0.0f, 0.55f);
    sparkles->picture = CodePicture(demo, L"sparkle.dds", SparklePicture()).link;
    sparkles->spriteCount.SetValue(45);
    sparkles->spriteSize.SetValue(26);
    sparkles->blendMode.SetValue(1);
    sparkles->colour.SetValue(0xE0F0FF);   // warm white (COLORREF)
    sparkles->rate = 0.9f;
    sparkles->lifeMinimum = 0.05f;
    DemoBuilder::AddLayer(*slide, sparkles);

    auto* discharge = new KR_DischargeFXConstructor();
    discharge->name = L"Discharge";
    discharge->effectLink = demo.FileEffect(KR_DischargeFXConstructor::kEffectId, L"glow_sprites.fxo");
    // The sprite picture follows the glow kind when the layer plays; the project stores both.
    discharge->picture = demo.BuiltInPicture(KR_DischargeFXConstructor::kGlowPictureId, L"common_res.dll",
                                             BoltPicture(5.0f)).link;
    const DemoImage plain =
        demo.BuiltInPicture(KR_DischargeFXConstructor::kPlainPictureId, L"common_res.dll", BoltPicture(0.0f));
    demo.document.MarkImageUsed(plain.link.key);
    discharge->secondPicture = CodePicture(demo, L"discharge_glow.dds", GlowPicture()).link;
    discharge->start.value = D3DXVECTOR3(0.16f * width, 0.05f * height, 0.0f);
    discharge->end.value = D3DXVECTOR3(0.33f * width, 0.53f * height, 0.0f);
    discharge->spriteCount.SetValue(10);
    discharge->spriteSize.SetValue(36);
    discharge->colour.SetValue(0xFFF0E8);
    discharge->glowColour.SetValue(0xFFB070);   // pale blue (COLORREF)
    discharge->jaggedness.SetValue(45);
    discharge->flickerRate.SetValue(40);
    discharge->morphSpeed.SetValue(30);
    DemoBuilder::AddLayer(*slide, discharge);

    auto* rays = new KR_GodRayConstructor();
    rays->name = L"God rays";
    Place(*rays, 0.5f, 0.85f, 0.0f, 1.0f);
    rays->picture = CodePicture(demo, L"ray.dds", RayPicture()).link;
    rays->rayAngle.SetValue(105);
    rays->spriteCount.SetValue(14);
    rays->spriteSize.SetValue(70);
    rays->blendMode.SetValue(1);
    rays->colour.SetValue(0x8AD9FF);   // the sun's gold (COLORREF)
    rays->transparency.SetValue(55);
    rays->rate = 0.35f;
    rays->lifeMinimum = 0.15f;
    rays->lifeMaximum = 0.9f;
    DemoBuilder::AddLayer(*slide, rays);
    return slide;
}

const DemoSlideRegistration swarms(70, &MakeSwarms);

} // namespace

} // namespace mkproject
