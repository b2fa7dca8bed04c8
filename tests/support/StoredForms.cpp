/*
 * Builds large compressed meshes and padded JPEGs in memory. The mesh is written once as text and
 * once as binary tokens from the same grid, and each call compresses one of them at the block size
 * asked for. The JPEG is encoded once, and each call pads a copy of it, in some forms after
 * rewriting the sides in its frame header. Empty bytes mean that compression or encoding failed.
 */
#include "StoredForms.h"

#include "archive/SafeRelease.h"

#include <windows.h>
#include <wincodec.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace testsupport {
namespace {

constexpr int kGrid = 150;

// Writes the low byte first: 10 in two bytes becomes 0A 00.
void Append(FormBytes& out, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void AppendText(FormBytes& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// The grid's faces: two triangles a cell.
template <class Visit>
void ForEachFace(Visit visit)
{
    // The last row and column start no cell. The first cell gives 0, 1, 150 and 1, 151, 150; the
    // last starts at 22,348 and reaches vertex 22,499.
    for (int y = 0; y + 1 < kGrid; ++y)
        for (int x = 0; x + 1 < kGrid; ++x) {
            const std::uint32_t a = static_cast<std::uint32_t>(y * kGrid + x);
            visit(a, a + 1, a + kGrid);
            visit(a + 1, a + kGrid + 1, a + kGrid);
        }
}

constexpr std::uint32_t kVertices = kGrid * kGrid, kFaces = 2 * (kGrid - 1) * (kGrid - 1);

FormBytes GridText()
{
    FormBytes out;
    char line[64];
    std::snprintf(line, sizeof line, "xof 0303txt 0032\nMesh Grid {\n%u;\n", kVertices);
    AppendText(out, line);
    for (std::uint32_t i = 0; i < kVertices; ++i) {
        std::snprintf(line, sizeof line, "%.2f;0.00;%.2f;%s\n", (i % kGrid) * 0.1, (i / kGrid) * 0.1,
                      i + 1 < kVertices ? "," : ";");
        AppendText(out, line);
    }
    std::snprintf(line, sizeof line, "%u;\n", kFaces);
    AppendText(out, line);
    std::uint32_t face = 0;
    ForEachFace([&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // The counter turns the separator from a comma into a semicolon at the last face, so
        // ForEachFace must visit exactly the kFaces faces stated above the list.
        std::snprintf(line, sizeof line, "3;%u,%u,%u;%s\n", a, b, c, ++face < kFaces ? "," : ";");
        AppendText(out, line);
    });
    AppendText(out, "}\n");
    return out;
}

// Binary tokens: a name, an integer list and a float list.
void Name(FormBytes& out, const char* name)
{
    Append(out, 1, 2);
    Append(out, static_cast<std::uint32_t>(std::strlen(name)), 4);
    AppendText(out, name);
}

FormBytes GridBinary()
{
    FormBytes out;
    AppendText(out, "xof 0303bin 0032");
    Name(out, "Mesh");
    Name(out, "Grid");
    Append(out, 10, 2); // {
    Append(out, 6, 2);
    Append(out, 1, 4);
    Append(out, kVertices, 4);
    Append(out, 7, 2);
    Append(out, 3 * kVertices, 4);
    for (std::uint32_t i = 0; i < kVertices; ++i)
        for (const float f : {(i % kGrid) * 0.1f, 0.0f, (i / kGrid) * 0.1f}) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &f, 4);
            Append(out, bits, 4);
        }
    Append(out, 6, 2);
    // The face count, then four integers a face, the 3 and its vertices: 177,609 in all. The
    // stated length must match what the loop appends.
    Append(out, 1 + 4 * kFaces, 4);
    Append(out, kFaces, 4);
    ForEachFace([&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        for (const std::uint32_t v : {3u, a, b, c})
            Append(out, v, 4);
    });
    Append(out, 11, 2); // }
    return out;
}

// MSZIP: the total, then blocks of (size, compressed size, "CK" and raw deflate), the history running on.
FormBytes Zipped(const FormBytes& file, bool binary, std::size_t blockSize)
{
    // The 16 header bytes stay uncompressed, with only the format word replaced, yet the total
    // after them counts them too.
    FormBytes out(file.begin(), file.begin() + 16);
    std::memcpy(out.data() + 8, binary ? "bzip" : "tzip", 4);
    Append(out, static_cast<std::uint32_t>(file.size()), 4);
    FormBytes packed;
    for (std::size_t at = 16; at < file.size(); at += blockSize) {
        const std::size_t length = std::min(blockSize, file.size() - at);
        z_stream stream = {};
        if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return {};
        // The dictionary is the mesh data just before the block, without the header and at most
        // deflate's window of 32,768 bytes. With blocks of 40,000, the first has none and the
        // second, at 40,016, takes the last 32,768.
        const std::size_t history = std::min<std::size_t>(at - 16, 32768);
        if (history)
            deflateSetDictionary(&stream, file.data() + at - history, static_cast<uInt>(history));
        packed.resize(deflateBound(&stream, static_cast<uLong>(length)));
        stream.next_in = const_cast<Bytef*>(file.data() + at);
        stream.avail_in = static_cast<uInt>(length);
        stream.next_out = packed.data();
        stream.avail_out = static_cast<uInt>(packed.size());
        const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
        const std::size_t made = stream.total_out;
        deflateEnd(&stream);
        // The compressed size includes CK and must fit its two-byte field, so one block of more
        // than 65,533 compressed bytes gives up the whole mesh.
        if (!done || made + 2 > 0xFFFF)
            return {};
        Append(out, static_cast<std::uint32_t>(length), 2);
        Append(out, static_cast<std::uint32_t>(made + 2), 2);
        AppendText(out, "CK");
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(made));
    }
    return out;
}

