/*
 * Gathers Direct3D 9 helpers around the current device: surface descriptions, texture limits,
 * opacity tests, small texture factories and texel-centre sampling. Failures come back as plain
 * values, such as a zeroed description, a null texture, false or an identity matrix, so callers
 * test the result. SampleTexelCentres and ResetTexelCentres belong together as a pair on the same
 * stage.
 */
#include "render/D3DUtils.h"

#include "render/RenderGlobals.h"

#include <d3dx9.h>

#include <cstddef>
#include <cstdint>

D3DSURFACE_DESC GetBackBufferDesc()
{
    // Without a device or surface the description stays all zero, so a Width of 0 tells the caller
    // that nothing was found.
    D3DSURFACE_DESC desc = {};
    SafeRelease<IDirect3DSurface9> surface;
    if (CurrentDevice && SUCCEEDED(CurrentDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, surface.Out())) && surface &&
        FAILED(surface->GetDesc(&desc)))
        desc = {};
    return desc;
}

bool AllowsAnyTextureSize(const D3DCAPS9& caps)
{
    // Any one of the three flags is enough to refuse, including the conditional one, under which
    // odd sizes work only with restrictions.
    return !(caps.TextureCaps &
             (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL | D3DPTEXTURECAPS_SQUAREONLY));
}

namespace {
bool g_powersOfTwoOnly = false;
} // namespace

void LimitPicturesToPowersOfTwo(bool limit)
{
    g_powersOfTwoOnly = limit;
}

UINT PictureTextureExtent()
{
    D3DCAPS9 caps = {};
    // With D3DX_DEFAULT_NONPOW2 the D3DX loaders keep a picture's own size; with D3DX_DEFAULT they
    // round it up to a power of two, so 300 becomes 512. Any failed query falls back to the
    // rounding value.
    if (!g_powersOfTwoOnly && CurrentDevice && SUCCEEDED(CurrentDevice->GetDeviceCaps(&caps)) &&
        AllowsAnyTextureSize(caps))
        return D3DX_DEFAULT_NONPOW2;
    return D3DX_DEFAULT;
}

bool GetLargestTexture(IDirect3DDevice9* device, UINT& width, UINT& height)
{
    D3DCAPS9 caps = {};
    // On failure width and height are left untouched, so callers should set them beforehand, as
    // LimitToLargestTexture does.
    if (!device || FAILED(device->GetDeviceCaps(&caps)))
        return false;
    width = caps.MaxTextureWidth;
    height = caps.MaxTextureHeight;
    return true;
}

void LimitToLargestTexture(int& width, int& height)
{
    UINT largestWidth = 0, largestHeight = 0;
    if (!GetLargestTexture(CurrentDevice, largestWidth, largestHeight))
        return;
    // Each side is cut on its own, so proportions may change: 5000 by 1000 under a limit of 4096
    // becomes 4096 by 1000. A reported limit of 0 is ignored.
    const auto limit = [](int& side, UINT largest) {
        if (largest && side > 0 && static_cast<UINT>(side) > largest)
            side = static_cast<int>(largest);
    };
    limit(width, largestWidth);
    limit(height, largestHeight);
}

bool IsOpaqueFormat(D3DFORMAT format)
{
    // These formats store no alpha and sample as fully opaque. Formats not listed answer false,
    // which means "not known to be opaque" and not "transparent".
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
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)))
        return false;
    if (IsOpaqueFormat(desc.Format))
        return true;
    // Only a lockable pool can be read; a render target's or a default texture's alpha is not known here.
    if (desc.Format != D3DFMT_A8R8G8B8 || (desc.Pool != D3DPOOL_MANAGED && desc.Pool != D3DPOOL_SYSTEMMEM))
        return false;
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits)
        return false;
    bool opaque = true;
    for (UINT y = 0; y < desc.Height && opaque; ++y) {
        // Pitch counts bytes and may exceed Width * 4, so the row start is computed on a byte
        // pointer.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(locked.pBits) +
                                                                 static_cast<std::size_t>(y) * locked.Pitch);
        // ANDing a whole row keeps the alpha byte at FF only if every texel has FF; a single FE
        // leaves FE. The outer loop then stops at that row.
        std::uint32_t all = 0xFF000000u;
        for (UINT x = 0; x < desc.Width; ++x)
            all &= row[x];
        opaque = (all & 0xFF000000u) == 0xFF000000u;
    }
    texture->UnlockRect(0);
    return opaque;
}

