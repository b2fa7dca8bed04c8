/*
 * Small record classes are sent through the archive and read back, to pin down how blocks nest and
 * how failures behave. A Save writes a header with tag and version, then its own fields, then its
 * base's block; Load must take them in that same order, getting the base's version from
 * ReadBaseBlockHeader. The fixture registers the classes under their tags first, because ReadItem
 * picks the reader by the tag in the bytes. Some tests write or alter bytes by hand to reach old
 * versions, wrong kinds and unknown tags. The static destruction counters outlive a test, so SetUp
 * clears them; the last test uses a registry of its own.
 */
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/ArchiveText.h"
#include "archive/IOF_Readers.h"
#include "archive/KR_IOF_Archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

namespace {

// A small node family laid out as the program's records are: own block first, then the base block.
class TestNode : public ZEL_IOF_Item {
public:
    // Counts leaves and stems too, since their destruction ends in ~TestNode.
    static int destroyed;
    ~TestNode() override { ++destroyed; }

    void Save(KR_IOF_Archive& ar) override
    {
        // Version 2 is the one that has the weight; a version 1 block ends after the name.
        ar.WriteBlockHeader(L"TestNode", 2);
        ar->WriteWString(name);
        ar->WriteInt(weight);
    }
    bool Load(KR_IOF_Archive& ar, int version)
    {
        ar->ReadWString(name);
        // An older block holds no weight, so reading one would take the next four bytes, which
        // belong to whatever follows the record.
        if (version >= 2)
            ar->ReadInt(weight);
        return true;
    }

    std::wstring name = L"node";
    int weight = 1;
};
int TestNode::destroyed = 0;

// Version 4: colour added in 2, flag in 3, curve in 4.
class TestLeaf : public TestNode {
public:
    void Save(KR_IOF_Archive& ar) override
    {
        // Load decides from this 4 how many of the fields below it may read, so a new field needs
        // a higher version here and a matching test there.
        ar.WriteBlockHeader(L"TestLeaf", 4);
        ar->WriteFloat(size);
        ar->WriteUInt(colour);
        ar->WriteByte(flag);
        ar.WriteFloatVector(curve);
        TestNode::Save(ar);
    }
    bool Load(KR_IOF_Archive& ar, int version)
    {
        ar->ReadFloat(size);
        // The tests follow the order in which fields were added. A version 3 block yields size,
        // colour and flag, has no curve, and leaves that member at {0.5f}.
        if (version >= 2)
            ar->ReadUInt(colour);
        if (version >= 3)
            ar->ReadByte(flag);
        if (version >= 4)
            ar.ReadFloatVector(curve);
        // The base block has a header and version of its own, so a version 4 leaf can sit on a
        // version 1 base. The header must be read before TestNode::Load runs, because it supplies
        // that call's version.
        return TestNode::Load(ar, ar.ReadBaseBlockHeader());
    }

    float size = 1.0f;
    // The initial values here are what a record older than the field leaves in place.
    unsigned int colour = 0xFFFFFF;
    unsigned char flag = 1;
    std::vector<float> curve = {0.5f};
};

// No fields of its own; owns its children through shared handles.
class TestStem : public TestNode {
public:
    void Save(KR_IOF_Archive& ar) override
    {
        ar.WriteBlockHeader(L"TestStem", 1);
        // The count comes first, then each child as a full record with its own tag, which lets one
        // list mix leaves and stems.
        ar->WriteInt(static_cast<int>(children.size()));
        for (auto& child : children)
            child->Save(ar);
        TestNode::Save(ar);
    }
    bool Load(KR_IOF_Archive& ar, int version)
    {
        // Loading into an object that already has children replaces them instead of adding to
        // them.
        children.clear();
        const int count = ar.ReadCount(KR_IOF_Archive::kMinBlockBytes);
        // Stops at the first failure, because after an unknown tag the start of the next child
        // cannot be found. A child that reads as null without a failure, such as one of another
        // kind, is left out, so the list can end up shorter than count.
        for (int i = 0; i < count && !ar.Failed(); ++i)
            if (TestNode* child = ar.ReadItem<TestNode>())
                children.push_back(KR_SafePtr<TestNode>(child));
        // Also runs after a failed child; the reads then yield nothing, which is how the name
        // becomes empty in the unknown tag test.
        return TestNode::Load(ar, ar.ReadBaseBlockHeader());
    }