// A 48 x 32 pattern encoded by WIC's JPEG encoder.
FormBytes EncodedJpeg()
{
    constexpr UINT width = 48, height = 32, stride = width * 3;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    FormBytes jpeg;
    {
        // The inner block ends the lives of these holders before CoUninitialize is called below.
        SafeRelease<IWICImagingFactory> factory;
        SafeRelease<IStream> stream;
        SafeRelease<IWICBitmapEncoder> encoder;
        SafeRelease<IWICBitmapFrameEncode> frame;
        SafeRelease<IPropertyBag2> options;
        unsigned char pixels[stride * height];
        for (UINT i = 0; i < sizeof pixels; ++i)
            pixels[i] = static_cast<unsigned char>((i % stride) * 5 + (i / stride) * 7);
        // SetPixelFormat writes back the format the encoder will take. With any other than this
        // one the rows of three-byte pixels would be misread, so a change counts as a failure.
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        STATSTG stat = {};
        LARGE_INTEGER start = {};
        ULONG read = 0;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory.Out()))) ||
            FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out())) ||
            FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.Out())) ||
            FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
            FAILED(encoder->CreateNewFrame(frame.Out(), options.Out())) || FAILED(frame->Initialize(options.Get())) ||
            FAILED(frame->SetSize(width, height)) || FAILED(frame->SetPixelFormat(&format)) ||
            format != GUID_WICPixelFormat24bppBGR || FAILED(frame->WritePixels(height, stride, sizeof pixels, pixels)) ||
            FAILED(frame->Commit()) || FAILED(encoder->Commit()) || FAILED(stream->Stat(&stat, STATFLAG_NONAME)) ||
            FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) {
            jpeg.clear();
        } else {
            jpeg.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
            if (FAILED(stream->Read(jpeg.data(), static_cast<ULONG>(jpeg.size()), &read)) || read != jpeg.size())
                jpeg.clear();
        }
    }
    // Only a successful start is paired with an end; S_FALSE, for COM already started on this
    // thread, counts as one.
    if (SUCCEEDED(com))
        CoUninitialize();
    return jpeg;
}

// Where the JPEG's frame header (SOF0 to SOF2) starts, walking its segments; 0 when it has none.
std::size_t FrameAt(const FormBytes& jpeg)
{
    // Starts past the two-byte start marker. A segment's length counts its own two bytes but not
    // the marker's, hence the 2 added. The bound also keeps bytes 5 to 8 of the frame, which
    // PaddedJpeg overwrites, inside the data; an empty JPEG gives 0 at once.
    for (std::size_t at = 2; at + 9 < jpeg.size() && jpeg[at] == 0xFF;
         at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]))
        if (jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xC2)
            return at;
    return 0;
}

