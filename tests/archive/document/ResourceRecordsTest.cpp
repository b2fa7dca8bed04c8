/*
 * Checks how resource keys sort and how records, maps and the whole document block survive being
 * written to an archive and read back. FillMaps gives a StagingMaps one entry per map, SaveBlock
 * writes it behind a tag and version, and LoadBlock reads that head and lets the version decide
 * which fields follow. Saving empties the maps, so a set must be filled again before it is saved a
 * second time. The tests for damaged input change bytes at computed offsets, which must follow any
 * change to the layout.
 */
#include "ResourceTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/ArchiveText.h"
#include "archive/document/DocumentBlock.h"
#include "archive/document/ImagePack.h"
#include "archive/ResourceKey.h"

#include <gtest/gtest.h>

#include <cstring>

using resourcetest::StagingMaps;
using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using Bytes = std::vector<unsigned char>;

namespace {

StoredResource FileRecord(const std::wstring& path, const std::string& contents)
{
    StoredResource record(path);
    record.SetData(contents.data(), static_cast<int>(contents.size()));
    return record;
}

std::string Text(const NamedData& data)
{
    // The stored bytes have no terminating zero to rely on, so the length is passed explicitly.
    return std::string(reinterpret_cast<const char*>(data.Data()), static_cast<std::size_t>(data.Size()));
}

std::string Text(const ImageFrameBuffer& frame)
{
    return std::string(reinterpret_cast<const char*>(frame.Data()), static_cast<std::size_t>(frame.size));
}

GUID Guid(unsigned first, unsigned char last)
{
    // The varying parts are the first field and the last byte, so two GUIDs can be made to differ
    // at either end of their memory.
    GUID guid = {first, 0x1111, 0x2222, {0, 1, 2, 3, 4, 5, 6, last}};
    return guid;
}

// A block with one entry in every map: an image key of two records and two delays, one effect, one GUID picture and
// one frame list.
void FillMaps(StagingMaps& maps)
{
    const ResourceKey picture(L"C:\\pictures\\anim.png", 1700000000);
    maps.images[picture] = {FileRecord(L"C:\\pictures\\anim.png", "frame-one"),
                            FileRecord(L"C:\\pictures\\anim2.png", "frame-two")};
    maps.delays[picture] = {0.1f, 0.25f};
    StoredResource effect(185, L"common_res.dll");
    effect.SetData("fx", 2);
    maps.effects[ResourceKey(L"common_res.dll", 185)] = {effect};
    GuidPicture guidPicture;
    guidPicture.key = GuidResourceKey(Guid(0xABCD, 9), L"old picture");
    // A new key starts with flag 1. Storing 0 shows after loading that the flag came from the
    // archive and not from the constructor.
    guidPicture.key.flag = 0;
    guidPicture.picture.SetData("guid-bytes", 10);
    guidPicture.picture.name = L"pic.jpg";
    // The key is filled in before the insertion because elements of an ordered set cannot be
    // changed once they are in it.
    maps.guidPictures.insert(guidPicture);
    maps.frameLists[ResourceKey(L"C:\\pictures\\strip.zel", -1)] = {
        ImageFrameBuffer::FromBytes("f0", 2, 0.5f, L"named"), ImageFrameBuffer::FromBytes("f11", 3, 0.75f, L"")};
}

// Tag, version and the newest fields as the store saves them (the fields of an older version are a prefix).
Bytes SaveBlock(StagingMaps& maps, int version = DocumentBlockVersion)
{
    ArchiveWriter writer;
    // The version changes nothing but this number: the newest fields are written whatever it says,
    // and a reader of an older version leaves the rest unread.
    writer.Archive().WriteBlockHeader(DocumentBlockTag, version);
    WriteDocumentBlockFields(writer.Archive(), maps.Refs());
    return writer.Bytes();
}

// Reads tag and version, then the fields.
bool LoadBlock(const Bytes& bytes, StagingMaps& maps, int* versionRead = nullptr)
{
    ArchiveReader reader(bytes);
    const testsupport::RecordHead head = testsupport::ReadRecordHead(reader.Archive());
    // Handed out before the tag is checked, so the caller gets the version even when the load
    // fails.
    if (versionRead)
        *versionRead = head.version;
    // With a wrong tag the fields are not read at all, and the maps keep what they held.
    return head.tag == DocumentBlockTag && ReadDocumentBlockFields(reader.Archive(), head.version, maps.Refs());
}

// Bytes of the fields 3 and 4 only, as version 1 wrote them.
Bytes SaveVersion1(StagingMaps& maps)
{
    ArchiveWriter writer;
    writer.Archive().WriteBlockHeader(DocumentBlockTag, 1);
    // The order is fixed: images come before delays, as in the newest layout, and nothing follows
    // them.
    WriteStoredResourceMap(writer.Archive(), maps.images);
    WriteFrameDelayMap(writer.Archive(), maps.delays);
    return writer.Bytes();
}

} // namespace

