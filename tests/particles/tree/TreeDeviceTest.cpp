// Particle tree layers on a real device: leaf quads with their pivot, the glow over the picture and over the
// composed picture, trace strips, a device reset and a steady frame.
#include "particles/tree/TreeDeviceFixture.h"

#include "particles/parts/ZEL_PSGeometry_Emitter.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"
#include "particles/tree/ZEL_PSTree_Curve.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "particles/tree/ZEL_PSTree_Trace.h"
#include "particles/tree/ZEL_PartyBalloon.h"
#include "particles/tree/ZEL_PtclSysPreset.h"
#include "render/FillBudget.h"

#include <functional>

using treetest::TreeDeviceTest;

namespace {

const ResourceKey kWhite{L"C:\\pictures\\white.png", 11};

class TreeLayerDeviceTest : public TreeDeviceTest {
protected:
    void SetUp() override
    {
        TreeDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        testsupport::FilePicture(device(), *document, kWhite, 2, 2, {testsupport::Texels(0xFFFFFFFF, 2, 2)},
                                 testsupport::Filed::AsFrames, {0.1f});
    }

    // A placed layer (kept where it is) at the design point, holding the node.
    static void Describe(ZEL_PSTree_Root& layer, ZEL_PSTree_Node* node, const D3DXVECTOR3& at)
    {
        layer.keepGuid = 1;
        layer.position.value = at;
        layer.children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(node));
        node->SetParent(&layer);
    }
    // A leaf of one white particle per parent, size design pixels wide.
    static ZEL_PSTree_Leaf* WhiteLeaf(unsigned size)
    {
        auto* leaf = new ZEL_PSTree_Leaf(PointGeometry());
        leaf->texture.SetSource(Source({kWhite}));
        leaf->size.value = size;
        return leaf;
    }
    ZEL_PtclSys_Mesh* Add(ZEL_PSTree_Root& description)
    {
        auto* mesh = static_cast<ZEL_PtclSys_Mesh*>(description.CreateObject());
        layers.emplace_back(mesh);
        return mesh;
    }
    // A straight ribbon from design x 4 to 12 about y 4, 4 design pixels wide, with an inner glow of the amount.
    static ZEL_PSTree_Curve* Ribbon(unsigned glowAmount)
    {
        auto* curve = new ZEL_PSTree_Curve(PointGeometry());
        auto* line = new ZEL_PtclSysPhys_LineCurv();
        line->pointCount.value = 4;
        line->strip.length.jitter.SetValue(1);
        line->strip.alpha.jitter.SetValue(1);
        curve->Select(2, KR_SafePtr<ZEL_PtclSys_Physics>(line));
        curve->lengths[ZEL_PSTree_Curve::Middle].value = 8;
        curve->ribbonWidth.value = 4;
        curve->innerGlowAmount.value = glowAmount;
        curve->innerGlowColour.colour.value = 0x0000FF; // red
        return curve;
    }
    static void Adopt(ZEL_PSTree_Node* parent, ZEL_PSTree_Node* child)
    {
        parent->children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(child));
        child->SetParent(parent);
    }
    // A stem whose emitter sends out 20 particles a second, each living 0.3 s (a line emitter's until they reach
    // the end of its path), holding the node.
    static ZEL_PSTree_Stem* EmittingStem(ZEL_PSGeometry_Emitter* emitter, ZEL_PSTree_Node* child)
    {
        emitter->count.value = 20;
        emitter->lifetime.value = 0.3f;
        emitter->speed.SetValue(100);
        emitter->size.SetValue(100);
        auto* stem = new ZEL_PSTree_Stem(KR_SafePtr<ZEL_PtclSys_Geometry>(emitter));
        Adopt(stem, child);
        return stem;
    }
    // A line emitter's path: 30 design pixels to the right.
    template <class Line>
    static Line* AlongAPath()
    {
        auto* line = new Line();
        line->path.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
        line->path.AddPoint(D3DXVECTOR3(30, 0, 0), nullptr);
        line->path.Resample();
        return line;
    }
    // Two updates (the first steps 0) and a frame.
    testsupport::CpuImage Show(ZEL_PtclSys_Mesh& mesh)
    {
        mesh.Update(0.05f);
        mesh.Update(0.1f);
        Frame();
        return Image();
    }
};

} // namespace

