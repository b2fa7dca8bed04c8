/*
 * Checks the archive layer by writing values into memory, reading them back through an archive and
 * comparing both the values and the bytes used. Reads are sequential, so a test has to read in the
 * order it wrote; a trailing value, the consumed size or the bytes left shows that a read stopped
 * where its write did. The failure tests feed short or over-counted blocks instead and expect a
 * specific error, zeroed or empty results and no large allocation. The GUID and text helpers used
 * beside the archive are checked here too.
 */
#include "support/AllocationCounter.h"

#include "support/MemoryWriteStream.h"

#include "archive/ArchiveText.h"
#include "archive/NamedData.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <cstring>
#include <functional>
#include <list>

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using testsupport::MemoryWriteStream;
using Bytes = std::vector<unsigned char>;

namespace {

// Gives the stored bytes of one string alone, from a stream of its own. The form is passed in
// because the writer would otherwise not produce a longer length field than the text needs.
Bytes StringBytes(const std::wstring& text, MemoryWriteStream::LengthForm form)
{
    MemoryWriteStream stream;
    stream.WriteWStringForm(text, form);
    return stream.Bytes();
}

} // namespace

TEST(ArchiveString, StoredFormsReadBackAndConsumeTheirBytes)
{
    using Form = MemoryWriteStream::LengthForm;
    // The expected size is the length head plus two bytes per unit. The head is a 3-byte prefix
    // and a length byte, 4 in all; a length byte of 0xFF announces a 16-bit length, making 6, and
    // 0xFFFF there announces a 32-bit one, making 10. So 254 units still fit the short head (4 +
    // 508), 300 take 6 + 600 and 70000 take 10 + 140000.
    struct Case {
        std::wstring text;
        Form form;
        std::size_t size;
    } cases[] = {
        {L"", Form::Shortest, 4},
        {L"abc", Form::Shortest, 10},
        {std::wstring(254, L'x'), Form::Shortest, 4 + 508},
        {std::wstring(300, L'y'), Form::Shortest, 606},
        {std::wstring(70000, L'z'), Form::Shortest, 10 + 140000},
        // The reader accepts every length form for every length.
        {L"abc", Form::Word, 6 + 6},
        {L"abc", Form::DWord, 10 + 6},
        {L"", Form::DWord, 10},
    };
    for (const Case& c : cases) {
        Bytes bytes = StringBytes(c.text, c.form);
        ASSERT_EQ(bytes.size(), c.size) << c.text.size();
        bytes.push_back(0x5A); // a following value must stay unread
        ArchiveReader reader(bytes);
        // The old text must be replaced, which matters most for the empty strings: a reader that
        // returned early on length 0 would leave it in place.
        std::wstring read = L"previous";
        reader.Archive()->ReadWString(read);
        EXPECT_EQ(read, c.text);
        EXPECT_EQ(reader.Consumed(), c.size);
        EXPECT_FALSE(reader.Archive().Failed());
    }
}

TEST(ArchiveString, KnownBytesAndUncheckedPrefix)
{
    // Spelled out by hand, so that an error made alike by the writer and the reader can't hide in
    // a round trip: prefix FF FE FF, length 3, then three little-endian units.
    const Bytes abc = {0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 'b', 0, 'c', 0};
    EXPECT_EQ(StringBytes(L"abc", MemoryWriteStream::LengthForm::Shortest), abc);

    // The first three bytes are skipped whatever they hold; the fourth is the length, here 2.
    const Bytes otherPrefix = {0x00, 0x12, 0x34, 0x02, 'h', 0, 'i', 0};
    ArchiveReader reader(otherPrefix);
    std::wstring read;
    reader.Archive()->ReadWString(read);
    EXPECT_EQ(read, L"hi");
    EXPECT_FALSE(reader.Archive().Failed());
}

TEST(ArchiveString, EndsAtTheFirstStoredNulButConsumesAllUnits)
{
    // The explicit length 4 keeps the embedded NUL, which the constructor from a plain literal
    // would cut at. All four units are stored, so 4 + 4 * 2 = 12 bytes must be consumed although
    // the text read has two characters. Stopping at the NUL would leave the next read in the
    // middle of this string.
    const std::wstring stored(L"ab\0c", 4);
    ArchiveReader reader(StringBytes(stored, MemoryWriteStream::LengthForm::Shortest));
    std::wstring read;
    reader.Archive()->ReadWString(read);
    EXPECT_EQ(read, L"ab");
    EXPECT_EQ(reader.Consumed(), 12u);
}

