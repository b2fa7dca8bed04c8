// Stored and named .x meshes reach D3DX only through the mesh check (archive/document/CheckedMesh.h): every form D3DX
// takes loads the same pyramid, damaged bytes make a missing mesh, and the ones the check refuses never reach D3DX.
#include "ResourceTestSupport.h"

#include "archive/XMeshCheck.h"
#include "archive/document/CheckedMesh.h"
#include "archive/document/ResourceCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <tuple>

using resourcetest::FixtureBytes;
using Bytes = std::vector<unsigned char>;

namespace {

// The tests compare this count before and after a build, to tell bytes the check stopped from
// bytes that D3DX was given.
int g_loads = 0;

// Matches the loader type that SetMeshLoader takes, so the arguments are reordered for D3DX. The
// three null arguments decline materials, effect instances and their count.
HRESULT CountingLoader(IDirect3DDevice9* device, const void* bytes, DWORD size, DWORD options, ID3DXBuffer** adjacency,
                       ID3DXMesh** mesh)
{
    // Counted before the call, so a load that D3DX fails counts as well.
    ++g_loads;
    return D3DXLoadMeshFromXInMemory(bytes, size, options, device, adjacency, nullptr, nullptr, nullptr, mesh);
}

// The device as the current one, and D3DX behind a seam that counts the meshes handed to it.
class CheckedMeshTest : public resourcetest::CurrentDeviceTest {
protected:
    void SetUp() override
    {
        CurrentDeviceTest::SetUp();
        g_loads = 0;
        // SetMeshLoader hands back the loader it replaces. It is kept for TearDown, so that tests
        // of other suites do not run through the counting one.
        replaced = SetMeshLoader(CountingLoader);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while the base fixture is still set up.
        SetMeshLoader(replaced);
        CurrentDeviceTest::TearDown();
    }
    MeshLoader replaced = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------
// .x bytes made here

void Append(Bytes& bytes, std::uint32_t value, int size)
{
    // Writes the lowest byte first: 0x0123 in two bytes becomes 23 01. The size may be 4 at most,
    // since shifting a 32-bit value further is undefined.
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A token and its data: a word, then dwords, then bytes.
Bytes operator+(Bytes a, const Bytes& b)
{
    // The left side is a copy, so a chain of sums leaves its first operand unchanged.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Dwords(std::initializer_list<std::uint32_t> dwords)
{
    Bytes bytes;
    for (std::uint32_t d : dwords)
        Append(bytes, d, 4);
    return bytes;
}

// Counts are passed by the caller and not taken from the data, which lets a case claim more than
// it holds. Token(1, {3}, "abc") gives nine bytes: 01 00, 03 00 00 00, then the three letters.
Bytes Token(unsigned token, std::initializer_list<std::uint32_t> dwords = {}, const std::string& data = "")
{
    Bytes bytes;
    Append(bytes, token, 2);
    return bytes + Dwords(dwords) + Bytes(data.begin(), data.end());
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The first count bytes.
Bytes Head(const Bytes& bytes, std::size_t count)
{
    // The count must not exceed the size of the bytes.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes Replaced(Bytes bytes, std::size_t at, const std::string& text)
{
    // Overwrites in place, so the length stays the same and the text must fit behind the offset.
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

Bytes Patched(Bytes bytes, std::size_t at, std::uint32_t value, int size)
{
    // Patching the value 15 in four bytes writes 0F 00 00 00 over what was there.
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    return bytes;
}

std::uint32_t Read(const Bytes& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    // Starts at the highest byte, so that the first one ends up lowest: 23 01 reads as 0x0123, the
    // reverse of Append.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

// Adds to a field of the bytes (little-endian, of the size).
Bytes Shifted(const Bytes& bytes, std::size_t at, int size, int by)
{
    // A negative step works because the sum wraps in 32 bits and Patched keeps just the low bytes
    // of it: 20 with a step of -1 becomes 19.
    return Patched(bytes, at, Read(bytes, at, size) + by, size);
}

// A .x file of the form whose data is packed as MSZIP in stored (uncompressed) deflate blocks of blockSize bytes.
Bytes StoredZip(const Bytes& file, const char* form, std::size_t blockSize)
{
    // The 16 header bytes stay, with the format word at offset 8 exchanged for the new form. The
    // total that follows counts the whole unpacked file, header included, although the header
    // itself is not packed again.
    Bytes zipped = Replaced(Head(file, 16), 8, form) + Dwords({static_cast<std::uint32_t>(file.size())});
    for (std::size_t at = 16; at < file.size(); at += blockSize) {
        // The last block takes what is left: 120 bytes in blocks of 50 make blocks of 50, 50 and
        // 20.
        const std::size_t length = std::min(blockSize, file.size() - at);
        Append(zipped, static_cast<std::uint32_t>(length), 2);
        // The packed size has 7 bytes on top of the data: two for the CK signature, one for the
        // deflate block header, two for the length and two for its complement. A block of 50 bytes
        // states 57.
        Append(zipped, static_cast<std::uint32_t>(length + 7), 2);
        // The byte 1 is a deflate block header with the final bit set and type 0, stored.
        zipped.insert(zipped.end(), {'C', 'K', 1});
        Append(zipped, static_cast<std::uint32_t>(length), 2);
        // Deflate demands the length again with its bits inverted: 50 is 0x0032, so 0xFFCD
        // follows.
        Append(zipped, static_cast<std::uint32_t>(~length), 2);
        zipped.insert(zipped.end(), file.begin() + at, file.begin() + at + length);
    }
    return zipped;
}

// The bytes with the first run of `from` replaced by `to`.
Bytes Swapped(const Bytes& bytes, const Bytes& from, const Bytes& to)
{
    // The run must occur in the bytes, since the step past it is taken without looking. The two
    // runs may differ in length, so what lies behind can shift.
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    return Bytes(bytes.begin(), at) + to + Bytes(at + static_cast<std::ptrdiff_t>(from.size()), bytes.end());
}

// A .x file with more templates declared after its header: T0, T1, ... of one DWORD each, in its own form.
Bytes WithTemplates(const Bytes& file, int count)
{
    // Byte 8 begins the format word, "bin " or "txt ". The packed form "bzip" starts with the same
    // letter, so the file must be an unpacked one; the callers pack the result afterwards.
    const bool binary = file[8] == 'b';
    Bytes declared;
    for (int i = 0; i < count; ++i) {
        const std::string name = "T" + std::to_string(i);
        char text[96];
        // The counter goes into the GUID as well as the name, so that no two of the templates are
        // the same.
        std::snprintf(text, sizeof text, "template %s {\n <3D82AB43-62DA-11cf-AB39-%012d>\n DWORD m;\n}\n",
                      name.c_str(), i);
        // Spells the declaration above in tokens: 31 opens a template, 1 is a name with its
        // length, 10 and 11 are the braces, 5 is the GUID, 41 the DWORD type and 20 the semicolon.
        declared = declared + (binary ? Token(31) + Token(1, {std::uint32_t(name.size())}, name) + Token(10) +
                                            Token(5, {0x3D82AB43, 0x11CF62DA, 0x2000AB39, std::uint32_t(i)}) +
                                            Token(41) + Token(1, {1}, "m") + Token(20) + Token(11)
                                      : Text(text));
    }
    // Inserted behind the 16-byte header, so the templates stand before the original content and
    // the mesh itself stays unchanged.
    return Head(file, 16) + declared + Bytes(file.begin() + 16, file.end());
}

// A .x file with a template declared after its header whose one member's name is of the length, and a data object
// of that template, in the file's own form.
Bytes WithMemberName(const Bytes& file, std::size_t length)
{
    const std::string member(length, 'm');
    // In the text form, the comment and the bracketed run are 60 characters long whatever the
    // length asked for. As the file with a 40-character name passes, such runs must not be
    // measured as member names. The binary form has no counterpart to them.
    const Bytes declared =
        file[8] == 'b'
            ? Token(31) + Token(1, {5}, "Probe") + Token(10) + Token(5, {0x3D82AB43, 0x11CF62DA, 0x2000AB39, 0x99}) +
                  Token(41) + Token(1, {std::uint32_t(length)}, member) + Token(20) + Token(11) +
                  Token(1, {5}, "Probe") + Token(10) + Token(6, {1, 7}) + Token(11)
            : Text("template Probe {\n <3D82AB43-62DA-11cf-AB39-000000000099>\n // a comment: " + std::string(60, 'c') +
                   "\n DWORD " + member + ";\n [" + std::string(60, 'r') + "]\n}\nProbe { 7; }\n");
    return Head(file, 16) + declared + Bytes(file.begin() + 16, file.end());
}

// A .x file of more than `bytes` bytes: after its header a data object of as many bytes of DWORDs (of a template
// declared there) in binary, comment lines in text.
Bytes WithPadding(const Bytes& file, std::uint32_t bytes)
{
    Bytes declared;
    if (file[8] == 'b') {
        // Whole dwords are needed, so the number is rounded down. The list states one integer more
        // than that, because the array's length comes first: for 80,000 bytes it counts 20,001
        // integers, the first being 20,000 and the others zero.
        const std::uint32_t count = bytes / 4;
        declared = Token(31) + Token(1, {3}, "Pad") + Token(10) + Token(5, {0x3D82AB43, 0x11CF62DA, 0x2000AB39, 0xAA}) +
                   Token(41) + Token(1, {1}, "n") + Token(20) + Token(52) + Token(41) + Token(1, {1}, "d") + Token(14) +
                   Token(1, {1}, "n") + Token(15) + Token(20) + Token(11) + Token(1, {3}, "Pad") + Token(10) +
                   Token(6, {count + 1, count}) + Bytes(std::size_t(count) * 4, 0) + Token(11);
    } else {
        const std::string line = "// " + std::string(70, 'p') + "\n";
        // Adds whole lines until the size is reached. A line has 74 bytes, so 80,000 bytes take
        // 1,082 lines, 80,068 bytes in all.
        while (declared.size() < bytes)
            declared.insert(declared.end(), line.begin(), line.end());
    }
    return Head(file, 16) + declared + Bytes(file.begin() + 16, file.end());
}

// The fixture's texture file name (a string token) of the length.
Bytes WithTextureName(const Bytes& binary, std::uint32_t length)
{
    // The count and the characters change together, so the token stays well formed and its length
    // is the single thing tested.
    return Swapped(binary, Token(2, {11}, "pyramid.png"), Token(2, {length}, std::string(length, 't')));
}

// ---------------------------------------------------------------------------------------------------------------
// Meshes as the cache hands them out

struct Corner {
    float x, y, z, u, v;
    // Gives std::set its order. Floats are compared exactly, which works because the pyramid's
    // numbers, such as 0.5 and 2, have exact float values.
    auto operator<=>(const Corner&) const = default;
};

// The pyramid of the fixtures: its base on y 0 from -1 to 1, its apex at y 2 over the middle.
const std::set<Corner> kPyramid = {
    {-1, 0, -1, 0, 1}, {1, 0, -1, 1, 1}, {1, 0, 1, 1, 0}, {-1, 0, 1, 0, 0}, {0, 2, 0, 0.5f, 0.5f}};

// Describes one vertex of the locked buffer. Its eight floats make 32 bytes, the vertex size the
// tests pass to the builders, so the two must change together.
struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
};

std::set<Corner> Corners(const MeshBuffers& mesh)
{
    std::set<Corner> corners;
    void* data = nullptr;
    // A missing buffer or a failed lock gives an empty set. That differs from the pyramid, so the
    // comparison fails instead of the test crashing.
    if (!mesh.vertices || FAILED(mesh.vertices->Lock(0, 0, &data, D3DLOCK_READONLY)))
        return corners;
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        const MeshVertex& v = static_cast<const MeshVertex*>(data)[i];
        // The normals are left out of the comparison. The set also merges equal corners, which is
        // why the tests check the vertex count separately.
        corners.insert({v.x, v.y, v.z, v.u, v.v});
    }
    mesh.vertices->Unlock();
    return corners;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TEST_F(CheckedMeshTest, EveryFormD3DXTakesLoadsThePyramid)
{
    const Bytes binary = FixtureBytes(L"pyramid_bin.x");
    // The cases at a limit have a partner in the damaged list that goes one further: a string of
    // 512 bytes against 513, 160 templates against 161, a member's name of 40 characters against
    // 41, and blocks of 32,768 bytes against 32,769. When a limit moves, both lists must follow.
    // The templates are added to what the fixture already declares, so 159 more make 160.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"text", FixtureBytes(L"pyramid_txt.x")},
        {"text, 64-bit floats", FixtureBytes(L"pyramid_txt64.x")},
        {"binary", binary},
        {"MSZIP text (zlib)", FixtureBytes(L"pyramid_tzip.x")},
        {"MSZIP binary (zlib)", FixtureBytes(L"pyramid_bzip.x")},
        {"MSZIP binary in stored blocks", StoredZip(binary, "bzip", 0x8000)},
        {"MSZIP text in stored blocks", StoredZip(FixtureBytes(L"pyramid_txt.x"), "tzip", 0x8000)},
        {"binary, a string of 512 bytes", WithTextureName(binary, 512)},
        {"binary, 160 templates", WithTemplates(binary, 159)},
        {"text, 160 templates", WithTemplates(FixtureBytes(L"pyramid_txt.x"), 159)},
        {"text, a member's name of 40 characters", WithMemberName(FixtureBytes(L"pyramid_txt.x"), 40)},
        {"binary, a member's name of 40 characters", WithMemberName(binary, 40)},
        {"MSZIP text, a member's name of 40 characters",
         StoredZip(WithMemberName(FixtureBytes(L"pyramid_txt.x"), 40), "tzip", 0x8000)},
        {"MSZIP text of 80 KiB in blocks of 32,768 bytes",
         StoredZip(WithPadding(FixtureBytes(L"pyramid_txt.x"), 80000), "tzip", 32768)},
        {"MSZIP binary of 80 KiB in blocks of 32,768 bytes", StoredZip(WithPadding(binary, 80000), "bzip", 32768)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(XMeshFault(c.bytes.data(), c.bytes.size()));
        const int loadsBefore = g_loads;
        const MeshBuffers mesh =
            BuildMeshFromMemory(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), sizeof(MeshVertex));
        // One load for each build: the check let the bytes through and D3DX was asked once.
        EXPECT_EQ(g_loads, loadsBefore + 1);
        EXPECT_EQ(mesh.vertexCount, 5u);
        // Four sides, and two triangles for the square base.
        EXPECT_EQ(mesh.faceCount, 6u);
        EXPECT_EQ(Corners(mesh), kPyramid);
    }
}

// Forms the format allows that D3DX on this platform does not make a mesh of: the check passes them, D3DX fails
// cleanly.
TEST_F(CheckedMeshTest, FormsTheFormatAllowsPassTheCheck)
{
    const Bytes binary = FixtureBytes(L"pyramid_bin.x");
    // A string's terminator written as a dword (a semicolon token and a zero word).
    const Bytes dwordTerminator =
        binary + Token(1, {6}, "Header") + Token(10) + Token(2, {3}, "abc") + Token(20) + Token(0) + Token(11);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"binary, 64-bit floats", FixtureBytes(L"pyramid_bin64.x")},
        {"MSZIP binary, blocks of 64 bytes (zlib)", FixtureBytes(L"pyramid_bzip_blocks.x")},
        {"MSZIP text, blocks of 64 bytes (zlib)", FixtureBytes(L"pyramid_tzip_blocks.x")},
        {"MSZIP binary, stored blocks of 50 bytes", StoredZip(binary, "bzip", 50)},
        {"binary, a string's dword terminator", dwordTerminator},
        {"binary, another version and no tokens", Text("xof 0302bin 0064")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The build below has its result dropped: whether a mesh comes out is left to D3DX, and
        // the test asks just that the check passes the bytes and that the call returns.
        EXPECT_FALSE(XMeshFault(c.bytes.data(), c.bytes.size()));
        BuildMeshFromMemory(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), sizeof(MeshVertex));
    }
}

TEST_F(CheckedMeshTest, DamagedMeshesAreMissingAndTheRefusedNeverReachD3DX)
{
    const Bytes binary = FixtureBytes(L"pyramid_bin.x");
    // This file has a single block. Cases that change what it inflates to shift its stated size
    // and the total by the same step, so these two still agree and the inflated data alone
    // contradicts them.
    const Bytes bzip = FixtureBytes(L"pyramid_bzip.x");
    const Bytes blocks = FixtureBytes(L"pyramid_bzip_blocks.x");
    const Bytes text = FixtureBytes(L"pyramid_txt.x");
    // MSZIP: the total at 16, the first block's sizes at 20 (uncompressed) and 22 (compressed), "CK" at 24.
    constexpr std::size_t kTotal = 16, kStated = 20, kPacked = 22, kSignature = 24;
    // The list takes 46 bytes: a two-byte token, a four-byte count and ten floats, a pair for each
    // of the five corners. Each brace takes two bytes more. Cutting at uvList + 4 therefore ends
    // inside the count, at 6 + 20 between the fifth and sixth float, and at 6 + 38 in the middle
    // of the last one.
    const std::size_t uvList = binary.size() - 4 - 46; // the texture coordinates' float list, then two braces
    // Three doubles of a vector: read as 4-byte floats, the second's last half and the third's first word are a name
    // token counting 600 bytes, which the integers after them give.
    const Bytes hiddenName = Text("xof 0303bin 0064") + Token(1, {6}, "Vector") + Token(10) +
                             Token(7, {3, 0, 0x3FF00000, 0, 0x02580001, 0, 0}) + Token(11) + Token(1, {6}, "Header") +
                             Token(10) + Token(6, {150}) + Bytes(600, 0x41) + Token(11);
    // In hiddenName, three 4-byte floats would end just before 0x02580001. Its low word is then a
    // name token, and its high word 0x0258 with the zero word behind it makes a count of 600. Read
    // as 64-bit floats, as the header says, the same dwords are plain numbers, so the refusal
    // shows that the check looks for the hidden name too.
    const struct {
        const char* what;
        Bytes bytes;
        bool refused;
    } cases[] = {
        {"no header", Text("xof 0303"), true},
        {"not xof", Replaced(text, 0, "xef "), true},
        {"version not digits", Replaced(binary, 5, "x"), true},
        {"unknown format", Replaced(binary, 8, "zip "), true},
        {"float size 0016", Replaced(binary, 12, "0016"), true},
        {"name count past the end", binary + Token(1, {100}, "abc"), true},
        {"name count of 0xFFFFFFFF", binary + Token(1, {0xFFFFFFFF}, "abc"), true},
        {"string count past the end", binary + Token(2, {5}, "abc"), true},
        {"integer list past the end", binary + Token(6, {3, 1, 2}), true},
        {"integer list of 2^30 (2^32 bytes)", binary + Token(6, {0x40000000, 1, 2}), true},
        {"float list past the end", binary + Token(7, {2, 0}), true},
        {"float list of 2^30 (2^32 bytes)", binary + Token(7, {0x40000000, 0}), true},
        {"64-bit float list of 2^29 (2^32 bytes)", Text("xof 0303bin 0064") + Token(7, {0x20000000, 0}), true},
        {"integer cut", binary + Token(3, {}, "ab"), true},
        {"GUID cut", binary + Token(5, {1, 2, 3}), true},
        {"token cut", binary + Bytes{10}, true},
        {"unknown token 4", binary + Token(4, {1}), true},
        {"unknown token 64", binary + Token(64), true},
        {"truncated in a list's count", Head(binary, uvList + 4), true},
        {"truncated in a float list", Head(binary, uvList + 6 + 20), true},
        {"truncated in a float", Head(binary, uvList + 6 + 38), true},
        {"a block past the bytes", Head(bzip, bzip.size() - 1), true},
        {"a compressed size past the bytes", Shifted(bzip, kPacked, 2, 1), true},
        {"no block after the header", Head(bzip, 20), true},
        {"a block inflating to more than stated", Shifted(Shifted(bzip, kStated, 2, -1), kTotal, 4, -1), true},
        {"a block inflating to less than stated", Shifted(Shifted(bzip, kStated, 2, 1), kTotal, 4, 1), true},
        {"a total beyond the blocks", Shifted(bzip, kTotal, 4, 1), true},
        {"a total short of the blocks", Shifted(bzip, kTotal, 4, -1), true},
        {"a total below the header", Patched(bzip, kTotal, 15, 4), true},
        {"a total of the header alone", Patched(bzip, kTotal, 16, 4), true},
        {"a total of the header alone and no block", Text("xof 0303bzip0032") + Dwords({16}), true},
        {"a byte past the block that reaches the total", bzip + Bytes{0}, true},
        {"a second block past the total", bzip + Bytes(bzip.begin() + kStated, bzip.end()), true},
        {"a block of nothing past the total", bzip + Dwords({0x00040000}) + Text("CK") + Bytes{3, 0}, true},
        {"blocks: a total short of the last", Shifted(blocks, kTotal, 4, -1), true},
        {"no CK", Patched(bzip, kSignature, 'X', 1), true},
        {"deflate block type 3", Patched(bzip, kSignature + 2, 0x07, 1), true},
        {"stored block length and its complement disagree", Patched(StoredZip(binary, "bzip", 0x8000), 27, 0, 1), true},
        {"decompressed tokens with a count past the end", StoredZip(binary + Token(6, {9}), "bzip", 0x8000), true},
        // The platform's limits (the first count D3DX on Wine 8 faults on: 520 bytes, 168 templates).
        {"binary, a string of 513 bytes", WithTextureName(binary, 513), true},
        {"binary, a name of 513 bytes", binary + Token(1, {513}, std::string(513, 'n')) + Token(10) + Token(11), true},
        {"binary, 161 templates", WithTemplates(binary, 160), true},
        {"text, 161 templates", WithTemplates(text, 160), true},
        {"MSZIP text, 161 templates", StoredZip(WithTemplates(text, 160), "tzip", 0x8000), true},
        {"MSZIP binary, 161 templates", StoredZip(WithTemplates(binary, 160), "bzip", 0x8000), true},
        {"64-bit binary hiding a 600-byte name from a reader of 4-byte floats", hiddenName, true},
        {"text, a member's name of 41 characters", WithMemberName(text, 41), true},
        {"binary, a member's name of 41 characters", WithMemberName(binary, 41), true},
        {"text, a member's name of 200 characters", WithMemberName(text, 200), true},
        {"MSZIP binary, a member's name of 41 characters", StoredZip(WithMemberName(binary, 41), "bzip", 0x8000), true},
        // An MSZIP block holds at most 32,768 bytes: D3DX breaks its heap on larger ones.
        {"MSZIP text in blocks of 32,769 bytes", StoredZip(WithPadding(text, 80000), "tzip", 32769), true},
        {"MSZIP text in blocks of 65,535 bytes", StoredZip(WithPadding(text, 80000), "tzip", 65535), true},
        {"MSZIP binary in blocks of 32,769 bytes", StoredZip(WithPadding(binary, 80000), "bzip", 32769), true},
        {"MSZIP binary in blocks of 65,535 bytes", StoredZip(WithPadding(binary, 80000), "bzip", 65535), true},
        {"truncated text", Head(text, text.size() / 2), false},
        {"text with a vertex count of 2^32-1", Text("xof 0303txt 0032\nMesh {\n4294967295;\n0.0;0.0;0.0;;\n"), false},
        {"text with a face count of 2^31-1", Text("xof 0303txt 0032\nMesh {\n1;\n0.0;0.0;0.0;;\n2147483647;\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Where refused is false, the check passes the text and it is D3DX that has to turn it
        // down. The two sorts of case lead to the same empty mesh below.
        EXPECT_EQ(XMeshFault(c.bytes.data(), c.bytes.size()), c.refused);
        const int loadsBefore = g_loads;
        const MeshBuffers mesh =
            BuildMeshFromMemory(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), sizeof(MeshVertex));
        // A refusal and a failed load must look alike to the caller: no buffers and a count of
        // zero, with nothing left half filled.
        EXPECT_EQ(mesh.vertices, nullptr);
        EXPECT_EQ(mesh.indices, nullptr);
        EXPECT_EQ(mesh.vertexCount, 0u);
        // A refused case must leave the count alone; the others add exactly one, which proves that
        // D3DX really saw them.
        EXPECT_EQ(g_loads, loadsBefore + (c.refused ? 0 : 1));
    }
}

TEST_F(CheckedMeshTest, NamedFilesLoadThroughTheCheckAndNetworkNamesAreNeverRead)
{
    const MeshBuffers named =
        BuildMeshFromFile(testsupport::FixturePath(L"resources\\pyramid_bzip.x"), sizeof(MeshVertex));
    EXPECT_EQ(Corners(named), kPyramid);
    // The count starts from zero in each test, so this is the one load of the fixture.
    EXPECT_EQ(g_loads, 1);

    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    // GetTempPathW returns a path that ends in a backslash, so the name can follow directly.
    const std::wstring damaged = std::wstring(folder) + L"velmora_checked_mesh.x";
    // A sound mesh with a name token behind it that promises 100 bytes and brings three; the same
    // bytes are refused from memory in the test above.
    const Bytes bytes = FixtureBytes(L"pyramid_bin.x") + Token(1, {100}, "abc");
    FILE* file = _wfopen(damaged.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closed before the build, so that the bytes are on disk and the file can be opened for
    // reading.
    std::fclose(file);
    EXPECT_EQ(BuildMeshFromFile(damaged, sizeof(MeshVertex)).vertices, nullptr);
    // Removed only after the first build; the same path then serves as the name of a file that
    // does not exist.
    DeleteFileW(damaged.c_str());
    EXPECT_EQ(BuildMeshFromFile(damaged, sizeof(MeshVertex)).vertices, nullptr) << "a missing file";

    // Three spellings of a network path: with backslashes, with forward slashes, and in the long
    // form that starts with a question mark.
    for (const wchar_t* name : {L"\\\\server\\share\\m.x", L"//server/x.x", L"\\\\?\\UNC\\server\\share\\m.x"})
        EXPECT_EQ(BuildMeshFromFile(name, sizeof(MeshVertex)).vertices, nullptr);
    // The damaged file, the missing file and the network names added nothing to the count.
    EXPECT_EQ(g_loads, 1) << "only the fixture reached D3DX";
}
