#pragma once
// Helpers shared by the render folder's device tests.
#include <d3d9.h>

namespace rendertest {

// A managed A8R8G8B8 texture of w x h holding the texels given row by row; null when it cannot be made.
inline IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, int w, int h, const D3DCOLOR* texels)
{
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked = {};
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = texels[y * w + x];
    texture->UnlockRect(0);
    return texture;
}

} // namespace rendertest
