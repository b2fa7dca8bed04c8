// The tree engines over the dusk: a particle tree whose swarm of glowing stars drifts about the middle while a
// fractal ribbon of light flickers across it, and a node-system layer whose picture node lets a second swarm of
// stars fly through a wider box.
#include "DemoSlides.h"

#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"
#include "particles/parts/ZEL_PtclSys_Physics.h"
#include "particles/tree/ZEL_PSTree_Curve.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "render/ZEL_TextureSRC.h"

#include <d3dx9math.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mkproject {

namespace {

// A built-in picture source over the picture, its pictures with straight alpha.
ZEL_TextureSRC* PictureSource(const DemoImage& picture)
{
    auto* source = new ZEL_ResIDTex();
    source->value.links = {picture.link};
    return source;
}

// Stars flying at random in a box about the layer's position, added and glowing warm white.
ZEL_PSTree_Stem* StarSwarm(const DemoImage& star)
{
    auto* geometry = new ZEL_PSGeometry_Swarm();
    geometry->size.SetValue(100);
    geometry->swarm.count.SetValue(24);
    geometry->swarm.width.SetValue(700);
    geometry->swarm.height.SetValue(360);
    geometry->swarm.speedFactor.SetValue(60);
    geometry->swarm.retargetFrequency.SetValue(25);
    geometry->swarm.turnTime.SetValue(40);
    auto* carrier = new ZEL_PSTree_Stem(ZEL_PtclSys_GeometryHandle(geometry));
    carrier->name = L"Swarm";
    auto* leaf = new ZEL_PSTree_Leaf(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
    leaf->geometry->size.SetValue(100);
    leaf->name = L"Stars";
    leaf->texture.SetSource(PictureSource(star));
    leaf->size.value = 40;
    leaf->blendMode.value = 1;
    leaf->colour.colours.value = {0xD0F0FF};
    leaf->glowMode.value = 1;
    leaf->glowColour.value = 0x80D0FF; // warm (COLORREF)
    leaf->glowBrightness.SetValue(75);  // 1.5
    leaf->blurAmount.value = 40;
    leaf->blurPasses.value = 1;
    carrier->children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(leaf));
    leaf->SetParent(carrier);
    return carrier;
}

// The ribbon's picture: a soft line of light across its width (u), the same all along it (v); black where it adds
// nothing.
DemoImage LineOfLight(DemoBuilder& demo)
{
    constexpr unsigned kWidth = 32, kHeight = 8;
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (unsigned x = 0; x < kWidth; ++x) {
        const float d = (static_cast<float>(x) + 0.5f) / (kWidth * 0.5f) - 1.0f;
        const float level = std::max(0.0f, 1.0f - d * d);
        const auto c = static_cast<std::uint32_t>(255.0f * level * level + 0.5f);
        for (unsigned y = 0; y < kHeight; ++y)
            pixels[y * kWidth + x] = 0xFF000000u | c << 16 | c << 8 | c;
    }
    return demo.MadePicture(L"Demo\\line_of_light.bmp", EncodeBmp(kWidth, kHeight, pixels));
}

// A flickering fractal ribbon 900 design pixels long across the middle, thinning at both ends.
ZEL_PSTree_Curve* LightRibbon(const DemoImage& light)
{
    auto* curve = new ZEL_PSTree_Curve(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
    curve->name = L"Ribbon";
    auto* fractal = new ZEL_PtclSysPhys_FractalCurv();
    fractal->fractal.levels.SetValue(6);
    fractal->fractal.amplitude.SetValue(40);  // 0.16 of the length
    fractal->strip.length.jitter.SetValue(1);
    fractal->strip.alpha.jitter.SetValue(1);
    curve->Select(1, KR_SafePtr<ZEL_PtclSys_Physics>(fractal));
    curve->lengths[ZEL_PSTree_Curve::Start].value = 150;
    curve->lengths[ZEL_PSTree_Curve::Middle].value = 600;
    curve->lengths[ZEL_PSTree_Curve::End].value = 150;
    auto* thinning = new ZEL_VGraph_Line();
    thinning->SetPoints({D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(1.0f, 1.0f)});
    curve->widthProfile[ZEL_PSTree_Curve::Start].value = KR_SafePtr<ZEL_VGraph>(thinning);
    auto* fading = new ZEL_VGraph_Line();
    fading->SetPoints({D3DXVECTOR2(0.0f, 1.0f), D3DXVECTOR2(1.0f, 0.0f)});
    curve->widthProfile[ZEL_PSTree_Curve::End].value = KR_SafePtr<ZEL_VGraph>(fading);
    curve->ribbonWidth.value = 28;
    curve->texture.SetSource(PictureSource(light));
    curve->blendMode.value = 1;
    curve->colour.colours.value = {0xFFE0B0};
    curve->innerGlowAmount.value = 30;
    curve->innerGlowColour.colour.value = 0xFF9040;
    return curve;
}

std::unique_ptr<KR_SlideContainer> MakeParticleTrees(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Particle tree", L"dusk.png", 12.0f);
    const DemoImage picture = demo.Picture(L"dusk.png");
    const DemoImage star = demo.Picture(L"star.png");
    const KR_HLSLEffectFile particles = demo.FileEffect(185, L"particle_system.fxo");
    demo.FileEffect(202, L"blur_effect.fxo"); // the glows' blur and the inner glow
    const D3DXVECTOR3 centre(static_cast<float>(picture.width) * 0.5f, static_cast<float>(picture.height) * 0.5f,
                             0.0f);

    auto* tree = new ZEL_PSTree_Root();
    tree->name = L"Particle tree";
    tree->keepGuid = 1;
    tree->position.value = centre;
    tree->effectLink = particles;
    for (ZEL_PSTree_Node* node : {static_cast<ZEL_PSTree_Node*>(StarSwarm(star)),
                                  static_cast<ZEL_PSTree_Node*>(LightRibbon(LineOfLight(demo)))}) {
        tree->children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(node));
        node->SetParent(tree);
    }
    DemoBuilder::AddLayer(*slide, tree);

    auto* system = new ZEL_PtclSys_Constructor();
    system->name = L"Node system";
    system->root->physics->position.value = centre;
    auto* stars = new ZEL_PtclSysNode_Picture();
    auto* swarm = new ZEL_PtclSysPhys_Swarm();
    swarm->count.SetValue(16);
    if (auto* box = dynamic_cast<ZEL_VGeom2D_Rect*>(swarm->figure.value.Get())) {
        box->width.SetValue(1100);
        box->height.SetValue(560);
    }
    stars->physics = KR_SafePtr<ZEL_PtclSysPhys_Points>(swarm);
    stars->texture.SetSource(PictureSource(star));
    stars->size.value = 24;
    stars->colour.colours.value = {0xFFD0A0};
    stars->effectLink = particles;
    stars->parent = system->root.Get();
    system->root->children.value.push_back(KR_SafePtr<ZEL_PtclSys_Node>(stars));
    DemoBuilder::AddLayer(*slide, system);
    return slide;
}

// Plays after the 3D objects (130): making its swarms draws random numbers, which would change the flights of
// the butterflies made after them.
const DemoSlideRegistration particleTrees(140, &MakeParticleTrees);

} // namespace

} // namespace mkproject