D3DSURFACE_DESC GetRenderTargetDesc()
{
    D3DSURFACE_DESC desc = {};
    SafeRelease<IDirect3DSurface9> surface;
    if (CurrentDevice && SUCCEEDED(CurrentDevice->GetRenderTarget(0, surface.Out())) && surface &&
        FAILED(surface->GetDesc(&desc)))
        desc = {};
    return desc;
}

SafeRelease<IDirect3DTexture9> CopyTexture(IDirect3DTexture9* source, UINT width, UINT height, D3DFORMAT format)
{
    SafeRelease<IDirect3DTexture9> copy;
    // The copy gets a full chain of mip levels, and the managed pool lets it survive a device
    // reset. The source is stretched to the requested size by the triangle filter.
    if (!source || !CurrentDevice ||
        FAILED(D3DXCreateTexture(CurrentDevice, width, height, D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED, copy.Out())))
        return nullptr;
    SafeRelease<IDirect3DSurface9> from;
    SafeRelease<IDirect3DSurface9> to;
    if (SUCCEEDED(source->GetSurfaceLevel(0, from.Out())) && SUCCEEDED(copy->GetSurfaceLevel(0, to.Out())) &&
        SUCCEEDED(D3DXLoadSurfaceFromSurface(to.Get(), nullptr, nullptr, from.Get(), nullptr, nullptr,
                                             D3DX_FILTER_TRIANGLE, 0)))
        D3DXFilterTexture(copy.Get(), nullptr, 0, D3DX_FILTER_TRIANGLE); // the smaller levels from the copied one
    return copy;
}

SafeRelease<IDirect3DTexture9> CreateColourTexture(D3DCOLOR colour)
{
    SafeRelease<IDirect3DTexture9> texture;
    // One texel with one level: whatever the coordinates, sampling inside it gives this colour.
    if (!CurrentDevice ||
        FAILED(CurrentDevice->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Out(), nullptr)))
        return nullptr;
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)))
        return nullptr;
    *static_cast<D3DCOLOR*>(locked.pBits) = colour;
    texture->UnlockRect(0);
    return texture;
}

D3DXMATRIX HalfTexelShift(IDirect3DTexture9* texture)
{
    // Starts as identity, so a null texture or a failed query means no shift at all.
    D3DXMATRIX shift;
    D3DXMatrixIdentity(&shift);
    D3DSURFACE_DESC desc = {};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
        return shift;
    // Two-component coordinates take their translation from the third row.
    shift._31 = 0.5f / static_cast<float>(desc.Width);
    // Half a texel in texture coordinates: for a height of 256 this is 0.5 / 256 = 0.001953125.
    shift._32 = 0.5f / static_cast<float>(desc.Height);
    return shift;
}

void SampleTexelCentres(DWORD stage, IDirect3DTexture9* texture)
{
    if (!CurrentDevice)
        return;
    const D3DXMATRIX shift = HalfTexelShift(texture);
    // The matrix alone has no effect; the COUNT2 flag below makes the stage apply it to two
    // coordinates. It stays on for later draws until ResetTexelCentres switches it off.
    CurrentDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &shift);
    CurrentDevice->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
}

void ResetTexelCentres(DWORD stage)
{
    if (CurrentDevice)
        CurrentDevice->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

HRESULT BeginEffect(ID3DXEffect* effect, UINT& passes)
{
    // Zeroed first, so a caller looping over the passes does nothing if Begin fails.
    passes = 0;
    if (CurrentDevice)
        for (DWORD stage = 0; stage < 8; ++stage)
            CurrentDevice->SetTexture(stage, nullptr);
    // The effect must not be null. Flags of 0 make D3DX save the device state here and restore it
    // at End, so each successful call needs its End.
    return effect->Begin(&passes, 0);
}
