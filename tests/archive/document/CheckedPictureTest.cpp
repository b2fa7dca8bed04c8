// The picture check in front of every decoder: the forms D3DX writes and those made by hand pass it and load as
// D3DX loads them; headers damaged field by field, each describing pixels past the bytes or a picture past the
// bounds, are refused before any decoder sees them, and load as missing pictures.
#include "PictureForms.h"
#include "ResourceTestSupport.h"

#include "archive/PictureCheck.h"
#include "archive/document/CheckedPicture.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/document/ResourceCache.h"
#include "archive/document/WicPictureLoader.h"
#include "render/D3DUtils.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace pictureforms;
using resourcetest::D3DXPicture;
using resourcetest::ExpectSameTexture;
using resourcetest::Reference;

namespace {

struct Form {
    std::string name;
    Bytes bytes;
};

void Put(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get(const Bytes& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

Bytes Cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

Bytes Text(const std::string& header, std::size_t dataBytes)
{
    Bytes bytes(header.begin(), header.end());
    bytes.resize(bytes.size() + dataBytes, 0x40);
    return bytes;
}

// A 24-bit top-down TGA, uncompressed, or run-length encoded in runs of one texel.
Bytes Tga(int width, int height, bool rle)
{
    Bytes out(18, 0);
    out[2] = rle ? 10 : 2;
    out[12] = static_cast<std::uint8_t>(width);
    out[14] = static_cast<std::uint8_t>(height);
    out[16] = 24;
    out[17] = 0x20;
    for (int i = 0; i < width * height; ++i) {
        if (rle)
            out.push_back(0x80);
        for (int c = 0; c < 3; ++c)
            out.push_back(Sample(i % width, i / width, c));
    }
    return out;
}

// An 8-bit BMP compressed in runs of four texels.
Bytes Rle8Bmp(int width, int height)
{
    Bytes bmp = IndexedBmp(width, height, 8);
    Bytes runs;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 4)
            runs.insert(runs.end(), {4, static_cast<std::uint8_t>(y * 16 + x)});
        runs.insert(runs.end(), {0, 0});
    }
    runs.insert(runs.end(), {0, 1});
    bmp.resize(Get(bmp, 10));
    bmp.insert(bmp.end(), runs.begin(), runs.end());
    Put(bmp, 30, 1);
    Put(bmp, 34, static_cast<std::uint32_t>(runs.size()));
    return bmp;
}

Bytes Joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The bytes with a field of four bytes set.
Bytes WithField(Bytes bytes, std::size_t at, std::uint32_t value)
{
    Put(bytes, at, value);
    return bytes;
}

// The JPEG with bytes inserted after its start marker.
Bytes AfterStart(const Bytes& jpeg, const Bytes& inserted)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), inserted.begin(), inserted.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A JPEG segment of the marker stating the length, followed by `data` (which may run past what it states).
Bytes Segment(std::uint8_t marker, std::uint16_t length, const std::string& data)
{
    Bytes out(4 + data.size());
    out[0] = 0xFF;
    out[1] = marker;
    out[2] = static_cast<std::uint8_t>(length >> 8);
    out[3] = static_cast<std::uint8_t>(length);
    std::copy(data.begin(), data.end(), out.begin() + 4);
    return out;
}

// Where the JPEG's frame header (SOF0) starts.
std::size_t FrameAt(const Bytes& jpeg)
{
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            return i;
    return 0;
}

// A DDS picture made by hand: the pattern in levels of a 2D, cube or volume texture, of a plain pixel format (bits,
// masked as A8R8G8B8 or L8) or of a four-character code with its block size.
struct DdsForm {
    UINT width, height, levels = 1;
    std::uint32_t fourCc = 0; // or plain pixels of `bits`
    UINT bits = 32;
    UINT depth = 1;
    bool cube = false;
    std::uint32_t faceBits = 0xFC00; // a cube's faces: +X, -X, +Y, -Y, +Z, -Z
};

constexpr std::uint32_t kDxt1 = 0x31545844, kDxt5 = 0x35545844, kHalf4 = 113, kFloat4 = 116;

// The bytes of a block (DXT) or of a texel of the code.
UINT BlockBytes(std::uint32_t fourCc)
{
    return fourCc == kDxt1 || fourCc == kHalf4 ? 8 : 16;
}

