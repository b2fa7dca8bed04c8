/*
 * Brackets a blur's off-screen drawing: SaveTarget keeps the device's present target and depth
 * surface, and RestoreTarget binds them again before letting the references go.
 */
#include "render/ZEL_PrerenderEffect.h"

#include "render/RenderGlobals.h"
#include "render/KR_ABRender.h"

void ZEL_PrerenderEffect::ReleaseSaved()
{
    savedDepth.Release();
    savedTarget.Release();
}

void ZEL_PrerenderEffect::SetEffect(ID3DXEffect* newEffect)
{
    effect = SafeRelease<ID3DXEffect>::Share(newEffect);
}

void ZEL_PrerenderEffect::SaveTarget(KR_ABRender& renderer)
{
    renderer.SetPassFlag(KR_ABRender::PrerenderPass, true);
    // Emptied before the device check, so that without a device RestoreTarget finds no stale
    // surface to bind.
    ReleaseSaved();
    if (!CurrentDevice)
        return;
    CurrentDevice->GetRenderTarget(0, savedTarget.Out());
    CurrentDevice->GetDepthStencilSurface(savedDepth.Out());
}

void ZEL_PrerenderEffect::RestoreTarget(KR_ABRender& renderer)
{
    if (CurrentDevice && savedTarget) {
        CurrentDevice->SetRenderTarget(0, savedTarget.Get());
        CurrentDevice->SetDepthStencilSurface(savedDepth.Get());
    }
    ReleaseSaved();
    // Pops a view that SaveTarget does not push: the caller pushes it between the two calls.
    renderer.PopViewState();
    renderer.SetPassFlag(KR_ABRender::PrerenderPass, false);
}