TEST(ArchiveString, NarrowFormReadsUpToItsFirstNul)
{
    MemoryWriteStream stream;
    stream.WriteNarrowString(std::string("na\0me", 5));
    // The integer proves the position: it reads as 7 only if all five stored characters were
    // consumed, not just the two before the NUL.
    stream.WriteInt(7);
    ArchiveReader reader(stream.Bytes());
    std::string read;
    int after = 0;
    reader.Archive()->ReadString(read);
    reader.Archive()->ReadInt(after);
    EXPECT_EQ(read, "na");
    EXPECT_EQ(after, 7);
}

// The values are chosen to expose wrong widths and signs: negative integers, unsigned ones with
// the top bit set, and a 64-bit value that needs more than 32 bits.
TEST(ArchiveValues, EveryWriteReadsBackWithItsPairedRead)
{
    ArchiveWriter writer;
    KR_IOF_Archive& out = writer.Archive();
    out->WriteInt(-123456);
    out->WriteUInt(0xDEADBEEFu);
    out->WriteULong(0x01020304ul);
    out->WriteFloat(-2.5f);
    out->WriteInt64(-0x123456789ALL);
    out->WriteShort(0xBEEF);
    out->WriteChar(':');
    out->WriteByte(0xFE);
    out->WritePair32(POINT{-7, 9});
    const unsigned char raw[3] = {1, 2, 3};
    out->WriteBytes(3, raw);
    // This last value has no read of the same name: it is read back as an unsigned 64-bit value,
    // so -1 must come back with all bits set.
    out->WriteInt64(-1);
    // The fields sum to 47 bytes, so padding after the 2-byte or 1-byte values would show here.
    EXPECT_EQ(writer.Bytes().size(), 4u + 4 + 4 + 4 + 8 + 2 + 1 + 1 + 8 + 3 + 8);
    // Little-endian and unpadded.
    EXPECT_EQ(writer.Bytes()[0], 0xC0);
    // Offset 8 is where the third value starts, after two of 4 bytes; 0x04 is the low byte of
    // 0x01020304. Likewise -123456 is 0xFFFE1DC0 and begins with 0xC0.
    EXPECT_EQ(writer.Bytes()[8], 0x04);

    ArchiveReader reader(writer.Bytes());
    KR_IOF_Archive& in = reader.Archive();
    int i = 0;
    unsigned int u = 0;
    unsigned long ul = 0;
    float f = 0;
    std::int64_t key = 0;
    unsigned short s = 0;
    char c = 0;
    unsigned char b = 0;
    POINT pair = {};
    unsigned char block[3] = {};
    std::uint64_t qword = 0;
    in->ReadInt(i);
    in->ReadUInt(u);
    in->ReadULong(ul);
    in->ReadFloat(f);
    in->ReadInt64(key);
    in->ReadShort(s);
    in->ReadChar(c);
    in->ReadByte(b);
    in->ReadPair32(pair);
    in->ReadBytes(3, block);
    in->ReadQWord(qword);
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(u, 0xDEADBEEFu);
    EXPECT_EQ(ul, 0x01020304ul);
    EXPECT_EQ(f, -2.5f);
    EXPECT_EQ(key, -0x123456789ALL);
    EXPECT_EQ(s, 0xBEEF);
    EXPECT_EQ(c, ':');
    EXPECT_EQ(b, 0xFE);
    EXPECT_EQ(pair.x, -7);
    EXPECT_EQ(pair.y, 9);
    EXPECT_EQ(0, std::memcmp(block, raw, 3));
    EXPECT_EQ(qword, ~0ull);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(reader.BytesLeft(), 0u);
}