Bytes Dds(const DdsForm& f)
{
    const bool blocks = f.fourCc == kDxt1 || f.fourCc == kDxt5;
    Bytes out = {'D', 'D', 'S', ' '};
    const std::uint32_t flags = 0x1007 | (f.levels > 1 ? 0x20000 : 0) | (f.depth > 1 ? 0x800000 : 0) |
                                (blocks     ? 0x80000
                                 : f.fourCc ? 0
                                            : 0x8);
    const UINT across = blocks ? (f.width + 3) / 4 : f.width;
    const UINT texel = blocks || f.fourCc ? BlockBytes(f.fourCc) : f.bits / 8;
    const UINT pitch = blocks ? across * ((f.height + 3) / 4) * texel : across * texel;
    for (std::uint32_t v : {124u, flags, f.height, f.width, pitch, f.depth > 1 ? f.depth : 0, f.levels})
        PutLE(out, v, 4);
    out.resize(out.size() + 11 * 4, 0);
    const bool luminance = !f.fourCc && f.bits == 8;
    PutLE(out, 32, 4);
    PutLE(out, f.fourCc ? 0x4 : luminance ? 0x20000 : 0x41, 4);
    PutLE(out, f.fourCc, 4);
    PutLE(out, f.fourCc ? 0 : f.bits, 4);
    for (std::uint32_t mask : luminance  ? std::vector<std::uint32_t>{0xFF, 0, 0, 0}
                              : f.fourCc ? std::vector<std::uint32_t>{0, 0, 0, 0}
                                         : std::vector<std::uint32_t>{0xFF0000, 0xFF00, 0xFF, 0xFF000000})
        PutLE(out, mask, 4);
    const bool complex = f.levels > 1 || f.cube || f.depth > 1;
    PutLE(out, 0x1000 | (complex ? 0x8 : 0) | (f.levels > 1 ? 0x400000 : 0), 4);
    PutLE(out, f.cube ? 0x200 | f.faceBits : f.depth > 1 ? 0x200000 : 0, 4);
    out.resize(out.size() + 3 * 4, 0);
    const UINT faces = f.cube ? static_cast<UINT>(__builtin_popcount(f.faceBits)) : 1u;
    for (UINT face = 0; face < faces; ++face)
        for (UINT level = 0, w = f.width, h = f.height, d = f.depth; level < f.levels;
             ++level, w = std::max(w / 2, 1u), h = std::max(h / 2, 1u), d = std::max(d / 2, 1u)) {
            const UINT rows = blocks ? (h + 3) / 4 : h;
            const UINT rowBytes = blocks ? (w + 3) / 4 * texel : w * texel;
            for (UINT i = 0; i < rows * d; ++i)
                for (UINT x = 0; x < rowBytes; ++x)
                    out.push_back(Sample(static_cast<int>(x + face), static_cast<int>(i + level), 1));
        }
    return out;
}

class CheckedPictureTest : public resourcetest::CurrentDeviceTest {
protected:
    void SetUp() override
    {
        CurrentDeviceTest::SetUp();
        ASSERT_TRUE(com.ready);
    }

    Bytes SavedTexture(UINT width, UINT height, UINT levels, D3DFORMAT format, D3DXIMAGE_FILEFORMAT form)
    {
        return Saved(PatternTexture(device(), width, height, levels, format).Get(), form);
    }

    // The first level's surface in the form (D3DX here writes DDS of surfaces only).
    Bytes SavedSurface(UINT width, UINT height, D3DFORMAT format, D3DXIMAGE_FILEFORMAT form)
    {
        const SafeRelease<IDirect3DTexture9> texture = PatternTexture(device(), width, height, 1, format);
        SafeRelease<IDirect3DSurface9> surface;
        SafeRelease<ID3DXBuffer> buffer;
        if (!texture || FAILED(texture->GetSurfaceLevel(0, surface.Out())) ||
            FAILED(D3DXSaveSurfaceToFileInMemory(buffer.Out(), form, surface.Get(), nullptr, nullptr)))
            return {};
        const auto* data = static_cast<const std::uint8_t*>(buffer->GetBufferPointer());
        return Bytes(data, data + buffer->GetBufferSize());
    }