    std::vector<KR_SafePtr<TestNode>> children;
};

// Another kind of the same family.
class TestGeometry : public ZEL_IOF_Item {
public:
    static int destroyed;
    ~TestGeometry() override { ++destroyed; }
    void Save(KR_IOF_Archive& ar) override
    {
        ar.WriteBlockHeader(L"TestGeometry", 1);
        ar->WriteFloat(radius);
    }
    bool Load(KR_IOF_Archive& ar, int) { ar->ReadFloat(radius); return true; }
    float radius = 3.0f;
};
int TestGeometry::destroyed = 0;

// A class whose constructor leaves a field unset: its reader zero-fills the storage first.
class TestEffect : public ZEL_IOF_Item {
public:
    // The constructor has to be written out. Without it, value-initialisation such as new
    // TestEffect() would zero raw by itself, and the test on zeroed storage would prove nothing.
    TestEffect() {}
    void Save(KR_IOF_Archive& ar) override { ar.WriteBlockHeader(L"TestEffect", 1); }
    bool Load(KR_IOF_Archive&, int) { return true; }
    int raw[16];
};

class PersistentRecordTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The registries outlive the single tests, so
    // nothing is registered again for each one.
    static void SetUpTestSuite()
    {
        RegisterFamilyClass<TestLeaf>(ItemReaderRegistry(), L"TestLeaf");
        RegisterFamilyClass<TestStem>(ItemReaderRegistry(), L"TestStem");
        RegisterFamilyClass<TestGeometry>(ItemReaderRegistry(), L"TestGeometry");
        // No registry is passed here, yet the reader lands in the item registry, where the effect
        // test looks it up.
        RegisterEffectItemClass<TestEffect>(L"TestEffect");
    }
    void SetUp() override
    {
        TestNode::destroyed = 0;
        TestGeometry::destroyed = 0;
    }
};

} // namespace

// The leaf fields and both base fields get values other than their defaults, so a field that Load
// skipped would show up as its default.
TEST_F(PersistentRecordTest, ABlockChainReadsBackThroughItsRegistry)
{
    TestLeaf leaf;
    leaf.size = 2.5f;
    leaf.colour = 0x123456;
    leaf.flag = 0;
    leaf.curve = {1, 2, 3};
    leaf.name = L"twig";
    leaf.weight = 9;
    const auto bytes = SaveToBytes(leaf);
    // Own tag first, then the version.
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"TestLeaf", 4));

    ArchiveReader reader(bytes);
    // The caller asks for a TestNode, but the tag in the bytes chooses the class that is made; the
    // cast below proves it.
    std::unique_ptr<TestNode> read(reader.Archive().ReadItem<TestNode>());
    auto* readLeaf = dynamic_cast<TestLeaf*>(read.get());
    ASSERT_NE(readLeaf, nullptr);
    EXPECT_EQ(readLeaf->size, 2.5f);
    EXPECT_EQ(readLeaf->colour, 0x123456u);
    EXPECT_EQ(readLeaf->flag, 0);
    EXPECT_EQ(readLeaf->curve, leaf.curve);
    EXPECT_EQ(readLeaf->name, L"twig");
    EXPECT_EQ(readLeaf->weight, 9);
    // Nothing left over means that Load consumed exactly what Save wrote, base block included.
    EXPECT_EQ(reader.BytesLeft(), 0u);
    EXPECT_FALSE(reader.Archive().Failed());
}

TEST_F(PersistentRecordTest, AClassWithoutFieldsWritesItsTagVersionAndBase)
{
    TestStem stem;
    stem.children.push_back(KR_SafePtr<TestNode>(new TestLeaf));
    // This child has no children, so its record is a header, a count of zero and the base block.
    stem.children.push_back(KR_SafePtr<TestNode>(new TestStem));
    stem.name = L"trunk";
    ArchiveReader reader(SaveToBytes(stem));
    std::unique_ptr<TestStem> read(reader.Archive().ReadItem<TestStem>());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, L"trunk");
    ASSERT_EQ(read->children.size(), 2u);
    EXPECT_NE(dynamic_cast<TestLeaf*>(read->children[0].Get()), nullptr);
    EXPECT_NE(dynamic_cast<TestStem*>(read->children[1].Get()), nullptr);
    EXPECT_EQ(reader.BytesLeft(), 0u);
}

