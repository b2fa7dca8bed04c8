#include "render/ZEL_PrerenderEffect.h"

#include "render/PingPongTarget.h"
#include "render/RenderGlobals.h"
#include "render/KR_ABRender.h"

ZEL_PrerenderEffect::~ZEL_PrerenderEffect()
{
    ReleaseHolder(effect);
    ReleaseSaved();
}

void ZEL_PrerenderEffect::ReleaseSaved()
{
    ReleaseHolder(savedDepth);
    ReleaseHolder(savedTarget);
}

void ZEL_PrerenderEffect::SetEffect(ID3DXEffect* newEffect)
{
    if (newEffect == effect)
        return;
    if (newEffect)
        newEffect->AddRef();
    ReleaseHolder(effect);
    effect = newEffect;
}

void ZEL_PrerenderEffect::SaveTarget(KR_ABRender& renderer)
{
    renderer.SetPassFlag(KR_ABRender::PrerenderPass, true);
    ReleaseSaved();
    if (!CurrentDevice)
        return;
    CurrentDevice->GetRenderTarget(0, &savedTarget);
    CurrentDevice->GetDepthStencilSurface(&savedDepth);
}

void ZEL_PrerenderEffect::RestoreTarget(KR_ABRender& renderer)
{
    if (CurrentDevice && savedTarget) {
        CurrentDevice->SetRenderTarget(0, savedTarget);
        CurrentDevice->SetDepthStencilSurface(savedDepth);
    }
    ReleaseSaved();
    renderer.PopViewState();
    renderer.SetPassFlag(KR_ABRender::PrerenderPass, false);
}