// Writes two counted lists with a named block between them, so each read also depends on the one
// before it having ended at the right byte.
TEST(ArchiveValues, StoredResourcesAndNamedDataRoundTrip)
{
    StoredResource file(L"C:\\pictures\\sky.png");
    const unsigned char png[5] = {0x89, 'P', 'N', 'G', 0};
    file.SetData(png, 5);
    // A resource named by number and module, with no bytes of its own; it must come back with a
    // null block and size 0.
    StoredResource module(61, L"common_res.dll");

    ArchiveWriter writer;
    writer.Archive().WriteStoredResources({file, module});
    NamedData named(L"glow");
    named.SetData("xyz", 3);
    writer.Archive()->WriteNamedData(named);
    writer.Archive().WriteStoredResources({module});

    ArchiveReader reader(writer.Bytes());
    // Three elements are there beforehand and two are stored: the vector form replaces the
    // content, so the size must drop to 2.
    std::vector<StoredResource> records(3);
    reader.Archive().ReadStoredResources(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, file.name);
    EXPECT_EQ(records[0].resourceId, 0);
    EXPECT_TRUE(records[0].sourcePath.empty());
    ASSERT_EQ(records[0].Size(), 5);
    EXPECT_EQ(0, std::memcmp(records[0].Data(), png, 5));
    EXPECT_EQ(records[1].resourceId, 61);
    EXPECT_EQ(records[1].sourcePath, L"common_res.dll");
    EXPECT_EQ(records[1].Data(), nullptr);
    EXPECT_EQ(records[1].Size(), 0);

    NamedData readNamed;
    reader.Archive()->ReadNamedData(readNamed);
    EXPECT_EQ(readNamed.name, L"glow");
    ASSERT_EQ(readNamed.Size(), 3);
    EXPECT_EQ(0, std::memcmp(readNamed.Data(), "xyz", 3));

    // The list form appends to what the list holds.
    std::list<StoredResource> list(1);
    reader.Archive().ReadStoredResourceList(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.back().resourceId, 61);
    EXPECT_FALSE(reader.Archive().Failed());
}

// A copy of data in an owned block gets a block of its own. The bytes belong to the name: setting
// the same name again keeps them, while a different name drops them and leaves size 0.
TEST(ArchiveValues, NamedDataCopiesAndRenames)
{
    NamedData a(L"one");
    a.SetData("abcd", 4);
    NamedData b(a);
    ASSERT_NE(b.Data(), a.Data());
    EXPECT_EQ(0, std::memcmp(b.Data(), "abcd", 4));
    b.SetName(L"one");
    EXPECT_EQ(b.Size(), 4) << "the same name keeps the data";
    b.SetName(L"two");
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.name, L"two");
}

namespace {

// Tells whether a pointer lies inside the block, the end excluded. Null counts as outside, so an
// item without data doesn't pass as shared.
bool Within(const unsigned char* p, const Bytes& block)
{
    return p && p >= block.data() && p < block.data() + block.size();
}

} // namespace

// Named data read from a lasting block refer to its bytes; copies refer to them too, moves leave the source empty,
// and SetData makes a block of its own again.
TEST(ArchiveValues, NamedDataFromALastingBlockReferToItsBytes)
{
    StoredResource file(L"C:\\pictures\\sky.png");
    file.SetData("PNGDATA", 7);
    NamedData named(L"glow");
    named.SetData("xyz", 3);
    ArchiveWriter writer;
    writer.Archive().WriteStoredResources({file});
    writer.Archive()->WriteNamedData(named);
    writer.Archive()->WriteNamedData(NamedData(L"empty"));

    // Both modes read the same bytes and must give equal content; only the addresses differ. The
    // flag therefore serves as the expected value of each sharing check below: data lie in the
    // reader's block exactly when it is set.
    for (bool lasting : {false, true}) {
        SCOPED_TRACE(lasting ? "lasting" : "copied");
        ArchiveReader reader(writer.Bytes(), lasting);
        std::vector<StoredResource> records;
        reader.Archive().ReadStoredResources(records);
        NamedData read;
        reader.Archive()->ReadNamedData(read);
        NamedData empty;
        reader.Archive()->ReadNamedData(empty);
        ASSERT_FALSE(reader.Archive().Failed());
        EXPECT_EQ(reader.BytesLeft(), 0u);
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0].Size(), 7);
        EXPECT_EQ(0, std::memcmp(records[0].Data(), "PNGDATA", 7));
        EXPECT_EQ(records[0].name, file.name);
        ASSERT_EQ(read.Size(), 3);
        EXPECT_EQ(0, std::memcmp(read.Data(), "xyz", 3));
        EXPECT_EQ(read.name, L"glow");
        EXPECT_EQ(empty.Data(), nullptr);
        EXPECT_EQ(empty.Size(), 0);
        EXPECT_EQ(empty.name, L"empty");
        EXPECT_EQ(Within(records[0].Data(), reader.Bytes()), lasting);
        EXPECT_EQ(Within(read.Data(), reader.Bytes()), lasting);
        EXPECT_EQ(read.SharesLastingData(), lasting);

        // A copy of lasting data has the same address as its source, and a copy of owned data has
        // a different one. Assignment, checked next on a stored resource, follows the same rule.
        const NamedData copy(read);
        EXPECT_EQ(copy.Data() == read.Data(), lasting);
        EXPECT_EQ(0, std::memcmp(copy.Data(), "xyz", 3));
        StoredResource assigned;
        assigned = records[0];
        EXPECT_EQ(assigned.Data() == records[0].Data(), lasting);
        EXPECT_EQ(assigned.Size(), 7);

        // The moved-from object is inspected on purpose: it must hold null and size 0 in both
        // modes, or two objects would refer to one block.
        NamedData moved(std::move(read));
        EXPECT_EQ(read.Data(), nullptr);
        EXPECT_EQ(read.Size(), 0);
        EXPECT_EQ(0, std::memcmp(moved.Data(), "xyz", 3));
        NamedData own;
        // SetData copies the bytes even when they come from a lasting block, so the result no
        // longer depends on that block's lifetime.
        own.SetData(moved.Data(), moved.Size());
        EXPECT_FALSE(own.SharesLastingData());
        EXPECT_FALSE(Within(own.Data(), reader.Bytes()));
        EXPECT_EQ(0, std::memcmp(own.Data(), "xyz", 3));
        // Handing over the bytes gives no block for lasting ones.
        EXPECT_EQ(moved.ReleaseOwnedData() == nullptr, lasting);
        EXPECT_EQ(moved.Data(), nullptr);
    }
}

