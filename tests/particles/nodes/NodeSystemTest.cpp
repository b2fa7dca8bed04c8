/*
 * Builds small node trees by hand and checks them in two ways: as records, saved to bytes and read
 * back through the item registry, and as running trees, through Spawn, Update and Clear. Parents
 * own their children through the child list, while each child also points back at its parent, so
 * both links have to be right after building and after reading. Records of the first version are
 * written field by field, since saving a node would not produce them.
 */
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/IOF_Readers.h"
#include "archive/KR_IOF_Archive.h"
#include "particles/nodes/ZEL_PtclSys_Node.h"
#include "render/ZEL_TextureSRC.h"

#include <memory>
#include <string>

namespace {

template <class T>
T* Add(ZEL_PtclSys_Node& parent, T* child)
{
    // Both links are needed: the list keeps the child alive, and the parent pointer is what the
    // child uses to reach the node above it. The list takes ownership, so the child must come from
    // new.
    child->parent = &parent;
    parent.children.value.push_back(KR_SafePtr<ZEL_PtclSys_Node>(child));
    return child;
}

TEST(NodeSystemNodes, EveryKindIsRegisteredAndItsDefaultRecordReadsBack)
{
    // The emitter is compared by exact type, so a kind derived from it would fail; the other kinds
    // accept derived types.
    const struct {
        const wchar_t* name;
        bool (*isKind)(ZEL_IOF_Item*);
    } kinds[] = {
        {L"ZEL_PtclSysNode_Emitter", [](ZEL_IOF_Item* i) { return typeid(*i) == typeid(ZEL_PtclSysNode_Emitter); }},
        {L"ZEL_PtclSysNode_Picture",
         [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysNode_Picture*>(i) != nullptr; }},
        {L"ZEL_PtclSysNode_Root", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysNode_Root*>(i) != nullptr; }},
        {L"ZEL_PtclSysNode_Track", [](ZEL_IOF_Item* i) { return dynamic_cast<ZEL_PtclSysNode_Track*>(i) != nullptr; }},
    };
    for (const auto& kind : kinds) {
        std::unique_ptr<ZEL_IOF_Item> made(CreateDefaultByName(ItemReaderRegistry(), kind.name));
        ASSERT_TRUE(made && kind.isKind(made.get())) << "no reader for the kind";
        // Starts at 1 so that the later check for 0 passes only if the reader has set it after
        // consuming the whole record.
        std::size_t left = 1;
        auto back =
            testsupport::ReadBack<ZEL_PtclSys_Node>(testsupport::SaveToBytes(*made), testsupport::ReadAnyItem, &left);
        ASSERT_TRUE(back);
        EXPECT_TRUE(kind.isKind(back.get()));
        EXPECT_EQ(left, 0u);
        EXPECT_TRUE(back->IsUsable());
    }
}

TEST(NodeSystemNodes, ATreeRoundTripsWithItsPictureFieldsAndEffects)
{
    ZEL_PtclSysNode_Root root;
    root.name = L"root";
    auto* emitter = Add(root, new ZEL_PtclSysNode_Track());
    emitter->effects.value.push_back(KR_SafePtr<ZEL_ParticlSystem_Effect>(new ZEL_PulsationEffect()));
    auto* picture = Add(*emitter, new ZEL_PtclSysNode_Picture());
    // The stored values differ from one another, so a reader that swaps or shifts fields gives a
    // wrong value in at least one check.
    auto* source = new ZEL_ResIDTex();
    source->value.columns = 2;
    picture->texture.SetSource(source);
    picture->texture.speed.SetValue(50);
    picture->size.value = 64;
    picture->flipU.value = 1;
    picture->colour.opacity.SetValue(25);
    picture->name = L"dots";

    // The bytes are kept because they are used twice: for the record head, which must name the
    // root kind with version 1, and for reading the tree.
    const std::vector<unsigned char> bytes = testsupport::SaveToBytes(root);
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"ZEL_PtclSysNode_Root", 1));
    std::size_t left = 1;
    auto back = testsupport::ReadBack<ZEL_PtclSys_Node>(bytes, testsupport::ReadAnyItem, &left);
    ASSERT_TRUE(back);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(back->name, L"root");
    ASSERT_EQ(back->children.size(), 1u);
    auto* track = dynamic_cast<ZEL_PtclSysNode_Track*>(back->children[0].Get());
    ASSERT_TRUE(track);
    // The parent must be the newly read root, not the root that was saved.
    EXPECT_EQ(track->parent, back.get());
    EXPECT_TRUE(dynamic_cast<ZEL_PtclSysPhys_Track*>(track->physics.Get()));
    ASSERT_EQ(track->effects.size(), 1u);
    EXPECT_TRUE(dynamic_cast<ZEL_PtclSysEffect_Pulsation*>(track->effects[0].Get()));
    ASSERT_EQ(track->children.size(), 1u);
    auto* dots = dynamic_cast<ZEL_PtclSysNode_Picture*>(track->children[0].Get());
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->name, L"dots");
    EXPECT_EQ(dots->size.value, 64u);
    EXPECT_EQ(dots->flipU.value, 1);
    EXPECT_EQ(dots->colour.opacity.value, 25u);
    // The speed is stored as 50 and its cached factor is worked out again on reading: 50 / 100 =
    // 0.5.
    EXPECT_FLOAT_EQ(dots->texture.speed.cached, 0.5f);
    ASSERT_TRUE(dots->texture.Source());
    EXPECT_EQ(dots->texture.Source()->Links().columns, 2u);
    EXPECT_TRUE(dynamic_cast<ZEL_PtclSysPhys_PntCloud*>(dots->physics.Get()));
}

