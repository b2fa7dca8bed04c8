// The shapes of the catalogue that no layer holds by default, each where a project holds it: the node system's
// tracks go along a polyline and a cubic spline. White soft discs show them.
#include "Catalogue.h"

#include "effects/lights/DdsFiles.h"
#include "geometry/ZEL_VGeom2D.h"
#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "render/ZEL_TextureSRC.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mkproject {

namespace {

// A soft white disc with alpha, 16 pixels wide, as a picture source's one picture.
ZEL_TextureSRC* SoftDiscSource(DemoBuilder& demo)
{
    constexpr unsigned side = 16;
    std::vector<std::uint32_t> pixels(side * side);
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x) {
            const float r = std::hypot(x + 0.5f - side / 2.0f, y + 0.5f - side / 2.0f) / (side / 2.0f);
            pixels[y * side + x] =
                static_cast<std::uint32_t>(std::clamp(2.0f - 2.0f * r, 0.0f, 1.0f) * 255.0f + 0.5f) << 24 | 0xFFFFFFu;
        }
    const std::vector<std::uint8_t> bytes = WriteArgbDds(side, side, pixels);
    auto* source = new ZEL_ResIDTex();
    source->value.links.assign(
        1, demo.MadePicture(L"Catalogue\\disc.dds", std::vector<unsigned char>(bytes.begin(), bytes.end())).link);
    return source;
}

// A track of the node system along a curve of the class through the points (relative to the root point), one
// point going to and fro on it, a white disc 14 pixels wide on each.
template <class Curve>
void AddTrack(DemoBuilder& demo, ZEL_PtclSysNode_Root& root, std::initializer_list<D3DXVECTOR3> points)
{
    auto* track = new ZEL_PtclSysNode_Track();
    track->parent = &root;
    root.children.value.push_back(KR_SafePtr<ZEL_PtclSys_Node>(track));
    auto& follow = static_cast<ZEL_PtclSysPhys_Track&>(*track->physics);
    auto* curve = new Curve();
    for (const D3DXVECTOR3& at : points)
        curve->curve->AddPoint(at, nullptr);
    curve->curve->Resample();
    follow.curve.SetValue(KR_SafePtr<ZEL_VGeom2D_Curve>(curve));

    auto* picture = new ZEL_PtclSysNode_Picture();
    picture->parent = track;
    track->children.value.push_back(KR_SafePtr<ZEL_PtclSys_Node>(picture));
    picture->texture.SetSource(SoftDiscSource(demo));
    picture->size.value = 14;
    picture->colour.colours.value = {0xFFFFFF};
    UseEffect(demo, picture->effectLink, L"particle_system.fxo");
}

std::unique_ptr<KR_SlideContainer> MakeShapes(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: shapes, figures and graphs",
        {
            CatalogueLayer<ZEL_PtclSys_Constructor>(
                L"ZEL_PtclSys_Constructor",
                [](DemoBuilder& demo, ZEL_PtclSys_Constructor& layer) {
                    layer.name = L"ZEL_PtclSys_Constructor: ZEL_VGeom2D_Polyline, ZEL_VGeom2D_CubicSpline";
                    layer.root->physics->position.value = D3DXVECTOR3(160.0f, 100.0f, 0.0f);
                    AddTrack<ZEL_VGeom2D_Polyline>(
                        demo, *layer.root,
                        {D3DXVECTOR3(-140, -80, 0), D3DXVECTOR3(-80, -30, 0), D3DXVECTOR3(-20, -80, 0)});
                    AddTrack<ZEL_VGeom2D_CubicSpline>(
                        demo, *layer.root,
                        {D3DXVECTOR3(20, -80, 0), D3DXVECTOR3(80, -30, 0), D3DXVECTOR3(140, -80, 0)});
                }),
        });
}

const DemoSlideRegistration shapes(115, &MakeShapes, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
