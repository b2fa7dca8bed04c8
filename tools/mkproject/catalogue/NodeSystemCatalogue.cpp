// The node system of the catalogue, and the curve physics that only the particle tree's curve node reaches. A
// node-system layer draws a soft white disc through picture nodes: one that vibrates and pulses at the root
// point, the points of a track, and a swarm turned along its flight; three tree layers draw a ribbon each, over a
// straight, a fractal and a noisy curve.
#include "Catalogue.h"

#include "effects/lights/DdsFiles.h"

#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "particles/parts/ZEL_ParticlSystem_Effect.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"
#include "particles/tree/ZEL_PSTree_Curve.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "render/ZEL_TextureSRC.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace mkproject {

namespace {

// White pictures whose alpha is the shade at (u, v), as A8R8G8B8 DDS files (the picture nodes draw with normal
// blending).
template <class Shade>
KR_ImageFileLink WhitePicture(DemoBuilder& demo, const wchar_t* name, unsigned width, unsigned height, Shade shade)
{
    std::vector<std::uint32_t> texels(width * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const float a = std::clamp(shade((static_cast<float>(x) + 0.5f) / width - 0.5f,
                                             (static_cast<float>(y) + 0.5f) / height - 0.5f),
                                       0.0f, 1.0f);
            texels[y * width + x] = static_cast<std::uint32_t>(255.0f * a + 0.5f) << 24 | 0xFFFFFFu;
        }
    const std::vector<std::uint8_t> file = WriteArgbDds(width, height, texels);
    return demo.MadePicture(name, std::vector<unsigned char>(file.begin(), file.end())).link;
}

// A disc fading softly to its rim.
KR_ImageFileLink SoftDisc(DemoBuilder& demo)
{
    return WhitePicture(demo, L"Catalogue\\soft_alpha.dds", 32, 32, [](float x, float y) {
        return std::sqrt(std::max(0.0f, 1.0f - 2.0f * std::sqrt(x * x + y * y)));
    });
}

// A ribbon's picture: soft across its width (u) and the same all along it (v), since the effect clamps v.
KR_ImageFileLink SoftLine(DemoBuilder& demo)
{
    return WhitePicture(demo, L"Catalogue\\soft_line.dds", 32, 8,
                        [](float x, float) { return 1.0f - 4.0f * x * x; });
}

// The picture as a texture source's one picture.
ZEL_TextureSRC* OnePicture(const KR_ImageFileLink& picture)
{
    auto* source = new ZEL_ResIDTex();
    source->value.links.assign(1, picture);
    return source;
}

template <class T>
T* AddNode(ZEL_PtclSys_Node& parent, T* child)
{
    child->parent = &parent;
    parent.children.value.push_back(KR_SafePtr<ZEL_PtclSys_Node>(child));
    return child;
}

template <class T>
T* AddEffect(ZEL_PtclSys_Node& node, T* effect)
{
    node.effects.value.push_back(KR_SafePtr<ZEL_ParticlSystem_Effect>(effect));
    return effect;
}

// A picture node of one white soft disc per parent particle, size design pixels wide.
ZEL_PtclSysNode_Picture* WhiteDiscs(DemoBuilder& demo, ZEL_PtclSys_Node& parent, unsigned size)
{
    auto* picture = AddNode(parent, new ZEL_PtclSysNode_Picture());
    picture->texture.SetSource(OnePicture(SoftDisc(demo)));
    picture->size.value = size;
    picture->colour.colours.value = {0xFFFFFF};
    UseEffect(demo, picture->effectLink, L"particle_system.fxo");
    return picture;
}

void DressNodeSystem(DemoBuilder& demo, ZEL_PtclSys_Constructor& layer)
{
    ZEL_PtclSysNode_Root& root = *layer.root;
    root.physics->position.value = D3DXVECTOR3(80.0f, 100.0f, 0.0f);

    // At the root point: a disc that vibrates up and down by 50 and pulses between half and full size.
    ZEL_PtclSysNode_Picture* pulsing = WhiteDiscs(demo, root, 32);
    pulsing->name = L"pulsing disc";
    AddEffect(*pulsing, new ZEL_PulsationEffect());
    AddEffect(*pulsing, new ZEL_VibrationEffect());

    // A point going to and fro along a track across the upper left of the picture, with its disc.
    auto* track = AddNode(root, new ZEL_PtclSysNode_Track());
    auto& follow = static_cast<ZEL_PtclSysPhys_Track&>(*track->physics);
    ZEL_VGeom2D_Curve& curve = *follow.curve.value;
    for (const D3DXVECTOR3& at : {D3DXVECTOR3(-60, -70, 0), D3DXVECTOR3(0, -40, 0), D3DXVECTOR3(60, -70, 0)})
        curve.curve->AddPoint(at, nullptr);
    curve.curve->Resample();
    WhiteDiscs(demo, *track, 16);

    // Eight points flying about a rectangle below the root point, their discs turned along the flight.
    auto* swarm = new ZEL_PtclSysPhys_Swarm();
    swarm->count.value = 8;
    auto& rect = static_cast<ZEL_VGeom2D_Rect&>(*swarm->figure.value);
    rect.centre.value = D3DXVECTOR3(0.0f, 50.0f, 0.0f);
    rect.width.value = 120;
    rect.height.value = 50;
    auto* flock = AddNode(root, new ZEL_PtclSysNode_Emitter(swarm));
    AddEffect(*flock, new ZEL_OrientationInMotionEffect())->mode->value = 1;
    WhiteDiscs(demo, *flock, 12);
}

// A tree layer at the design point whose one curve node draws a white ribbon 120 pixels long and 10 wide over
// the physics, selected as the kind.
CatalogueEntry Ribbon(const wchar_t* physicsName, int kind, float y, ZEL_PtclSysPhys_Curves* (*make)())
{
    return CatalogueLayer<ZEL_PSTree_Root>(
        L"ZEL_PSTree_Root", [physicsName, kind, y, make](DemoBuilder& demo, ZEL_PSTree_Root& layer) {
            layer.name = std::wstring(L"ZEL_PSTree_Root: ") + physicsName;
            layer.keepGuid = 1;
            layer.position.value = D3DXVECTOR3(240.0f, y, 0.0f);
            UseEffect(demo, layer.effectLink, L"particle_system.fxo");
            auto* curve = new ZEL_PSTree_Curve(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
            ZEL_PtclSysPhys_Curves* physics = make();
            physics->strip.length.jitter.SetValue(1);
            physics->strip.alpha.jitter.SetValue(1);
            curve->Select(kind, KR_SafePtr<ZEL_PtclSys_Physics>(physics));
            curve->lengths[ZEL_PSTree_Curve::Middle].value = 120;
            curve->ribbonWidth.value = 10;
            curve->texture.SetSource(OnePicture(SoftLine(demo)));
            curve->colour.colours.value = {0xFFFFFF};
            demo.FileEffect(curve->effectLink, L"blur_effect.fxo");
            demo.FileEffect(curve->glowEffectLink, L"blur_effect.fxo");
            layer.children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(curve));
            curve->SetParent(&layer);
        });
}

std::unique_ptr<KR_SlideContainer> MakeNodeSystem(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: node system",
        {
            CatalogueLayer<ZEL_PtclSys_Constructor>(L"ZEL_PtclSys_Constructor", &DressNodeSystem),
            Ribbon(L"ZEL_PtclSysPhys_LineCurv", 2, 50.0f,
                   []() -> ZEL_PtclSysPhys_Curves* { return new ZEL_PtclSysPhys_LineCurv(); }),
            Ribbon(L"ZEL_PtclSysPhys_FractalCurv", 1, 100.0f,
                   []() -> ZEL_PtclSysPhys_Curves* { return new ZEL_PtclSysPhys_FractalCurv(); }),
            Ribbon(L"ZEL_PtclSysPhys_PerlinCurv", 3, 150.0f,
                   []() -> ZEL_PtclSysPhys_Curves* { return new ZEL_PtclSysPhys_PerlinCurv(); }),
        });
}

const DemoSlideRegistration nodeSystem(112, &MakeNodeSystem, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