TEST(ResourceKeyOrder, ByNameThenBySignedStamp)
{
    // In each row a must sort before b. The large stamps catch a comparison of 32-bit halves that
    // goes wrong: 4294967295 has a bigger low half than 4294967296, and -4294967296 and -1 share
    // their high half while their low halves, 0 and 0xFFFFFFFF, are in order only when compared
    // unsigned.
    struct Case {
        ResourceKey a, b;
    } ordered[] = {
        {{L"a", 5}, {L"b", 0}},
        {{L"ab", 99}, {L"abc", 0}},           // a prefix sorts first
        {{L"B", 0}, {L"a", 0}},               // code units, not letters
        {{L"x", -1}, {L"x", 0}},              // the stamp is signed
        {{L"x", 4294967295LL}, {L"x", 4294967296LL}},
        {{L"x", INT64_MIN}, {L"x", INT64_MAX}},
        {{L"x", -4294967296LL}, {L"x", -1}},
        {{L"\u00e9", 0}, {L"\uff21", 0}},     // above 0x7F the units still compare unsigned
    };
    for (const Case& c : ordered) {
        EXPECT_TRUE(c.a < c.b) << c.a.stamp << " before " << c.b.stamp;
        EXPECT_FALSE(c.b < c.a);
    }
    // Equal keys must not sort before each other, or an ordered map could not find an entry again.
    EXPECT_FALSE(ResourceKey(L"x", 7) < ResourceKey(L"x", 7));
    EXPECT_EQ(ResourceKey(L"x", 7), ResourceKey(L"x", 7));
}

TEST(ResourceKeyOrder, GuidKeysAreFreshGuidTextWithStampZero)
{
    const ResourceKey a = ResourceKey::NewGuidKey();
    const ResourceKey b = ResourceKey::NewGuidKey();
    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(a.name.size(), 38u);
    EXPECT_EQ(a.name.front(), L'{');
    EXPECT_EQ(a.stamp, 0);
    EXPECT_NE(a.name, b.name);
    EXPECT_EQ(GuidToText(TextToGuid(a.name)), a.name);
}

TEST(ResourceKeyOrder, FileKeyRoundTrip)
{
    ArchiveWriter writer;
    WriteFileKey(writer.Archive(), ResourceKey(L"common_res.dll", -42));
    // A 4-byte length, 14 characters of 2 bytes and an 8-byte stamp make 40 bytes. The text has no
    // terminating zero in the archive.
    ASSERT_EQ(writer.Bytes().size(), 4u + 2 * 14 + 8);
    ArchiveReader reader(writer.Bytes());
    ResourceKey key;
    ReadFileKey(reader.Archive(), key);
    EXPECT_FALSE(reader.Archive().Failed());
    EXPECT_EQ(key, ResourceKey(L"common_res.dll", -42));
}

// Keys compare by the bytes of the GUID as they lie in memory. 0x0200 is stored as 00 02 00 00 and
// 0x0001 as 01 00 00 00, so the larger number sorts first.
TEST(GuidKeys, OrderByGuidBytesOnly)
{
    // The names run against the expected order, so a comparison that looked at them would fail.
    GuidResourceKey low(Guid(0x01, 0x00), L"zzz");
    GuidResourceKey high(Guid(0x01, 0x80), L"aaa"); // a byte above 0x7F compares unsigned
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    GuidResourceKey sameGuid(Guid(0x01, 0x00), L"other");
    sameGuid.flag = 0;
    // Neither key sorts before the other although name and flag differ, so an ordered set treats
    // them as the same element.
    EXPECT_FALSE(low < sameGuid);
    EXPECT_FALSE(sameGuid < low);
    // Memory order: the first field's low byte leads on this little-endian machine.
    EXPECT_TRUE(GuidResourceKey(Guid(0x0200, 0)) < GuidResourceKey(Guid(0x0001, 0)));

    GuidResourceKey fresh;
    GuidResourceKey another;
    EXPECT_EQ(fresh.flag, 1);
    EXPECT_TRUE(fresh.name.empty());
    EXPECT_NE(std::memcmp(&fresh.guid, &another.guid, sizeof(GUID)), 0);
}