// A count beyond a lasting block fails without referring to anything.
TEST(ArchiveFailure, NamedDataLongerThanALastingBlockFail)
{
    // The stored size says 64 but only 4 bytes follow it. As lasting data are referred to and not
    // copied, an unchecked size would give a pointer and length reaching past the block.
    ArchiveWriter writer;
    writer.Stream().WriteUInt(64);
    writer.Stream().WriteUInt(0x11111111);
    ArchiveReader reader(writer.Bytes(), true);
    NamedData read;
    reader.Archive()->ReadNamedData(read);
    EXPECT_TRUE(reader.Archive().Failed());
    EXPECT_EQ(read.Data(), nullptr);
    EXPECT_EQ(read.Size(), 0);
}

TEST(ArchiveSequences, FloatSequencesReplaceTheVector)
{
    ArchiveWriter writer;
    writer.Archive().WriteFloatVector({0.5f, 1.5f, -3.0f});
    writer.Archive().WriteFloatVector({});
    ArchiveReader reader(writer.Bytes());
    // The old element must not survive: the first read replaces it with three values, and the
    // second, of a stored count of 0, empties the vector.
    std::vector<float> values = {9.0f};
    reader.Archive().ReadFloatVector(values);
    EXPECT_EQ(values, (std::vector<float>{0.5f, 1.5f, -3.0f}));
    reader.Archive().ReadFloatVector(values);
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(reader.Archive().Failed());
}

namespace {
// The defaults of -1 are not among the stored values, so a field the element reader skipped would
// stand out.
struct Point3 {
    float x = -1, y = -1, z = -1;
};
} // namespace

// Reading into a vector of shared handles must not write through the old ones, since other holders
// would see their objects change.
TEST(ArchiveSequences, SharedElementsGetFreshBoxes)
{
    ArchiveWriter writer;
    writer.Archive()->WriteInt(2);
    // Two elements of three floats each, 12 bytes per element, the size passed to the read below.
    // The last float, 6, becomes z of the second point.
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        writer.Archive()->WriteFloat(v);
    ArchiveReader reader(writer.Bytes());
    std::vector<KR_SafePtr<Point3>> points(4);
    // A second handle on the first old element. If the read reused that box, its count would still
    // be 2 afterwards; with fresh boxes each side ends at 1.
    KR_SafePtr<Point3> kept = points[0];
    reader.Archive().ReadSafePtrSequence(points, [](KR_IOF_Archive& ar, Point3& p) {
        ar->ReadFloat(p.x);
        ar->ReadFloat(p.y);
        ar->ReadFloat(p.z);
    }, 12);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1]->z, 6.0f);
    EXPECT_EQ(points[0].UseCount(), 1);
    EXPECT_EQ(kept.UseCount(), 1) << "the old handles were released";
}

