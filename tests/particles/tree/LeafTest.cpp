/*
 * Tests a leaf node's choice of blend technique, its saved record and the particles it spawns. The
 * current record is written by Save and read back field by field, while OldLeafRecord writes
 * versions 1 to 5 by hand so that the loader's defaults become visible. Spawned particles go into
 * the leaf's own geometry, get a colour transform and are not passed to child nodes.
 */
#include "TreeTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/parts/PtclTransforms.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "render/ZEL_TextureSRC.h"

#include <memory>
#include <string>

namespace {

// Out-of-range input must not index past the table. The modes 2, -5 and 100000 all fall back to
// the normal blend, and a premultiplied value of 7 counts as 1. For the sum blend the
// premultiplied value makes no difference.
TEST(ParticleTreeLeaf, TheTechniqueTableStaysWithinItsFourEntries)
{
    const struct {
        int mode, premultiplied;
        const char* technique;
    } cases[] = {
        {0, 0, "BlendNormal"}, {0, 1, "BlendNormal_AlphaPM"},  {1, 0, "BlendSum"},  {1, 1, "BlendSum"},
        {2, 0, "BlendNormal"}, {-5, 7, "BlendNormal_AlphaPM"}, {1, -1, "BlendSum"}, {100000, 0, "BlendNormal"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ZEL_PSTree_Leaf::BlendTechnique(c.mode, c.premultiplied), c.technique)
            << c.mode << " " << c.premultiplied;
}

TEST(ParticleTreeLeaf, TheRecordRoundTripsEveryField)
{
    ZEL_PSTree_Leaf leaf(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
    auto* source = new ZEL_ResIDTex();
    source->value.columns = 3;
    source->value.rows = 2;
    source->value.flag = 1;
    leaf.texture.SetSource(source);
    leaf.texture.speed.SetValue(150);
    leaf.texture.reverse.value = 1;
    leaf.flipV.value = 1;
    leaf.size.value = 48;
    leaf.colour.opacity.SetValue(40);
    leaf.blendMode.value = 1;
    leaf.glowMode.value = 2;
    leaf.blurAmount.value = 30;
    leaf.glowColour.value = 0x123456;
    leaf.glowBrightness.SetValue(50);
    leaf.blurPasses.value = 2;
    leaf.width.SetValue(80);
    leaf.width.jitter.SetValue(25);
    leaf.direction.SetValue(90);
    leaf.pivotX.SetValue(0);
    leaf.pivotY.SetValue(100);
    leaf.name = L"sparks";

    const std::vector<unsigned char> bytes = testsupport::SaveToBytes(leaf);
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"ZEL_PSTree_Leaf", 5));
    // Starts at 1 so that a read that leaves it untouched fails the check for 0 below.
    std::size_t left = 1;
    auto back = testsupport::ReadBack<ZEL_PSTree_Leaf>(bytes, testsupport::ReadAnyItem, &left);
    ASSERT_TRUE(back);
    EXPECT_EQ(left, 0u);
    ASSERT_TRUE(back->texture.Source());
    EXPECT_EQ(back->AtlasColumns(), 3u);
    EXPECT_EQ(back->AtlasRows(), 2u);
    EXPECT_EQ(back->Premultiplied(), 1);
    EXPECT_FLOAT_EQ(back->texture.speed.cached, 1.5f);
    EXPECT_EQ(back->texture.reverse.value, 1);
    EXPECT_EQ(back->flipV.value, 1);
    EXPECT_EQ(back->flipU.value, 0);
    EXPECT_EQ(back->size.value, 48u);
    EXPECT_EQ(back->colour.opacity.value, 40u);
    EXPECT_EQ(back->blendMode.value, 1);
    EXPECT_EQ(back->glowMode.value, 2);
    EXPECT_EQ(back->blurAmount.value, 30u);
    EXPECT_EQ(back->glowColour.value, 0x123456ul);
    // The cached value is what the percentage turns into, and the scale differs by field: a
    // brightness of 50 is already 1.0, while a width of 80 is 0.8.
    EXPECT_FLOAT_EQ(back->glowBrightness.cached, 1.0f);
    EXPECT_EQ(back->blurPasses.value, 2);
    EXPECT_FLOAT_EQ(back->width.cached, 0.8f);
    // Jitter is cached as the part that remains: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(back->width.jitter.cached, 0.75f);
    EXPECT_EQ(back->direction.value, 90u);
    // The first matrix element is the cosine of the angle, which is 0 at 90 degrees, up to
    // rounding.
    EXPECT_NEAR(back->direction.rotation._11, 0.0f, 1e-6f);
    // Pivots are cached as offsets from the centre, value / 100 - 0.5, so 0 gives -0.5 and 100
    // gives 0.5.
    EXPECT_FLOAT_EQ(back->pivotX.cached, -0.5f);
    EXPECT_FLOAT_EQ(back->pivotY.cached, 0.5f);
    EXPECT_EQ(back->name, L"sparks");
    EXPECT_TRUE(dynamic_cast<ZEL_PSGeometry_Point*>(back->geometry.Get()));
}

// A leaf record of an older version: version 1 keeps its links as bare link data, versions before 3 have no
// width or direction, before 4 no width graph, before 5 no pivot (which becomes 50, the centre).
std::vector<unsigned char> OldLeafRecord(int version)
{
    testsupport::ArchiveWriter writer;
    KR_IOF_Archive& out = writer.Archive();
    ZEL_PSTree_Leaf model;
    out.WriteBlockHeader(L"ZEL_PSTree_Leaf", version);
    WriteFileLink(out, model.effectLink);
    KR_NamedFileLinkData links;
    links.columns = 4;
    // Version 2 wraps the same link data in a texture source record. Both branches carry 4
    // columns, so the test can expect the same atlas whatever the version.
    if (version >= 2) {
        ZEL_ResIDTex source;
        source.value = links;
        source.Save(out);
    } else {
        WriteNamedFileLinkData(out, links);
    }
    out->WriteUInt(100);
    out->WriteInt(0);
    out->WriteInt(0);
    out->WriteInt(1);
    out->WriteUInt(20);
    WriteColorRampParam(out, model.colour);
    out->WriteInt(0);
    out->WriteInt(1);
    out->WriteUInt(0);
    out->WriteInt(0xFF);
    out->WriteUInt(10);
    out->WriteInt(1);
    // The graph from version 4 comes before the numbers from version 3. Additions are not appended
    // in version order, so these blocks must not be swapped.
    if (version >= 4)
        model.widthGraph.Save(out);
    if (version >= 3) {
        // The 70 is read back as a width of 0.7 and the 45 as the direction.
        out->WriteUInt(70);
        out->WriteUInt(10);
        out->WriteUInt(45);
    }
    if (version >= 5) {
        out->WriteUInt(10);
        out->WriteUInt(20);
    }
    // The node part is a nested block with its own version, so it stays the same for each leaf
    // version.
    out.WriteBlockHeader(L"ZEL_PSTree_Node", 1);
    out->WriteWString(L"old");
    ZEL_PSGeometry_Point().Save(out);
    out->WriteInt(0);
    return writer.Bytes();
}

TEST(ParticleTreeLeaf, OlderRecordsReadWithTheirDefaults)
{
    for (int version = 1; version <= 5; ++version) {
        std::size_t left = 1;
        auto leaf = testsupport::ReadBack<ZEL_PSTree_Leaf>(OldLeafRecord(version), testsupport::ReadAnyItem, &left);
        ASSERT_TRUE(leaf) << "version " << version;
        // No bytes may remain: a field read for the wrong version would shift everything after it.
        EXPECT_EQ(left, 0u) << "version " << version;
        EXPECT_EQ(leaf->AtlasColumns(), 4u);
        EXPECT_EQ(leaf->flipU.value, 1);
        EXPECT_EQ(leaf->size.value, 20u);
        EXPECT_EQ(leaf->glowMode.value, 1);
        EXPECT_FLOAT_EQ(leaf->width.cached, version >= 3 ? 0.7f : 1.0f);
        EXPECT_EQ(leaf->direction.value, version >= 3 ? 45u : 0u);
        EXPECT_EQ(leaf->pivotX.value, version >= 5 ? 10u : 50u);
        EXPECT_EQ(leaf->pivotY.value, version >= 5 ? 20u : 50u);
        // A stored pivot of 10 gives 10 / 100 - 0.5 = -0.4; the default of 50 gives 0.
        EXPECT_FLOAT_EQ(leaf->pivotX.cached, version >= 5 ? -0.4f : 0.0f);
        EXPECT_EQ(leaf->name, L"old");
    }
}

TEST(ParticleTreeLeaf, SpawnedParticlesAreColouredAndNotHandedOn)
{
    ZEL_PSTree_Leaf leaf(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
    ProbeNode* child = new ProbeNode();
    leaf.children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(child));
    TreeParticleHandle parent(new TreeParticle());
    leaf.SpawnForParent(parent);
    ASSERT_EQ(leaf.geometry->particles.size(), 1u);
    const auto& transforms = leaf.geometry->particles[0]->transforms;
    ASSERT_FALSE(transforms.empty());
    // The colour transform is expected last in the particle's list.
    auto* colour = dynamic_cast<PtclTr_Color*>(transforms.back().Get());
    ASSERT_TRUE(colour);
    // The transform points at the leaf's own ramp and not at a copy, so the leaf has to outlive
    // the particles that use it.
    EXPECT_EQ(colour->ramp, &leaf.colour);
    EXPECT_TRUE(child->geometry->particles.empty());
    EXPECT_EQ(leaf.Update(0.1f, TreeParticleList()), 1);
}

} // namespace
