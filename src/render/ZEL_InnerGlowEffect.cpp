/*
 * Makes a glow that runs inwards from the edge of a shape. The owner calls BeginMask, draws the
 * shape, then calls RenderGlow, which writes the mask's outside into targetA and has the base
 * class blur it; ComposeMasked lays the colour on through the mask. maskDrawn pairs the first two
 * calls, and glowReady lets ComposeMasked draw only while targetA holds a finished glow. Whatever
 * remakes the targets or the mask clears glowReady.
 */
#include "render/ZEL_InnerGlowEffect.h"

#include "render/D3DUtils.h"
#include "render/PingPongTarget.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/KR_ABRender.h"

#include <algorithm>

ZEL_InnerGlowEffect::ZEL_InnerGlowEffect()
{
    colour.colour.SetValue(0x000000ul);
    // The control is given this class's OnAmountChanged, which drops the glow as well as remaking
    // the targets.
    amountControl.Attach(this, &amount, &ZEL_InnerGlowEffect::OnAmountChanged);
}

ZEL_InnerGlowEffect::~ZEL_InnerGlowEffect()
{
    amountControl.Detach();
}

void ZEL_InnerGlowEffect::OnLostDevice()
{
    ZEL_BlurEffect::OnLostDevice();
    mask.Release();
    glowReady = false;
}

void ZEL_InnerGlowEffect::OnResetDevice()
{
    if (width == 0 || height == 0)
        return;
    UpdateSize();
    CreateTargets();
    CreateMask();
}

void ZEL_InnerGlowEffect::OnAmountChanged()
{
    ZEL_BlurEffect::OnAmountChanged();
    glowReady = false;
}

void ZEL_InnerGlowEffect::CreateMask()
{
    // The size stays in maskWidth and maskHeight, so a device reset can make the mask again
    // without a render context. Until a Resize has set them, no mask is made.
    mask.Release();
    glowReady = false;
    if (maskWidth > 0 && maskHeight > 0)
        CreateRenderTargetTexture(mask, static_cast<UINT>(maskWidth), static_cast<UINT>(maskHeight));
}

void ZEL_InnerGlowEffect::Resize()
{
    const RenderContext* context = CurrentRenderContext();
    if (!context)
        return;
    width = static_cast<int>(context->pictureWidth);
    height = static_cast<int>(context->pictureHeight);
    if (width == 0 || height == 0)
        return;
    UpdateSize();
    CreateTargets();
    maskWidth = static_cast<int>(context->visibleWidth);
    maskHeight = static_cast<int>(context->visibleHeight);
    LimitToLargestTexture(maskWidth, maskHeight);
    CreateMask();
}

bool ZEL_InnerGlowEffect::BeginMask(KR_ABRender& renderer)
{
    // Dropped even if the mask is then refused, so an earlier glow is not composed in place of
    // this one.
    glowReady = false;
    if (active || !mask || !Ready() || !BeginTarget(renderer, mask.Get()))
        return false;
    // The mask's own size: the picture quad then covers the whole mask whatever the context says now.
    renderer.PushViewState(maskWidth, maskHeight, PictureAsIs);
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    maskDrawn = true;
    return true;
}

void ZEL_InnerGlowEffect::RenderGlow(KR_ABRender& renderer, const KR_SpriteArrayT<DX_V::PCT>* maskQuads)
{
    if (!maskDrawn)
        return;
    maskDrawn = false;
    renderer.PopViewState();
    // targetA is set directly, without another save: the target saved by BeginMask is still the
    // one that Blur restores.
    const bool inverted = Ready() && SetTextureAsTarget(targetA.Get());
    if (inverted) {
        renderer.PushViewState(blurWidth, blurHeight, PictureAsIs);
        // Only pixels within reach of the mask count: the mask is read where it is not empty, about a mask texel
        // beyond the quads, and each pass reads its reach about a pixel.
        if (maskQuads && maskWidth > 0 && maskHeight > 0) {
            // Rounded up to whole blur pixels per mask texel, the larger axis deciding: a blur
            // width of 800 over a mask width of 300 gives (800 + 299) / 300 = 3.
            const int texel =
                std::max((blurWidth + maskWidth - 1) / maskWidth, (blurHeight + maskHeight - 1) / maskHeight);
            KeepToQuads(*maskQuads, 2 + texel);
            // DrawPass below already needs the pass rectangle, before Blur sets it. The same extra
            // count gives the same rectangle in both places.
            SetPassRect(kGlowExtraPasses);
        }
        CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        // The mask is sampled at the centres of the blur target's pixels.
        effect->SetFloat("TexW", static_cast<float>(blurWidth));
        effect->SetFloat("TexH", static_cast<float>(blurHeight));
        effect->SetTexture("Texture", mask.Get());
        effect->SetTechnique("InnerGlowFirstStep");
        DrawPass(renderer, effect.Get());
        renderer.PopViewState();
    }
    // Blur pops this view when it restores the target.
    renderer.PushViewState(blurWidth, blurHeight, PictureAsIs);
    // Blur stands first so that it runs, and restores the target, even when the outside could not
    // be made.
    glowReady = Blur(renderer, kGlowExtraPasses) && inverted;
}

void ZEL_InnerGlowEffect::ComposeMasked(KR_ABRender& renderer)
{
    if (!glowReady || !mask || !Ready())
        return;
    effect->SetTexture("Mask", mask.Get());
    effect->SetTexture("Texture", targetA.Get());
    // Blur left the effect with the blur target's size, so the mask's size is set for this
    // technique.
    effect->SetFloat("TexW", static_cast<float>(maskWidth));
    effect->SetFloat("TexH", static_cast<float>(maskHeight));
    SetEffectColor(effect.Get(), colour);
    effect->SetTechnique("MaskedNormalEffect");
    renderer.DrawTextured(renderer.GetPictureQuad(), effect.Get());
}
