#pragma once
// Pictures in their file forms, made in code for the picture tests: a pattern that varies every channel from texel
// to texel, as PNG, BMP (with its colour table where it has one) and, written by D3DX, JPEG and the other forms it
// writes.
#include "archive/SafeRelease.h"
#include "support/CpuImage.h"

#include <d3dx9.h>

#include <cstdint>
#include <vector>

namespace pictureforms {

using Bytes = std::vector<std::uint8_t>;

// A pattern that varies every channel from texel to texel.
inline std::uint8_t Sample(int x, int y, int channel)
{
    static const int sx[] = {37, 5, 1, 17};
    static const int sy[] = {11, 53, 3, 29};
    return static_cast<std::uint8_t>(x * sx[channel] + y * sy[channel] + x * y * channel);
}

inline Bytes Samples(int width, int height, int channels, bool opaque = false)
{
    Bytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                samples.push_back(opaque && c == 3 ? 0xFF : Sample(x, y, c));
    return samples;
}

inline Bytes Png(int width, int height, int colourType, bool opaque = false)
{
    if (colourType != 3) {
        const int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
        return testsupport::EncodePng(width, height, colourType, Samples(width, height, channels, opaque));
    }
    Bytes palette = Samples(16, 1, 3);
    Bytes indices;
    for (int i = 0; i < width * height; ++i)
        indices.push_back(static_cast<std::uint8_t>(i * 7 % 16));
    return testsupport::EncodePng(width, height, 3, indices, palette);
}

inline void PutLE(Bytes& out, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The file and 40-byte info headers of a BMP whose pixels start at `offset`.
inline Bytes BmpHeaders(int width, int height, int bits, int offset, int pixelBytes)
{
    Bytes out = {'B', 'M'};
    PutLE(out, offset + pixelBytes, 4);
    PutLE(out, 0, 4);
    PutLE(out, offset, 4);
    PutLE(out, 40, 4);
    PutLE(out, width, 4);
    PutLE(out, height, 4);
    PutLE(out, 1, 2);
    PutLE(out, bits, 2);
    for (int i = 0; i < 6; ++i)
        PutLE(out, 0, 4);
    return out;
}

// An uncompressed bottom-up BMP of 24 or 32 bits a pixel (the 32-bit one with a varying fourth byte).
inline Bytes Bmp(int width, int height, int bits)
{
    const int bytesPerPixel = bits / 8;
    const int stride = (width * bytesPerPixel + 3) & ~3;
    Bytes out = BmpHeaders(width, height, bits, 54, stride * height);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytesPerPixel; ++c)
                out.push_back(Sample(x, y, c));
        out.resize(out.size() + stride - width * bytesPerPixel, 0);
    }
    return out;
}

// A JPEG that D3DX writes from a pattern.
inline Bytes Jpeg(IDirect3DDevice9* device, UINT width, UINT height)
{
    Bytes out;
    SafeRelease<IDirect3DTexture9> texture;
    SafeRelease<IDirect3DSurface9> surface;
    SafeRelease<ID3DXBuffer> buffer;
    D3DLOCKED_RECT locked = {};
    if (FAILED(device->CreateTexture(width, height, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, texture.Out(), nullptr)) ||
        FAILED(texture->LockRect(0, &locked, nullptr, 0)))
        return out;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                static_cast<std::uint8_t*>(locked.pBits)[y * locked.Pitch + x * 4 + c] = Sample(x / 4, y / 4, c);
    texture->UnlockRect(0);
    if (SUCCEEDED(texture->GetSurfaceLevel(0, surface.Out())) &&
        SUCCEEDED(D3DXSaveSurfaceToFileInMemory(buffer.Out(), D3DXIFF_JPG, surface.Get(), nullptr, nullptr))) {
        const auto* data = static_cast<const std::uint8_t*>(buffer->GetBufferPointer());
        out.assign(data, data + buffer->GetBufferSize());
    }
    return out;
}

// A bottom-up BMP of 1, 4 or 8 bits a pixel with its full colour table.
inline Bytes IndexedBmp(int width, int height, int bits)
{
    const int colours = 1 << bits;
    const int stride = (width * bits + 31) / 32 * 4;
    Bytes out = BmpHeaders(width, height, bits, 54 + colours * 4, stride * height);
    for (int i = 0; i < colours; ++i)
        PutLE(out, 0xFF000000u | Sample(i, 0, 0) << 16 | Sample(i, 0, 1) << 8 | Sample(i, 0, 2), 4);
    for (int y = 0; y < height; ++y) {
        Bytes row(stride, 0);
        for (int x = 0; x < width; ++x) {
            const int index = (x + y * 3) % colours;
            row[x * bits / 8] |= static_cast<std::uint8_t>(index << (8 - bits - x * bits % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The texture's bytes in a file form D3DX writes; empty where this D3DX writes no such form.
inline Bytes Saved(IDirect3DBaseTexture9* texture, D3DXIMAGE_FILEFORMAT form)
{
    SafeRelease<ID3DXBuffer> buffer;
    if (!texture || FAILED(D3DXSaveTextureToFileInMemory(buffer.Out(), form, texture, nullptr)))
        return {};
    const auto* data = static_cast<const std::uint8_t*>(buffer->GetBufferPointer());
    return Bytes(data, data + buffer->GetBufferSize());
}

// A managed texture of the pattern in the format, with the levels asked for (0: the full chain).
inline SafeRelease<IDirect3DTexture9> PatternTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels,
                                                     D3DFORMAT format)
{
    SafeRelease<IDirect3DTexture9> texture;
    SafeRelease<IDirect3DTexture9> source;
    D3DLOCKED_RECT locked = {};
    if (FAILED(device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, texture.Out(), nullptr)) ||
        FAILED(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, source.Out(), nullptr)) ||
        FAILED(source->LockRect(0, &locked, nullptr, 0)))
        return {};
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                static_cast<std::uint8_t*>(locked.pBits)[y * locked.Pitch + x * 4 + c] = Sample(x / 4, y / 4, c);
    source->UnlockRect(0);
    SafeRelease<IDirect3DSurface9> from;
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        SafeRelease<IDirect3DSurface9> to;
        if (FAILED(source->GetSurfaceLevel(0, from.Out())) || FAILED(texture->GetSurfaceLevel(level, to.Out())) ||
            FAILED(D3DXLoadSurfaceFromSurface(to.Get(), nullptr, nullptr, from.Get(), nullptr, nullptr,
                                              D3DX_FILTER_TRIANGLE, 0)))
            return {};
    }
    return texture;
}

} // namespace pictureforms