TEST_F(PersistentRecordTest, AnOldVersionLeavesNewerMembersAtTheirDefaults)
{
    ArchiveWriter writer;
    // A version 1 leaf holds just the size before its base block.
    writer.Archive().WriteBlockHeader(L"TestLeaf", 1);
    writer.Archive()->WriteFloat(7.0f);
    // The base block's tag is misspelled: base tags are never compared.
    writer.Archive().WriteBlockHeader(L"TestNdoe", 1);
    writer.Archive()->WriteWString(L"old");
    writer.Archive()->WriteInt(0x55); // a value after the record

    ArchiveReader reader(writer.Bytes());
    std::unique_ptr<TestNode> read(reader.Archive().ReadItem<TestNode>());
    auto* leaf = dynamic_cast<TestLeaf*>(read.get());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->size, 7.0f);
    // Comparing with a new object keeps the test right when a default changes.
    const TestLeaf fresh;
    EXPECT_EQ(leaf->colour, fresh.colour);
    EXPECT_EQ(leaf->flag, fresh.flag);
    EXPECT_EQ(leaf->curve, fresh.curve);
    EXPECT_EQ(leaf->name, L"old");
    EXPECT_EQ(leaf->weight, fresh.weight);
    int after = 0;
    reader.Archive()->ReadInt(after);
    // One field read too many would have eaten this value or part of it.
    EXPECT_EQ(after, 0x55);
    EXPECT_FALSE(reader.Archive().Failed());
}

TEST_F(PersistentRecordTest, AMemberOfTheWrongKindIsDestroyed)
{
    TestGeometry geometry;
    ArchiveReader reader(SaveToBytes(geometry));
    // The tag is a known one, so the object is made and loaded before its type turns out not to
    // fit TestNode.
    EXPECT_EQ(reader.Archive().ReadItem<TestNode>(), nullptr);
    // The local geometry is still alive, so the one destruction is that of the object the reader
    // made.
    EXPECT_EQ(TestGeometry::destroyed, 1);
    EXPECT_FALSE(reader.Archive().Failed()) << "its bytes were read in full";
    EXPECT_EQ(reader.BytesLeft(), 0u);
}

TEST_F(PersistentRecordTest, AnUnknownTagFailsTheArchiveAndStopsItsLoader)
{
    TestStem stem;
    stem.children.push_back(KR_SafePtr<TestNode>(new TestLeaf));
    auto bytes = SaveToBytes(stem);
    // Rename the child's tag to one no reader knows ("TestLeaf" -> "TestLeap").
    const std::vector<unsigned char> leaf = {'L', 0, 'e', 0, 'a', 0, 'f', 0};
    // The stem's own tag comes earlier in the bytes but does not contain these letters, so the
    // first match lies in the child's tag.
    auto it = std::search(bytes.begin(), bytes.end(), leaf.begin(), leaf.end());
    ASSERT_NE(it, bytes.end());
    // Each character takes two bytes, so offset 6 is the low byte of the fourth one, the 'f'.
    it[6] = 'p';

    ArchiveReader reader(bytes);
    std::unique_ptr<TestStem> read(reader.Archive().ReadItem<TestStem>());
    // The stem itself was made before its child failed, and it is still handed to the caller, who
    // must ask the archive for the error.
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->children.empty());
    EXPECT_EQ(reader.Archive().Error(), ArchiveError::UnknownTag);
    EXPECT_EQ(read->name, L"") << "reads after the failure yield nothing instead of misaligned bytes";
    EXPECT_GT(reader.BytesLeft(), 0u);
    // The saved stem, its leaf and the stem read back are all still alive, and no node was made
    // for the unknown child.
    EXPECT_EQ(TestNode::destroyed, 0);
}

TEST_F(PersistentRecordTest, EveryFamilyReaderAnswersNullForAnUnknownTag)
{
    using Read = void* (*)(KR_IOF_Archive&);
    // The lambdas capture nothing, so they convert to plain function pointers; returning void*
    // lets readers of different result types share one array.
    const Read readers[] = {
        [](KR_IOF_Archive& a) -> void* { return a.ReadLayer(); },
        [](KR_IOF_Archive& a) -> void* { return a.ReadLight(); },
        [](KR_IOF_Archive& a) -> void* { return a.ReadTextureSource(); },
        [](KR_IOF_Archive& a) -> void* { return a.ReadTiming(); },
        [](KR_IOF_Archive& a) -> void* { return a.ReadVGeom2D(); },
        [](KR_IOF_Archive& a) -> void* { return a.ReadVGraph(); },
        [](KR_IOF_Archive& a) -> void* { return a.ReadFigure(); },
        [](KR_IOF_Archive& a) -> void* { return a.ReadSlide(); },
        [](KR_IOF_Archive& a) -> void* { return a.ReadItem<ZEL_IOF_Item>(); },
    };
    for (Read read : readers) {
        ArchiveWriter writer;
        writer.Archive().WriteBlockHeader(L"NoSuchClass", 1);
        writer.Archive()->WriteInt(1);
        ArchiveReader reader(writer.Bytes());
        EXPECT_EQ(read(reader.Archive()), nullptr);
        EXPECT_EQ(reader.Archive().Error(), ArchiveError::UnknownTag);
        // The header was consumed and the four bytes of the integer were not: reading stops right
        // behind the unknown tag.
        EXPECT_EQ(reader.BytesLeft(), 4u);
    }
}