FormBytes Joined(FormBytes first, const FormBytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

FormBytes LargeZippedMesh(bool binary, std::size_t blockSize)
{
    // Both forms are built on the first call and kept. The clamp lifts 0 to 1, since the loop in
    // Zipped would never advance by 0, and keeps a block's length within its two-byte field.
    static const FormBytes text = GridText(), tokens = GridBinary();
    return Zipped(binary ? tokens : text, binary, std::clamp<std::size_t>(blockSize, 1, 0xFFFF));
}

FormBytes PaddedJpeg(std::size_t pick, std::string& what)
{
    static const FormBytes jpeg = EncodedJpeg();
    const std::size_t frame = FrameAt(jpeg);
    if (!frame) {
        what = "no JPEG: the platform has no encoder";
        return {};
    }
    static const std::uint16_t sides[][2] = {{4096, 8192}, {8192, 8192}, {16384, 8192}, {65535, 2048}, {20000, 6000}};
    // The remainder by 5 picks the form and the quotient the stated sides, so 25 picks in a row
    // cover each pairing. Pick 7 is form 2 with 8192 x 8192, whose bound is 3 * 1024 * 1024 / 8 =
    // 393,216 bytes.
    const std::uint16_t* stated = sides[(pick / 5) % 5];
    // At most three components of one block a 8 x 8 pixels each, a bit a block.
    const std::size_t bound = 3 * (std::size_t(stated[0] + 7) / 8) * (std::size_t(stated[1] + 7) / 8) / 8;
    FormBytes large = jpeg;
    // The frame header holds the height before the width, high byte first, so 8192 goes in as 20
    // 00. Forms 0 and 1 leave this copy aside and keep the true sides.
    large[frame + 5] = static_cast<unsigned char>(stated[1] >> 8);
    large[frame + 6] = static_cast<unsigned char>(stated[1]);
    large[frame + 7] = static_cast<unsigned char>(stated[0] >> 8);
    large[frame + 8] = static_cast<unsigned char>(stated[0]);
    char text[160];
    switch (pick % 5) {
    case 0: what = "a JPEG with a second picture after its end"; return Joined(jpeg, jpeg);
    case 1: {
        FormBytes trailer(1 + pick % 50000);
        for (std::size_t i = 0; i < trailer.size(); ++i)
            trailer[i] = static_cast<unsigned char>(i * 131 + pick);
        what = "a JPEG with a trailer of " + std::to_string(trailer.size()) + " bytes after its end";
        return Joined(jpeg, trailer);
    }
    case 2:
        std::snprintf(text, sizeof text, "a JPEG stating %u x %u, %zu zero bytes after its end", stated[0], stated[1],
                      bound);
        what = text;
        return Joined(large, FormBytes(bound, 0));
    case 3: {
        // Comments after the start marker, each of 65,535 bytes.
        FormBytes padded(large.begin(), large.begin() + 2);
        // A comment's length of 65,535 includes its own two bytes, which leaves 65,533 of text.
        // For 4096 x 8192 the bound is 196,608, just past three comments' text, so four go in.
        for (std::size_t put = 0; put < bound; put += 65533) {
            padded.insert(padded.end(), {0xFF, 0xFE, 0xFF, 0xFF});
            padded.resize(padded.size() + 65533, 'c');
        }
        padded.insert(padded.end(), large.begin() + 2, large.end());
        std::snprintf(text, sizeof text, "a JPEG stating %u x %u, %zu bytes of comments before its frame",
                      stated[0], stated[1], padded.size() - large.size());
        what = text;
        return padded;
    }
    default: {
        // Copies of the picture itself after its end, as much as its blocks would take.
        FormBytes padded = large;
        // Whole copies are added, so the padding can pass the bound by less than one picture. The
        // copies keep the true sides; only the first picture states the large ones.
        while (padded.size() < large.size() + bound)
            padded.insert(padded.end(), jpeg.begin(), jpeg.end());
        std::snprintf(text, sizeof text, "a JPEG stating %u x %u, copies of itself after its end (%zu bytes)",
                      stated[0], stated[1], padded.size());
        what = text;
        return padded;
    }
    }
}

} // namespace testsupport
