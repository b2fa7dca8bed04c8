/*
 * Redirects drawing into an owned texture and back. Begin keeps the device's target and depth
 * surface, End binds them again and hands out the texture, and the active flag pairs the two, so a
 * nested Begin fails and a lone End leaves the device alone. The loss and reset handlers drop and
 * remake the texture.
 */
#include "render/ZEL_PrerenderSurface.h"

#include "render/PingPongTarget.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/KR_ABRender.h"

ZEL_PrerenderSurface::ZEL_PrerenderSurface(const ZEL_PrerenderSurface& other)
    : ZEL_LosableObj(other), width(other.width), height(other.height)
{
}

void ZEL_PrerenderSurface::OnLostDevice()
{
    texture.Release();
}

void ZEL_PrerenderSurface::OnResetDevice()
{
    OnLostDevice();
    if (width > 0 && height > 0)
        CreateRenderTargetTexture(texture, static_cast<UINT>(width), static_cast<UINT>(height));
}

bool ZEL_PrerenderSurface::Begin(KR_ABRender& renderer)
{
    if (active || !CurrentDevice || !texture)
        return false;
    CurrentDevice->GetRenderTarget(0, savedTarget.Out());
    CurrentDevice->GetDepthStencilSurface(savedDepth.Out());
    if (!SetTextureAsTarget(texture.Get())) {
        savedDepth.Release();
        savedTarget.Release();
        return false;
    }
    // Direct3D 9 wants a depth surface at least as large as the target, so none stays bound while
    // the texture is drawn.
    CurrentDevice->SetDepthStencilSurface(nullptr);
    renderer.PushViewState(width, height, PictureAsIs);
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    active = true;
    return true;
}

IDirect3DTexture9* ZEL_PrerenderSurface::End(KR_ABRender& renderer)
{
    if (!active)
        return texture.Get();
    active = false;
    if (CurrentDevice && savedTarget) {
        CurrentDevice->SetRenderTarget(0, savedTarget.Get());
        CurrentDevice->SetDepthStencilSurface(savedDepth.Get());
    }
    savedTarget.Release();
    savedDepth.Release();
    renderer.PopViewState();
    return texture.Get();
}
