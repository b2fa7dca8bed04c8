// Rain on the window at dusk: drops land on the pane, slide and merge, each showing the dusk beyond it turned about
// as in a small lens, while soft rays of the low sun drift through the sky behind the glass. The drop atlas and
// the ray's profile are made here.
#include "DemoSlides.h"
#include "SlideArt.h"

#include "effects/lights/DdsFiles.h"
#include "effects/particle/KR_RainOnGlass.h"
#include "effects/particle/KR_RayOfLight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mkproject {

namespace {

// Four drops in a 2 x 2 atlas of 64-pixel cells: the large sliding drop at the top left (a little longer than wide,
// heavier below), three small ones of other shapes. Alpha is the drop's coverage, a dome highest in its middle
// (the glass bends the view by its slope); the colour, already multiplied by it, is the light it catches: a bright
// spot at the upper left and a glint along its lower rim.
std::vector<std::uint8_t> DropAtlas()
{
    constexpr int kCell = 64, kSide = 2 * kCell;
    struct Shape {
        float rx, ry, cy;
    };
    const Shape shapes[4] = {{0.40f, 0.46f, 0.54f}, {0.30f, 0.30f, 0.5f}, {0.26f, 0.32f, 0.5f}, {0.34f, 0.27f, 0.5f}};
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(kSide) * kSide, 0);
    for (int kind = 0; kind < 4; ++kind) {
        const Shape& s = shapes[kind];
        const int ox = (kind & 1) * kCell, oy = (kind >> 1) * kCell;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x) {
                const float u = (x + 0.5f) / kCell - 0.5f, v = (y + 0.5f) / kCell - s.cy;
                const float r = std::hypot(u / s.rx, v / s.ry);
                const float dome = std::max(0.0f, 1 - r * r);
                const float rim = 1 - Smooth(0.9f, 1.0f, r);
                const float spot = std::exp(-(std::pow((u + 0.35f * s.rx) / (0.22f * s.rx), 2.0f) +
                                              std::pow((v + 0.4f * s.ry) / (0.16f * s.ry), 2.0f)));
                const float glint = Smooth(0.6f, 0.9f, r) * rim * std::max(0.0f, v / s.ry) * 0.5f;
                const float light = std::min(dome, std::min(1.0f, 0.9f * spot + glint) * rim);
                texels[static_cast<std::size_t>(oy + y) * kSide + ox + x] = Argb(dome, light, light, light);
            }
    }
    return WriteArgbDds(kSide, kSide, texels);
}

// A ray's profile across its width: white, brightest in the middle, nothing at the sides.
std::vector<std::uint8_t> RayProfile()
{
    constexpr int kWidth = 64, kHeight = 8;
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float c = std::cos(((x + 0.5f) / kWidth - 0.5f) * 3.14159265f);
            texels[static_cast<std::size_t>(y) * kWidth + x] = Argb(c * c, 1, 1, 1);
        }
    return WriteArgbDds(kWidth, kHeight, texels);
}

void UsePicture(ParticleSettings& settings, const DemoImage& image, const wchar_t* name)
{
    settings.textureName.SetValue(name);
    settings.textureLink.value.links.push_back(image.link);
    settings.textureLink.value.currentName = image.link.key.name;
    settings.textureLink.value.currentStamp = image.link.key.stamp;
}

void SetCorners(MediaQuad& quad, const D3DXVECTOR3& tl, const D3DXVECTOR3& bl, const D3DXVECTOR3& tr,
                const D3DXVECTOR3& br)
{
    quad.corners[0].value = tl;
    quad.corners[1].value = bl;
    quad.corners[2].value = tr;
    quad.corners[3].value = br;
}

std::unique_ptr<KR_SlideContainer> MakeRainAndRays(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Rain on glass", L"dusk.png", 12.0f);
    const DemoImage picture = demo.Picture(L"dusk.png");
    const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);

    // The rain, on the whole pane: drops seen through in the glow pass over the composed picture (mode 2).
    auto* rain = new KR_RainOnGlass();
    rain->name = L"Rain on glass";
    SetCorners(rain->emitter.geometry.region, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, h, 0), D3DXVECTOR3(w, 0, 0),
               D3DXVECTOR3(w, h, 0));
    rain->emitter.counter.rate.SetValue(120);  // 24 drops a second
    rain->gravity.SetValue(160);
    rain->direction.SetValue(270);  // down the pane
    ParticleSettings& drops = rain->settings;
    UsePicture(drops, demo.BuiltInPicture(1, L"Demo\\raindrops.dds", DropAtlas()), L"Rain drops");
    drops.effectLink = demo.FileEffect(1, L"rain_on_glass.fxo", L"Demo\\rain_on_glass.fx");
    demo.FileEffect(202, L"blur_effect.fxo");  // the glow's blur
    drops.size.SetValue(26);
    drops.rotationSpread.SetValue(25);
    drops.colour.colours.value = {0xFFFFFF};
    drops.glowMode.SetValue(2);
    drops.glowBlurAmount.SetValue(30);
    drops.glowBlurPasses.SetValue(1);
    drops.glowColour.SetValue(0xF0F4FF);  // the view through a drop a little cooler (COLORREF)
    drops.glowBrightness.SetValue(200);   // coverage gain 4
    DemoBuilder::AddLayer(*slide, rain);

    // Rays of the low sun through the sky, behind the glass (drawn first).
    auto* rays = new KR_RayOfLight();
    rays->name = L"Rays of light";
    SetCorners(rays->quad, D3DXVECTOR3(0.45f * w, 0, 0), D3DXVECTOR3(0.25f * w, h, 0), D3DXVECTOR3(0.9f * w, 0, 0),
               D3DXVECTOR3(w, h, 0));
    rays->rayCount.value = 10;
    rays->life.SetValue(70);  // 7 s
    rays->life.jitter.SetValue(40);
    rays->width.SetValue(120);
    rays->width.jitter.SetValue(50);
    rays->drift.SetValue(150);  // 0.03 of the quad a second
    rays->drift.jitter.SetValue(50);
    rays->widening.SetValue(30);  // 2.5 times as wide at the bottom
    rays->topFade.SetValue(25);
    rays->bottomFade.SetValue(40);
    rays->edgeFade.SetValue(30);
    ParticleSettings& light = rays->settings;
    UsePicture(light, demo.BuiltInPicture(1, L"Demo\\ray.dds", RayProfile()), L"Ray");
    light.effectLink = demo.FileEffect(185, L"particle_system.fxo");
    light.colour.colours.value = {0x70C8FF};  // warm sunlight (COLORREF)
    light.colour.opacity.SetValue(25);          // 25 % transparent
    light.blendMode.SetValue(1);
    DemoBuilder::AddLayer(*slide, rays);
    return slide;
}

const DemoSlideRegistration rainAndRays(110, &MakeRainAndRays);

} // namespace

} // namespace mkproject