    // The forms the D3DX of the platform writes, and those made by hand; each passes the check.
    std::vector<Form> GoodForms()
    {
        std::vector<Form> forms = {
            {"PNG", Png(37, 23, 2)},
            {"JPEG", Jpeg(device(), 40, 30)},
            {"BMP 24-bit", Bmp(13, 7, 24)},
            {"BMP 32-bit", Bmp(8, 8, 32)},
            {"BMP 8-bit", IndexedBmp(9, 5, 8)},
            {"BMP 4-bit", IndexedBmp(7, 3, 4)},
            {"BMP 1-bit", IndexedBmp(33, 2, 1)},
            {"BMP 8-bit in runs", Rle8Bmp(16, 4)},
            {"TGA", Tga(5, 3, false)},
            {"TGA in runs", Tga(5, 3, true)},
            {"PPM", Text("P6\n# made here\n4 2\n255\n", 4 * 2 * 3)},
            {"PGM of 16-bit samples", Text("P5 3 3 65535\n", 3 * 3 * 2)},
            {"PFM", Text("PF\n2 2\n-1.0\n", 2 * 2 * 12)},
            {"HDR", Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n", 3 * 2 * 4)},
        };
        Bytes topDown = Bmp(6, 4, 24);
        Put(topDown, 22, static_cast<std::uint32_t>(-4));
        forms.push_back({"BMP top-down", topDown});
        // Forms seen in real files that none of our tools write.
        const Bytes jpeg = Jpeg(device(), 40, 30);
        forms.push_back(
            {"JPEG, stray bytes after a comment", AfterStart(jpeg, Segment(0xFE, 7, "hello\x01\x02\x03\x04\x05"))});
        forms.push_back({"JPEG, an APP13 16 bytes longer than it states",
                         AfterStart(jpeg, Segment(0xED, 2 + 24, std::string(40, '\x11')))});
        forms.push_back({"JPEG, an APP14 a byte longer than it states, then fill bytes",
                         AfterStart(jpeg, Segment(0xEE, 2 + 11, std::string("Adobe\0d\0\0\0\0\x01\xFF\xFF", 14)))});
        forms.push_back({"JPEG, a stuffed 0xFF among stray bytes",
                         AfterStart(jpeg, Segment(0xFE, 3, std::string("c\x01\xFF\x00\x02", 5)))});
        Bytes firstMarker = jpeg;
        EXPECT_EQ(firstMarker[2], 0xFF);
        firstMarker[2] = 0xFE; // FF D8 FE E0 ...
        forms.push_back({"JPEG, a damaged first marker", firstMarker});
        forms.push_back({"JPEG, a COM of length 0 and an APP0 of length 1 before the frame",
                         AfterStart(jpeg, Joined(Segment(0xFE, 0, ""), Segment(0xE0, 1, "")))});
        forms.push_back({"JPEG with a second picture after its end",
                         Joined(resourcetest::FixtureBytes(L"jpeg_baseline_444.jpg"),
                                resourcetest::FixtureBytes(L"jpeg_progressive.jpg"))});
        // Past the device's largest texture (16384 here): D3DX scales them to fit it.
        forms.push_back({"JPEG of 20,000 x 8", resourcetest::FixtureBytes(L"jpeg_wide_20000x8.jpg")});
        forms.push_back({"PNG of 17,000 x 3", Png(17000, 3, 2)});
        forms.push_back({"PNG of 65,535 x 1", Png(65535, 1, 6)});
        forms.push_back({"PNG of 1 x 65,535", Png(1, 65535, 0)});
        for (const wchar_t* name :
             {L"jpeg_baseline_444.jpg", L"jpeg_baseline_420.jpg", L"jpeg_baseline_422_optimised.jpg",
              L"jpeg_baseline_411_restarts.jpg", L"jpeg_progressive.jpg", L"jpeg_arithmetic.jpg",
              L"jpeg_arithmetic_progressive.jpg", L"jpeg_greyscale.jpg", L"jpeg_solid_progressive.jpg"})
            forms.push_back(
                {"JPEG by cjpeg: " + std::string(name, name + wcslen(name)), resourcetest::FixtureBytes(name)});
        forms.push_back({"BMP 8-bit, biClrUsed past 2^bits", WithField(IndexedBmp(9, 5, 8), 46, 305402420)});
        forms.push_back({"BMP 24-bit, biClrUsed of a table it has not", WithField(Bmp(13, 7, 24), 46, 305402420)});
        forms.push_back({"BMP 8-bit in runs, top-down", WithField(Rle8Bmp(16, 4), 22, static_cast<std::uint32_t>(-4))});
        const std::pair<const char*, DdsForm> dds[] = {
            {"A8R8G8B8", {24, 12}},
            {"R8G8B8, full chain", {16, 8, 5, 0, 24}},
            {"R5G6B5", {10, 6, 1, 0, 16}},
            {"L8", {9, 5, 1, 0, 8}},
            {"DXT1, full chain", {16, 16, 5, kDxt1}},
            {"DXT5 of an odd size", {13, 6, 1, kDxt5}},
            {"A16B16G16R16F", {8, 4, 1, kHalf4}},
            {"A32B32G32R32F", {4, 4, 3, kFloat4}},
            {"cube, full chain", {8, 8, 4, 0, 32, 1, true}},
            {"volume, full chain", {8, 4, 4, 0, 32, 4}},
            {"cube of five faces", {8, 8, 2, 0, 32, 1, true, 0x7C00}},
            {"cube of one face, -Z", {8, 8, 1, 0, 32, 1, true, 0x8000}},
        };
        for (const auto& [name, form] : dds)
            forms.push_back({std::string("DDS ") + name, Dds(form)});
        // D3DX reads rows packed whatever pitch or linear size is stated, and depth only for a volume.
        forms.push_back({"DDS R8G8B8, a DWORD-aligned pitch", WithField(Dds({3, 2, 1, 0, 24}), 20, 12)});
        forms.push_back({"DDS, a pitch past the bytes", WithField(Dds({24, 12}), 20, 0x10000000)});
        forms.push_back({"DDS DXT1, a linear size past the bytes", WithField(Dds({16, 16, 5, kDxt1}), 20, 0x10000000)});
        Bytes depth = WithField(Dds({8, 4}), 24, 4);
        Put(depth, 8, Get(depth, 8) | 0x800000);
        forms.push_back({"DDS 2D with DDSD_DEPTH", depth});
        forms.push_back({"DDS written by D3DX", SavedSurface(24, 12, D3DFMT_A8R8G8B8, D3DXIFF_DDS)});
        for (const auto& [name, form] : {std::pair{"BMP", D3DXIFF_BMP},
                                         {"DIB", D3DXIFF_DIB},
                                         {"TGA", D3DXIFF_TGA},
                                         {"PNG", D3DXIFF_PNG},
                                         {"JPEG", D3DXIFF_JPG},
                                         {"PPM", D3DXIFF_PPM},
                                         {"HDR", D3DXIFF_HDR},
                                         {"PFM", D3DXIFF_PFM}})
            forms.push_back({std::string(name) + " written by D3DX", SavedTexture(10, 6, 1, D3DFMT_A8R8G8B8, form)});
        return forms;
    }

    resourcetest::ComApartment com;
};

// Level 0's rows of texels (of blocks, for DXT), as bytes.
Bytes LevelTexels(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc = {};
    D3DLOCKED_RECT locked = {};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) ||
        FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return {};
    const bool blocks = desc.Format == D3DFMT_DXT1 || desc.Format == D3DFMT_DXT2 || desc.Format == D3DFMT_DXT3 ||
                        desc.Format == D3DFMT_DXT4 || desc.Format == D3DFMT_DXT5;
    const UINT texel = desc.Format == D3DFMT_A16B16G16R16F   ? 8
                       : desc.Format == D3DFMT_A32B32G32R32F ? 16
                       : blocks                              ? (desc.Format == D3DFMT_DXT1 ? 8 : 16)
                                                             : resourcetest::BytesPerTexel(desc.Format);
    const UINT rows = blocks ? (desc.Height + 3) / 4 : desc.Height;
    const UINT rowBytes = (blocks ? (desc.Width + 3) / 4 : desc.Width) * texel;
    Bytes texels;
    for (UINT y = 0; y < rows; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
        texels.insert(texels.end(), row, row + rowBytes);
    }
    texture->UnlockRect(0);
    return texels;
}