TEST(FrameRecords, FrameReadsBackWithoutItsNameAndIgnoresTheLeadingValue)
{
    ArchiveWriter writer;
    ImageFrameBuffer frame = ImageFrameBuffer::FromBytes("PNGDATA", 7, 0.125f, L"frame.png");
    frame.Write(writer.Archive());
    Bytes bytes = writer.Bytes();
    // A leading value of 4 bytes, a 4-byte size, 7 bytes of data and a 4-byte delay make 19. The
    // name is not written.
    ASSERT_EQ(bytes.size(), 4u + 4 + 7 + 4);
    EXPECT_EQ(bytes[0], 1);
    bytes[0] = 0x77; // not checked

    ArchiveReader reader(bytes);
    ImageFrameBuffer read;
    // Given a name beforehand to show that Read clears it, since the archive has none to replace
    // it with.
    read.name = L"stale";
    read.Read(reader.Archive());
    EXPECT_FALSE(reader.Archive().Failed());
    EXPECT_EQ(read.size, 7);
    EXPECT_EQ(Text(read), "PNGDATA");
    EXPECT_FLOAT_EQ(read.delay, 0.125f);
    EXPECT_TRUE(read.name.empty());

    // Copies share the bytes.
    ImageFrameBuffer copy = read;
    // Equal pointers and a use count of 2 mean that changing the bytes through one frame would
    // show in the other.
    EXPECT_EQ(copy.Data(), read.Data());
    EXPECT_EQ(read.bytes.UseCount(), 2);
}

TEST(FrameRecords, FrameListReadingEmptiesTheListFirst)
{
    ArchiveWriter writer;
    WriteFrameList(writer.Archive(), {});
    ArchiveReader reader(writer.Bytes());
    // Starts with one frame, so an empty result proves that reading a count of zero also clears
    // the list.
    ImageFrameList frames = {ImageFrameBuffer::FromBytes("x", 1, 0.0f, L"")};
    ReadFrameList(reader.Archive(), frames);
    EXPECT_FALSE(reader.Archive().Failed());
    EXPECT_TRUE(frames.empty());
}

TEST(FrameRecords, GuidPictureRoundTrip)
{
    GuidPicture picture;
    picture.key = GuidResourceKey(Guid(0x12345678, 0xEF), L"name");
    picture.key.flag = 0;
    picture.picture.SetData("abc", 3);
    picture.picture.name = L"file.png";
    ArchiveWriter writer;
    picture.Write(writer.Archive());
    ArchiveReader reader(writer.Bytes());
    GuidPicture read;
    EXPECT_EQ(read.key.flag, 1);
    read.Read(reader.Archive());
    EXPECT_FALSE(reader.Archive().Failed());
    EXPECT_EQ(std::memcmp(&read.key.guid, &picture.key.guid, sizeof(GUID)), 0);
    EXPECT_EQ(read.key.name, L"name");
    EXPECT_EQ(read.key.flag, 0);
    EXPECT_EQ(Text(read.picture), "abc");
    EXPECT_EQ(read.picture.name, L"file.png");
    // Nothing left over means that Read takes exactly what Write put out. A difference would shift
    // whatever follows the picture in an archive.
    EXPECT_EQ(reader.BytesLeft(), 0u);
}