// Version 1 node blocks carry no companion name and no effects; version 1 pictures carry the physics directly.
TEST(NodeSystemNodes, VersionOneRecordsReadWhole)
{
    testsupport::ArchiveWriter writer;
    KR_IOF_Archive& out = writer.Archive();
    // Only supplies a default effect link and colour to write; its own Save is not used.
    ZEL_PtclSysNode_Picture model;
    out.WriteBlockHeader(L"ZEL_PtclSysNode_Picture", 1);
    WriteFileLink(out, model.effectLink);
    ZEL_ResIDTex().Save(out);
    // The single 1 among the four values after 100 has to come back as flipV, so a reader that is
    // off by one field is caught.
    out->WriteUInt(100);
    out->WriteInt(0);
    out->WriteUInt(0);
    out->WriteInt(1);
    out->WriteInt(0);
    WriteColorRampParam(out, model.colour);
    ZEL_PtclSysPhys_PntCloud().Save(out);
    out.WriteBlockHeader(L"ZEL_PtclSys_Node", 1);
    out->WriteWString(L"v1");
    out->WriteInt(0);
    std::size_t left = 1;
    auto back = testsupport::ReadBack<ZEL_PtclSys_Node>(writer.Bytes(), testsupport::ReadAnyItem, &left);
    auto* picture = dynamic_cast<ZEL_PtclSysNode_Picture*>(back.get());
    ASSERT_TRUE(picture);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(picture->name, L"v1");
    EXPECT_EQ(picture->flipV.value, 1);
    EXPECT_TRUE(picture->effects.empty());
    EXPECT_FALSE(picture->companion);
}

TEST(NodeSystemNodes, APictureWithoutFramesKeepsItsSizeAndAxes)
{
    // No texture source is set, so Init finds no frame to take a size from: the size stays 0 and
    // the y axis keeps its unit length.
    ZEL_PtclSysNode_Picture picture;
    picture.Init();
    EXPECT_EQ(picture.size.value, 0u);
    EXPECT_EQ(picture.yAxis, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(picture.effect.Get());
}

TEST(NodeSystemNodes, UpdateCountsOnePictureBufferAndSkipsNodesWithoutPhysics)
{
    ZEL_PtclSysNode_Root root;
    auto* emitter = Add(root, new ZEL_PtclSysNode_Emitter(new ZEL_PtclSysPhys_PntCloud()));
    Add(*emitter, new ZEL_PtclSysNode_Picture());
    Add(*emitter, new ZEL_PtclSysNode_Picture());
    Add(root, new ZEL_PtclSysNode_Emitter()); // no physics
    // Spawn comes before Update so that the nodes have particles; the root has no parents above it
    // and gets an empty list.
    root.Spawn(TreeParticleList());
    // Update returns the number of buffers the subtree needs: one for each of the two pictures,
    // none for the emitter without physics.
    EXPECT_EQ(root.Update(0.1f, TreeParticleList()), 2);
    root.Clear();

    // The emitter's parent space is the root's, so the root's position is subtracted: 10 - 4 = 6
    // on x.
    D3DXVECTOR3 v(10.0f, 0.0f, 0.0f);
    root.physics->position.value = D3DXVECTOR3(4.0f, 0.0f, 0.0f);
    emitter->ToParentSpace(v);
    EXPECT_EQ(v, D3DXVECTOR3(6.0f, 0.0f, 0.0f));
}

} // namespace