// Pivot 50 centres the quad on its particle, 0 puts the particle on its left edge and 100 on its right edge.
TEST_F(TreeLayerDeviceTest, TheLeafDrawsAQuadAnchoredByItsPivot)
{
    struct Case {
        unsigned pivot;
        bool left;   // design x 6.5 (left of the particle at 8) lit
        bool right;  // design x 9.5 lit
    };
    for (const Case& c : {Case{50, true, true}, Case{0, false, true}, Case{100, true, false}}) {
        layers.clear();
        ZEL_PSTree_Root description;
        ZEL_PSTree_Leaf* leaf = WhiteLeaf(4);
        leaf->pivotX.SetValue(c.pivot);
        Describe(description, leaf, D3DXVECTOR3(8, 4, 0));
        ZEL_PtclSys_Mesh* mesh = Add(description);
        const testsupport::CpuImage image = Show(*mesh);
        ASSERT_EQ(mesh->BufferCount(), 1u);
        EXPECT_EQ(mesh->BufferAt(0)->drawTriangles, 2);
        const int y = ScreenY(4.5f);
        EXPECT_EQ(Channel(image, ScreenX(6.5f), y, 8) > 0x80, c.left) << "pivot " << c.pivot;
        EXPECT_EQ(Channel(image, ScreenX(9.5f), y, 8) > 0x80, c.right) << "pivot " << c.pivot;
        EXPECT_PIXEL_NEAR(image, ScreenX(1), ScreenY(1), 0x202020, 4) << "the picture away from the quad";
    }
}

// Additive blending brightens the picture under a dim particle; normal blending replaces it.
TEST_F(TreeLayerDeviceTest, TheBlendModeChoosesNormalOrAddedQuads)
{
    int lit[2] = {};
    for (int mode : {0, 1}) {
        layers.clear();
        ZEL_PSTree_Root description;
        ZEL_PSTree_Leaf* leaf = WhiteLeaf(4);
        leaf->blendMode.value = mode;
        leaf->colour.colours.value = {0x404040};
        Describe(description, leaf, D3DXVECTOR3(8, 4, 0));
        lit[mode] = Channel(Show(*Add(description)), ScreenX(8), ScreenY(4), 8);
    }
    EXPECT_NEAR(lit[0], 0x40, 6);
    EXPECT_NEAR(lit[1], 0x60, 8);
}

// The glow lays its colour around the quads; over the composed picture (mode 2) the layer asks for the picture
// and the frame still shows the slide.
TEST_F(TreeLayerDeviceTest, TheGlowSpreadsAroundTheLeafInBothGlowModes)
{
    int around[3] = {};
    for (int mode : {0, 1, 2}) {
        layers.clear();
        ZEL_PSTree_Root description;
        ZEL_PSTree_Leaf* leaf = WhiteLeaf(2);
        leaf->glowMode.value = mode;
        leaf->glowColour.value = 0x00FFFF; // yellow
        leaf->glowBrightness.SetValue(250);
        Describe(description, leaf, D3DXVECTOR3(8, 4, 0));
        ZEL_PtclSys_Mesh* mesh = Add(description);
        EXPECT_EQ(leaf->CanDrawGlow(), mode > 0);
        mesh->Update(0.05f);
        mesh->Update(0.1f);
        EXPECT_EQ(mesh->NeedsComposedPicture(), mode == 2 ? 1 : 0);
        Frame();
        const testsupport::CpuImage image = Image();
        around[mode] = Channel(image, ScreenX(9.6f), ScreenY(4), 16);
        EXPECT_PIXEL_NEAR(image, ScreenX(8), ScreenY(4), 0xFFFFFF, 10) << "mode " << mode;
        EXPECT_PIXEL_NEAR(image, 4, ScreenY(0.5f), 0x202020, 12) << "mode " << mode << ": the picture far away";
        EXPECT_LE(Channel(image, ScreenX(9.6f), ScreenY(4), 0), 0x24) << "yellow adds no blue";
    }
    EXPECT_NEAR(around[0], 0x20, 4);
    EXPECT_GT(around[1], 0x20 + 0x20);
    EXPECT_GT(around[2], 0x20 + 0x20);
}