int g_created = 0;

HRESULT CountingCreator(IDirect3DDevice9*, const void*, UINT, const TextureRequest&, D3DXIMAGE_INFO*,
                        IDirect3DTexture9**)
{
    ++g_created;
    return E_FAIL;
}

// Bytes the check refuses: D3DX is not called, and every way in makes no texture of them.
void ExpectMissing(IDirect3DDevice9* device, const Bytes& bytes)
{
    EXPECT_NE(PictureFault(bytes.data(), bytes.size()), nullptr);
    g_created = 0;
    const TextureCreator before = SetTextureCreator(CountingCreator);
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(CreateCheckedTexture(device, bytes.data(), bytes.size(), TextureRequest(), nullptr, &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    ResourceCache cache;
    EXPECT_FALSE(cache.LoadTextureFromMemory(bytes.data(), static_cast<int>(bytes.size())).texture);
    EXPECT_EQ(g_created, 0);
    SetTextureCreator(before);
    TextureInfo info;
    EXPECT_FALSE(LoadWicPicture(device, bytes.data(), static_cast<UINT>(bytes.size()), PictureTextureExtent(), info));
    DecodedPicture decoded;
    EXPECT_FALSE(DecodeWicPicture(bytes.data(), static_cast<UINT>(bytes.size()), decoded));
}

} // namespace

TEST_F(CheckedPictureTest, EveryFormPassesAndLoadsAsD3DXLoadsIt)
{
    D3DCAPS9 caps = {};
    ASSERT_EQ(device()->GetDeviceCaps(&caps), D3D_OK);
    int taken = 0;
    int compared = 0;
    int oversized = 0;
    for (const Form& form : GoodForms()) {
        if (form.bytes.empty())
            continue; // a form this D3DX does not write
        SCOPED_TRACE(form.name);
        PictureSides sides;
        const char* fault = PictureFault(form.bytes.data(), form.bytes.size(), &sides);
        EXPECT_EQ(fault, nullptr) << fault;
        // At the image's own size: texels a larger texture adds are left unfilled. A picture past the largest
        // texture is scaled to fit it.
        const bool past = sides.width > caps.MaxTextureWidth || sides.height > caps.MaxTextureHeight;
        oversized += past;
        const DWORD filter = past ? D3DX_FILTER_TRIANGLE : D3DX_FILTER_NONE;
        const UINT extent = PictureTextureExtent();
        const Reference reference = D3DXPicture(device(), form.bytes, extent, filter);
        if (!reference.texture)
            continue; // D3DX here makes no texture of this form
        ++taken;
        TextureRequest request;
        request.width = request.height = extent;
        D3DXIMAGE_INFO image = {};
        SafeRelease<IDirect3DTexture9> checked;
        ASSERT_EQ(CreateCheckedTexture(device(), form.bytes.data(), form.bytes.size(), request, &image, checked.Out()),
                  S_OK);
        EXPECT_EQ(image.Width, reference.image.Width);
        EXPECT_EQ(image.Height, reference.image.Height);
        EXPECT_EQ(image.ImageFileFormat, reference.image.ImageFileFormat);
        EXPECT_EQ(checked->GetLevelCount(), reference.texture->GetLevelCount());
        D3DSURFACE_DESC want = {}, got = {};
        reference.texture->GetLevelDesc(0, &want);
        checked->GetLevelDesc(0, &got);
        EXPECT_EQ(got.Format, want.Format);
        EXPECT_EQ(got.Width, want.Width);
        EXPECT_EQ(got.Height, want.Height);
        // The same texels, where D3DX itself makes the same of the same bytes twice (of 1- and 4-bit bitmaps it
        // does not here).
        EXPECT_LE(got.Width, caps.MaxTextureWidth);
        EXPECT_LE(got.Height, caps.MaxTextureHeight);
        if (LevelTexels(reference.texture.Get()) ==
            LevelTexels(D3DXPicture(device(), form.bytes, extent, filter).texture.Get())) {
            EXPECT_TRUE(LevelTexels(checked.Get()) == LevelTexels(reference.texture.Get()));
            ++compared;
        }
    }
    EXPECT_GE(taken, 20);
    EXPECT_GE(compared, taken - 2);
    EXPECT_EQ(oversized, 4);
}

// The texel of level 0 at (x, y), of a 32-bit format, without alpha.
std::uint32_t TexelAt(IDirect3DTexture9* texture, UINT x, UINT y)
{
    D3DLOCKED_RECT locked = {};
    if (!texture || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return 0xDEADBEEF;
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
    std::uint32_t texel = 0;
    std::memcpy(&texel, row + 4 * x, 4);
    texture->UnlockRect(0);
    return texel & 0xFFFFFF;
}

// A texture made of the panorama: at most the largest texture, the whole picture scaled into it (red at its left
// end, blue at its right, grey between).
void ExpectPanorama(IDirect3DTexture9* texture, const D3DCAPS9& caps)
{
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, caps.MaxTextureWidth);
    EXPECT_LE(desc.Height, caps.MaxTextureHeight);
    const UINT y = desc.Height / 2;
    EXPECT_EQ(TexelAt(texture, 1, y), 0xFF0000u);
    EXPECT_EQ(TexelAt(texture, desc.Width / 2, y), 0x808080u);
    EXPECT_EQ(TexelAt(texture, desc.Width - 2, y), 0x0000FFu) << "the picture's right end";
}

// A picture wider than the device's largest texture is scaled to fit it every way a layer asks for it: with a
// filter or none, at its own size or in powers of two, as a picture, as frames (whose scales then say the whole
// texture) and as a picture of a target set.
TEST_F(CheckedPictureTest, APicturePastTheLargestTextureIsScaledToFitItEveryWayIn)
{
    D3DCAPS9 caps = {};
    ASSERT_EQ(device()->GetDeviceCaps(&caps), D3D_OK);
    const UINT width = caps.MaxTextureWidth + 3616, height = 4; // 20,000 here
    Bytes samples;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            const bool left = x < width / 10, right = x >= width - width / 10;
            const std::uint8_t grey = left || right ? 0 : 0x80;
            samples.insert(samples.end(), {left ? std::uint8_t(0xFF) : grey, grey, right ? std::uint8_t(0xFF) : grey});
        }
    const Bytes png = testsupport::EncodePng(static_cast<int>(width), static_cast<int>(height), 2, samples);
    for (const bool powersOfTwo : {false, true}) {
        SCOPED_TRACE(powersOfTwo ? "powers of two" : "any size");
        LimitPicturesToPowersOfTwo(powersOfTwo);
        TextureRequest request; // no filter
        request.width = request.height = PictureTextureExtent();
        D3DXIMAGE_INFO image = {};
        SafeRelease<IDirect3DTexture9> checked;
        ASSERT_EQ(CreateCheckedTexture(device(), png.data(), png.size(), request, &image, checked.Out()), S_OK);
        EXPECT_EQ(image.Width, width);
        ExpectPanorama(checked.Get(), caps);

        KR_DocResManager document;
        const TextureInfo picture =
            document.resourceCache->LoadTextureFromMemory(png.data(), static_cast<int>(png.size()));
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, height);
        ExpectPanorama(picture.texture.Get(), caps);
        int id = 1;
        for (const DWORD filter : {DWORD(D3DX_FILTER_NONE), DWORD(D3DX_FILTER_TRIANGLE)}) {
            const ResourceKey key(L"C:\\show\\panorama.png", id++);
            document.frameLists[key] = {ImageFrameBuffer::FromBytes(png.data(), static_cast<int>(png.size()), 0, L"")};
            const TextureFrames& frames = document.GetImageFrames(KR_FileLink3(key), filter);
            ASSERT_EQ(frames.textures.size(), 1u);
            EXPECT_EQ(frames.imageWidth, width);
            EXPECT_EQ(frames.uScale, 1.0f);
            EXPECT_EQ(frames.vScale, 1.0f);
            EXPECT_FLOAT_EQ(frames.PixelU(), 1.0f / static_cast<float>(width));
            ExpectPanorama(frames.textures[0].Get(), caps);
        }
        const GuidResourceKey set;
        document.frameLists[ResourceKeyFromGuid(set.guid)] = {
            ImageFrameBuffer::FromBytes(png.data(), static_cast<int>(png.size()), 0, L"")};
        ExpectPanorama(document.GetGuidTexture(set), caps);
    }
    LimitPicturesToPowersOfTwo(false);
}

