/*
 * Manages textures that take turns as drawing target and source on the current device. Create
 * fills the slots, Select binds one as the target, and SwapSpare trades a slot with the spare so
 * that a finished image can be kept while drawing goes on. currentTexture duplicates the holder of
 * the current slot, so code that changes that slot has to set it again. BeginPass and EndPass
 * bracket drawing into some other texture and restore the earlier surfaces.
 */
#include "render/PingPongTarget.h"

#include "render/RenderGlobals.h"

#include <d3dx9.h>

#include <utility>

namespace {

bool IsSlot(int index)
{
    return index >= 0 && index <= PingPongTarget::SpareSlot;
}

} // namespace

bool SetTextureAsTarget(IDirect3DTexture9* texture)
{
    // Only a temporary reference: the device holds its own on a bound render target.
    SafeRelease<IDirect3DSurface9> surface;
    if (!CurrentDevice || !texture || FAILED(texture->GetSurfaceLevel(0, surface.Out())))
        return false;
    return SUCCEEDED(CurrentDevice->SetRenderTarget(0, surface.Get()));
}

HRESULT CreateRenderTargetTexture(SafeRelease<IDirect3DTexture9>& holder, UINT width, UINT height)
{
    // Releasing first leaves the holder empty on failure and frees the old memory before the new
    // texture is requested.
    holder.Release();
    if (!CurrentDevice)
        return E_FAIL;
    return CurrentDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        holder.Out(), nullptr);
}

void SwapTextureHolders(SafeRelease<IDirect3DTexture9>& a, SafeRelease<IDirect3DTexture9>& b)
{
    std::swap(a, b);
}

void PingPongTarget::ReleaseSavedSurfaces()
{
    savedRenderTarget.Release();
    savedDepthStencil.Release();
}

void PingPongTarget::ReleaseTextures()
{
    // A slot and currentTexture can hold the same texture, so both must let go before it is freed.
    currentTexture.Release();
    for (SafeRelease<IDirect3DTexture9>& texture : textures)
        texture.Release();
}

void PingPongTarget::SetCurrentTexture(IDirect3DTexture9* texture)
{
    currentTexture = SafeRelease<IDirect3DTexture9>::Share(texture);
}

bool PingPongTarget::Create(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    // A refused size is still recorded in width and height, but the existing textures stay.
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    ReleaseTextures();
    for (SafeRelease<IDirect3DTexture9>& texture : textures)
        if (FAILED(CreateRenderTargetTexture(texture, newWidth, newHeight)) || !texture)
            return false;
    // ReleaseTextures emptied currentTexture, so it must be pointed at the new slot; an index
    // outside the slots leaves it empty.
    if (IsSlot(currentIndex))
        SetCurrentTexture(textures[currentIndex].Get());
    D3DSURFACE_DESC desc = {};
    if (currentTexture && SUCCEEDED(currentTexture->GetLevelDesc(0, &desc))) {
        width = static_cast<int>(desc.Width);
        height = static_cast<int>(desc.Height);
    }
    return true;
}

bool PingPongTarget::CreateFrom(IDirect3DTexture9* texture, int newWidth, int newHeight)
{
    if (!Create(newWidth, newHeight))
        return false;
    if (!texture || !currentTexture)
        return true;
    // Create stored the size read back from the texture; the requested size takes its place here.
    width = newWidth;
    height = newHeight;
    SafeRelease<IDirect3DSurface9> source;
    SafeRelease<IDirect3DSurface9> target;
    if (SUCCEEDED(texture->GetSurfaceLevel(0, source.Out())) &&
        SUCCEEDED(currentTexture->GetSurfaceLevel(0, target.Out())))
        D3DXLoadSurfaceFromSurface(target.Get(), nullptr, nullptr, source.Get(), nullptr, nullptr,
                                   D3DX_FILTER_TRIANGLE, 0);
    return true;
}

void PingPongTarget::Select(int index)
{
    currentIndex = index;
    if (IsSlot(index))
        SetCurrentTexture(textures[index].Get());
    // With an index outside the slots this binds the texture that was current before.
    SetTextureAsTarget(currentTexture.Get());
}

// clear true: the current slot and the spare exchange textures, the new current texture becomes render target 0
// and is cleared to transparent black. clear false: the other of slots 0 and 1 and the spare exchange textures.
IDirect3DTexture9* PingPongTarget::SwapSpare(bool clear)
{
    // The second modulo keeps the slot from going negative: -1 gives 0 and -2 gives 1, while 0, 1
    // and 2 give 1, 0 and 1.
    const int other = (((currentIndex + 1) % 2) + 2) % 2;
    if (clear) {
        if (IsSlot(currentIndex)) {
            // With slots A, B, C and index 0 the result is C, B, A: C is the cleared target, A is
            // kept in the spare and B is returned. Select must follow the exchange, since
            // currentTexture still refers to A.
            SwapTextureHolders(textures[currentIndex], textures[SpareSlot]);
            Select(currentIndex);
            if (CurrentDevice)
                CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        }
    } else {
        // With slots A, B, C and index 0 the result is A, C, B, and C is returned; the render
        // target is untouched.
        SwapTextureHolders(textures[other], textures[SpareSlot]);
    }
    return textures[other].Get();
}

void PingPongTarget::BeginPass(IDirect3DTexture9* texture)
{
    // Dropping old surfaces first makes EndPass do nothing when this call returns early.
    ReleaseSavedSurfaces();
    if (!CurrentDevice || !texture)
        return;
    // The surfaces must be fetched before the target changes. Both calls add a reference, which
    // EndPass releases.
    CurrentDevice->GetRenderTarget(0, savedRenderTarget.Out());
    CurrentDevice->GetDepthStencilSurface(savedDepthStencil.Out());
    SetTextureAsTarget(texture);
    CurrentDevice->SetDepthStencilSurface(nullptr);
}

void PingPongTarget::EndPass()
{
    // Without a saved target no pass was begun, and the depth surface must not be replaced by
    // null. A null depth surface within a pass is right: none was bound before.
    if (CurrentDevice && savedRenderTarget) {
        CurrentDevice->SetRenderTarget(0, savedRenderTarget.Get());
        CurrentDevice->SetDepthStencilSurface(savedDepthStencil.Get());
    }
    ReleaseSavedSurfaces();
}

void PingPongTarget::Swap(PingPongTarget& other)
{
    std::swap(width, other.width);
    std::swap(height, other.height);
    // The current texture, the slots and the index must move together, or currentTexture would
    // name a texture of the other set.
    std::swap(currentTexture, other.currentTexture);
    for (int slot = 0; slot < 3; ++slot)
        std::swap(textures[slot], other.textures[slot]);
    std::swap(savedRenderTarget, other.savedRenderTarget);
    std::swap(savedDepthStencil, other.savedDepthStencil);
    std::swap(currentIndex, other.currentIndex);
}