TEST(GuidText, RoundTripsInRegistryForm)
{
    // A generated GUID covers arbitrary values, and the fixed one pins the exact text, with its
    // upper-case digits, braces and group order.
    GUID guid;
    ASSERT_EQ(S_OK, CoCreateGuid(&guid));
    const GUID known = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
    EXPECT_EQ(GuidToText(known), L"{0123ABCD-4567-89EF-FEDC-BA9876543210}");

    ArchiveWriter writer;
    writer.Archive().WriteGuid(guid);
    writer.Archive().WriteGuid(known);
    // GUIDs are stored as wide strings: 32 digits, 4 hyphens and 2 braces make 38 units, so each
    // takes 4 + 76 = 80 bytes.
    EXPECT_EQ(writer.Bytes().size(), 2u * (4 + 2 * 38));
    ArchiveReader reader(writer.Bytes());
    GUID a = {}, b = {};
    reader.Archive().ReadGuid(a);
    reader.Archive().ReadGuid(b);
    EXPECT_TRUE(IsEqualGUID(a, guid));
    EXPECT_TRUE(IsEqualGUID(b, known));
}

TEST(GuidText, TextThatIsNotAGuidGivesTheZeroGuid)
{
    // Covers empty text, plain words, a GUID without braces and one with G as its last digit. The
    // last entry has the form of a program identifier, which COM can look up in the registry; here
    // it must not be resolved.
    for (const wchar_t* text : {L"", L"not a guid", L"0123ABCD-4567-89EF-FEDC-BA9876543210",
                                L"{0123ABCD-4567-89EF-FEDC-BA987654321G}", L"Shell.Application"}) {
        const GUID guid = TextToGuid(text);
        EXPECT_TRUE(IsEqualGUID(guid, GUID{})) << text;
    }
    // Lower-case digits are accepted, although GuidToText writes upper-case ones.
    EXPECT_TRUE(IsEqualGUID(TextToGuid(L"{0123abcd-4567-89ef-fedc-ba9876543210}"),
                            GUID{0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}}));
}

TEST(GuidText, OrdersByBytesInMemory)
{
    // Data1 is stored little-endian: 0x100 begins with byte 0x00 and sorts before 0x1.
    const GUID low = {0x00000100, 0, 0, {}};
    const GUID high = {0x00000001, 0, 0, {}};
    EXPECT_TRUE(GuidByteLess()(low, high));
    EXPECT_FALSE(GuidByteLess()(high, low));
    // An ordering used by standard containers must be strict: an element never sorts before
    // itself, or lookups by key would break.
    EXPECT_FALSE(GuidByteLess()(low, low));
}

TEST(TextHelpers, Utf8PathsAndConcatenation)
{
    // Covers plain ASCII, two-byte sequences and empty text. In the failing case 0xC3 opens a
    // two-byte sequence but an opening parenthesis follows, which is no continuation byte, so the
    // conversion throws instead of substituting a character.
    EXPECT_EQ(Utf8ToWide("ZEL_VGraph_Const"), L"ZEL_VGraph_Const");
    EXPECT_EQ(Utf8ToWide("\xC3\xA9t\xC3\xA9"), L"\u00E9t\u00E9");
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_THROW(Utf8ToWide("bad \xC3("), std::range_error);
    EXPECT_EQ(WideConcat(L"Screen ", L"1"), L"Screen 1");
    EXPECT_EQ(FileNameFromPath(L"C:\\res\\common_res.dll"), L"common_res.dll");
    // The name is what follows the last backslash. Text without a backslash gives an empty result,
    // not the text itself, so a caller with a bare file name gets nothing back.
    EXPECT_EQ(FileNameFromPath(L"common_res.dll"), L"");
    EXPECT_EQ(FileNameFromPath(L"C:\\dir\\"), L"");
}

