/*
 * Blurs what the owner draws between BeginSource and Blur. BeginSource saves the current target
 * and opens targetA; Blur runs its passes from targetA to targetB and back, so the result ends in
 * targetA, and then restores the target. KeepToQuads may come in between to confine the passes to
 * a scissor rectangle, and counts for that one blur. The active flag ties the calls together:
 * BeginTarget sets it and Blur clears it. ZEL_BlurSurface takes its size from the render context
 * and remakes the targets when the amount changes.
 */
#include "render/ZEL_BlurEffect.h"

#include "render/D3DUtils.h"
#include "render/PingPongTarget.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/KR_ABRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// percent of size, truncated; at least 1.
int ReducedSize(int size, unsigned int percent)
{
    // The product is formed in 64 bits so that a large size times the percentage cannot overflow
    // an int. A size of 1023 at 50 percent gives 511.5, cut to 511.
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

// The blur size of the last UpdateSize is used as it stands; nothing is measured again here.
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
    // The amount is unsigned, so it is capped before the subtraction, which could otherwise wrap.
    // Amount 30 turns 1920 x 1080 into 1344 x 756; amount 200 counts as 80 and leaves 20 percent.
    const unsigned int percent = 100 - std::min(amount.value, kMaxAmount);
    blurWidth = ReducedSize(width, percent);
    blurHeight = ReducedSize(height, percent);
    LimitToLargestTexture(blurWidth, blurHeight);
}

bool ZEL_BlurEffect::CreateTargets()
{
    // The old targets go first, so the early return for a zero size leaves none held.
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
    m_sourceKept = false;
    SaveTarget(renderer);
    if (!SetTextureAsTarget(texture)) {
        // Nothing may go onto the picture meant for the target: undo the save, push no view.
        ReleaseSaved();
        renderer.SetPassFlag(KR_ABRender::PrerenderPass, false);
        return false;
    }
    // The source and the passes are flat layers that need no depth, and Direct3D 9 does not allow
    // a depth surface smaller than the render target.
    CurrentDevice->SetDepthStencilSurface(nullptr);
    active = true;
    return true;
}

bool ZEL_BlurEffect::BeginSource(KR_ABRender& renderer)
{
    // An open blur is refused before BeginTarget runs, so a nested call cannot save the blur's own
    // target as the one to restore.
    if (active || !Ready() || !BeginTarget(renderer, targetA.Get()))
        return false;
    renderer.PushViewState(blurWidth, blurHeight, PictureAsIs);
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    return true;
}

// Works out which target pixels the quads can touch. Each early return before the box is known
// leaves m_sourceKept false, which makes the passes cover the whole target: slower, but with the
// same picture.
void ZEL_BlurEffect::KeepToQuads(const KR_SpriteArrayT<DX_V::PCT>& quads, int spare)
{
    m_sourceKept = false;
    const RenderContext* context = CurrentRenderContext();
    if (!active || !context || !quads.boundsKnown || blurWidth <= 0 || blurHeight <= 0)
        return;
    // Measured but empty quads still count as kept: with an empty rectangle the passes clear their
    // targets and draw nothing.
    if (quads.quadBounds.empty) {
        m_sourceRect = RECT{0, 0, 0, 0};
        m_sourceKept = true;
        return;
    }
    // The box's corners as the source pass draws them: the quads' world through the context, then view and
    // projection, then the target's pixels.
    D3DXMATRIX world;
    context->ComposeWorld(world, quads.world);
    const D3DXMATRIX toClip = world * context->view * context->projection;
    const D3DXVECTOR3& lo = quads.quadBounds.low;
    const D3DXVECTOR3& hi = quads.quadBounds.high;
    float left = 0, top = 0, right = 0, bottom = 0;
    // The three bits of corner choose low or high for x, y and z: corner 5 takes high x, low y and
    // high z.
    for (int corner = 0; corner < 8; ++corner) {
        const D3DXVECTOR4 p(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z, 1.0f);
        D3DXVECTOR4 clip;
        D3DXVec4Transform(&clip, &p, &toClip);
        // Only a flat projection keeps a box a box on the target.
        if (!(std::fabs(clip.w - 1.0f) < 1e-4f))
            return;
        // Clip space runs from -1 to 1 with y up, the target from 0 to its size with y down: on a
        // 400 x 200 target, clip (0.5, 0.5) is pixel (300, 50).
        const float x = (clip.x + 1.0f) * 0.5f * static_cast<float>(blurWidth);
        const float y = (1.0f - clip.y) * 0.5f * static_cast<float>(blurHeight);
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        left = corner == 0 ? x : std::min(left, x);
        right = corner == 0 ? x : std::max(right, x);
        top = corner == 0 ? y : std::min(top, y);
        bottom = corner == 0 ? y : std::max(bottom, y);
    }
    // Pixels to spare about the quads' edges; kept within the target (and far from int overflow).
    const float w = static_cast<float>(blurWidth), h = static_cast<float>(blurHeight);
    const float s = static_cast<float>(std::clamp(spare, 0, 1 << 16));
    // Rounding goes outwards so that partly covered pixels count: with 2 to spare, edges at 10.4
    // and 50.2 become 8 and 53. Quads wholly off the target collapse to an empty rectangle at its
    // edge.
    m_sourceRect.left = static_cast<LONG>(std::clamp(std::floor(left) - s, 0.0f, w));
    m_sourceRect.top = static_cast<LONG>(std::clamp(std::floor(top) - s, 0.0f, h));
    m_sourceRect.right = static_cast<LONG>(std::clamp(std::ceil(right) + s, 0.0f, w));
    m_sourceRect.bottom = static_cast<LONG>(std::clamp(std::ceil(bottom) + s, 0.0f, h));
    if (m_sourceRect.right < m_sourceRect.left)
        m_sourceRect.right = m_sourceRect.left;
    if (m_sourceRect.bottom < m_sourceRect.top)
        m_sourceRect.bottom = m_sourceRect.top;
    m_sourceKept = true;
}