TEST_F(CheckedPictureTest, DamagedBitmapHeadersAreMissingPictures)
{
    const Bytes bmp = Bmp(13, 7, 24);
    const Bytes indexed = IndexedBmp(9, 5, 8);
    const Bytes runs = Rle8Bmp(16, 4);
    const Bytes four = IndexedBmp(7, 3, 4);
    const Bytes row = Bmp(8, 1, 32);
    struct Case {
        const char* name;
        const Bytes& base;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"width past the rows", bmp, 18, 0x10000},
        {"huge width", bmp, 18, 0x7FFFFFFF},
        {"negative width", bmp, 18, 0xFFFFFFF3},
        {"height past the rows", bmp, 22, 8},
        {"huge height", bmp, 22, 0x10000007},
        {"top-down height past the rows", bmp, 22, static_cast<std::uint32_t>(-8)},
        {"huge top-down height", bmp, 22, 0x80000000},
        {"a row of 2^32 bits (2^27 pixels of 32 bits)", row, 18, 0x08000000},
        {"bit count 32 over 24-bit rows", bmp, 28, 32},
        {"bit count past any", bmp, 28, 0x1018},
        {"bit count zero", bmp, 28, 0},
        {"pixels' offset past the bytes", bmp, 10, 0x7FFFFFF0},
        {"header size past the bytes", bmp, 14, 0x10000028},
        {"colour table past the bytes", four, 28, 8},
        {"runs past the bytes", runs, 34, 0x1000},
        {"runs top-down past the bytes", WithField(runs, 22, static_cast<std::uint32_t>(-4)), 34, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = c.base;
        Put(damaged, c.at, c.value);
        ExpectMissing(device(), damaged);
        if (c.at >= 14)
            ExpectMissing(device(), Bytes(damaged.begin() + 14, damaged.end())); // the same as a bare DIB
    }
    ExpectMissing(device(), Cut(bmp, bmp.size() - 1));
    ExpectMissing(device(), Cut(bmp, 30));
    ExpectMissing(device(), Cut(indexed, 54 + 200));
    // A bare DIB's pixels follow the table it states (D3DX places them so), past the bytes here; of a BMP the
    // decoder reads 2^bits entries and finds the pixels where the file header says.
    const Bytes used = WithField(indexed, 46, 0x1000000);
    EXPECT_EQ(PictureFault(used.data(), used.size()), nullptr);
    ExpectMissing(device(), Bytes(used.begin() + 14, used.end()));
}