// A trace whose parent moves down (along its direction) draws a strip across it behind the particle.
TEST_F(TreeLayerDeviceTest, ATraceDrawsAStripAlongThePathOfItsParent)
{
    ZEL_PSTree_Root description;
    auto* stem = new ZEL_PSTree_Stem(PointGeometry());
    auto* trace = new ZEL_PSTree_Trace(PointGeometry());
    trace->texture.SetSource(Source({kWhite}));
    trace->size.value = 1;
    trace->trailLifetime.value = 10.0f;
    stem->children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(trace));
    trace->SetParent(stem);
    Describe(description, stem, D3DXVECTOR3(8, 0.5f, 0));
    ZEL_PtclSys_Mesh* mesh = Add(description);
    mesh->Update(0.0f);
    for (int i = 1; i <= 14; ++i) {
        mesh->tree->position.value.y = 0.5f + 0.5f * static_cast<float>(i); // the clone the layer runs
        mesh->Update(0.02f * static_cast<float>(i));
    }
    ASSERT_EQ(mesh->BufferCount(), 1u);
    EXPECT_GT(mesh->BufferAt(0)->drawTriangles, 0);
    Frame();
    const testsupport::CpuImage image = Image();
    EXPECT_GT(Channel(image, ScreenX(8), ScreenY(4), 8), 0x80) << "on the path";
    EXPECT_NEAR(Channel(image, ScreenX(11), ScreenY(4), 8), 0x20, 6) << "beside it";
}

// The balloon's picture (grey 0x80) is lit by its first light map (0x40 added at its opacity) and shaded by its
// second (black, multiplied in at its opacity). With glow mode 2 it asks for the composed picture and composes it.
TEST_F(TreeLayerDeviceTest, ABalloonBlendsItsPictureWithTwoLightMaps)
{
    const ResourceKey base{L"C:\\pictures\\balloon.png", 31};
    const ResourceKey light{L"C:\\pictures\\light.png", 32};
    const ResourceKey shade{L"C:\\pictures\\shade.png", 33};
    testsupport::FilePicture(device(), *document, base, 2, 2, {testsupport::Texels(0xFF808080, 2, 2)},
                             testsupport::Filed::AsFrames, {0.1f});
    testsupport::FilePicture(device(), *document, light, 2, 2, {testsupport::Texels(0xFF404040, 2, 2)},
                             testsupport::Filed::AsFrames, {0.1f});
    testsupport::FilePicture(device(), *document, shade, 2, 2, {testsupport::Texels(0xFF000000, 2, 2)},
                             testsupport::Filed::AsFrames, {0.1f});
    struct Case {
        unsigned first, second;
        int glow;
        int expected;
    };
    for (const Case& c : {Case{0, 0, 0, 0x80}, Case{100, 0, 0, 0xC0}, Case{0, 50, 0, 0x40}, Case{0, 100, 0, 0x00},
                          Case{100, 0, 2, 0xC0}}) {
        layers.clear();
        ZEL_PSTree_Root description;
        auto* balloon = new ZEL_PartyBalloon(PointGeometry());
        balloon->texture.SetSource(Source({base, light, shade}));
        balloon->size.value = 4;
        balloon->firstLightMap.SetValue(c.first);
        balloon->secondLightMap.SetValue(c.second);
        balloon->glowMode.value = c.glow;
        Describe(description, balloon, D3DXVECTOR3(8, 4, 0));
        ZEL_PtclSys_Mesh* mesh = Add(description);
        mesh->Update(0.05f);
        mesh->Update(0.1f);
        EXPECT_EQ(mesh->NeedsComposedPicture(), c.glow == 2 ? 1 : 0);
        Frame();
        const testsupport::CpuImage image = Image();
        EXPECT_NEAR(Channel(image, ScreenX(8), ScreenY(4), 8), c.expected, 6)
            << "opacities " << c.first << " and " << c.second << ", glow " << c.glow;
        EXPECT_PIXEL_NEAR(image, ScreenX(2), ScreenY(2), 0x202020, 4) << "the picture around it";
    }
}

