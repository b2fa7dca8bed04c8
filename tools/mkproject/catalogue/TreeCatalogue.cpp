// The particle tree of the catalogue: tree layers whose leaves draw the soft disc in white over each geometry and
// emitter kind, each leaf naming its pictures through a texture source of another kind; the emitters and the trace
// sit under stems (only a stem emits, and a trace follows moving particles), a swarm of party balloons lights its
// discs with two light maps, and a preset, stored as one, plays a fountain of discs (the curve's ribbons are on the
// node-system slide). The slide also plays the compressed sound layer over the first music track, its bytes in its
// record.
#include "Catalogue.h"

#include "particles/parts/ZEL_PSGeometry_Emitter.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "particles/tree/ZEL_PSTree_Trace.h"
#include "particles/tree/ZEL_PartyBalloon.h"
#include "particles/tree/ZEL_PtclSysPreset.h"
#include "render/ZEL_TextureSRC.h"
#include "sound/KR_MP3_Constructor.h"

#include <stdexcept>

namespace mkproject {

namespace {

// The soft disc as each of the source's pictures.
template <class Source>
ZEL_TextureSRC* SoftSource(DemoBuilder& demo, std::size_t pictures = 1)
{
    auto* source = new Source();
    KR_ImageFileLink soft;
    UseSoftPicture(demo, soft);
    source->value.links.assign(pictures, soft);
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

// A node (or the layer) takes the child.
template <class Parent>
void Adopt(Parent& parent, ZEL_PSTree_Node* child)
{
    parent.children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(child));
    child->SetParent(&parent);
}

// A tree layer (or preset) at the design point holding the node.
void PlaceTree(DemoBuilder& demo, ZEL_PSTree_Root& root, float x, float y, ZEL_PSTree_Node* node)
{
    root.keepGuid = 1;
    root.position.value = D3DXVECTOR3(x, y, 0.0f);
    UseEffect(demo, root.effectLink, L"particle_system.fxo");
    Adopt(root, node);
}

CatalogueEntry Tree(const wchar_t* className, float x, float y, ZEL_PSTree_Node* (*make)(DemoBuilder& demo))
{
    return CatalogueLayer<ZEL_PSTree_Root>(L"ZEL_PSTree_Root", [className, x, y, make](DemoBuilder& demo,
                                                                                      ZEL_PSTree_Root& root) {
        root.name = std::wstring(L"ZEL_PSTree_Root: ") + className;
        PlaceTree(demo, root, x, y, make(demo));
    });
}

// A layer that the slide holds as its description itself, so that the slide saves the description's own record:
// a preset's runtime object runs a plain tree layer cloned from it, whose record is the tree layer's. The project
// is only saved here; the player makes the preset's runtime object when it loads it.
class KeptDescription : public KR_ABObj {
public:
    explicit KeptDescription(KR_ABObj_Constructor* description) : KR_ABObj(description) {}
    void Update(float) override {}
};

// A preset at the design point holding the node, its own three values at their defaults.
CatalogueEntry Preset(float x, float y, ZEL_PSTree_Node* (*make)(DemoBuilder& demo))
{
    return {L"ZEL_PtclSysPreset", [x, y, make](DemoBuilder& demo, KR_SlideContainer& slide) {
                auto* preset = new ZEL_PtclSysPreset();
                preset->name = L"ZEL_PtclSysPreset";
                PlaceTree(demo, *preset, x, y, make(demo));
                slide.layers.emplace_back(new KeptDescription(preset));
            }};
}

// An emitter geometry sending its particles about: five a second living a second and a half, of scale 1.
template <class Emitter>
Emitter* Emitting()
{
    auto* emitter = new Emitter();
    emitter->speed.SetValue(40);
    emitter->lifetime.SetValue(1.5f);
    emitter->size.SetValue(100); // scale 1, so that the leaves' discs on the particles have their size
    return emitter;
}

// A line or path emitter along a path 60 pixels to the right and 20 down, attached so that the path is about the
// layer's place (a free particle's path lies in the picture's pixels).
template <class Line>
Line* EmittingAlongAPath()
{
    Line* line = Emitting<Line>();
    line->attached.SetValue(1);
    line->path.AddPoint(D3DXVECTOR3(-30.0f, -10.0f, 0.0f), nullptr);
    line->path.AddPoint(D3DXVECTOR3(30.0f, 10.0f, 0.0f), nullptr);
    line->path.Resample();
    return line;
}

// A stem emitting through the geometry, with a leaf of one disc on each of its particles.
ZEL_PSTree_Stem* EmitterStem(DemoBuilder& demo, ZEL_PSGeometry_Emitter* emitter)
{
    auto* stem = new ZEL_PSTree_Stem(ZEL_PtclSys_GeometryHandle(emitter));
    Adopt(*stem, WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ResIDTex>(demo, new ZEL_PSGeometry_Point()));
    return stem;
}

// The compressed sound layer playing the first music track.
void AddMp3(KR_SlideContainer& slide, DemoBuilder& demo)
{
    if (demo.assets.tracks.empty())
        throw std::invalid_argument("the catalogue needs a music track for its sound layer");
    const DemoTrack& track = demo.assets.tracks.front();
    KR_MP3_Constructor mp3;
    mp3.name = L"KR_MP3_Constructor";
    mp3.data.name = track.name;
    mp3.data.SetData(track.bytes.data(), static_cast<int>(track.bytes.size()));
    slide.sounds.emplace_back(mp3.CreateObject());
}

std::unique_ptr<KR_SlideContainer> MakeTree(DemoBuilder& demo)
{
    auto slide = CatalogueSlide(
        demo, L"Catalogue: particle tree",
        {
            Tree(L"ZEL_PSGeometry_Point", 40, 40,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ResIDTex>(demo, new ZEL_PSGeometry_Point());
                 }),
            Tree(L"ZEL_PSTree_Stem", 120, 40,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     auto* stem = new ZEL_PSTree_Stem(ZEL_PtclSys_GeometryHandle(Emitting<ZEL_PSGeomEmit_Point>()));
                     // A few discs swarming about each emitted particle (a swarm makes none by default).
                     auto* swarm = new ZEL_PSGeometry_Swarm();
                     swarm->swarm.count.value = 3;
                     swarm->swarm.width.value = 24;
                     swarm->swarm.height.value = 16;
                     Adopt(*stem, WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ImgFileTex>(demo, swarm));
                     return stem;
                 }),
            Tree(L"ZEL_PSTree_Trace", 200, 40,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     // Trails behind the emitted particles; the trail geometry's chains under a stem of their own.
                     auto* stem = new ZEL_PSTree_Stem(ZEL_PtclSys_GeometryHandle(Emitting<ZEL_PSGeomEmit_Point>()));
                     Adopt(*stem, WhiteLeaf<ZEL_PSTree_Trace, ZEL_SoftCircleTex>(demo, new ZEL_PSGeometry_Point()));
                     auto* chains = new ZEL_PSTree_Stem(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Trace()));
                     Adopt(*chains, WhiteLeaf<ZEL_PSTree_Leaf, ZEL_ResIDTex>(demo, new ZEL_PSGeometry_Point()));
                     Adopt(*stem, chains);
                     return stem;
                 }),
            Tree(L"ZEL_PSSource_Group", 280, 40,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     auto* group = new ZEL_PSSource_Group();
                     group->rows.value = 2;
                     group->columns.value = 2;
                     group->figure.SetRect(40, 30); // the grid's cells over a figure of no size coincide
                     return WhiteLeaf<ZEL_PSTree_Leaf, ZEL_PolygonTex>(demo, group);
                 }),
            Tree(L"ZEL_PSGeomEmit_Circular", 40, 110,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     auto* stem = new ZEL_PSTree_Stem(ZEL_PtclSys_GeometryHandle(Emitting<ZEL_PSGeomEmit_Circular>()));
                     Adopt(*stem, WhiteLeaf<ZEL_PSTree_Leaf, ZEL_TextTexure>(demo, new ZEL_PSGeometry_Point()));
                     return stem;
                 }),
            Tree(L"ZEL_PSGeomEmit_Sector", 120, 110,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return EmitterStem(demo, Emitting<ZEL_PSGeomEmit_Sector>());
                 }),
            Tree(L"ZEL_PSGeomEmit_Rect", 200, 110,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return EmitterStem(demo, Emitting<ZEL_PSGeomEmit_Rect>());
                 }),
            Tree(L"ZEL_PSGeomEmit_Field", 280, 110,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     // Attached, so that the field lies about the layer's place (a free one lies about the
                     // picture's corner), 80 by 40 pixels (one of no size gathers its particles in a point).
                     auto* field = Emitting<ZEL_PSGeomEmit_Field>();
                     field->attached.SetValue(1);
                     field->field.width.value = 80;
                     field->field.height.value = 40;
                     return EmitterStem(demo, field);
                 }),
            Tree(L"ZEL_PSGeomEmit_Stream", 40, 170,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return EmitterStem(demo, Emitting<ZEL_PSGeomEmit_Stream>());
                 }),
            Tree(L"ZEL_PSGeomEmit_Line", 120, 170,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return EmitterStem(demo, EmittingAlongAPath<ZEL_PSGeomEmit_Line>());
                 }),
            Tree(L"ZEL_PSGeomEmit_Path", 200, 170,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     return EmitterStem(demo, EmittingAlongAPath<ZEL_PSGeomEmit_Path>());
                 }),
            Tree(L"ZEL_PartyBalloon", 280, 170,
                 [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                     auto* swarm = new ZEL_PSGeometry_Swarm();
                     swarm->swarm.count.value = 5;
                     swarm->swarm.width.value = 50;
                     swarm->swarm.height.value = 30;
                     swarm->size.SetValue(100);
                     auto* balloon = new ZEL_PartyBalloon(ZEL_PtclSys_GeometryHandle(swarm));
                     // The disc lit by itself as the first light map at half its strength, not shaded.
                     balloon->texture.SetSource(SoftSource<ZEL_ResIDTex>(demo, 3));
                     balloon->size.value = 16;
                     balloon->colour.colours.value = {0xFFFFFF};
                     balloon->firstLightMap.SetValue(50);
                     return balloon;
                 }),
            // A fountain: discs launched up in a fan of 60 degrees.
            Preset(160, 75,
                   [](DemoBuilder& demo) -> ZEL_PSTree_Node* {
                       auto* fountain = Emitting<ZEL_PSGeomEmit_Sector>();
                       fountain->sector.SetValue(90);
                       fountain->sector.spread.SetValue(60);
                       return EmitterStem(demo, fountain);
                   }),
        });
    AddMp3(*slide, demo);
    return slide;
}

// After the node-system slide, whose swarm draws its places from rand() while the runtime objects are made.
const DemoSlideRegistration tree(113, &MakeTree, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
