// The shapes, figures and graphs of the catalogue that no layer holds by default, each where a project holds it:
// the node system's tracks go along a polyline and a cubic spline; the particle tree's emitters send their
// particles from a ring sector and from along a spline, and a leaf's width follows a Bezier graph. White soft
// discs show them.
#include "Catalogue.h"

#include "effects/lights/DdsFiles.h"
#include "geometry/ZEL_VFigure.h"
#include "geometry/ZEL_VGeom2D.h"
#include "geometry/ZEL_VGraph.h"
#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "particles/parts/ZEL_PSGeometry_Emitter.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "particles/tree/ZEL_PSTree_Root.h"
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

// A stem whose emitter sends particles out at 40 pixels a second from the figure, five a second living two seconds,
// and its leaf: a white disc 10 pixels wide on each.
ZEL_PSTree_Leaf* AddEmitter(DemoBuilder& demo, ZEL_PSTree_Root& root, ZEL_PSGeometry_Emitter* emitter,
                            ZEL_VFigure* figure)
{
    emitter->size.SetValue(100); // scale 1: a geometry's particles are of size 0 by default
    emitter->speed.SetValue(40);
    emitter->figure.SetFigure(KR_SafePtr<ZEL_VFigure>(figure));
    auto* stem = new ZEL_PSTree_Stem(ZEL_PtclSys_GeometryHandle(emitter));
    root.children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(stem));
    stem->SetParent(&root);

    auto* discs = new ZEL_PSGeometry_Point();
    discs->size.SetValue(100);
    auto* leaf = new ZEL_PSTree_Leaf(ZEL_PtclSys_GeometryHandle(discs));
    leaf->texture.SetSource(SoftDiscSource(demo));
    leaf->size.value = 10;
    leaf->colour.colours.value = {0xFFFFFF};
    demo.FileEffect(leaf->effectLink, L"blur_effect.fxo");
    stem->children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(leaf));
    leaf->SetParent(stem);
    return leaf;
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
            CatalogueLayer<ZEL_PSTree_Root>(
                L"ZEL_PSTree_Root",
                [](DemoBuilder& demo, ZEL_PSTree_Root& root) {
                    root.name = L"ZEL_PSTree_Root: ZEL_VFigure_Sector, ZEL_VFigure_BSpline, ZEL_VGraph_QBezier";
                    root.keepGuid = 1;
                    root.position.value = D3DXVECTOR3(160.0f, 140.0f, 0.0f);
                    UseEffect(demo, root.effectLink, L"particle_system.fxo");

                    // From a ring of radii 10 to 30 opening upwards by 60 degrees each way; the discs swell to
                    // twice their width halfway through their lives.
                    auto* sector = new ZEL_VFigure_Sector();
                    sector->centre.value = D3DXVECTOR3(-80.0f, 0.0f, 0.0f);
                    sector->innerRadius.value = 10;
                    sector->outerRadius.value = 30;
                    sector->sector.SetValue(90);
                    sector->sector.spread.value = 60;
                    ZEL_PSTree_Leaf* ring = AddEmitter(demo, root, new ZEL_PSGeomEmit_Sector(), sector);
                    auto* swell = new ZEL_VGraph_QBezier();
                    swell->controlPoints[0] = D3DXVECTOR2(0.0f, 1.0f);
                    swell->controlPoints[1] = D3DXVECTOR2(0.5f, 3.0f);
                    swell->controlPoints[2] = D3DXVECTOR2(1.0f, 1.0f);
                    swell->SetPoints({D3DXVECTOR2(0.0f, 1.0f), D3DXVECTOR2(0.25f, 1.75f), D3DXVECTOR2(0.5f, 2.0f),
                                      D3DXVECTOR2(0.75f, 1.75f), D3DXVECTOR2(1.0f, 1.0f)});
                    ring->widthGraph.SetValue(KR_SafePtr<ZEL_VGraph>(swell));

                    // From along a spline across the lower right, along its direction.
                    auto* band = new ZEL_VFigure_BSpline();
                    for (const D3DXVECTOR3& at :
                         {D3DXVECTOR3(20, 20, 0), D3DXVECTOR3(80, -20, 0), D3DXVECTOR3(140, 20, 0)})
                        band->path.AddPoint(at, nullptr);
                    band->path.Resample();
                    AddEmitter(demo, root, new ZEL_PSGeomEmit_Point(), band);
                }),
        });
}

const DemoSlideRegistration shapes(115, &MakeShapes, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