// The ribbon covers its strip; the inner glow reddens it from the edges inwards.
TEST_F(TreeLayerDeviceTest, ACurveDrawsARibbonWithItsInnerGlow)
{
    int edgeGreen[2] = {};
    for (unsigned glow : {0u, 40u}) {
        layers.clear();
        ZEL_PSTree_Root description;
        ZEL_PSTree_Curve* curve = Ribbon(glow);
        curve->texture.SetSource(Source({kWhite}));
        Describe(description, curve, D3DXVECTOR3(8, 4, 0));
        ZEL_PtclSys_Mesh* mesh = Add(description);
        const testsupport::CpuImage image = Show(*mesh);
        EXPECT_EQ(mesh->BufferAt(0)->drawTriangles, 20) << "5 points, 4 pairs";
        EXPECT_GT(Channel(image, ScreenX(8), ScreenY(4), 16), 0xC0) << "glow " << glow << ": inside the ribbon";
        EXPECT_GT(Channel(image, ScreenX(5), ScreenY(4), 16), 0xC0) << "glow " << glow;
        EXPECT_PIXEL_NEAR(image, ScreenX(8), ScreenY(7), 0x202020, 4) << "glow " << glow << ": beside it";
        EXPECT_PIXEL_NEAR(image, ScreenX(13), ScreenY(4), 0x202020, 4) << "glow " << glow << ": past its end";
        edgeGreen[glow ? 1 : 0] = Channel(image, ScreenX(8), ScreenY(2.2f), 8);
    }
    EXPECT_GT(edgeGreen[0], 0xC0) << "white at the edge without the glow";
    EXPECT_LT(edgeGreen[1], edgeGreen[0] - 0x20) << "red (less green) at the edge with it";
}

TEST_F(TreeLayerDeviceTest, ALeafWithItsGlowSurvivesADeviceReset)
{
    ZEL_PSTree_Root description;
    ZEL_PSTree_Leaf* leaf = WhiteLeaf(4);
    leaf->glowMode.value = 1;
    leaf->glowColour.value = 0x00FFFF;
    leaf->glowBrightness.SetValue(250);
    Describe(description, leaf, D3DXVECTOR3(8, 4, 0));
    ZEL_PtclSys_Mesh* mesh = Add(description);
    const int before = Channel(Show(*mesh), ScreenX(10.5f), ScreenY(4), 16);
    EXPECT_GT(before, 0x40);

    ASSERT_TRUE(ResetThrough());
    EXPECT_TRUE(leaf->CanDrawGlow()) << "the glow's targets are made again";
    mesh->Update(0.2f);
    Frame();
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, ScreenX(8), ScreenY(4), 0xFFFFFF, 10);
    EXPECT_NEAR(Channel(image, ScreenX(10.5f), ScreenY(4), 16), before, 12);
}

TEST_F(TreeLayerDeviceTest, ASteadyFrameUpdatesAndDrawsWithoutAllocating)
{
    ZEL_PSTree_Root description;
    auto* stem = new ZEL_PSTree_Stem(PointGeometry());
    ZEL_PSTree_Leaf* leaf = WhiteLeaf(2);
    leaf->glowMode.value = 1;
    auto* trace = new ZEL_PSTree_Trace(PointGeometry());
    trace->texture.SetSource(Source({kWhite}));
    trace->size.value = 1;
    trace->trailLifetime.value = 0.5f;
    for (ZEL_PSTree_Node* node : {static_cast<ZEL_PSTree_Node*>(leaf), static_cast<ZEL_PSTree_Node*>(trace)}) {
        stem->children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(node));
        node->SetParent(stem);
    }
    Describe(description, stem, D3DXVECTOR3(8, 4, 0));
    testsupport::ExpectSteadyFramesAllocateNothing(LayerAloneFrames(*Add(description)), 30, 20);
}

