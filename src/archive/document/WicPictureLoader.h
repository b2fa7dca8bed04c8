#pragma once
// Pictures decoded with WIC straight into a managed texture: one level at the image's own size. A load is taken only
// where it gives exactly the texture that D3DXCreateTextureFromFileInMemoryEx makes of the same bytes with one level,
// the image's format, no colour key, the extent given and a triangle filter or none (at its own size no filter
// touches the image): same format, size and texels. That is PNG and JPEG images whose frame is 32bppBGRA
// (A8R8G8B8) or 24bppBGR (X8R8G8B8, unused byte zero), sized as the device takes them. Anything else, and any
// failure, declines (false, info untouched) and the caller loads with D3DX. Bytes the picture check
// (archive/PictureCheck.h) refuses reach no decoder. Needs COM on the calling thread;
// declines without it.
#include "render/TextureInfo.h"

#include <windows.h>
#include <d3d9.h>

#include <vector>

// extent: D3DX_DEFAULT_NONPOW2 where the device takes any size, else D3DX_DEFAULT (powers of two only).
bool LoadWicPicture(IDirect3DDevice9* device, const void* bytes, UINT size, UINT extent, TextureInfo& info);

// A picture decoded ahead of its texture (on any thread with COM): rows of width x 4 bytes in the texture's layout.
struct DecodedPicture {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT imageFormat = D3DFMT_UNKNOWN;   // the format D3DX gives the image
    D3DFORMAT textureFormat = D3DFMT_UNKNOWN; // the texture's format
    std::vector<unsigned char> pixels;
};
// The pixels of the images LoadWicPicture takes; false (picture empty) for the others. Needs no device.
bool DecodeWicPicture(const void* bytes, UINT size, DecodedPicture& picture);
// The texture LoadWicPicture makes of the same bytes, from their decoded pixels; declines as it does.
bool LoadDecodedPicture(IDirect3DDevice9* device, const DecodedPicture& picture, UINT extent, TextureInfo& info);
