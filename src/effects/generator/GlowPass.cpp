/*
 * Draws the glow of a particle generator in two stages: core and glow layers go into two
 * off-screen textures, then a final quad blends both with the composed picture. The stages can run
 * in one call or two; generator.glowCore carries the core texture between them and, when null,
 * tells the second call to draw the textures first.
 */
#include "effects/generator/GlowPass.h"

#include "effects/generator/KR_ParticlesObj.h"
#include "render/KR_ABRender.h"
#include "render/PingPongTarget.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

namespace {
void DrawLayers(KR_TexParticleGenerator& generator, KR_ABRender& renderer, KR_ParticlesObj& object,
                std::initializer_list<GlowLayer> layers)
{
    // The target is cleared even when every layer is skipped, so an empty pass leaves no picture
    // from an earlier frame.
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    ID3DXEffect* fx = generator.effect.Get();
    for (const GlowLayer& l : layers) {
        KR_SpriteArrayT<DX_V::PCT>* mesh = object.Layer(l.layer);
        const int count = object.DrawnQuads(l.layer);
        if (!mesh || count <= 0)
            continue;
        fx->SetTexture("Texture1", generator.ImageTexture(l.image));
        renderer.DrawIndexedRange(*mesh, fx, 0, count);
    }
}
} // namespace

bool CanDrawGlowPass(const KR_TexParticleGenerator& generator, std::size_t imageCount)
{
    // CanCompose is tested first because targetSet is dereferenced right after it.
    if (!generator.CanCompose() || !generator.targetSet->textures[0] || !generator.targetSet->textures[1])
        return false;
    for (std::size_t i = 0; i < imageCount; ++i)
        if (!generator.ImageTexture(i))
            return false;
    return true;
}

void RenderGlowPass(KR_TexParticleGenerator& generator, KR_ABRender& renderer, KR_ParticlesObj& object,
                    std::initializer_list<GlowLayer> core, std::initializer_list<GlowLayer> glow, GlowStep step)
{
    PingPongTarget* target = generator.targetSet;
    if (!CurrentDevice || !generator.CanCompose() || !target->textures[0] || !target->textures[1]) {
        generator.glowCore = nullptr;
        return;
    }
    ID3DXEffect* fx = generator.effect.Get();
    if (step == GlowStep::Targets || !generator.glowCore) {
        fx->SetTechnique("BlendMask_Max");
        // The core texture has to be remembered before Select switches the pair, since afterwards
        // currentTexture is the glow target that the compose step reads as Texture2.
        generator.glowCore = target->currentTexture.Get();
        target->BeginPass(generator.glowCore);
        renderer.PushViewState(target->width, target->height, PictureAsIs);
        DrawLayers(generator, renderer, object, core);
        target->Select(target->currentIndex == 0 ? 1 : 0);
        DrawLayers(generator, renderer, object, glow);
        target->EndPass();
        renderer.PopViewState();
        if (step == GlowStep::Targets)
            return;
    }
    IDirect3DTexture9* coreTarget = generator.glowCore;
    // Cleared so that the stored core serves one compose; the next Whole call without a Targets
    // step draws both textures anew.
    generator.glowCore = nullptr;
    fx->SetTechnique("Main");
    fx->SetTexture("Texture1", renderer.GetComposedTexture());
    fx->SetTexture("Texture2", target->currentTexture.Get());
    fx->SetTexture("Texture3", coreTarget);
    renderer.DrawTextured(renderer.GetPictureQuad(), fx);
}