TEST_F(CheckedPictureTest, DamagedDdsHeadersAreMissingPictures)
{
    const Bytes plain = SavedSurface(24, 12, D3DFMT_A8R8G8B8, D3DXIFF_DDS);
    const Bytes chain = Dds({16, 16, 5, kDxt1});
    const Bytes slices = Dds({8, 4, 1, 0, 32, 4});
    ASSERT_FALSE(plain.empty());
    struct Case {
        const char* name;
        const Bytes& base;
        std::size_t at;
        std::uint32_t orMask; // or'ed into the dword (a flag the damage needs)
        std::size_t valueAt;  // then this dword written
        std::uint32_t value;
    };
    const Case cases[] = {
        {"width past the surface", plain, 0, 0, 16, 25},
        {"huge width", plain, 0, 0, 16, 0x10000040},
        {"height past the surface", plain, 0, 0, 12, 13},
        {"huge height", plain, 0, 0, 12, 0x01000000},
        {"level count past the bytes", plain, 8, 0x20000, 28, 2},
        {"level count past any chain", plain, 8, 0x20000, 28, 0xFFFFFFFF},
        {"depth past the bytes", slices, 0, 0, 24, 5},
        {"huge depth", slices, 0, 0, 24, 0x40000000},
        {"a plain picture made a cube", plain, 112, 0x200 | 0xFC00, 0, Get(plain, 0)},
        {"a cube without a face", plain, 112, 0x200, 0, Get(plain, 0)},
        {"a cube's faces past the bytes", Dds({8, 8, 1, 0, 32, 1, true, 0x7C00}), 112, 0x8000, 0, Get(plain, 0)},
        {"bit count past any", plain, 0, 0, 88, 0x10000020},
        {"bit count 64", plain, 0, 0, 88, 64},
        {"pixel format of no decoder", plain, 80, 0x4, 84, 0x31545844 ^ 0x01000000}, // "DXT0"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = c.base;
        Put(damaged, c.at, Get(damaged, c.at) | c.orMask);
        Put(damaged, c.valueAt, c.value);
        ExpectMissing(device(), damaged);
    }
    ExpectMissing(device(), Cut(chain, chain.size() - 1)); // the last level cut short
    ExpectMissing(device(), Cut(plain, 100));
}