TEST(DocumentBlock, NewestVersionRoundTripsEveryMapAndSavingEmptiesThem)
{
    StagingMaps saved;
    FillMaps(saved);
    const Bytes bytes = SaveBlock(saved);
    EXPECT_TRUE(saved.images.empty() && saved.delays.empty() && saved.effects.empty() &&
                saved.guidPictures.empty() && saved.frameLists.empty());

    StagingMaps read;
    int version = 0;
    ASSERT_TRUE(LoadBlock(bytes, read, &version));
    EXPECT_EQ(version, 4);
    const ResourceKey picture(L"C:\\pictures\\anim.png", 1700000000);
    ASSERT_EQ(read.images.size(), 1u);
    // Indexing a map with a missing key would add an empty list, so this size check also proves
    // that the key was read back correctly.
    ASSERT_EQ(read.images[picture].size(), 2u);
    EXPECT_EQ(read.images[picture][1].name, L"C:\\pictures\\anim2.png");
    EXPECT_EQ(Text(read.images[picture][1]), "frame-two");
    EXPECT_EQ(read.delays[picture], (std::vector<float>{0.1f, 0.25f}));
    const auto& effect = read.effects[ResourceKey(L"common_res.dll", 185)];
    ASSERT_EQ(effect.size(), 1u);
    EXPECT_EQ(effect[0].resourceId, 185);
    EXPECT_EQ(effect[0].sourcePath, L"common_res.dll");
    EXPECT_EQ(Text(effect[0]), "fx");
    ASSERT_EQ(read.guidPictures.size(), 1u);
    const GuidPicture& guidPicture = *read.guidPictures.begin();
    const GUID expected = Guid(0xABCD, 9);
    EXPECT_EQ(std::memcmp(&guidPicture.key.guid, &expected, sizeof(GUID)), 0);
    EXPECT_EQ(guidPicture.key.name, L"old picture");
    EXPECT_EQ(guidPicture.key.flag, 0);
    EXPECT_EQ(Text(guidPicture.picture), "guid-bytes");
    const ImageFrameList& frames = read.frameLists[ResourceKey(L"C:\\pictures\\strip.zel", -1)];
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(Text(frames[1]), "f11");
    EXPECT_FLOAT_EQ(frames[1].delay, 0.75f);
    // FillMaps named this frame, but frame names are not stored.
    EXPECT_TRUE(frames[0].name.empty());
}

TEST(DocumentBlock, OlderVersionsReadOnlyTheirFields)
{
    StagingMaps source;
    FillMaps(source);
    const Bytes v1 = SaveVersion1(source);
    StagingMaps read;
    FillMaps(read); // left-overs of an earlier load must not survive
    ASSERT_TRUE(LoadBlock(v1, read));
    EXPECT_EQ(read.images.size(), 1u);
    EXPECT_EQ(read.delays.size(), 1u);
    EXPECT_TRUE(read.effects.empty());
    EXPECT_TRUE(read.guidPictures.empty());
    EXPECT_TRUE(read.frameLists.empty());

    // Versions 2 and 3: the newest layout cut after their last field reads completely.
    for (int version : {2, 3}) {
        StagingMaps full;
        FillMaps(full);
        // The full newest layout goes out under the older number. The reader has to stop after the
        // last field of that version and accept the bytes that remain.
        Bytes bytes = SaveBlock(full, version);
        StagingMaps probe;
        FillMaps(probe);
        ASSERT_TRUE(LoadBlock(bytes, probe)) << version;
        EXPECT_EQ(probe.effects.size(), 1u) << version;
        // Effects are read from version 2 on, GUID pictures from version 3 and frame lists in
        // version 4, so both older versions must leave the last map empty.
        EXPECT_EQ(probe.guidPictures.size(), version >= 3 ? 1u : 0u) << version;
        EXPECT_TRUE(probe.frameLists.empty()) << version;
    }
}

TEST(DocumentBlock, RepeatedKeyKeepsTheEntryReadFirst)
{
    ArchiveWriter writer;
    KR_IOF_Archive& archive = writer.Archive();
    // The entries are written by hand behind a count of 2, because a map could not hold the same
    // key twice.
    archive->WriteInt(2);
    for (const char* contents : {"first", "second"}) {
        WriteFileKey(archive, ResourceKey(L"same", 1));
        archive.WriteStoredResources({FileRecord(L"same", contents)});
    }
    ArchiveReader reader(writer.Bytes());
    StoredResourceMap map;
    ReadStoredResourceMap(reader.Archive(), map);
    EXPECT_FALSE(reader.Archive().Failed());
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(Text(map.begin()->second.at(0)), "first");
}