void ZEL_BlurEffect::SetPassRect(int count)
{
    if (!m_sourceKept)
        return;
    // Each pass pair spreads the source by a pass's reach in both directions.
    const LONG reach = static_cast<LONG>(kPassReach * (1 + std::clamp(count, 0, kMaxExtraPasses)));
    // An empty source has nothing to spread, so it must not be widened by the reach.
    const bool empty = m_sourceRect.right <= m_sourceRect.left || m_sourceRect.bottom <= m_sourceRect.top;
    m_passRect = empty ? RECT{0, 0, 0, 0}
                       : RECT{std::max(0L, m_sourceRect.left - reach), std::max(0L, m_sourceRect.top - reach),
                              std::min(static_cast<LONG>(blurWidth), m_sourceRect.right + reach),
                              std::min(static_cast<LONG>(blurHeight), m_sourceRect.bottom + reach)};
}

bool ZEL_BlurEffect::Blur(KR_ABRender& renderer, int count)
{
    if (!active)
        return false;
    // Cleared before any work, so a second Blur without a new begin returns false and does not
    // restore the target twice.
    active = false;
    const bool ready = Ready();
    if (ready) {
        effect->SetFloat("TexW", static_cast<float>(blurWidth));
        effect->SetFloat("TexH", static_cast<float>(blurHeight));
        SetPassRect(count);
        // The first vertical pass has its own technique; later ones use the plain one. Each pair
        // ends in targetA, so a count of 2 makes six passes and still leaves the result there.
        BlurPass(targetB.Get(), targetA.Get(), renderer, "GaussianBlurVFirst");
        BlurPass(targetA.Get(), targetB.Get(), renderer, "GaussianBlurH");
        const int extra = std::clamp(count, 0, kMaxExtraPasses);
        for (int i = 0; i < extra; ++i) {
            BlurPass(targetB.Get(), targetA.Get(), renderer, "GaussianBlurV");
            BlurPass(targetA.Get(), targetB.Get(), renderer, "GaussianBlurH");
        }
    }
    // The rectangle belongs to this source only. The target is restored even when the blur could
    // not run, since the begin had already replaced it.
    m_sourceKept = false;
    RestoreTarget(renderer);
    return ready;
}

void ZEL_BlurEffect::BlurPass(IDirect3DTexture9* into, IDirect3DTexture9* from, KR_ABRender& renderer,
                              const char* technique)
{
    if (!effect || !SetTextureAsTarget(into))
        return;
    // The whole target is cleared, not just the pass rectangle, because the next pass also samples
    // beyond that rectangle and must find it empty.
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    effect->SetTexture("Texture", from);
    effect->SetTechnique(technique);
    DrawPass(renderer, effect.Get());
}

void ZEL_BlurEffect::DrawPass(KR_ABRender& renderer, ID3DXEffect* passEffect)
{
    if (!m_sourceKept) {
        renderer.DrawTextured(renderer.GetPictureQuad(), passEffect);
        return;
    }
    // The cleared target stays empty outside the rectangle, as the blur of nothing is.
    if (m_passRect.right <= m_passRect.left || m_passRect.bottom <= m_passRect.top)
        return;
    // Direct3D 9 resets the scissor rectangle when render target 0 changes, so it is set again for
    // each pass.
    CurrentDevice->SetScissorRect(&m_passRect);
    CurrentDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    renderer.DrawTextured(renderer.GetPictureQuad(), passEffect);
    // Switched off at once, or the next pass's Clear would be cut to the rectangle too.
    CurrentDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
}

// ---- blur surface

ZEL_BlurSurface::ZEL_BlurSurface()
{
    amountControl.Attach(this, &amount, &ZEL_BlurSurface::OnAmountChanged);
}

ZEL_BlurSurface::~ZEL_BlurSurface()
{
    // The control was attached with a pointer to this object, so it is detached before the object
    // goes.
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