// A ribbon rebuilt every frame (a straight one, and a flickering fractal one) and its inner glow.
TEST_F(TreeLayerDeviceTest, ASteadyRibbonWithItsInnerGlowAllocatesNothing)
{
    for (const bool fractal : {false, true}) {
        layers.clear();
        ZEL_PSTree_Root description;
        ZEL_PSTree_Curve* curve = Ribbon(40);
        if (fractal) {
            auto* physics = new ZEL_PtclSysPhys_FractalCurv();
            physics->fractal.levels.SetValue(5);
            physics->strip.length.jitter.SetValue(1);
            physics->strip.alpha.jitter.SetValue(1);
            curve->Select(1, KR_SafePtr<ZEL_PtclSys_Physics>(physics));
        }
        curve->texture.SetSource(Source({kWhite}));
        Describe(description, curve, D3DXVECTOR3(8, 4, 0));
        ZEL_PtclSys_Mesh* mesh = Add(description);
        {
            SCOPED_TRACE(fractal ? "fractal" : "straight");
            testsupport::ExpectSteadyFramesAllocateNothing(LayerAloneFrames(*mesh), 30, 20);
        }
        EXPECT_GT(mesh->BufferAt(0)->drawTriangles, 0) << (fractal ? "fractal" : "straight");
    }
}

// Particles moving off at 100 design pixels a second, born and dying every frame, each with its trail: trail points
// and trails come and go, all from the pools once the layer has warmed up.
TEST_F(TreeLayerDeviceTest, AMovingTraceWithItsTrailsAllocatesNothing)
{
    ZEL_PSTree_Root description;
    auto* trace = new ZEL_PSTree_Trace(PointGeometry());
    trace->texture.SetSource(Source({kWhite}));
    trace->size.value = 1;
    trace->trailLifetime.value = 0.2f;
    Describe(description, EmittingStem(new ZEL_PSGeomEmit_Point(), trace), D3DXVECTOR3(8, 4, 0));
    ZEL_PtclSys_Mesh* mesh = Add(description);
    testsupport::ExpectSteadyFramesAllocateNothing(LayerAloneFrames(*mesh), 60, 20);
    EXPECT_GT(trace->trails.size(), 2u) << "several parents with their trails";
    EXPECT_GT(mesh->BufferAt(0)->drawTriangles, 0) << "strips drawn";
}

