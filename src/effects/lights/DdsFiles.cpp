/*
 * Turns DDS bytes into V8U8 textures and back, and builds A8R8G8B8 files in memory. The parser
 * only points a V8U8Image into the caller's bytes, so they must outlive it; texture creation
 * parses first and then copies rows into the locked levels. The writers share one header builder,
 * and reading back and creating share LevelOffset, so a level lies at the same place in both
 * directions. Failures come back as false, an empty vector or a null texture.
 */
#include "effects/lights/DdsFiles.h"

#include "render/D3DUtils.h"
#include "render/RenderGlobals.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kMagic = 0x20534444; // "DDS "
constexpr std::size_t kHeaderSize = 4 + 124;
constexpr std::uint32_t kBumpDuDv = 0x00080000;
constexpr std::uint32_t kFourCC = 0x00000004;
constexpr std::uint32_t kMaxSide = 16384;     // of a texture read back
constexpr std::uint64_t kMaxTexels = 1u << 27; // of a file, as of any picture

// Copies instead of casting, so the offset needs no alignment. The caller makes sure that offset +
// 4 is still inside the bytes.
std::uint32_t Word(const std::uint8_t* bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes + offset, sizeof(v));
    return v;
}

void PutWord(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t v)
{
    std::memcpy(out.data() + offset, &v, sizeof(v));
}

// A shift can take the shorter side to 0, so each side is held at 1: 8 x 2 texels give 32, 8, 4
// and 2 bytes for levels 0 to 3. The product is made in 64 bits so that large sides do not wrap.
std::uint64_t LevelBytes(std::uint32_t width, std::uint32_t height, std::uint32_t level)
{
    return std::uint64_t{std::max(width >> level, 1u)} * std::max(height >> level, 1u) * 2;
}

} // namespace

// Adds up the levels before this one. For 4 x 4 texels the levels start at 0, 32 and 40; asking
// for the level count itself, 3, gives 42, the size of all texels, which ReadV8U8Dds uses to size
// its file.
std::size_t V8U8Image::LevelOffset(std::uint32_t level) const
{
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < level; ++i)
        offset += LevelBytes(width, height, i);
    return static_cast<std::size_t>(offset);
}

bool ParseV8U8Dds(const void* data, std::size_t size, V8U8Image& image)
{
    // Cleared first, so after a failed parse the caller holds no levels and no pointer from an
    // earlier file.
    image = V8U8Image();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The null and size tests must stay in front: they keep this and the later header reads, which
    // end at byte 100, inside the buffer.
    if (!bytes || size < kHeaderSize || Word(bytes, 0) != kMagic || Word(bytes, 4) != 124)
        return false;
    const std::uint32_t height = Word(bytes, 12), width = Word(bytes, 16), mipCount = Word(bytes, 28);
    // The pixel format starts at byte 4 + 72.
    const std::uint32_t flags = Word(bytes, 80), fourCC = Word(bytes, 84), bits = Word(bytes, 88);
    const bool bump = (flags & kBumpDuDv) && bits == 16 && Word(bytes, 92) == 0xFF && Word(bytes, 96) == 0xFF00;
    const bool numbered = (flags & kFourCC) && fourCC == D3DFMT_V8U8;
    // The area is compared in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass
    // the limit.
    if (!(bump || numbered) || width == 0 || height == 0 || std::uint64_t{width} * height > kMaxTexels)
        return false;
    const std::uint64_t available = size - kHeaderSize;
    std::uint64_t used = 0;
    std::uint32_t levels = 0;
    // A count of 0 is read as one level. Fifteen levels take a side of 16384 down to 1, and the
    // limit also keeps the shifts in LevelBytes below 32.
    const std::uint32_t wanted = std::clamp(mipCount, 1u, 15u);
    // Takes whole levels as long as they fit: a 4 x 4 file that claims three levels but has 41
    // bytes of texels keeps two (32 + 8), as the third would end at 42.
    while (levels < wanted && used + LevelBytes(width, height, levels) <= available) {
        used += LevelBytes(width, height, levels);
        ++levels;
    }
    if (levels == 0)
        return false;
    image.width = width;
    image.height = height;
    image.levels = levels;
    image.texels = bytes + kHeaderSize;
    return true;
}

namespace {

// The header of width x height texels of the given bits in the given number of levels, with the pixel format's
// flags and masks.
std::vector<std::uint8_t> DdsHeader(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t flags,
                                    const std::uint32_t (&masks)[4], std::uint32_t levels = 1)
{
    // Filled with zeros, so the header fields not written below are 0.
    std::vector<std::uint8_t> out(kHeaderSize, 0);
    PutWord(out, 0, kMagic);
    PutWord(out, 4, 124);
    // caps, height, width, pitch, pixel format, and the level count when there are more levels than one
    PutWord(out, 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | (levels > 1 ? 0x20000 : 0));
    PutWord(out, 12, height);
    PutWord(out, 16, width);
    PutWord(out, 20, width * bits / 8);
    PutWord(out, 28, levels);
    PutWord(out, 76, 32);
    PutWord(out, 80, flags);
    PutWord(out, 88, bits);
    for (int i = 0; i < 4; ++i)
        PutWord(out, 92 + 4 * static_cast<std::size_t>(i), masks[i]);
    PutWord(out, 108, 0x1000 | (levels > 1 ? 0x400008 : 0)); // a texture, with its smaller levels
    return out;
}

// The file gets the length asked for, whatever the vector holds: missing texels stay 0 and surplus
// ones are left out.
template <class Texel>
std::vector<std::uint8_t> WithTexels(std::vector<std::uint8_t> header, std::size_t bytes, const std::vector<Texel>& texels)
{
    header.resize(kHeaderSize + bytes, 0);
    std::memcpy(header.data() + kHeaderSize, texels.data(), std::min(bytes, texels.size() * sizeof(Texel)));
    return header;
}

} // namespace

