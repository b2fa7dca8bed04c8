/*
 * Decodes PNG or JPEG bytes into a managed texture, either in one call with the device
 * (LoadWicPicture) or in two halves, pixels first and texture later (DecodeWicPicture, then
 * LoadDecodedPicture). Both ways open the bytes with OpenFrame and ask TakesAsIs before they
 * create a texture. No state is kept between calls: a DecodedPicture carries the size, both
 * formats and the widened pixels from one half to the other. The caller's TextureInfo is written
 * in the last step, so a refusal at an earlier one leaves it as it was.
 */
#include "archive/document/WicPictureLoader.h"

#include "archive/PictureCheck.h"
#include "archive/SafeRelease.h"

#include <d3dx9.h>
#include <wincodec.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The decoder for the bytes' signature: PNG or JPEG. Null for the others, which D3DX may treat in its own way (it
// makes 32-bit BMPs A8R8G8B8, for one).
const GUID* ContainerOf(const unsigned char* bytes, UINT size)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= sizeof(png) && std::memcmp(bytes, png, sizeof(png)) == 0)
        return &GUID_ContainerFormatPng;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return &GUID_ContainerFormatJpeg;
    return nullptr;
}

// How one WIC pixel layout maps to Direct3D. bytesPerPixel is what CopyPixels writes, 3 or 4,
// while the texture takes 4 in both cases; a 3 is the sign that the rows must be widened
// afterwards.
struct FrameFormat {
    D3DFORMAT image;   // the format D3DX gives the image
    D3DFORMAT texture; // the texture format filled here
    UINT bytesPerPixel;
};

bool FormatOf(const WICPixelFormatGUID& pixel, FrameFormat& format)
{
    if (pixel == GUID_WICPixelFormat32bppBGRA)
        format = {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 4};
    else if (pixel == GUID_WICPixelFormat24bppBGR)
        format = {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, 3};
    else
        return false;
    return true;
}

bool IsPowerOfTwo(UINT value)
{
    // Clearing the lowest set bit leaves nothing of a power of two: 512 & 511 is 0, while 600 &
    // 599 is 592. Zero would pass that test, so it is refused first.
    return value && !(value & (value - 1));
}

// True when D3DX would make a texture of exactly this size and format for the image.
bool TakesAsIs(IDirect3DDevice9* device, UINT width, UINT height, UINT extent, const FrameFormat& format)
{
    if (extent != D3DX_DEFAULT_NONPOW2 && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)))
        return false;
    // D3DXCheckTextureRequirements overwrites its arguments with what the device can do, so it
    // gets copies. A value that comes back changed means that D3DX would scale or convert the
    // image.
    UINT checkedWidth = width;
    UINT checkedHeight = height;
    UINT levels = 1;
    D3DFORMAT checked = format.image;
    return SUCCEEDED(D3DXCheckTextureRequirements(device, &checkedWidth, &checkedHeight, &levels, 0, &checked,
                                                  D3DPOOL_MANAGED)) &&
           checkedWidth == width && checkedHeight == height && levels == 1 && checked == format.texture;
}

// Widens each row of 24-bit pixels, copied to the start of the row, to 32 bits in place (last pixel first); the
// unused byte is zero, as D3DX leaves it.
void WidenRows(unsigned char* bits, INT pitch, UINT width, UINT height)
{
    for (UINT y = 0; y < height; ++y) {
        unsigned char* row = bits + static_cast<std::size_t>(y) * pitch;
        // A pixel's target never lies before its source, so going from the right overwrites no
        // pixel still to be read. From the left, pixel 0 would put its fourth byte over byte 3,
        // the blue of pixel 1.
        for (UINT x = width; x-- > 0;) {
            // Read before anything is written, because the two places overlap: pixel 1 comes from
            // bytes 3 to 5 and goes to 4 to 7.
            const unsigned char b = row[x * 3], g = row[x * 3 + 1], r = row[x * 3 + 2];
            row[x * 4] = b;
            row[x * 4 + 1] = g;
            row[x * 4 + 2] = r;
            row[x * 4 + 3] = 0;
        }
    }
}

// Decodes the frame's pixels into level 0 of the texture.
bool FillTexture(IWICBitmapFrameDecode* frame, IDirect3DTexture9* texture, UINT width, UINT height,
                 const FrameFormat& format)
{
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits)
        return false;
    auto* bits = static_cast<unsigned char*>(locked.pBits);
    const UINT stride = static_cast<UINT>(locked.Pitch);
    // The last row counts only its pixels, not the whole pitch: 100 x 50 at 24 bits with a pitch
    // of 400 gives 400 * 49 + 300 = 19900. The stride is that of the 4-byte texture, which leaves
    // each 3-byte row the room to be widened.
    const UINT total = stride * (height - 1) + width * format.bytesPerPixel;
    const bool copied = SUCCEEDED(frame->CopyPixels(nullptr, stride, total, bits));
    if (copied && format.bytesPerPixel == 3)
        WidenRows(bits, locked.Pitch, width, height);
    texture->UnlockRect(0);
    return copied;
}