// Every emitter kind under a stem with a leaf, and every structural geometry kind, curve physics, the balloon and
// the preset layer under an emitting stem: particles, groups and their transforms are born and die every frame.
TEST_F(TreeLayerDeviceTest, EveryEmitterAndGeometryKindBearsAndKillsWithoutAllocating)
{
    auto leafOver = [](ZEL_PtclSys_Geometry* geometry) {
        geometry->size.SetValue(100);
        auto* leaf = new ZEL_PSTree_Leaf(KR_SafePtr<ZEL_PtclSys_Geometry>(geometry));
        leaf->size.value = 1;
        return leaf;
    };
    auto curveOf = [](ZEL_PtclSysPhys_Curves* physics, int kind) {
        auto* curve = new ZEL_PSTree_Curve(PointGeometry());
        curve->Select(kind, KR_SafePtr<ZEL_PtclSys_Physics>(physics));
        curve->ribbonWidth.value = 1;
        return curve;
    };
    auto swarm = [] {
        auto* geometry = new ZEL_PSGeometry_Swarm();
        geometry->swarm.count.value = 3;
        geometry->swarm.width.value = geometry->swarm.height.value = 4;
        return geometry;
    };
    auto group = [] {
        auto* geometry = new ZEL_PSSource_Group();
        geometry->rows.value = geometry->columns.value = 2;
        geometry->figure.SetRect(4, 4);
        return geometry;
    };
    auto balloon = [] {
        auto* node = new ZEL_PartyBalloon(PointGeometry());
        node->size.value = 1;
        return node;
    };
    auto point = [] { return new ZEL_PSGeomEmit_Point(); };
    struct Case {
        const char* what;
        std::function<ZEL_PSTree_Node*()> make;
        bool preset = false;
        int warmFrames = 60; // past the particles' lifetime
    };
    const Case cases[] = {
        {"point emitter", [&] { return EmittingStem(point(), leafOver(new ZEL_PSGeometry_Point())); }},
        {"circular emitter",
         [&] { return EmittingStem(new ZEL_PSGeomEmit_Circular(), leafOver(new ZEL_PSGeometry_Point())); }},
        {"sector emitter",
         [&] { return EmittingStem(new ZEL_PSGeomEmit_Sector(), leafOver(new ZEL_PSGeometry_Point())); }},
        {"rect emitter", [&] { return EmittingStem(new ZEL_PSGeomEmit_Rect(), leafOver(new ZEL_PSGeometry_Point())); }},
        {"field emitter",
         [&] { return EmittingStem(new ZEL_PSGeomEmit_Field(), leafOver(new ZEL_PSGeometry_Point())); }},
        {"stream emitter",
         [&] { return EmittingStem(new ZEL_PSGeomEmit_Stream(), leafOver(new ZEL_PSGeometry_Point())); }},
        {"line emitter",
         [&] { return EmittingStem(AlongAPath<ZEL_PSGeomEmit_Line>(), leafOver(new ZEL_PSGeometry_Point())); }},
        {"path emitter",
         [&] { return EmittingStem(AlongAPath<ZEL_PSGeomEmit_Path>(), leafOver(new ZEL_PSGeometry_Point())); }},
        {"swarm geometry", [&] { return EmittingStem(point(), leafOver(swarm())); }},
        {"group geometry", [&] { return EmittingStem(point(), leafOver(group())); }},
        {"trace geometry",
         [&] {
             auto* stem = new ZEL_PSTree_Stem(KR_SafePtr<ZEL_PtclSys_Geometry>(new ZEL_PSGeometry_Trace()));
             Adopt(stem, leafOver(new ZEL_PSGeometry_Point()));
             return EmittingStem(point(), stem);
         },
         false, 120}, // trace points live 2 s
        {"line curves", [&] { return EmittingStem(point(), curveOf(new ZEL_PtclSysPhys_LineCurv(), 2)); }},
        {"fractal curves", [&] { return EmittingStem(point(), curveOf(new ZEL_PtclSysPhys_FractalCurv(), 1)); }},
        {"noisy curves", [&] { return EmittingStem(point(), curveOf(new ZEL_PtclSysPhys_PerlinCurv(), 3)); }},
        {"balloon", [&] { return EmittingStem(point(), balloon()); }},
        {"preset layer", [&] { return EmittingStem(point(), leafOver(new ZEL_PSGeometry_Point())); }, true},
    };
    for (const Case& c : cases) {
        layers.clear();
        std::unique_ptr<ZEL_PSTree_Root> description(c.preset ? new ZEL_PtclSysPreset() : new ZEL_PSTree_Root());
        Describe(*description, c.make(), D3DXVECTOR3(8, 4, 0));
        ZEL_PtclSys_Mesh* mesh = Add(*description);
        {
            SCOPED_TRACE(c.what);
            testsupport::ExpectSteadyFramesAllocateNothing(LayerAloneFrames(*mesh), c.warmFrames, 20);
        }
        ASSERT_EQ(mesh->BufferCount(), 1u) << c.what;
    }
}

// A leaf holds blur targets only while it glows: none without glow; made when its glow mode turns 1, and it then
// glows on the pixels; dropped when it turns 0 again.
TEST_F(TreeLayerDeviceTest, OnlyAGlowingLeafHoldsBlurTargets)
{
    ZEL_PSTree_Root description;
    ZEL_PSTree_Leaf* leaf = WhiteLeaf(2);
    leaf->glowColour.value = 0x00FFFF; // yellow
    leaf->glowBrightness.SetValue(250);
    Describe(description, leaf, D3DXVECTOR3(8, 4, 0));
    ZEL_PtclSys_Mesh* mesh = Add(description);
    EXPECT_EQ(leaf->blur, nullptr) << "no blur targets without glow";
    EXPECT_NEAR(Channel(Show(*mesh), ScreenX(9.6f), ScreenY(4), 16), 0x20, 4) << "no glow around the quad";

    leaf->glowMode.SetValue(1);
    ASSERT_NE(leaf->blur, nullptr);
    EXPECT_TRUE(leaf->CanDrawGlow());
    mesh->Update(0.15f);
    Frame();
    EXPECT_GT(Channel(Image(), ScreenX(9.6f), ScreenY(4), 16), 0x20 + 0x20) << "the glow around the quad";

    leaf->glowMode.SetValue(0);
    EXPECT_EQ(leaf->blur, nullptr);
}