TEST_F(CheckedPictureTest, DamagedHeadersOfTheOtherFormsAreMissingPictures)
{
    const Bytes png = Png(37, 23, 2);
    const Bytes jpeg = Jpeg(device(), 40, 30);
    Bytes wide = png;
    wide[16] = 0x01; // width 2^24 + 37
    const std::size_t frame = FrameAt(jpeg);
    ASSERT_NE(frame, 0u);
    Bytes tall = jpeg;
    tall[frame + 5] = 0xFF; // height 65,280 and more
    // 8192 x 16384 in a few hundred bytes, and each side of it: a Huffman-coded frame takes a bit a block at least.
    const auto sides = [&](std::uint16_t width, std::uint16_t height) {
        Bytes sized = jpeg;
        sized[frame + 5] = static_cast<std::uint8_t>(height >> 8);
        sized[frame + 6] = static_cast<std::uint8_t>(height);
        sized[frame + 7] = static_cast<std::uint8_t>(width >> 8);
        sized[frame + 8] = static_cast<std::uint8_t>(width);
        return sized;
    };
    Bytes components = jpeg;
    components[frame + 9] = 10;
    // 4096 x 4096 padded to its blocks at a bit each (at most 3 x 512 x 512 / 8 bytes): after its end, and in
    // comments before its frame, which hold no scan data.
    const Bytes padded = Joined(sides(4096, 4096), Bytes(98304, 0));
    const Bytes comment = Segment(0xFE, 65535, std::string(65533, 'c'));
    const Bytes comments = AfterStart(sides(4096, 4096), Joined(comment, comment));
    const Form cases[] = {
        {"JPEG of a few hundred bytes stating 8192 x 16384", sides(8192, 16384)},
        {"JPEG stating 16384 x 8192", sides(16384, 8192)},
        {"JPEG stating 4096 x 4096", sides(4096, 4096)},
        {"JPEG stating 4096 x 4096, padded after its end", padded},
        {"JPEG stating 4096 x 4096, padded in comments", comments},
        {"JPEG stating 65,535 x 2,048", sides(65535, 2048)},
        {"JPEG whose frame's components run past its segment", components},
        {"PNG of a huge width", wide},
        {"PNG without its header", Cut(png, 20)},
        {"JPEG of a huge height", tall},
        {"JPEG without its frame", Cut(jpeg, 20)},
        {"TGA past the bytes", Cut(Tga(5, 3, false), 18 + 44)},
        {"TGA of an unknown type",
         [] {
             Bytes tga = Tga(5, 3, false);
             tga[2] = 4;
             return tga;
         }()},
        {"PPM past the bytes", Text("P6 4 2 255\n", 4 * 2 * 3 - 1)},
        {"PPM of a huge width", Text("P6 999999999 2 255\n", 64)},
        {"PPM of a number past any", Text("P6 99999999999999 2 255\n", 64)},
        {"PFM past the bytes", Text("PF\n2 2\n-1.0\n", 2 * 2 * 12 - 1)},
        {"HDR of more than 2^27 pixels", Text("#?RADIANCE\n\n-Y 20000 +X 7000\n", 64)},
        {"HDR without the end of its header", Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", 0)},
        {"bytes of no picture", Text("GIF89a", 64)},
    };
    for (const Form& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMissing(device(), c.bytes);
    }
}

TEST_F(CheckedPictureTest, APictureFileIsReadOnceAndCheckedAsStoredBytesAre)
{
    wchar_t folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    Bytes damaged = Dds({24, 12});
    Put(damaged, 16, 0x10000040); // the width that had D3DX read past the bytes
    ResourceCache cache;
    for (const auto& [name, bytes] : {std::pair{L"good.bmp", Bmp(13, 7, 24)}, {L"damaged.dds", damaged}}) {
        const std::wstring path = std::wstring(folder) + L"velmora_checked_" + name;
        FILE* file = _wfopen(path.c_str(), L"wb");
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        const TextureInfo loaded = cache.LoadTextureFromFile(path);
        EXPECT_EQ(loaded.texture != nullptr, bytes.size() != damaged.size()) << path.size();
        if (loaded.texture)
            ExpectSameTexture(D3DXPicture(device(), bytes, PictureTextureExtent()), loaded);
        DeleteFileW(path.c_str());
    }
}