// Damaged blocks: the archive fails, values read afterwards are zero or empty, and nothing is consumed.
TEST(ArchiveFailure, ReadPastTheEndFailsAndStops)
{
    // Six bytes hold one integer and half of another: the first read takes four, and the second
    // finds two left, gives 0 and moves nothing.
    const Bytes bytes = {1, 2, 3, 4, 5, 6};
    ArchiveReader reader(bytes);
    KR_IOF_Archive& ar = reader.Archive();
    int first = 0, second = -1, third = -1;
    ar->ReadInt(first);
    ar->ReadInt(second);
    EXPECT_EQ(first, 0x04030201);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(ar.Failed());
    EXPECT_EQ(ar.Error(), ArchiveError::Truncated);
    EXPECT_EQ(reader.BytesLeft(), 2u) << "the short read consumed nothing";
    // Two bytes would be enough for this value, so only the remembered failure can make it 0.
    unsigned short tail = 7;
    ar->ReadShort(tail);
    EXPECT_EQ(tail, 0) << "reads after a failure do not go on";
    ar->ReadInt(third);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(reader.BytesLeft(), 2u);
}

TEST(ArchiveFailure, OversizedCountsFailWithoutAllocating)
{
    {
        // First proves that the counter works, since one that saw nothing would let every case
        // below pass. The inner scope ends it before the cases start their own.
        testsupport::AllocationCounter probe;
        std::vector<char> sized(10000);
        ASSERT_GE(probe.Largest(), 10000u) << "the probe sees allocations";
    }
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(KR_IOF_Archive&)> read;
        ArchiveError error;
    };
    // Builds a block of plain integers; in most cases the first is the count or size under test
    // and the rest is the little data behind it.
    auto ints = [](std::initializer_list<int> values) {
        MemoryWriteStream s;
        for (int v : values)
            s.WriteInt(v);
        return s.Bytes();
    };
    // Both strings use the longest head: prefix, 0xFF, 0xFFFF, then a 32-bit length with a single
    // unit behind it. Doubling 0x7FFFFFFF or 0xFFFFFFFF to get bytes doesn't fit 32 bits, so a
    // check done in that width could be passed by a wrapped size.
    Bytes hugeString = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0};
    Bytes maxString = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0};
    // An ordinary short head that claims 5 units, 10 bytes, where only 4 bytes follow.
    Bytes shortString = {0xFF, 0xFE, 0xFF, 0x05, 'a', 0, 'b', 0};
    // The error tells the kinds of damage apart: a bad string length, a count that is negative or
    // larger than the bytes left, and a raw read past the end. In the last case 3 elements of 8
    // bytes need 24, but 8 remain.
    Case cases[] = {
        {"string length 0x7FFFFFFF", hugeString, [](KR_IOF_Archive& a) { std::wstring s; a->ReadWString(s); },
         ArchiveError::BadString},
        {"string length 0xFFFFFFFF", maxString, [](KR_IOF_Archive& a) { std::wstring s; a->ReadWString(s); },
         ArchiveError::BadString},
        {"string longer than the block", shortString, [](KR_IOF_Archive& a) { std::wstring s; a->ReadWString(s); },
         ArchiveError::BadString},
        {"float count 0x10000000", ints({0x10000000, 1}),
         [](KR_IOF_Archive& a) { std::vector<float> v; a.ReadFloatVector(v); }, ArchiveError::BadCount},
        {"negative float count", ints({-1, 1}), [](KR_IOF_Archive& a) { std::vector<float> v; a.ReadFloatVector(v); },
         ArchiveError::BadCount},
        {"record count 100000000", ints({100000000, 0}),
         [](KR_IOF_Archive& a) { std::vector<StoredResource> v; a.ReadStoredResources(v); }, ArchiveError::BadCount},
        {"block size 0x7FFFFFF0", ints({0x7FFFFFF0, 0}), [](KR_IOF_Archive& a) { NamedData d; a->ReadNamedData(d); },
         ArchiveError::BadCount},
        {"negative block size", ints({-5, 0}), [](KR_IOF_Archive& a) { NamedData d; a->ReadNamedData(d); },
         ArchiveError::BadCount},
        {"raw block beyond the end", ints({1}), [](KR_IOF_Archive& a) { unsigned char b[8]; a->ReadBytes(8, b); },
         ArchiveError::Truncated},
        {"negative raw block", ints({1}), [](KR_IOF_Archive& a) { unsigned char b[8]; a->ReadBytes(-8, b); },
         ArchiveError::BadCount},
        {"counted elements", ints({3, 0, 0}), [](KR_IOF_Archive& a) { EXPECT_EQ(a.ReadCount(8), 0); },
         ArchiveError::BadCount},
    };
    for (Case& c : cases) {
        ArchiveReader reader(c.bytes);
        // Started after the reader is built, so the reader's own allocations don't count.
        testsupport::AllocationCounter probe;
        c.read(reader.Archive());
        // The limit leaves room for small bookkeeping allocations while staying far below what the
        // huge counts would ask for; 0x10000000 floats alone are 1 GiB.
        EXPECT_LT(probe.Largest(), 4096u) << c.what;
        EXPECT_EQ(reader.Archive().Error(), c.error) << c.what;
        int after = -1;
        reader.Archive()->ReadInt(after);
        EXPECT_EQ(after, 0) << c.what;
    }
}

