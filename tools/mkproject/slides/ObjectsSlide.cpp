// 3D objects over the lagoon: butterflies flying about and a clock in the corner telling the viewer's own time.
// Their meshes and pictures are made here, stored under the links the layers name.
#include "DemoSlides.h"

#include "support/XMeshText.h"

#include "objects/KR_ButterflyConstructor.h"
#include "objects/KR_ClockConstructor.h"

#include <algorithm>
#include <cmath>

namespace mkproject {

namespace {

using testsupport::XVertex;

constexpr float kPi = 3.14159265f;

// A flat polygon as a fan about its first point; the texture coordinates come from the positions.
std::string FanMesh(const std::vector<XVertex>& outline)
{
    std::vector<std::array<int, 3>> faces;
    for (int i = 1; i + 1 < static_cast<int>(outline.size()); ++i)
        faces.push_back({0, i, i + 1});
    faces.push_back({0, static_cast<int>(outline.size()) - 1, 1});
    return testsupport::XMeshText(outline, faces);
}

// The dial and the hands: a disc of radius 50 in the x-z plane, the picture over it whole (z up on the picture).
std::string ClockMesh()
{
    std::vector<XVertex> disc{{0, 0, 0, 0.5f, 0.5f}};
    for (int i = 0; i < 48; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 48.0f;
        const float x = 50.0f * std::cos(a), z = 50.0f * std::sin(a);
        disc.push_back({x, 0, z, x / 100.0f + 0.5f, 0.5f - z / 100.0f});
    }
    return FanMesh(disc);
}

// The body: a slim spindle along z (head forward) in the y-z plane.
std::string BodyMesh()
{
    std::vector<XVertex> body{{0, 0, 0, 0.5f, 0.5f}};
    for (int i = 0; i < 24; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 24.0f;
        const float z = 34.0f * std::cos(a);
        const float y = (z > 20.0f ? 7.0f : 5.0f) * std::sin(a);
        body.push_back({0, y, z, z / 68.0f + 0.5f, 0.5f + y / 14.0f});
    }
    return FanMesh(body);
}

// One wing spreading along x from the body: a broad forewing and a rounder hind wing, in the x-z plane.
std::string WingMesh()
{
    const float outline[][2] = {{0, 10},  {14, 24}, {34, 34}, {56, 36}, {64, 28}, {58, 12}, {46, 2},
                                {50, -8}, {46, -22}, {32, -34}, {18, -30}, {6, -18}, {0, -8}};
    std::vector<XVertex> wing{{4, 0, 0, 4.0f / 64.0f, 0.5f}};
    for (const auto& p : outline)
        wing.push_back({p[0], 0, p[1], p[0] / 64.0f, 0.5f - p[1] / 72.0f});
    return FanMesh(wing);
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    std::uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(ca + (cb - ca) * t + 0.5f) << shift;
    }
    return out;
}

template <class Paint>
std::vector<unsigned char> Painted(unsigned width, unsigned height, Paint paint)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                paint((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                      (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
    return EncodeBmp(width, height, pixels);
}

// Orange wings darkening to a black margin with white spots, black veins from the body.
std::uint32_t WingColour(float u, float v)
{
    const float x = u * 64.0f, z = (0.5f - v) * 72.0f;
    const float r = std::sqrt(x * x + z * z);
    std::uint32_t colour = Mix(0xFFF08A1C, 0xFFC0500C, r / 60.0f);
    const float angle = std::atan2(z, x);
    const float vein = std::fabs(std::sin(angle * 7.0f));
    if (vein < 0.08f && r > 8.0f)
        colour = 0xFF201008;
    if (r > 46.0f)
        colour = 0xFF140C08;
    for (const auto& spot : {std::pair{54.0f, 26.0f}, std::pair{58.0f, 16.0f}, std::pair{46.0f, 33.0f}})
        if ((x - spot.first) * (x - spot.first) + (z - spot.second) * (z - spot.second) < 6.0f)
            colour = 0xFFF8F4EC;
    return colour;
}

// A cream dial with a dark rim, twelve hour marks and minute dots.
std::uint32_t FaceColour(float u, float v)
{
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r > 0.465f)
        return 0xFF2A2A30;
    std::uint32_t colour = Mix(0xFFFBF6E8, 0xFFE8DEC4, r / 0.46f);
    const float angle = std::atan2(dx, -dy) / (2.0f * kPi) * 60.0f;   // minutes clockwise from twelve
    const float nearest = std::round(angle);
    const float offMark = std::fabs(angle - nearest) * 2.0f * kPi / 60.0f * r;   // along the rim
    const bool hour = static_cast<int>(nearest) % 5 == 0;
    if (hour && r > 0.35f && r < 0.44f && offMark < 0.012f)
        colour = 0xFF1C1C24;
    if (!hour && r > 0.415f && r < 0.435f && offMark < 0.006f)
        colour = 0xFF50505A;
    if (r < 0.02f)
        colour = 0xFF1C1C24;
    return colour;
}

std::unique_ptr<KR_SlideContainer> MakeObjects(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Butterflies", L"lagoon.png", 14.0f);
    const std::string clockMesh = ClockMesh(), bodyMesh = BodyMesh(), wingMesh = WingMesh();

    auto* butterflies = new KR_ButterflyConstructor();
    butterflies->name = L"Butterflies";
    butterflies->count.Assign(5);
    butterflies->size.Assign(220);
    demo.StoreResource(68, L"common_res.dll", bodyMesh.data(), bodyMesh.size());
    demo.StoreResource(69, L"common_res.dll", wingMesh.data(), wingMesh.size());
    demo.BuiltInPicture(6, L"common_res.dll", Painted(64, 16, [](float u, float v) {
        return Mix(0xFF3A2414, 0xFF120A06, std::fabs(v - 0.5f) * 2.0f + (std::fmod(u * 8.0f, 1.0f) < 0.2f ? 0.3f : 0.0f));
    }));
    butterflies->texture = demo.MadePicture(L"Demo\\wing.bmp", Painted(128, 128, WingColour)).link;
    DemoBuilder::AddLayer(*slide, butterflies);

    auto* clock = new KR_ClockConstructor();
    clock->name = L"Clock";
    const DemoImage picture = demo.Picture(L"lagoon.png");
    const int size = 260, cx = static_cast<int>(picture.width) - 190, cy = 180;
    clock->size.Assign(size);
    clock->rectangle.extraA.value = cx;
    clock->rectangle.extraB.value = cy;
    clock->rectangle.left.value = cx - size / 2;
    clock->rectangle.right.value = cx + size / 2;
    clock->rectangle.top.value = cy - size / 2;
    clock->rectangle.bottom.value = cy + size / 2;
    demo.StoreResource(70, L"common_res.dll", clockMesh.data(), clockMesh.size());
    demo.BuiltInPicture(71, L"common_res.dll", Painted(256, 256, FaceColour));
    demo.BuiltInPicture(72, L"common_res.dll", Painted(8, 8, [](float, float) { return 0xFF1A2440u; }));
    DemoBuilder::AddLayer(*slide, clock);
    return slide;
}

const DemoSlideRegistration objects(130, &MakeObjects);

} // namespace

} // namespace mkproject