TEST(DocumentBlock, TruncatedOrOversizedBlocksFailWithoutHugeAllocations)
{
    StagingMaps full;
    FillMaps(full);
    const Bytes bytes = SaveBlock(full);

    // Every cut of the block fails the load.
    for (std::size_t cut = 24; cut < bytes.size(); cut += 7) {
        StagingMaps read;
        EXPECT_FALSE(LoadBlock(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)), read)) << cut;
    }

    // Counts that are negative or cannot fit in the bytes left, at each level of the block.
    const std::size_t header = 4 + 2 * 16 + 4; // tag and version
    // The image map comes first in the block. Its count is at 40, followed by a key of 4 + 2 * 20
    // + 8 bytes, which puts the record count at 40 + 4 + 52 = 96. The size of the first record
    // lies 12 bytes further on, at 108.
    struct Case {
        const char* what;
        std::size_t offset;
        std::int32_t value;
    } cases[] = {
        {"image entries", header, 0x7FFFFFFF},
        {"image entries", header, -1},
        {"records of an entry", header + 4 + 4 + 2 * 20 + 8, 0x10000000},
        {"size of a record", header + 4 + 4 + 2 * 20 + 8 + 4 + 4 + 4, 0x7FFFFFF0},
        {"size of a record", header + 4 + 4 + 2 * 20 + 8 + 4 + 4 + 4, -5},
    };
    for (const Case& c : cases) {
        // Each row damages a fresh copy, so a failure comes from that one value.
        Bytes patched = bytes;
        std::memcpy(&patched[c.offset], &c.value, 4);
        StagingMaps read;
        EXPECT_FALSE(LoadBlock(patched, read)) << c.what << " = " << c.value;
    }
}

TEST(ImagePacks, PackReadsItsFramesAndAnythingElseLeavesTheListAlone)
{
    // A pack is five single-byte characters, a length-prefixed wide string and a frame list. The
    // kind is a parameter so that the same code also builds packs to be turned down.
    auto pack = [](const std::wstring& kind, const ImageFrameList& frames) {
        ArchiveWriter writer;
        for (char c : std::string(":ZEL:"))
            writer.Archive()->WriteChar(c);
        writer.Archive()->WriteWString(kind);
        WriteFrameList(writer.Archive(), frames);
        return writer.Bytes();
    };
    const ImageFrameList frames = {ImageFrameBuffer::FromBytes("one", 3, 0.2f, L""),
                                   ImageFrameBuffer::FromBytes("three", 5, 0.4f, L"")};
    const Bytes good = pack(L"IMG", frames);

    // Starts with an old frame to show that a successful read replaces the list and does not add
    // to it.
    ImageFrameList read = {ImageFrameBuffer::FromBytes("old", 3, 1.0f, L"old")};
    ASSERT_TRUE(ReadImagePack(good.data(), good.size(), read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(Text(read[1]), "three");
    EXPECT_FLOAT_EQ(read[1].delay, 0.4f);

    Bytes oversized = good;
    const std::int32_t huge = 0x40000000;
    // The frame count follows 5 bytes of magic, a 4-byte length and 3 characters of 2 bytes, so it
    // is at offset 15.
    std::memcpy(&oversized[5 + 4 + 6], &huge, 4);
    Bytes badMagic = good;
    badMagic[1] = 'X';
    // The kind has to match as a whole, neither as a prefix nor nearly. The truncated row loses 2
    // bytes of the last delay, so its failure shows up after the first frame has been read.
    const struct {
        const char* what;
        Bytes bytes;
    } notPacks[] = {
        {"another string", pack(L"IMX", frames)},
        {"a longer string", pack(L"IMGS", frames)},
        {"no magic", badMagic},
        {"truncated", Bytes(good.begin(), good.end() - 2)},
        {"oversized count", oversized},
        {"only the magic", Bytes(good.begin(), good.begin() + 5)},
        {"shorter than the magic", Bytes(good.begin(), good.begin() + 3)},
    };
    for (const auto& c : notPacks) {
        // A failed read must keep this frame, so new frames cannot go into the caller's list
        // before the whole pack has been read. ReadFrameList and ReadResourcePack behave
        // differently and empty what they are given.
        ImageFrameList untouched = {ImageFrameBuffer::FromBytes("keep", 4, 1.0f, L"keep")};
        EXPECT_FALSE(ReadImagePack(c.bytes.data(), c.bytes.size(), untouched)) << c.what;
        ASSERT_EQ(untouched.size(), 1u) << c.what;
        EXPECT_EQ(Text(untouched[0]), "keep") << c.what;
    }
}
