#pragma once
// The one way the player hands picture bytes to D3DX: they pass the picture check first (archive/PictureCheck.h),
// and bytes it refuses make no texture, as missing bytes make none.
#include <d3dx9.h>

#include <cstddef>

// What D3DXCreateTextureFromFileInMemoryEx is asked besides the bytes (no palette).
struct TextureRequest {
    UINT width = D3DX_DEFAULT;
    UINT height = D3DX_DEFAULT;
    UINT levels = 1;
    DWORD usage = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_MANAGED;
    DWORD filter = D3DX_FILTER_NONE;
    DWORD mipFilter = D3DX_FILTER_NONE;
    D3DCOLOR colourKey = 0;
};

// The texture made on the device from the bytes, their image's description in info when given;
// D3DXERR_INVALIDDATA, without calling D3DX, when the check refuses them. A picture past the device's largest
// texture is scaled to fit it (with a triangle filter where the request asks for none).
HRESULT CreateCheckedTexture(IDirect3DDevice9* device, const void* bytes, std::size_t size,
                             const TextureRequest& request, D3DXIMAGE_INFO* info, IDirect3DTexture9** texture);

// Test seam: what CreateCheckedTexture calls with bytes that pass the check. Answers the one it replaces; null puts
// D3DX's back.
using TextureCreator = HRESULT (*)(IDirect3DDevice9* device, const void* bytes, UINT size,
                                   const TextureRequest& request, D3DXIMAGE_INFO* info, IDirect3DTexture9** texture);
TextureCreator SetTextureCreator(TextureCreator creator);
