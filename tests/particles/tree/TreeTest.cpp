/*
 * Checks the particle tree's bookkeeping without looking at a pixel: buffer order, spawning, the
 * layer's clock and the saved records. Trees are built by hand with Add, and Attach then links and
 * spawns them where a test needs live particles. The probe nodes at the ends of the trees note
 * each step, parent count and buffer index they are given, and the tests compare those notes. Data
 * takes the same path as in a running layer: UpdateTree steps the nodes and returns how many
 * buffers they need, the mesh is sized to that, then FillTree and DrawTree hand out the indices.
 * The record tests save a layer or node, or write its bytes field by field, and read it back.
 */
#include "TreeTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/IOF_Readers.h"
#include "archive/KR_IOF_Archive.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "particles/tree/ZEL_PSTree_Trace.h"
#include "particles/tree/ZEL_PSTree_Curve.h"
#include "particles/tree/ZEL_PartyBalloon.h"

#include <typeinfo>

#include <memory>
#include <string>

namespace {

using NodeHandle = KR_SafePtr<ZEL_PSTree_Node>;

// Appends the node and returns the raw pointer, which stays good only while a handle still holds
// the node. It sets no parent link and spawns nothing; a test that depends on either goes on to
// call Attach or SetParent.
template <class T>
T* Add(ZEL_SmartVectorPtr<ZEL_PSTree_Node>& list, T* node)
{
    list.value.push_back(NodeHandle(node));
    return node;
}

// A point geometry gives one particle for each parent particle, so a chain of these stems under
// the single root particle has one live particle at each level and the expected counts stay easy
// to follow.
ZEL_PSTree_Stem* NewStem()
{
    return new ZEL_PSTree_Stem(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
}

// A root over the nodes already added, parented and spawned as when its device objects are made.
void Attach(ZEL_PSTree_Root& root)
{
    root.CreateDeviceObjects();
}

// The fill and the draw walk the tree separately and must agree on the indices, or a node would
// draw from another node's buffer. Both are therefore checked on the same probes.
TEST(ParticleTreeNodes, BothWalksGiveTheLastChildTheFirstBuffer)
{
    ZEL_PSTree_Root root;
    ZEL_PSTree_Stem* stem = Add(root.children, NewStem());
    ProbeNode* a = Add(stem->children, new ProbeNode());
    ProbeNode* b = Add(stem->children, new ProbeNode());
    ProbeNode* c = Add(root.children, new ProbeNode());
    Attach(root);

    // Three probes need three buffers; the stem passes its children's count up and adds none of
    // its own.
    EXPECT_EQ(root.UpdateTree(0.0f), 3);
    // The clone shares its child nodes with the root, so filling and drawing through the root
    // reaches the same probes.
    ZEL_PtclSys_Mesh mesh(root.Clone());
    mesh.ResizeBuffers(3);
    root.FillTree(mesh);
    NullRender renderer;
    int pending = 0;
    root.DrawTree(mesh, renderer, pending);

    // Children A then B under the stem, the stem then C under the root: C 0, B 1, A 2.
    for (const auto& [node, index] : {std::pair{c, 0}, {b, 1}, {a, 2}}) {
        EXPECT_EQ(node->filled, std::vector<int>{index});
        EXPECT_EQ(node->drawn, std::vector<int>{index});
    }
}

TEST(ParticleTreeNodes, TwoChildrenUnderAStemTakeBuffersInReverse)
{
    ZEL_PSTree_Root root;
    ZEL_PSTree_Stem* stem = Add(root.children, NewStem());
    ProbeNode* a = Add(stem->children, new ProbeNode());
    ProbeNode* b = Add(stem->children, new ProbeNode());
    Attach(root);
    ZEL_PtclSys_Mesh mesh(root.Clone());
    // The count returned by the update sizes the mesh, so the update has to come before the fill.
    mesh.ResizeBuffers(static_cast<std::size_t>(root.UpdateTree(0.0f)));
    root.FillTree(mesh);
    EXPECT_EQ(b->filled, std::vector<int>{0});
    EXPECT_EQ(a->filled, std::vector<int>{1});
}

TEST(ParticleTreeNodes, DepthCountsTheLinksUpToTheLayer)
{
    ZEL_PSTree_Root root;
    ZEL_PSTree_Stem* first = Add(root.children, NewStem());
    ZEL_PSTree_Stem* second = Add(first->children, NewStem());
    ProbeNode* leaf = Add(second->children, new ProbeNode());
    // The links are made by hand from the top down, without Attach. A direct child of the layer
    // has depth 0, so the leaf, with two stems between it and the layer, has depth 2.
    first->SetParent(&root);
    second->SetParent(first);
    leaf->SetParent(second);
    EXPECT_EQ(first->geometry->depth, 0);
    EXPECT_EQ(second->geometry->depth, 1);
    EXPECT_EQ(leaf->geometry->depth, 2);
}

TEST(ParticleTreeNodes, StemsSpawnForEveryParentAndPassTheirParticlesOn)
{
    ZEL_PSTree_Root root;
    ZEL_PSTree_Stem* stem = Add(root.children, NewStem());
    ProbeNode* leaf = Add(stem->children, new ProbeNode());
    Attach(root);
    // One point child of the root particle, one point child of that.
    ASSERT_EQ(stem->geometry->particles.size(), 1u);
    ASSERT_EQ(leaf->geometry->particles.size(), 1u);
    // The handles are compared by the box they share, which proves that the parent is the root
    // particle itself and not an equal copy.
    EXPECT_TRUE(stem->geometry->particles[0]->parent.SharesBoxWith(root.rootParticle));

    root.UpdateTree(0.0f);
    EXPECT_EQ(leaf->parentCounts, std::vector<std::size_t>{1});

    // Restart kills the stem's particles and spawns a fresh set for the root particle at once.
    const TreeParticleHandle before = stem->geometry->particles[0];
    stem->Restart();
    // The size is 2 because the killed particle is still in the list, marked dead, with the fresh
    // one added after it.
    ASSERT_EQ(stem->geometry->particles.size(), 2u);
    EXPECT_TRUE(before->IsDead());
    EXPECT_FALSE(stem->geometry->particles[1].SharesBoxWith(before));

    // An empty list spawns nothing.
    stem->SpawnForParents(TreeParticleList());
    EXPECT_EQ(stem->geometry->particles.size(), 2u);
}

TEST(ParticleTreeNodes, AStemWithoutChildrenNeedsNoBuffer)
{
    ZEL_PSTree_Root root;
    ZEL_PSTree_Stem* stem = Add(root.children, NewStem());
    Attach(root);
    // The stem still spawns its particle, as the next check shows, but with no child to draw it
    // asks for no buffer.
    EXPECT_EQ(root.UpdateTree(0.0f), 0);
    EXPECT_EQ(stem->geometry->particles.size(), 1u);
}

TEST(ParticleTreeNodes, ANodeWithoutGeometryIsSkippedByEveryWalk)
{
    ZEL_PSTree_Root root;
    // The default constructor leaves the stem without geometry, which shuts off its whole subtree:
    // the probe below it gets no step, no buffer and no say about the composed picture. Two probes
    // are in the tree, yet each count comes to 1.
    auto* broken = Add(root.children, new ZEL_PSTree_Stem());
    ProbeNode* under = Add(broken->children, new ProbeNode());
    ProbeNode* probe = Add(root.children, new ProbeNode());
    probe->needsPicture = 1;
    under->needsPicture = 1;
    Attach(root);
    EXPECT_EQ(root.UpdateTree(0.0f), 1);
    ZEL_PtclSys_Mesh mesh(root.Clone());
    mesh.ResizeBuffers(1);
    root.FillTree(mesh);
    EXPECT_EQ(probe->filled, std::vector<int>{0});
    EXPECT_TRUE(under->filled.empty());
    EXPECT_TRUE(under->steps.empty());
    EXPECT_EQ(root.NeedsComposedPicture(), 1);
    broken->Restart(); // no geometry: nothing to kill or respawn
}

// The result is a sum over the children and not a yes or no: 1 + 0 + 1 gives 2. The query needs
// neither parent links nor particles, so the stem is never attached.
TEST(ParticleTreeNodes, NeedsComposedPictureSumsTheSubtree)
{
    ZEL_PSTree_Stem stem(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
    Add(stem.children, new ProbeNode())->needsPicture = 1;
    Add(stem.children, new ProbeNode());
    Add(stem.children, new ProbeNode())->needsPicture = 1;
    EXPECT_EQ(stem.NeedsComposedPicture(), 2);
}

TEST(ParticleTreeLayer, TheClockHandsTheNodesClampedScaledSteps)
{
    // Each row holds a speed in percent, three absolute clock times and the steps the probe should
    // get. In the first row the gaps are 0.1 s and 1.0 s, and the second is cut to 0.2 s.
    const struct {
        unsigned speed;
        float times[3];
        float expected[3];
    } cases[] = {
        {100, {0.5f, 0.6f, 1.6f}, {0.0f, 0.1f, 0.2f}}, // first update 0, then clamped to 0.2 s
        {200, {0.5f, 0.6f, 0.3f}, {0.0f, 0.2f, 0.0f}}, // speed 2; time running back gives 0
        {0, {0.5f, 0.6f, 0.7f}, {0.0f, 0.0f, 0.0f}},   // speed 0 keeps the total at 0
    };
    for (const auto& c : cases) {
        ZEL_PSTree_Root root;
        root.speed.SetValue(c.speed);
        ProbeNode* probe = Add(root.children, new ProbeNode());
        Attach(root);
        for (float t : c.times)
            root.UpdateTree(t);
        ASSERT_EQ(probe->steps.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(probe->steps[i], c.expected[i], 1e-6f) << "speed " << c.speed << " update " << i;
        // An update that steps 0 still visits the node and passes it the one root particle.
        EXPECT_EQ(probe->parentCounts, (std::vector<std::size_t>{1, 1, 1}));
    }
}

TEST(ParticleTreeLayer, TheRootParticleTakesPositionAlphaAndScale)
{
    ZEL_PSTree_Root root;
    root.position.value = D3DXVECTOR3(100.0f, 50.0f, 0.0f);
    root.scale.SetValue(200);
    root.transparency.SetValue(100);
    root.UpdateTree(0.1f);
    root.UpdateTree(0.2f);
    // The reference is read again after a later update, so the layer has to update this particle
    // in place and not replace it.
    const TreeParticle& p = *root.rootParticle;
    EXPECT_EQ(p.Pos(), D3DXVECTOR3(100.0f, 50.0f, 0.0f));
    EXPECT_FLOAT_EQ(p.f[TreeParticle::Alpha], 0.0f);
    // The update at 0.1 only starts the clock, so the age is the single step from 0.1 to 0.2.
    EXPECT_NEAR(p.f[TreeParticle::Age], 0.1f, 1e-6f);
    // The point lies 10 to the right of the position; at scale 200 that offset becomes 20, giving
    // x = 100 + 20 = 120.
    D3DXVECTOR3 corner(110.0f, 50.0f, 0.0f), out;
    D3DXVec3TransformCoord(&out, &corner, &p.world);
    EXPECT_NEAR(out.x, 120.0f, 1e-4f); // doubled about the position
    root.transparency.SetValue(0);
    root.UpdateTree(0.3f);
    EXPECT_FLOAT_EQ(p.f[TreeParticle::Alpha], 1.0f);
}

TEST(ParticleTreeLayer, ResetRespawnsOnlyWithTheRestartFlag)
{
    for (int flag : {0, 1}) {
        ZEL_PSTree_Root root;
        root.restart.value = flag;
        ZEL_PSTree_Stem* stem = Add(root.children, NewStem());
        Attach(root);
        // No update has run, so an age is planted by hand to show whether Reset clears it.
        root.rootParticle->f[TreeParticle::Age] = 3.0f;
        const TreeParticleHandle before = stem->geometry->particles[0];
        root.Reset();
        // One particle is left with either flag. With 1 the old one is replaced and leaves the
        // list, unlike after Restart, which keeps the dead one there.
        ASSERT_EQ(stem->geometry->particles.size(), 1u);
        EXPECT_EQ(stem->geometry->particles[0].SharesBoxWith(before), flag == 0);
        EXPECT_FLOAT_EQ(root.rootParticle->f[TreeParticle::Age], flag ? 0.0f : 3.0f);
    }
}

// Only the layer object is new; its handles point at the same nodes and the same root particle. A
// change made to a node through one layer is seen through the other.
TEST(ParticleTreeLayer, ACloneSharesTheTreeAndTheRootParticle)
{
    ZEL_PSTree_Root root;
    Add(root.children, NewStem());
    std::unique_ptr<ZEL_PSTree_Root> clone(root.Clone());
    EXPECT_EQ(clone->GetKind(), 8);
    EXPECT_TRUE(clone->children[0].SharesBoxWith(root.children[0]));
    EXPECT_TRUE(clone->rootParticle.SharesBoxWith(root.rootParticle));
}

TEST(ParticleTreeLayer, TheRuntimeMeshKeepsOneBufferPerDrawingNode)
{
    ZEL_PSTree_Root root;
    ProbeNode* a = Add(root.children, new ProbeNode());
    Add(root.children, new ProbeNode());
    std::unique_ptr<KR_ABObj> object(root.CreateObject());
    auto* mesh = dynamic_cast<ZEL_PtclSys_Mesh*>(object.get());
    ASSERT_TRUE(mesh);
    // The layer that the mesh runs points back at its mesh, so the link has to name this object.
    EXPECT_EQ(mesh->tree->mesh, mesh);
    // One call steps the tree, sizes the buffers and fills them; nothing has to be resized by hand
    // as in the walk tests.
    mesh->Update(0.0f);
    EXPECT_EQ(mesh->BufferCount(), 2u);
    EXPECT_EQ(a->filled, std::vector<int>{1});
    EXPECT_TRUE(mesh->BufferAt(1));
    // An index past the end or below zero gives an empty result, so a caller can test for it.
    EXPECT_FALSE(mesh->BufferAt(2));
    EXPECT_FALSE(mesh->BufferAt(-1));
    // This empties the list of the layer the mesh runs. The root's own list still holds the
    // probes, so the pointer to the first one stays good.
    mesh->tree->children.value.clear(); // no drawing node: no buffer
    mesh->Update(0.1f);
    EXPECT_EQ(mesh->BufferCount(), 0u);
    a->needsPicture = 1;
    mesh->visible = 0;
    EXPECT_EQ(mesh->NeedsComposedPicture(), 0);
}

// A tree of stems with point geometries, saved and read back through the registries.
TEST(ParticleTreeRecords, TheLayerRoundTripsWithItsTree)
{
    // The fields get values other than their defaults, so one that was skipped in saving or
    // reading would show up. The percentages come back as factors: 150 as 1.5, and transparency 20
    // as an alpha of 1 - 0.2 = 0.8.
    ZEL_PSTree_Root root;
    root.position.value = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    root.spareWord = 77;
    root.restart.value = 0;
    root.scale.SetValue(150);
    root.transparency.SetValue(20);
    root.speed.SetValue(300);
    ZEL_PSTree_Stem* stem = Add(root.children, NewStem());
    stem->name = L"trunk";
    Add(stem->children, NewStem())->name = L"branch";
    Add(root.children, NewStem());

    std::unique_ptr<ZEL_PSTree_Root> back = testsupport::ReadBack<ZEL_PSTree_Root>(testsupport::SaveToBytes(root));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->effectLink.Key(), root.effectLink.Key());
    EXPECT_EQ(back->position.value, root.position.value);
    EXPECT_EQ(back->spareWord, 77u);
    EXPECT_EQ(back->restart.value, 0);
    EXPECT_FLOAT_EQ(back->scale.cached, 1.5f);
    EXPECT_FLOAT_EQ(back->transparency.cached, 0.8f);
    EXPECT_FLOAT_EQ(back->speed.cached, 3.0f);
    ASSERT_EQ(back->children.size(), 2u);
    auto* trunk = dynamic_cast<ZEL_PSTree_Stem*>(back->children[0].Get());
    ASSERT_TRUE(trunk);
    EXPECT_EQ(trunk->name, L"trunk");
    EXPECT_TRUE(dynamic_cast<ZEL_PSGeometry_Point*>(trunk->geometry.Get()));
    // The parent links were never set on the saved tree, so those found here were made while
    // reading.
    EXPECT_EQ(trunk->parent, static_cast<ZEL_PSTree_Node_Parent*>(back.get()));
    ASSERT_EQ(trunk->children.size(), 1u);
    EXPECT_EQ(trunk->children[0]->name, L"branch");
    EXPECT_EQ(trunk->children[0]->parent, static_cast<ZEL_PSTree_Node_Parent*>(trunk));
}

// The fields of each older version that are in the record, the others keeping their defaults.
TEST(ParticleTreeRecords, OlderLayerVersionsKeepTheDefaultsOfLaterFields)
{
    // Each version adds to the end of the layer's own fields: restart in 2, scale and transparency
    // in 3, speed in 4. Version 3, for example, reads 50 as 0.5 and 40 as 0.6, while the speed
    // stays at its default of 1.
    for (int version = 1; version <= 4; ++version) {
        ZEL_PSTree_Root source;
        testsupport::ArchiveWriter writer;
        KR_IOF_Archive& out = writer.Archive();
        out.WriteBlockHeader(L"ZEL_PSTree_Root", version);
        WriteFileLink(out, source.effectLink);
        out->WriteFloat(5.0f);
        out->WriteFloat(6.0f);
        out->WriteFloat(7.0f);
        out->WriteUInt(9);
        if (version > 1)
            out->WriteInt(0);
        if (version > 2) {
            out->WriteUInt(50);
            out->WriteUInt(40);
        }
        if (version > 3)
            out->WriteUInt(250);
        out->WriteInt(0);
        // The qualified call writes just the base class part, which closes the record in every
        // version. The source's own Save is not used because the fields before it depend on the
        // version.
        source.KR_ABObj_Constructor::Save(out);

        // It starts at 1 so that the check for 0 passes only if the reader really reports that no
        // bytes are left over.
        std::size_t left = 1;
        std::unique_ptr<ZEL_PSTree_Root> back = testsupport::ReadBack<ZEL_PSTree_Root>(writer.Bytes(), &left);
        ASSERT_TRUE(back) << "version " << version;
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(back->position.value, D3DXVECTOR3(5.0f, 6.0f, 7.0f));
        EXPECT_EQ(back->spareWord, 9u);
        EXPECT_EQ(back->restart.value, version > 1 ? 0 : 1);
        EXPECT_FLOAT_EQ(back->scale.cached, version > 2 ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(back->transparency.cached, version > 2 ? 0.6f : 1.0f);
        EXPECT_FLOAT_EQ(back->speed.cached, version > 3 ? 2.5f : 1.0f);
    }
}

TEST(ParticleTreeRecords, EveryNodeIsRegisteredAndItsDefaultRecordReadsBack)
{
    // The leaf is matched by its exact type, since a dynamic_cast would also accept a class
    // derived from it. The lambdas capture nothing, so they convert to plain function pointers.
    const struct {
        const wchar_t* name;
        bool (*isKind)(ZEL_IOF_Item*);
    } kinds[] = {
        {L"ZEL_PSTree_Stem", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSTree_Stem*>(i) != nullptr; }},
        {L"ZEL_PSTree_Leaf", [](ZEL_IOF_Item* i) { return typeid(*i) == typeid(ZEL_PSTree_Leaf); }},
        {L"ZEL_PSTree_Trace", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSTree_Trace*>(i) != nullptr; }},
        {L"ZEL_PartyBalloon", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PartyBalloon*>(i) != nullptr; }},
        {L"ZEL_PSTree_Curve", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PSTree_Curve*>(i) != nullptr; }},
    };
    for (const auto& kind : kinds) {
        std::unique_ptr<ZEL_IOF_Item> made(CreateDefaultByName(ItemReaderRegistry(), kind.name));
        ASSERT_TRUE(made && kind.isKind(made.get()));
        auto* node = dynamic_cast<ZEL_PSTree_Node*>(made.get());
        EXPECT_FALSE(node->geometry);
        // A node without geometry is written with a point geometry, so its record reads back.
        const std::vector<unsigned char> bytes = testsupport::SaveToBytes(*made);
        // The name is compared as a wstring so that the text counts and not the address of the
        // literal. The leaf's record has version 5, the curve's 4 and the other three 1.
        EXPECT_TRUE(
            testsupport::StartsWithRecordHead(bytes, kind.name, kind.name == std::wstring(L"ZEL_PSTree_Leaf")    ? 5
                                                                : kind.name == std::wstring(L"ZEL_PSTree_Curve") ? 4
                                                                                                                 : 1));
        std::size_t left = 1;
        auto back = testsupport::ReadBack<ZEL_PSTree_Node>(bytes, testsupport::ReadAnyItem, &left);
        ASSERT_TRUE(back);
        EXPECT_TRUE(kind.isKind(back.get()));
        EXPECT_EQ(left, 0u);
        EXPECT_TRUE(back->IsUsable());
    }
    // Layers are looked up in a registry of their own, apart from the one that makes the nodes.
    EXPECT_TRUE(LayerReaderRegistry().Find(L"ZEL_PSTree_Root"));
    EXPECT_TRUE(LayerReaderRegistry().Find(L"ZEL_PtclSysPreset"));
}

TEST(ParticleTreeRecords, AChildCountBeyondTheRecordReadsNoChildren)
{
    testsupport::ArchiveWriter writer;
    KR_IOF_Archive& out = writer.Archive();
    out.WriteBlockHeader(L"ZEL_PSTree_Stem", 1);
    out.WriteBlockHeader(L"ZEL_PSTree_Node", 1);
    out->WriteWString(L"n");
    ZEL_PSGeometry_Point().Save(out);
    // The count promises a million children, but the bytes end right after it. The reader must
    // report the fault and still return the stem, with no children.
    out->WriteInt(1000000);
    bool clean = true;
    auto back = testsupport::ReadFaulty<ZEL_PSTree_Stem>(writer.Bytes(), testsupport::ReadAnyItem, &clean);
    EXPECT_FALSE(clean);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->children.empty());
}

} // namespace
