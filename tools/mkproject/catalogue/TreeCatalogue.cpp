// The particle tree of the catalogue: tree layers whose leaves draw the soft disc in white over each geometry and
// emitter kind, each leaf naming its pictures through a texture source of another kind.
#include "Catalogue.h"

#include "particles/parts/ZEL_PSGeometry_Emitter.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "particles/tree/ZEL_PSTree_Trace.h"
#include "render/ZEL_TextureSRC.h"

namespace mkproject {

namespace {

// The soft disc as the source's one picture.
template <class Source>
ZEL_TextureSRC* SoftSource(DemoBuilder& demo)
{
    auto* source = new Source();
    KR_ImageFileLink soft;
    UseSoftPicture(demo, soft);
    source->value.links.assign(1, soft);
    return source;
}

// A leaf of white soft discs 12 pixels wide over the geometry.
template <class Leaf, class Source>
Leaf* WhiteLeaf(DemoBuilder& demo, ZEL_PtclSys_Geometry* geometry)
{
    geometry->size.SetValue(100); // scale 1: a geometry's particles are of size 0 by default
    auto* leaf = new Leaf(ZEL_PtclSys_GeometryHandle(geometry));
    leaf->texture.SetSource(SoftSource<Source>(demo));
    leaf->size.value = 12;
    leaf->colour.colours.value = {0xFFFFFF};
    demo.FileEffect(leaf->effectLink, L"blur_effect.fxo");
    return leaf;
}

// A tree layer at the design point holding the node.
CatalogueEntry Tree(const wchar_t* className, float x, float y, ZEL_PSTree_Node* (*make)(DemoBuilder& demo))
{
    return CatalogueLayer<ZEL_PSTree_Root>(L"ZEL_PSTree_Root",
                                           [className, x, y, make](DemoBuilder& demo, ZEL_PSTree_Root& root) {
                                               root.name = std::wstring(L"ZEL_PSTree_Root: ") + className;
                                               root.keepGuid = 1;
                                               root.position.value = D3DXVECTOR3(x, y, 0.0f);
                                               UseEffect(demo, root.effectLink, L"particle_system.fxo");
                                               ZEL_PSTree_Node* node = make(demo);
                                               root.children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(node));
                                               node->SetParent(&root);
                                           });
}

// An emitter geometry sending its particles about: five a second living two seconds.
template <class Emitter>
ZEL_PtclSys_Geometry* Emitting()
{
    auto* emitter = new Emitter();
    emitter->speed.SetValue(40);
    return emitter;
}

std::unique_ptr<KR_SlideContainer> MakeTree(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: particle tree",
        {
            Tree(L"ZEL_PSGeometry_Point", 40, 40,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ResIDTex>(demo, new ZEL_PSGeometry_Point());
                 }),
            Tree(L"ZEL_PSTree_Stem", 120, 40,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     auto* stem = new ZEL_PSTree_Stem(ZEL_PtclSys_GeometryHandle(Emitting<ZEL_PSGeomEmit_Point>()));
                     ZEL_PSTree_Node* leaf =
                         WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ImgFileTex>(demo, new ZEL_PSGeometry_Swarm());
                     stem->children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(leaf));
                     leaf->SetParent(stem);
                     return stem;
                 }),
            Tree(L"ZEL_PSTree_Trace", 200, 40,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return WhiteLeaf<ZEL_PSTree_Trace, ZEL_SoftCircleTex>(demo, new ZEL_PSGeometry_Trace());
                 }),
            Tree(L"ZEL_PSSource_Group", 280, 40,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     auto* group = new ZEL_PSSource_Group();
                     group->rows.value = 2;
                     group->columns.value = 2;
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_PolygonTex>(demo, group);
                 }),
            Tree(L"ZEL_PSGeomEmit_Circular", 40, 110,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_TextTexure>(demo, Emitting<ZEL_PSGeomEmit_Circular>());
                 }),
            Tree(L"ZEL_PSGeomEmit_Sector", 120, 110,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ResIDTex>(demo, Emitting<ZEL_PSGeomEmit_Sector>());
                 }),
            Tree(L"ZEL_PSGeomEmit_Rect", 200, 110,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ResIDTex>(demo, Emitting<ZEL_PSGeomEmit_Rect>());
                 }),
            Tree(L"ZEL_PSGeomEmit_Field", 280, 110,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ResIDTex>(demo, Emitting<ZEL_PSGeomEmit_Field>());
                 }),
            Tree(L"ZEL_PSGeomEmit_Stream", 40, 170,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ResIDTex>(demo, Emitting<ZEL_PSGeomEmit_Stream>());
                 }),
            Tree(L"ZEL_PSGeomEmit_Line", 120, 170,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ResIDTex>(demo, Emitting<ZEL_PSGeomEmit_Line>());
                 }),
            Tree(L"ZEL_PSGeomEmit_Path", 200, 170,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ResIDTex>(demo, Emitting<ZEL_PSGeomEmit_Path>());
                 }),
        });
}

const DemoSlideRegistration tree(110, &MakeTree, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
