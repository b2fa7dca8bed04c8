/*
 * Turns read-back images into PNG files and compares their colours, for tests that check drawn
 * pixels. WritePng reorders the pixels to RGBA and hands them to EncodePng, which prefixes the
 * rows with filter bytes, wraps them in an uncompressed zlib stream and packs that into
 * checksummed chunks. No compression library is needed, at the price of files slightly larger than
 * the raw samples.
 */
#include "CpuImage.h"
#include "TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cstdlib>

namespace testsupport {
namespace {

// The CRC-32 that PNG prescribes, driven by a table built on the first call. The inversion on
// entry undoes the one on exit, so passing an earlier result as crc continues it over further
// bytes.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutBE32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The length counts the data alone, while the checksum covers type and data. An empty IEND thus
// has length 0 and a CRC over its 4 letters. The start is kept as an index because the inserts may
// move the vector's storage.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutBE32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBE32(out, Crc32(out.data() + start, out.size() - start));
}

// zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> ZlibStore(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    // A stored block holds at most 65535 bytes, so 70000 bytes become blocks of 65535 and 4465.
    // The body runs at least once, so empty input still gets the final block that the stream
    // needs.
    do {
        size_t len = raw.size() - pos;
        if (len > 65535)
            len = 65535;
        bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(len));
        z.push_back(static_cast<uint8_t>(len >> 8));
        // Deflate repeats the length as its complement, low byte first, and decoders reject a
        // mismatch.
        z.push_back(static_cast<uint8_t>(~len));
        z.push_back(static_cast<uint8_t>(~len >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + len);
        pos += len;
    } while (pos < raw.size());
    // Adler-32 over the uncompressed bytes. A single byte 1 gives a = 2 and b = 2, stored as 00 02
    // 00 02.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(z, (b << 16) | a);
    return z;
}

} // namespace

std::vector<uint8_t> EncodePng(int width, int height, int colourType, const std::vector<uint8_t>& samples,
                               const std::vector<uint8_t>& palette)
{
    // The samples must hold at least height * width * channels bytes; the size is not checked.
    const size_t channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (rowBytes + 1));
    for (int y = 0; y < height; ++y) {
        // Filter type 0: the row's bytes are stored as they are.
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + y * rowBytes, samples.begin() + (y + 1) * rowBytes);
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, static_cast<uint32_t>(width));
    PutBE32(ihdr, static_cast<uint32_t>(height));
    // 8 bits per sample and the colour type, then standard compression, standard filtering and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(colourType), 0, 0, 0});
    PutChunk(png, "IHDR", ihdr);
    // The palette has to come before the image data.
    if (colourType == 3)
        PutChunk(png, "PLTE", palette);
    PutChunk(png, "IDAT", ZlibStore(raw));
    PutChunk(png, "IEND", {});
    return png;
}

bool WritePng(const CpuImage& image, const std::wstring& path)
{
    // PNG does not allow a width or height of zero.
    if (image.width <= 0 || image.height <= 0)
        return false;
    std::vector<uint8_t> samples;
    samples.reserve(image.pixels.size() * 4);
    for (uint32_t p : image.pixels)
        samples.insert(samples.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                       static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
    const std::vector<uint8_t> png = EncodePng(image.width, image.height, 6, samples);

    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return false;
    bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
    fclose(f);
    return ok;
}

int ColorDistance(uint32_t a, uint32_t b, bool withAlpha)
{
    int d = 0;
    // The channels are compared one by one and the largest difference wins: 0x102030 and 0x112530
    // differ by 1, 5 and 0, which gives 5.
    for (int shift = 0; shift < (withAlpha ? 32 : 24); shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF);
        int cb = static_cast<int>((b >> shift) & 0xFF);
        d = std::max(d, std::abs(ca - cb));
    }
    return d;
}

// The rectangle is not clipped, so it must lie within both images. A difference equal to the
// tolerance still counts as a match.
int DifferingPixels(const CpuImage& a, const CpuImage& b, int left, int top, int right, int bottom, int tolerance)
{
    int differing = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            differing += ColorDistance(a.At(x, y), b.At(x, y)) > tolerance;
    return differing;
}

std::wstring SaveFailureImage(const CpuImage& image, const char* tag)
{
    std::string name = "image";
    // Outside a running test there is no test info and the name stays "image".
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(info->test_suite_name()) + "." + info->name();
    if (tag)
        name += std::string("-") + tag;
    // Parameterized tests have slashes in their names, which would otherwise be taken for folders.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '<' || c == '>' || c == '*' || c == '?')
            c = '_';
    std::wstring path = FailureImageDir() + std::wstring(name.begin(), name.end()) + L".png";
    // The result is not looked at, so the path is returned even when no file was written, as for
    // an empty image.
    WritePng(image, path);
    return path;
}

} // namespace testsupport
