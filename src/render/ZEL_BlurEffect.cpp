#include "render/ZEL_BlurEffect.h"

#include "render/PingPongTarget.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/KR_ABRender.h"

#include <algorithm>
#include <cstdint>

namespace {

// percent of size, truncated; at least 1.
int ReducedSize(int size, unsigned int percent)
{
    const float scaled = static_cast<float>(static_cast<std::int64_t>(size) * percent) / 100.0f;
    return std::max(1, static_cast<int>(scaled));
}

} // namespace

void ZEL_BlurEffect::ReleaseTargets()
{
    targetA.Release();
    targetB.Release();
}

void ZEL_BlurEffect::OnLostDevice()
{
    ReleaseTargets();
}

void ZEL_BlurEffect::OnResetDevice()
{
    CreateTargets();
}

void ZEL_BlurEffect::UpdateSize()
{
    if (width <= 0 || height <= 0) {
        blurWidth = 0;
        blurHeight = 0;
        return;
    }
    const unsigned int percent = 100 - std::min(amount.value, kMaxAmount);
    blurWidth = ReducedSize(width, percent);
    blurHeight = ReducedSize(height, percent);
}

bool ZEL_BlurEffect::CreateTargets()
{
    ReleaseTargets();
    if (blurWidth <= 0 || blurHeight <= 0)
        return false;
    const UINT w = static_cast<UINT>(blurWidth);
    const UINT h = static_cast<UINT>(blurHeight);
    // A blur needs both targets: one that could not be made takes the other with it.
    if (FAILED(CreateRenderTargetTexture(targetA, w, h)) || FAILED(CreateRenderTargetTexture(targetB, w, h)) ||
        !targetA || !targetB) {
        ReleaseTargets();
        return false;
    }
    return true;
}

void ZEL_BlurEffect::OnAmountChanged()
{
    UpdateSize();
    ReleaseTargets();
    CreateTargets();
}

bool ZEL_BlurEffect::Ready() const
{
    return CurrentDevice && effect && targetA && targetB;
}

bool ZEL_BlurEffect::BeginTarget(KR_ABRender& renderer, IDirect3DTexture9* texture)
{
    SaveTarget(renderer);
    if (!SetTextureAsTarget(texture)) {
        // Nothing may go onto the picture meant for the target: undo the save, push no view.
        ReleaseSaved();
        renderer.SetPassFlag(KR_ABRender::PrerenderPass, false);
        return false;
    }
    CurrentDevice->SetDepthStencilSurface(nullptr);
    active = true;
    return true;
}

bool ZEL_BlurEffect::BeginSource(KR_ABRender& renderer)
{
    if (active || !Ready() || !BeginTarget(renderer, targetA.Get()))
        return false;
    renderer.PushViewState(blurWidth, blurHeight, PictureAsIs);
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    return true;
}

bool ZEL_BlurEffect::Blur(KR_ABRender& renderer, int count)
{
    if (!active)
        return false;
    active = false;
    const bool ready = Ready();
    if (ready) {
        effect->SetFloat("TexW", static_cast<float>(blurWidth));
        effect->SetFloat("TexH", static_cast<float>(blurHeight));
        BlurPass(targetB.Get(), targetA.Get(), renderer, "GaussianBlurVFirst");
        BlurPass(targetA.Get(), targetB.Get(), renderer, "GaussianBlurH");
        const int extra = std::clamp(count, 0, kMaxExtraPasses);
        for (int i = 0; i < extra; ++i) {
            BlurPass(targetB.Get(), targetA.Get(), renderer, "GaussianBlurV");
            BlurPass(targetA.Get(), targetB.Get(), renderer, "GaussianBlurH");
        }
    }
    RestoreTarget(renderer);
    return ready;
}

void ZEL_BlurEffect::BlurPass(IDirect3DTexture9* into, IDirect3DTexture9* from, KR_ABRender& renderer,
                              const char* technique)
{
    if (!effect || !SetTextureAsTarget(into))
        return;
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    effect->SetTexture("Texture", from);
    effect->SetTechnique(technique);
    renderer.DrawTextured(renderer.GetPictureQuad(), effect.Get());
}

// ---- blur surface

ZEL_BlurSurface::ZEL_BlurSurface()
{
    amountControl.Attach(this, &amount, &ZEL_BlurSurface::OnAmountChanged);
}

ZEL_BlurSurface::~ZEL_BlurSurface()
{
    ReleaseTargets();
    amountControl.Detach();
}

void ZEL_BlurSurface::OnResetDevice()
{
    if (width == 0 || height == 0)
        return;
    UpdateSize();
    CreateTargets();
}

void ZEL_BlurSurface::Resize()
{
    const RenderContext* context = CurrentRenderContext();
    if (!context)
        return;
    width = static_cast<int>(context->pictureWidth);
    height = static_cast<int>(context->pictureHeight);
    OnResetDevice();
}