std::vector<std::uint8_t> WriteV8U8Dds(std::uint32_t width, std::uint32_t height, const std::vector<std::int8_t>& dudv)
{
    // The same flag and masks that ParseV8U8Dds tests for, so a file written here is recognised
    // when read again. The low byte is du, the high byte dv.
    return WithTexels(DdsHeader(width, height, 16, kBumpDuDv, {0xFF, 0xFF00, 0, 0}), std::size_t{width} * height * 2,
                      dudv);
}

std::vector<std::uint8_t> WriteArgbDds(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& argb)
{
    constexpr std::uint32_t kRgbWithAlpha = 0x40 | 0x1;
    return WithTexels(DdsHeader(width, height, 32, kRgbWithAlpha, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
                      std::size_t{width} * height * 4, argb);
}

std::vector<std::uint8_t> ReadV8U8Dds(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc = {};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_V8U8 || desc.Width == 0 ||
        desc.Height == 0 || desc.Width > kMaxSide || desc.Height > kMaxSide)
        return {};
    const std::uint32_t levels = std::clamp<std::uint32_t>(texture->GetLevelCount(), 1u, 15u);
    // Serves only to work out the level offsets; its texel pointer stays null.
    V8U8Image image;
    image.width = desc.Width;
    image.height = desc.Height;
    image.levels = levels;
    std::vector<std::uint8_t> file = DdsHeader(desc.Width, desc.Height, 16, kBumpDuDv, {0xFF, 0xFF00, 0, 0}, levels);
    file.resize(kHeaderSize + image.LevelOffset(levels));
    for (std::uint32_t level = 0; level < levels; ++level) {
        D3DLOCKED_RECT locked = {};
        // A texture that cannot be locked ends here with an empty result. No level stays locked,
        // since each one is unlocked before the next.
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
            return {};
        const std::uint32_t w = std::max(image.width >> level, 1u), h = std::max(image.height >> level, 1u);
        std::uint8_t* to = file.data() + kHeaderSize + image.LevelOffset(level);
        // Locked rows lie Pitch bytes apart, which can be more than their texels take, while rows
        // in the file are packed: with w = 5 each row copies 10 bytes and the source still steps
        // by Pitch.
        for (std::uint32_t row = 0; row < h; ++row)
            std::memcpy(to + std::size_t{row} * w * 2,
                        static_cast<const std::uint8_t*>(locked.pBits) +
                            static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                        std::size_t{w} * 2);
        texture->UnlockRect(level);
    }
    return file;
}

namespace {

// One level of at most the device's largest texture, of the image's level 0 sampled at the nearest texel.
SafeRelease<IDirect3DTexture9> CreateScaledV8U8Texture(const V8U8Image& image, std::uint32_t width,
                                                       std::uint32_t height)
{
    SafeRelease<IDirect3DTexture9> texture;
    D3DLOCKED_RECT locked = {};
    if (FAILED(CurrentDevice->CreateTexture(width, height, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, texture.Out(),
                                            nullptr)) ||
        FAILED(texture->LockRect(0, &locked, nullptr, 0)))
        return SafeRelease<IDirect3DTexture9>();
    for (std::uint32_t y = 0; y < height; ++y) {
        // The division must drop its fraction before the row length multiplies, or the pointer
        // would land inside a row. From 3000 rows to 2048, y = 3 gives 9000 / 2048 = 4, so row 4
        // is taken.
        const std::uint8_t* from = image.texels + std::uint64_t{y} * image.height / height * image.width * 2;
        auto* to = static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch;
        for (std::uint32_t x = 0; x < width; ++x)
            std::memcpy(to + std::size_t{x} * 2, from + std::uint64_t{x} * image.width / width * 2, 2);
    }
    texture->UnlockRect(0);
    return texture;
}

} // namespace

SafeRelease<IDirect3DTexture9> CreateV8U8Texture(const void* bytes, std::size_t size)
{
    SafeRelease<IDirect3DTexture9> texture;
    V8U8Image image;
    UINT largestWidth = 0, largestHeight = 0;
    if (!ParseV8U8Dds(bytes, size, image) || !GetLargestTexture(CurrentDevice, largestWidth, largestHeight))
        return SafeRelease<IDirect3DTexture9>();
    // A map past the largest texture is scaled to fit it.
    if (image.width > largestWidth || image.height > largestHeight)
        return CreateScaledV8U8Texture(image, std::min<std::uint32_t>(image.width, largestWidth),
                                       std::min<std::uint32_t>(image.height, largestHeight));
    // The managed pool allows the locks below and keeps the texture through a device reset.
    if (FAILED(CurrentDevice->CreateTexture(image.width, image.height, image.levels, 0, D3DFMT_V8U8, D3DPOOL_MANAGED,
                                            texture.Out(), nullptr)))
        return SafeRelease<IDirect3DTexture9>();
    for (std::uint32_t level = 0; level < image.levels; ++level) {
        D3DLOCKED_RECT locked = {};
        if (FAILED(texture->LockRect(level, &locked, nullptr, 0)))
            return SafeRelease<IDirect3DTexture9>();
        const std::uint32_t w = std::max(image.width >> level, 1u), h = std::max(image.height >> level, 1u);
        // The file's rows are packed, so the source steps by w * 2 bytes while the target steps by
        // the texture's own pitch.
        const std::uint8_t* from = image.texels + image.LevelOffset(level);
        for (std::uint32_t row = 0; row < h; ++row)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                        from + std::size_t{row} * w * 2, std::size_t{w} * 2);
        texture->UnlockRect(level);
    }
    return texture;
}