// A ribbon holds inner-glow targets and a mask only while its inner glow amount is above 0: none at 0, with the
// ribbon white to its edge; made when the amount rises, and the edge then reddens; dropped when it is 0 again.
TEST_F(TreeLayerDeviceTest, OnlyARibbonWithAnInnerGlowHoldsItsTargets)
{
    ZEL_PSTree_Root description;
    ZEL_PSTree_Curve* curve = Ribbon(0);
    curve->texture.SetSource(Source({kWhite}));
    Describe(description, curve, D3DXVECTOR3(8, 4, 0));
    ZEL_PtclSys_Mesh* mesh = Add(description);
    EXPECT_EQ(curve->innerGlow, nullptr) << "no inner glow targets at amount 0";
    EXPECT_GT(Channel(Show(*mesh), ScreenX(8), ScreenY(2.2f), 8), 0xC0) << "white at the edge";

    curve->innerGlowAmount.SetValue(40);
    ASSERT_NE(curve->innerGlow, nullptr);
    EXPECT_TRUE(curve->innerGlow->targetA && curve->innerGlow->targetB && curve->innerGlow->mask);
    mesh->Update(0.15f);
    Frame();
    EXPECT_LT(Channel(Image(), ScreenX(8), ScreenY(2.2f), 8), 0xA0) << "red (less green) at the edge";

    curve->innerGlowAmount.SetValue(0);
    EXPECT_EQ(curve->innerGlow, nullptr);
}

// Tree layers of the most particles a node keeps (a swarm's count read as huge), each a huge size, draw within their
// fill budget on the device, as an occlusion query counts their pixels: a leaf's quads, each covering the target,
// 64 targets' worth; ribbons a huge width, one about each particle of such a swarm, each triangle counting its part
// on the target, within a triangle of it.
TEST_F(TreeLayerDeviceTest, TreeLayersOfTheMostParticlesOfAHugeSizeDrawWithinTheirBudget)
{
    constexpr DWORD kTargetPixels = 128 * 96;
    constexpr DWORD kBudgetPixels = static_cast<DWORD>(FillBudget::kFrames) * kTargetPixels;
    auto hugeSwarm = [] {
        auto* swarm = new ZEL_PSGeometry_Swarm();
        swarm->size.SetValue(100);
        swarm->opacity.SetValue(0);
        swarm->swarm.count.Assign(4000000000u);
        return KR_SafePtr<ZEL_PtclSys_Geometry>(swarm);
    };
    {
        ZEL_PSTree_Root description;
        auto* leaf = new ZEL_PSTree_Leaf(hugeSwarm());
        leaf->texture.SetSource(Source({kWhite}));
        leaf->size.value = 8355711;
        Describe(description, leaf, D3DXVECTOR3(8, 4, 0));
        ZEL_PtclSys_Mesh* mesh = Add(description);
        mesh->Update(0.05f);
        mesh->Update(0.1f);
        ASSERT_EQ(mesh->BufferAt(0)->drawTriangles, 2 * kMaxQuadsPerBuffer) << "the most quads a buffer holds";
        EXPECT_EQ(LayerSamples(), kBudgetPixels) << "64 quads";
    }
    layers.clear();
    ZEL_PSTree_Root description;
    ZEL_PSTree_Curve* ribbons = Ribbon(0);
    ribbons->ribbonWidth.value = 8355711;
    ribbons->texture.SetSource(Source({kWhite}));
    auto* heads = new ZEL_PSTree_Stem(hugeSwarm());
    Adopt(heads, ribbons);
    Describe(description, heads, D3DXVECTOR3(8, 4, 0));
    ZEL_PtclSys_Mesh* mesh = Add(description);
    mesh->Update(0.05f);
    mesh->Update(0.1f);
    const int triangles = mesh->BufferAt(0)->drawTriangles;
    EXPECT_GT(triangles, 10000) << "ribbons about the heads";
    const DWORD samples = LayerSamples();
    EXPECT_LE(samples, kBudgetPixels) << triangles << " triangles";
    EXPECT_GT(samples, kBudgetPixels - kTargetPixels);
}
