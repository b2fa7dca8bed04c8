#include "render/D3DUtils.h"

#include "render/RenderGlobals.h"

#include <d3dx9.h>

D3DSURFACE_DESC GetBackBufferDesc()
{
    D3DSURFACE_DESC desc = {};
    IDirect3DSurface9* surface = nullptr;
    if (CurrentDevice && SUCCEEDED(CurrentDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)) && surface) {
        if (FAILED(surface->GetDesc(&desc)))
            desc = {};
        surface->Release();
    }
    return desc;
}

bool AllowsAnyTextureSize(const D3DCAPS9& caps)
{
    return !(caps.TextureCaps &
             (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL | D3DPTEXTURECAPS_SQUAREONLY));
}

UINT PictureTextureExtent()
{
    D3DCAPS9 caps = {};
    if (CurrentDevice && SUCCEEDED(CurrentDevice->GetDeviceCaps(&caps)) && AllowsAnyTextureSize(caps))
        return D3DX_DEFAULT_NONPOW2;
    return D3DX_DEFAULT;
}

bool IsOpaqueFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_R3G3B2:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_L8:
    case D3DFMT_L16:
        return true;
    default:
        return false;
    }
}

bool IsOpaqueTexture(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc = {};
    return texture && SUCCEEDED(texture->GetLevelDesc(0, &desc)) && IsOpaqueFormat(desc.Format);
}

D3DSURFACE_DESC GetRenderTargetDesc()
{
    D3DSURFACE_DESC desc = {};
    IDirect3DSurface9* surface = nullptr;
    if (CurrentDevice && SUCCEEDED(CurrentDevice->GetRenderTarget(0, &surface)) && surface) {
        if (FAILED(surface->GetDesc(&desc)))
            desc = {};
        surface->Release();
    }
    return desc;
}

IDirect3DTexture9* CopyTexture(IDirect3DTexture9* source, UINT width, UINT height, D3DFORMAT format)
{
    if (!source || !CurrentDevice)
        return nullptr;
    IDirect3DTexture9* copy = nullptr;
    if (FAILED(D3DXCreateTexture(CurrentDevice, width, height, D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED, &copy)))
        return nullptr;
    IDirect3DSurface9* from = nullptr;
    IDirect3DSurface9* to = nullptr;
    if (SUCCEEDED(source->GetSurfaceLevel(0, &from)) && SUCCEEDED(copy->GetSurfaceLevel(0, &to)) &&
        SUCCEEDED(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_FILTER_TRIANGLE, 0)))
        D3DXFilterTexture(copy, nullptr, 0, D3DX_FILTER_TRIANGLE); // the smaller levels from the copied one
    if (from)
        from->Release();
    if (to)
        to->Release();
    return copy;
}
