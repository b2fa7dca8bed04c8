/*
 * Runs effect sprites from the cloned description: each update steps the sprites and then fills
 * their vertices, and Render draws that geometry through the clone's effect. The glowing variant
 * draws the same geometry twice, first into an offscreen target whose content is blended over the
 * composed picture, then directly on top.
 */
#include "scene/KR_FXObj.h"

#include "archive/document/KR_DocResManager.h"
#include "render/PingPongTarget.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/KR_ABRender.h"
#include "scene/KR_FXParticleSystemCtrl.h"
#include "timing/ZEL_Timing.h"

KR_FXObj::KR_FXObj(KR_BaseFXCtrl* clone) : KR_ABObj(clone), fx(clone)
{
    BindOwner(*clone);
    clone->LoadEffect();
}

void KR_FXObj::Render(KR_ABRender& renderer)
{
    // The effect is tested first because SetupEffect may only be called while one exists; its
    // answer then decides whether this frame is drawn.
    if (fx->effect && fx->SetupEffect(renderer, *this))
        renderer.DrawIndexedSprites(*this, fx->effect.Get());
}

void KR_FXObj::Update(float time)
{
    StepSprites(time);
    FillVertices(*fx);
}

void KR_FXObj::ExportFrame(FrameTextExport& state, bool last)
{
    ParticleGeomArray::ExportFrame(state, last);
}

KR_GlowingObj::KR_GlowingObj(KR_GlowEffectCtrl* clone) : KR_ABObj(clone), glow(clone)
{
    BindOwner(*clone);
    clone->LoadEffect();
    if (KR_DocResManager* document = CurrentDocument()) {
        glowTarget = document->GetTargetSurface(targetKey);
        // A target that already has a texture is used as it is; only an empty one is created.
        if (glowTarget && !glowTarget->currentTexture)
            glowTarget->Create(kGlowTargetSize, kGlowTargetSize);
    }
}

void KR_GlowingObj::Update(float time)
{
    glow->UpdateGlow();
    StepSprites(time);
    FillVertices(*glow);
}

// Shared by NeedsComposedPicture and Render, so the renderer is not asked to compose a picture
// that Render would then leave unused.
bool KR_GlowingObj::CanDraw() const
{
    return glow->effect && glowTarget && glowTarget->currentTexture;
}

void KR_GlowingObj::Render(KR_ABRender& renderer)
{
    if (!CanDraw() || !CurrentDevice)
        return;
    ID3DXEffect* effect = glow->effect.Get();
    const ZEL_Timing* timeline = glow->timing.Current();
    const float visibility = timeline ? timeline->Visibility() : 1.0f;
    const unsigned long colour = glow->glowColour.value;   // red in the low byte
    // The colour 0x00FF8000 gives red 0, green 128 / 255 (about 0.5) and blue 1. Visibility scales
    // only the fourth component, so a fading layer weakens its glow without changing the hue.
    const D3DXVECTOR4 blendColour(static_cast<float>(colour & 0xFF) / 255.0f,
                                  static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                                  static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                                  glow->intensity.cached * visibility);

    // The sprites' glow picture, alone, into the glow target.
    IDirect3DTexture9* target = glowTarget->currentTexture.Get();
    effect->SetTexture("Texture1", glow->glowTexture.Get());
    effect->SetTechnique("Blend_Max");
    glowTarget->BeginPass(target);
    renderer.PushViewState(glowTarget->width, glowTarget->height, PictureAsIs);
    // Clearing to zero keeps the previous frame's glow out of this one.
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    renderer.DrawIndexedSprites(*this, effect);
    glowTarget->EndPass();
    renderer.PopViewState();

    // The glow composed over the picture so far.
    effect->SetTechnique(glow->blendMode.value == 1 ? "Blend_Screen" : "Blend_Normal");
    effect->SetVector("BlendColor", &blendColour);
    // Texture1 is bound anew for each of the three draws: glow picture, composed picture, sprite
    // picture. The sprites come last so that the full-picture glow quad does not cover them.
    effect->SetTexture("Texture1", renderer.GetComposedTexture());
    effect->SetTexture("Texture2", target);
    renderer.DrawTextured(renderer.GetPictureQuad(), effect);

    // The sprites themselves.
    effect->SetTechnique("Common");
    effect->SetTexture("Texture1", glow->spriteTexture.Get());
    renderer.DrawIndexedSprites(*this, effect);
}