// The first frame of PNG or JPEG bytes, with its size and a pixel format this loader takes. False otherwise.
bool OpenFrame(const void* bytes, UINT size, SafeRelease<IWICBitmapFrameDecode>& frame, UINT& width, UINT& height,
               FrameFormat& format)
{
    if (!bytes || !size || PictureFault(bytes, size))
        return false;
    const GUID* container = ContainerOf(static_cast<const unsigned char*>(bytes), size);
    if (!container)
        return false;
    SafeRelease<IWICImagingFactory> factory;
    SafeRelease<IWICStream> stream;
    SafeRelease<IWICBitmapDecoder> decoder;
    // Each step needs the object made before it, and the first failure ends the chain. The stream
    // reads the caller's memory in place and the pixels are decoded only in CopyPixels, so the
    // bytes must stay valid until the frame has been copied.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Out()))) ||
        FAILED(factory->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), size)) ||
        FAILED(factory->CreateDecoder(*container, nullptr, decoder.Out())) ||
        FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)) ||
        FAILED(decoder->GetFrame(0, frame.Out())))
        return false;
    WICPixelFormatGUID pixel = {};
    // A width or height of zero is refused here; the size sums of the callers rely on it when they
    // take height - 1.
    return SUCCEEDED(frame->GetSize(&width, &height)) && width && height && SUCCEEDED(frame->GetPixelFormat(&pixel)) &&
           FormatOf(pixel, format);
}

} // namespace

bool LoadWicPicture(IDirect3DDevice9* device, const void* bytes, UINT size, UINT extent, TextureInfo& info)
{
    SafeRelease<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
    FrameFormat format = {};
    if (!device || !OpenFrame(bytes, size, frame, width, height, format) ||
        !TakesAsIs(device, width, height, extent, format))
        return false;
    SafeRelease<IDirect3DTexture9> texture;
    if (FAILED(device->CreateTexture(width, height, 1, 0, format.texture, D3DPOOL_MANAGED, texture.Out(), nullptr)) ||
        !FillTexture(frame.Get(), texture.Get(), width, height, format))
        return false;
    // Detach gives up the local reference, so the texture now belongs to info alone and is not
    // released on return.
    info.Adopt(texture.Detach(), width, height);
    return true;
}

bool DecodeWicPicture(const void* bytes, UINT size, DecodedPicture& picture)
{
    picture = DecodedPicture();
    SafeRelease<IWICBitmapFrameDecode> frame;
    UINT width = 0;
    UINT height = 0;
    FrameFormat format = {};
    // The limit of 16384 a side keeps the 32-bit sums below from overflowing: the pitch is at most
    // 65536 and the total at most 65536 * 16384 = 2^30.
    if (!OpenFrame(bytes, size, frame, width, height, format) || width > 0x4000 || height > 0x4000)
        return false;
    const UINT pitch = width * 4;
    picture.pixels.resize(static_cast<std::size_t>(pitch) * height);
    const UINT total = pitch * (height - 1) + width * format.bytesPerPixel;
    if (FAILED(frame->CopyPixels(nullptr, pitch, total, picture.pixels.data()))) {
        // A failed copy may have filled part of the buffer, so the picture is emptied again.
        picture = DecodedPicture();
        return false;
    }
    if (format.bytesPerPixel == 3)
        WidenRows(picture.pixels.data(), static_cast<INT>(pitch), width, height);
    picture.width = width;
    picture.height = height;
    picture.imageFormat = format.image;
    picture.textureFormat = format.texture;
    return true;
}

bool LoadDecodedPicture(IDirect3DDevice9* device, const DecodedPicture& picture, UINT extent, TextureInfo& info)
{
    // The copy below reads width * 4 bytes from each row, so the buffer must match the size
    // exactly: 100 x 50 needs 20000 bytes. A default picture matches with 0 == 0 and is caught by
    // the test for empty.
    if (!device || picture.pixels.size() != static_cast<std::size_t>(picture.width) * 4 * picture.height ||
        picture.pixels.empty())
        return false;
    const FrameFormat format = {picture.imageFormat, picture.textureFormat, 4};
    if (!TakesAsIs(device, picture.width, picture.height, extent, format))
        return false;
    SafeRelease<IDirect3DTexture9> texture;
    D3DLOCKED_RECT locked = {};
    if (FAILED(device->CreateTexture(picture.width, picture.height, 1, 0, format.texture, D3DPOOL_MANAGED,
                                     texture.Out(), nullptr)) ||
        FAILED(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits)
        return false;
    const std::size_t row = static_cast<std::size_t>(picture.width) * 4;
    // Copied row by row because the locked pitch may be larger than the packed row of the picture.
    for (UINT y = 0; y < picture.height; ++y)
        std::memcpy(static_cast<unsigned char*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch,
                    picture.pixels.data() + y * row, row);
    texture->UnlockRect(0);
    info.Adopt(texture.Detach(), picture.width, picture.height);
    return true;
}
