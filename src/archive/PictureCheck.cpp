#include "archive/PictureCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using u64 = std::uint64_t;

constexpr u64 kMaxPixels = u64(1) << 27;

struct Bytes {
    const unsigned char* at;
    std::size_t size;
    PictureSides* sides; // where the sides the header states go, or null

    bool Has(u64 offset, u64 length) const { return offset <= size && length <= size - offset; }
    std::uint32_t U8(std::size_t i) const { return at[i]; }
    std::uint32_t U16(std::size_t i) const { return at[i] | at[i + 1] << 8; }
    std::uint32_t U32(std::size_t i) const { return U16(i) | U16(i + 2) << 16; }
    std::uint32_t Be16(std::size_t i) const { return at[i] << 8 | at[i + 1]; }
    std::uint32_t Be32(std::size_t i) const { return Be16(i) << 16 | Be16(i + 2); }
    bool Starts(const char* text) const
    {
        const std::size_t length = std::strlen(text);
        return size >= length && std::memcmp(at, text, length) == 0;
    }
};

// Notes the sides the header states.
void NoteSides(const Bytes& b, u64 width, u64 height)
{
    if (b.sides)
        *b.sides = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// Null when a picture of this size is within the bound on its pixels, at any side its format states (D3DX scales
// a picture past the device's largest texture to fit it); the sides noted. The sides are below 2^32 each.
const char* SizeFault(const Bytes& b, u64 width, u64 height, u64 depth = 1)
{
    NoteSides(b, width, height);
    if (width * height > kMaxPixels || width * height * depth > kMaxPixels)
        return "more than 2^27 pixels";
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// DDS

constexpr std::uint32_t FourCc(const char (&c)[5])
{
    return std::uint32_t(std::uint8_t(c[0])) | std::uint32_t(std::uint8_t(c[1])) << 8 |
           std::uint32_t(std::uint8_t(c[2])) << 16 | std::uint32_t(std::uint8_t(c[3])) << 24;
}

constexpr std::size_t kDdsHeader = 128; // "DDS " and the 124-byte header
constexpr std::uint32_t kDdsMipCount = 0x20000;
constexpr std::uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCc = 0x4, kPfIndexed8 = 0x20, kPfRgb = 0x40,
                        kPfLuminance = 0x20000, kPfBumpDuDv = 0x80000;
constexpr std::uint32_t kCaps2Cube = 0x200, kCaps2FirstFace = 0x400, kCaps2LastFace = 0x8000, kCaps2Volume = 0x200000;

// How a level's bytes follow from its size: blocks of blockWidth x blockHeight pixels, blockBytes each.
struct DdsLayout {
    unsigned blockWidth = 1, blockHeight = 1, blockBytes = 0;
    u64 palette = 0; // bytes between the header and the first surface
};

bool LayoutOfFourCc(std::uint32_t code, DdsLayout& layout)
{
    switch (code) {
    case FourCc("DXT1"): layout = {4, 4, 8}; return true;
    case FourCc("DXT2"):
    case FourCc("DXT3"):
    case FourCc("DXT4"):
    case FourCc("DXT5"): layout = {4, 4, 16}; return true;
    case FourCc("UYVY"):
    case FourCc("YUY2"):
    case FourCc("RGBG"):
    case FourCc("GRGB"): layout = {2, 1, 4}; return true;
    case 111: // R16F
        layout = {1, 1, 2};
        return true;
    case 112: // G16R16F
    case 114: // R32F
        layout = {1, 1, 4};
        return true;
    case 36:  // A16B16G16R16
    case 110: // Q16W16V16U16
    case 113: // A16B16G16R16F
    case 115: // G32R32F
        layout = {1, 1, 8};
        return true;
    case 116: // A32B32G32R32F
        layout = {1, 1, 16};
        return true;
    default: return false;
    }
}

const char* DdsLayoutFault(const Bytes& b, DdsLayout& layout)
{
    const std::uint32_t flags = b.U32(80);
    if (flags & kPfFourCc)
        return LayoutOfFourCc(b.U32(84), layout) ? nullptr : "a pixel format no decoder takes";
    const std::uint32_t bits = b.U32(88);
    if (flags & kPfIndexed8) {
        layout = {1, 1, 1, 256 * 4};
        return nullptr;
    }
    if (!(flags & (kPfRgb | kPfLuminance | kPfAlpha | kPfAlphaPixels | kPfBumpDuDv)))
        return "a pixel format no decoder takes";
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "a pixel size no decoder takes";
    layout = {1, 1, bits / 8};
    return nullptr;
}

u64 LevelBytes(const DdsLayout& layout, u64 width, u64 height, u64 depth)
{
    const u64 across = (width + layout.blockWidth - 1) / layout.blockWidth;
    const u64 down = (height + layout.blockHeight - 1) / layout.blockHeight;
    return across * down * layout.blockBytes * depth;
}

u64 Half(u64 value)
{
    return value > 1 ? value / 2 : 1;
}

// The faces a cube's bits name (D3DX counts them and loads the first).
u64 CubeFaces(std::uint32_t caps2)
{
    u64 faces = 0;
    for (std::uint32_t bit = kCaps2FirstFace; bit <= kCaps2LastFace; bit <<= 1)
        faces += (caps2 & bit) != 0;
    return faces;
}

// The surfaces are counted as D3DX reads them: every level of every face (or slice) in packed rows, whatever
// pitch or linear size the header states; depth only for a volume.
const char* DdsFault(const Bytes& b)
{
    if (b.size < kDdsHeader)
        return "a DDS header past the bytes";
    const std::uint32_t flags = b.U32(8), caps2 = b.U32(112);
    const u64 height = b.U32(12), width = b.U32(16);
    const bool volume = caps2 & kCaps2Volume;
    const u64 depth = volume && b.U32(24) ? b.U32(24) : 1;
    const u64 levels = (flags & kDdsMipCount) && b.U32(28) ? b.U32(28) : 1;
    const u64 faces = (caps2 & kCaps2Cube) ? CubeFaces(caps2) : 1;
    if (!width || !height)
        return "an empty DDS picture";
    // D3DX reads the first face of a cube of none, past the bytes it counted for no face.
    if (!faces)
        return "a DDS cube without a face";
    if (const char* fault = SizeFault(b, width, height, depth))
        return fault;
    // D3DX counts the stated levels whether or not the flag says they are there.
    if (b.U32(28) > 32)
        return "more DDS levels than a chain has";
    DdsLayout layout;
    if (const char* fault = DdsLayoutFault(b, layout))
        return fault;
    u64 total = 0;
    for (u64 level = 0, w = width, h = height, d = depth; level < levels;
         ++level, w = Half(w), h = Half(h), d = Half(d))
        total += LevelBytes(layout, w, h, d);
    if (!b.Has(kDdsHeader, layout.palette + total * faces))
        return "DDS surfaces past the bytes";
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// BMP and DIB: the info header at `info`; the pixels at `pixels`, or after the colour table when it is zero (a DIB)

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiAlphaBitFields = 6;

bool IsInfoSize(std::uint32_t size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

bool IsBitCount(std::uint32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool CompressionFits(std::uint32_t compression, std::uint32_t bits)
{
    switch (compression) {
    case kBiRgb: return true;
    case kBiRle8: return bits == 8;
    case kBiRle4: return bits == 4;
    case kBiBitFields:
    case kBiAlphaBitFields: return bits == 16 || bits == 32;
    default: return false;
    }
}

struct DibHeader {
    std::uint32_t headerSize = 0, compression = kBiRgb, bits = 0, used = 0, imageSize = 0;
    std::int64_t width = 0, height = 0;
};

DibHeader ReadDibHeader(const Bytes& b, std::size_t info)
{
    DibHeader h;
    h.headerSize = b.U32(info);
    if (h.headerSize == 12) {
        h.width = b.U16(info + 4);
        h.height = b.U16(info + 6);
        h.bits = b.U16(info + 10);
        return h;
    }
    h.width = static_cast<std::int32_t>(b.U32(info + 4));
    h.height = static_cast<std::int32_t>(b.U32(info + 8));
    h.bits = b.U16(info + 14);
    h.compression = b.U32(info + 16);
    h.imageSize = b.U32(info + 20);
    h.used = b.U32(info + 32);
    return h;
}

// The colour masks a 40-byte header keeps after itself; the longer headers hold them.
u64 MaskBytes(const DibHeader& h)
{
    if (h.headerSize != 40)
        return 0;
    return h.compression == kBiBitFields ? 12 : h.compression == kBiAlphaBitFields ? 16 : 0;
}

// The colour table's entries as the header states them: a bare DIB's pixels follow them (D3DX places them so).
u64 TableEntries(const DibHeader& h)
{
    if (h.used)
        return h.used;
    return h.bits <= 8 ? u64(1) << h.bits : 0;
}

// The entries a decoder reads: at most 2^bits for 8 bits or fewer, however many the header states; none above.
u64 TableEntriesRead(const DibHeader& h)
{
    if (h.bits > 8)
        return 0;
    const u64 most = u64(1) << h.bits;
    return h.used && h.used < most ? h.used : most;
}

const char* DibFault(const Bytes& b, std::size_t info, u64 pixels)
{
    if (!b.Has(info, 4) || !IsInfoSize(b.U32(info)) || !b.Has(info, b.U32(info)))
        return "a bitmap header past the bytes";
    const DibHeader h = ReadDibHeader(b, info);
    const u64 rows = h.height < 0 ? u64(-h.height) : u64(h.height);
    if (h.width <= 0 || !rows)
        return "an empty bitmap";
    if (const char* fault = SizeFault(b, u64(h.width), rows))
        return fault;
    if (!IsBitCount(h.bits) || !CompressionFits(h.compression, h.bits))
        return "a bit count no decoder takes";
    // The decoders count a row's bits in 32 bits.
    if (u64(h.width) * h.bits + 31 > UINT32_MAX)
        return "a bitmap row past 2^32 bits";
    // A top-down run-length bitmap, which the format forbids, the decoder draws within its bytes as it draws any.
    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
    const u64 table = info + h.headerSize + MaskBytes(h);
    const u64 entry = h.headerSize == 12 ? 3 : 4;
    if (!b.Has(0, table + TableEntriesRead(h) * entry))
        return "a colour table past the bytes";
    const u64 start = pixels ? pixels : table + TableEntries(h) * entry;
    const u64 rowBytes = (u64(h.width) * h.bits + 31) / 32 * 4;
    if (!b.Has(start, rle ? h.imageSize : rowBytes * rows))
        return "bitmap rows past the bytes";
    return nullptr;
}

const char* BmpFault(const Bytes& b)
{
    if (b.size < 18)
        return "a bitmap header past the bytes";
    return DibFault(b, 14, b.U32(10));
}

// ---------------------------------------------------------------------------------------------------------------
// PNG and JPEG: the decoders read their own streams; the picture's size is bounded

const char* PngFault(const Bytes& b)
{
    if (!b.Has(8, 25) || b.Be32(8) != 13 || std::memcmp(b.at + 12, "IHDR", 4) != 0)
        return "a PNG header past the bytes";
    return SizeFault(b, b.Be32(16), b.Be32(20));
}

bool IsFrameMarker(unsigned marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Frames SOF0 to SOF3 and SOF5 to SOF7; the others are arithmetic-coded.
bool IsHuffmanFrame(unsigned marker)
{
    return marker <= 0xC7 && marker != 0xC4;
}

// The blocks a frame header's components hold (in 8 x 8 pixels), counted from its sampling factors; a factor the
// format does not allow (0, or past 4), which the decoder refuses, counts as 1.
u64 JpegBlocks(const Bytes& b, std::size_t at)
{
    const u64 height = b.Be16(at + 5), width = b.Be16(at + 7);
    // A component's sampling factor along an axis (0 across, 1 down).
    const auto factor = [&](std::size_t c, int axis) {
        const std::uint32_t sampling = b.U8(at + 11 + 3 * c), f = axis ? sampling & 0xF : sampling >> 4;
        return f >= 1 && f <= 4 ? f : 1u;
    };
    const std::size_t components = b.U8(at + 9);
    std::uint32_t most[2] = {1, 1};
    for (std::size_t c = 0; c < components; ++c)
        for (int axis = 0; axis < 2; ++axis)
            most[axis] = std::max(most[axis], factor(c, axis));
    u64 blocks = 0;
    for (std::size_t c = 0; c < components; ++c) {
        const u64 across = (width * factor(c, 0) + most[0] - 1) / most[0];
        const u64 down = (height * factor(c, 1) + most[1] - 1) / most[1];
        blocks += (across + 7) / 8 * ((down + 7) / 8);
    }
    return blocks;
}

bool IsStandaloneMarker(unsigned marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

// The bytes from `at` that are no marker, up to the next 0xFF or the end.
std::size_t RunToMarker(const Bytes& b, std::size_t at)
{
    const void* next = std::memchr(b.at + at, 0xFF, b.size - at);
    return next ? static_cast<std::size_t>(static_cast<const unsigned char*>(next) - b.at) : b.size;
}

// The next segment's marker from `at` on, as the decoder finds it: bytes that are no marker (stray bytes, a stuffed
// 0xFF 0x00) skipped up to the next 0xFF, fill bytes 0xFF and markers standing alone too; the end of the bytes when
// there is none.
std::size_t NextSegment(const Bytes& b, std::size_t at)
{
    while (b.Has(at, 2)) {
        const unsigned marker = b.at[at + 1];
        if (b.at[at] != 0xFF)
            at = RunToMarker(b, at);
        else if (marker == 0xFF || marker == 0x00 || IsStandaloneMarker(marker))
            at += marker == 0xFF ? 1 : 2;
        else
            return at;
    }
    return b.size;
}

// Where the segment at `at` (its marker, its length, its bytes) ends, as the decoder skips it: a length of 0 or 1
// leaves nothing to skip, and the decoder goes on right after the length field.
u64 SegmentEnd(const Bytes& b, std::size_t at)
{
    const u64 length = b.Be16(at + 2);
    return at + 2 + std::max<u64>(length, 2);
}

// The entropy-coded bytes of the scans from the first scan header at `at` to the end-of-image marker, or to the
// end of the bytes where there is none: the bytes after each scan header up to the next marker that is no restart
// or stuffed 0xFF. The segments between scans, and the bytes after the picture's end, hold no blocks.
u64 JpegScanBytes(const Bytes& b, std::size_t at)
{
    u64 coded = 0;
    bool inScan = false;
    while (at < b.size) {
        if (b.at[at] != 0xFF) {
            const std::size_t next = RunToMarker(b, at);
            coded += inScan ? next - at : 0;
            at = next;
            continue;
        }
        if (!b.Has(at, 2))
            break;
        const unsigned marker = b.at[at + 1];
        if (marker == 0xFF) { // a fill byte
            ++at;
        } else if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7)) { // a stuffed 0xFF, a restart
            coded += inScan ? 2 : 0;
            at += 2;
        } else if (marker == 0xD9) {
            break;
        } else if (IsStandaloneMarker(marker)) {
            at += 2;
        } else {
            if (!b.Has(at + 2, 2))
                break;
            const u64 end = SegmentEnd(b, at);
            if (end >= b.size)
                break;
            at = static_cast<std::size_t>(end);
            inScan = marker == 0xDA;
        }
    }
    return coded;
}

// The frame header of the segment at `at`: its components within its segment, its size within the bounds, and,
// when Huffman-coded, no more blocks than its scans can hold. Huffman coding gives every block of every component
// at least one bit, so scans of fewer than blocks / 8 bytes mean a damaged header (the decoder would build the
// whole picture from nothing).
const char* JpegFrameFault(const Bytes& b, std::size_t at)
{
    const std::uint32_t length = b.Be16(at + 2);
    if (length < 8 || length < 8 + 3 * u64(b.U8(at + 9)))
        return "a JPEG frame header past its segment";
    if (const char* fault = SizeFault(b, b.Be16(at + 7), b.Be16(at + 5)))
        return fault;
    if (!IsHuffmanFrame(b.U8(at + 1)))
        return nullptr;
    // On to the first scan header, segment by segment as the walk to the frame goes.
    u64 coded = 0;
    for (std::size_t scan = NextSegment(b, static_cast<std::size_t>(SegmentEnd(b, at))); b.Has(scan, 4);
         scan = NextSegment(b, static_cast<std::size_t>(std::min<u64>(SegmentEnd(b, scan), b.size)))) {
        if (b.at[scan + 1] == 0xDA) {
            coded = JpegScanBytes(b, scan);
            break;
        }
        if (b.at[scan + 1] == 0xD9)
            break;
    }
    return coded < JpegBlocks(b, at) / 8 ? "a JPEG frame larger than its scans can hold" : nullptr;
}

// The segments up to the frame header, walked as the decoder walks them from the start-of-image marker on
// (NextSegment); a segment stating a length of 0 or 1 ends at its length.
const char* JpegFault(const Bytes& b)
{
    for (std::size_t at = NextSegment(b, 2); b.Has(at, 4);
         at = NextSegment(b, static_cast<std::size_t>(SegmentEnd(b, at)))) {
        const unsigned marker = b.at[at + 1];
        if (marker == 0xD9 || marker == 0xDA)
            break;
        if (IsFrameMarker(marker))
            return b.Has(at + 2, b.Be16(at + 2)) ? JpegFrameFault(b, at) : "a JPEG frame header past the bytes";
        if (SegmentEnd(b, at) > b.size)
            break;
    }
    return "a JPEG without its frame header";
}

// ---------------------------------------------------------------------------------------------------------------
// Text headers: Netpbm, PFM and Radiance HDR

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads the header's next number (whitespace and # comments before it); false past the bytes or when not one.
bool NextNumber(const Bytes& b, std::size_t& at, u64& value)
{
    while (at < b.size && (b.at[at] == '#' || IsSpace(b.at[at]))) {
        if (b.at[at] == '#')
            while (at < b.size && b.at[at] != '\n')
                ++at;
        else
            ++at;
    }
    std::size_t digits = 0;
    for (value = 0; at < b.size && b.at[at] >= '0' && b.at[at] <= '9' && digits < 10; ++at, ++digits)
        value = value * 10 + (b.at[at] - '0');
    return digits && digits < 10;
}

const char* NetpbmFault(const Bytes& b)
{
    const char form = static_cast<char>(b.at[1]);
    std::size_t at = 2;
    u64 width = 0, height = 0, top = 1;
    if (!NextNumber(b, at, width) || !NextNumber(b, at, height) ||
        (form != '1' && form != '4' && !NextNumber(b, at, top)) || !width || !height || !top || top > 65535)
        return "a Netpbm header past the bytes";
    if (const char* fault = SizeFault(b, width, height))
        return fault;
    if (form <= '3')
        return nullptr;
    const u64 sample = top > 255 ? 2 : 1;
    const u64 rowBytes = form == '4' ? (width + 7) / 8 : width * sample * (form == '6' ? 3 : 1);
    return b.Has(at + 1, rowBytes * height) ? nullptr : "Netpbm rows past the bytes";
}

const char* PfmFault(const Bytes& b)
{
    std::size_t at = 2;
    u64 width = 0, height = 0;
    if (!NextNumber(b, at, width) || !NextNumber(b, at, height) || !width || !height)
        return "a PFM header past the bytes";
    if (const char* fault = SizeFault(b, width, height))
        return fault;
    while (at < b.size && IsSpace(b.at[at])) // then the scale, to the end of its line
        ++at;
    while (at < b.size && b.at[at] != '\n')
        ++at;
    const u64 channels = b.at[1] == 'F' ? 3 : 1;
    return b.Has(at + 1, width * height * channels * 4) ? nullptr : "PFM rows past the bytes";
}

const char* HdrFault(const Bytes& b)
{
    const void* end = nullptr;
    std::size_t at = 0;
    while (!end) {
        const void* line = std::memchr(b.at + at, '\n', b.size - at);
        if (!line)
            return "a Radiance header past the bytes";
        const std::size_t next = static_cast<const unsigned char*>(line) - b.at + 1;
        if (next == at + 1) // the empty line ending the header
            end = line;
        at = next;
    }
    u64 first = 0, second = 0;
    std::size_t from = at + 2;
    if (!b.Has(at, 2) || !NextNumber(b, from, first) || (from += 3) > b.size || !NextNumber(b, from, second) ||
        !first || !second)
        return "a Radiance size past the bytes";
    return SizeFault(b, second, first);
}

// ---------------------------------------------------------------------------------------------------------------
// TGA, known by its header alone

bool IsTgaDepth(std::uint32_t depth)
{
    return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// Null when the bytes are a TGA picture within them; "not a picture" when their header is none.
const char* TgaFault(const Bytes& b)
{
    if (b.size < 18)
        return "not a picture";
    const std::uint32_t mapType = b.U8(1), type = b.U8(2), mapLength = b.U16(5), mapEntry = b.U8(7);
    const std::uint32_t width = b.U16(12), height = b.U16(14), depth = b.U8(16);
    const bool mapped = (type & 7) == 1;
    const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    if (!knownType || mapType > 1 || mapped != (mapType == 1) || !IsTgaDepth(depth) ||
        (mapType && !IsTgaDepth(mapEntry)) || !width || !height)
        return "not a picture";
    NoteSides(b, width, height);
    const u64 data = 18 + u64(b.U8(0)) + (mapType ? u64(mapLength) * ((mapEntry + 7) / 8) : 0);
    const u64 pixels = type & 8 ? 1 : u64(width) * height * ((depth + 7) / 8);
    return b.Has(data, pixels) ? nullptr : "TGA pixels past the bytes";
}

} // namespace

const char* PictureFault(const void* bytes, std::size_t size, PictureSides* sides)
{
    if (sides)
        *sides = PictureSides();
    if (!bytes || size < 4)
        return "no picture";
    const Bytes b = {static_cast<const unsigned char*>(bytes), size, sides};
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.Starts("DDS "))
        return DdsFault(b);
    if (b.Starts("BM"))
        return BmpFault(b);
    if (size >= sizeof png && std::memcmp(b.at, png, sizeof png) == 0)
        return PngFault(b);
    if (b.at[0] == 0xFF && b.at[1] == 0xD8)
        return JpegFault(b);
    if (b.Starts("#?RADIANCE") || b.Starts("#?RGBE"))
        return HdrFault(b);
    if (b.at[0] == 'P' && (b.at[1] == 'F' || b.at[1] == 'f'))
        return PfmFault(b);
    if (b.at[0] == 'P' && b.at[1] >= '1' && b.at[1] <= '6')
        return NetpbmFault(b);
    if (IsInfoSize(b.U32(0)) && b.U32(0) != 12)
        return DibFault(b, 0, 0);
    return TgaFault(b);
}