TEST_F(PersistentRecordTest, EffectReadersZeroTheObjectBeforeConstructingIt)
{
    auto* reader = ItemReaderRegistry().Find(L"TestEffect");
    ASSERT_NE(reader, nullptr);
    // The allocator may hand out other memory that happens to hold zeros, so a single round could
    // pass by chance.
    for (int round = 0; round < 8; ++round) {
        // Leave dirty memory of the same size for the allocator to hand out again.
        void* dirty = std::malloc(sizeof(TestEffect));
        std::memset(dirty, 0xCD, sizeof(TestEffect));
        std::free(dirty);
        std::unique_ptr<ZEL_IOF_Item> made(reader->CreateDefault());
        auto* effect = dynamic_cast<TestEffect*>(made.get());
        ASSERT_NE(effect, nullptr);
        // A leftover from the dirty block would read as 0xCDCDCDCD.
        for (int value : effect->raw)
            ASSERT_EQ(value, 0);
    }
}

TEST_F(PersistentRecordTest, CreateByNameMakesANewDefaultObjectEachTime)
{
    std::unique_ptr<ZEL_IOF_Item> a(CreateDefaultByName(ItemReaderRegistry(), L"TestLeaf"));
    std::unique_ptr<ZEL_IOF_Item> b(CreateDefaultByName(ItemReaderRegistry(), Utf8ToWide("TestLeaf")));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two addresses show that no shared prototype is handed out; each caller owns its object.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(dynamic_cast<TestLeaf*>(a.get())->curve, TestLeaf().curve);
    EXPECT_EQ(CreateDefaultByName(ItemReaderRegistry(), L"testleaf"), nullptr);
    EXPECT_EQ(CreateDefaultByName(ItemReaderRegistry(), L"NoSuchClass"), nullptr);
}

namespace {
// LightA and LightB give the registry two distinct types to register, although one derives from
// the other.
class LightA : public ZEL_IOF_Item {
public:
    void Save(KR_IOF_Archive&) override {}
    bool Load(KR_IOF_Archive&, int) { return true; }
};
class LightB : public LightA {};
} // namespace

TEST(ReaderRegistry, FirstRegistrationWinsAndLookUpsMatchExactly)
{
    FamilyRegistry<ZEL_IOF_Item> registry;
    // The registry hands back the address of the reader it was given, so a reader must live as
    // long as look-ups are made.
    IOF_Virtual_ReaderT_II<LightA, ZEL_IOF_Item> first, second;
    IOF_Virtual_ReaderT_II<LightB, ZEL_IOF_Item> longer;
    registry.Register<LightA>(L"KR_LightFX", first);
    registry.Register<LightA>(L"KR_LightFX", second);
    registry.Register<LightA>(L"KR_LightFX_Other", second); // the class is registered already
    registry.Register<LightB>(L"KR_LightFX_II", longer);
    // Four calls leave two entries: the second repeats both name and class, and the third brings a
    // new name for a class already held.
    EXPECT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry.Find(L"KR_LightFX"), &first);
    EXPECT_EQ(registry.Find(L"KR_LightFX_II"), &longer);
    // Lies between the two held names: it extends the first and is a prefix of the second, and
    // must match neither.
    EXPECT_EQ(registry.Find(L"KR_LightFX_I"), nullptr);
    EXPECT_EQ(registry.Find(L"KR_LIGHTFX"), nullptr);
    EXPECT_EQ(registry.Find(L"kr_lightfx_ii"), nullptr);
    EXPECT_EQ(registry.Find(L""), nullptr);
    // Sorts behind both held names, so a search that runs to the end must still answer null.
    EXPECT_EQ(registry.Find(L"ZZZ"), nullptr);
}