// The boundary of the count check: 2 elements of 4 bytes need exactly the 8 bytes left, so a
// comparison that demanded more than enough would reject valid data.
TEST(ArchiveFailure, CountsThatFitAreAccepted)
{
    MemoryWriteStream s;
    s.WriteInt(2);
    s.WriteInt(0);
    s.WriteInt(0);
    ArchiveReader reader(s.Bytes());
    EXPECT_EQ(reader.Archive().ReadCount(4), 2);
    EXPECT_FALSE(reader.Archive().Failed());
}

TEST(ArchiveFailure, ABufferWithNothingAttachedFails)
{
    ResourceBuffer buffer;
    KR_IOF_Archive archive(new KR_IOF_R<ResourceBuffer>(buffer));
    // Starts at a value other than 0 to show that a read without a source still clears its target.
    int value = 5;
    archive->ReadInt(value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(archive.Error(), ArchiveError::NoSource);
}

// Uses the buffer directly, without an archive around it. The second integer is the element count
// of the float sequence, so it must stay right before the two floats.
TEST(ArchiveFailure, TheBufferReadsItsOwnHeaderValues)
{
    MemoryWriteStream s;
    s.WriteWString(L"VELMORA");
    s.WriteUInt(3);
    s.WriteUInt(2);
    s.WriteFloat(0.25f);
    s.WriteFloat(0.5f);
    ResourceBuffer buffer;
    buffer.Attach(s.Bytes().data(), s.Bytes().size());
    std::wstring magic;
    std::uint32_t version = 0;
    std::vector<float> delays;
    buffer.ReadWString(magic);
    buffer.ReadUInt32(version);
    buffer.ReadVector32(delays);
    EXPECT_EQ(magic, L"VELMORA");
    EXPECT_EQ(version, 3u);
    EXPECT_EQ(delays, (std::vector<float>{0.25f, 0.5f}));
    // Nothing is left, not even a count: the vector is emptied and doesn't keep the two delays
    // from the read before.
    buffer.ReadVector32(delays);
    EXPECT_TRUE(delays.empty());
    EXPECT_EQ(buffer.Error(), ArchiveError::Truncated);
}

TEST(ArchiveFailure, AFileSourceReadsAndEndsLikeABlock)
{
    MemoryWriteStream s;
    s.WriteWString(L"file");
    s.WriteInt(42);
    wchar_t folder[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    // With 0 as the unique number the call also creates the file, which is why it is then opened
    // with CREATE_ALWAYS.
    GetTempFileNameW(folder, L"arc", 0, path);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, s.Bytes().data(), static_cast<DWORD>(s.Bytes().size()), &written, nullptr);
    // The handle was opened without sharing, so the buffer could not open the file before this
    // close.
    CloseHandle(file);
    {
        // The inner scope destroys the archive and the buffer before the file is deleted, because
        // Windows may refuse to delete a file that is still open.
        ResourceBuffer buffer;
        ASSERT_TRUE(buffer.OpenFile(path));
        KR_IOF_Archive archive(new KR_IOF_R<ResourceBuffer>(buffer));
        std::wstring text;
        int value = 0, past = -1;
        archive->ReadWString(text);
        archive->ReadInt(value);
        EXPECT_EQ(text, L"file");
        EXPECT_EQ(value, 42);
        EXPECT_FALSE(archive.Failed());
        archive->ReadInt(past);
        EXPECT_EQ(past, 0);
        EXPECT_EQ(archive.Error(), ArchiveError::Truncated);
    }
    DeleteFileW(path);
}
