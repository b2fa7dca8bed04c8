/*
 * Gives new puffs their motion and rebuilds one layer of quads from the living ones.
 * NewOriginParticle sets the start values and five step callbacks of a puff, emission works on the
 * shared origins list, and Update turns that list into quads. RenderLayer is static and takes the
 * generator as an argument, so it depends on no smoke settings.
 */
#include "effects/generator/KR_Smoke.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "render/KR_ABRender.h"
#include "render/RenderGlobals.h"

namespace {
constexpr int kPreRunSteps = 100;
constexpr float kPreRunStep = 0.05f;

// Step k of a puff with its two parameters; the step's storage is reused when the puff was made before.
void SetStep(OriginParticle& o, std::size_t k, OriginCallback::Step step, float p0, float p1)
{
    if (o.callbacks.size() <= k)
        o.callbacks.resize(k + 1);
    // The reference is taken after the resize, which may move the callbacks and would leave an
    // earlier reference dangling.
    OriginCallback& callback = o.callbacks[k];
    callback.step = step;
    callback.params.resize(2);
    callback.params[0] = p0;
    callback.params[1] = p1;
}
} // namespace

void KR_Smoke::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_Smoke", 1);
    archive->WriteUInt(wind.value);
    KR_ParticleOriginGenerator::Save(archive);
}

bool KR_Smoke::Load(KR_IOF_Archive& archive, int)
{
    ReadSetting(archive, wind);
    return KR_ParticleOriginGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_Smoke::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    KR_StaticGenerator::CreateDeviceObjects(runtime);
    runtime.SetLayerCount(1);
    // This emits directly, without advancing originClock or writing quads; the puffs get their
    // quads in the first Update.
    for (int i = 0; i < kPreRunSteps; ++i)
        EmitOrigins(kPreRunStep);
}

std::unique_ptr<OriginParticle> KR_Smoke::NewOriginParticle()
{
    std::unique_ptr<OriginParticle> o = StartOrigin();
    // Taken before the puff ages, so it is the whole life from which the rates and times below are
    // derived.
    const float life = o->remainingLife;
    o->acceleration.x = wind.cached;
    // A life of 0 grows by nothing rather than by an infinite rate.
    SetStep(*o, 0, OriginKinematic, 0.0f, 0.0f);
    // The rate is one unit over the whole life; a life of 4 gives 0.25.
    SetStep(*o, 1, OriginGrow, life > 0.0f ? 1.0f / life : 0.0f, 0.0f);
    // A factor on originSize, not a size in pixels: Update multiplies the two.
    o->size = 0.5f;
    SetStep(*o, 2, OriginFadeIn, 5.0f * Visibility(), 0.8f * life);
    // A new puff starts invisible and depends on the fade-in step to appear.
    o->alpha = 0.0f;
    SetStep(*o, 3, OriginFadeOut, 1.0f, life);
    // The spin parameter lies between -50 and 50, so puffs turn either way.
    SetStep(*o, 4, OriginSpin, Random01() * 100.0f - 50.0f, 0.0f);
    // Cuts off any steps beyond these five that the puff already held.
    o->callbacks.resize(5);
    D3DXMATRIX turn;
    // A random angle of 0 to 360 degrees, converted to radians. Both axes go through the same
    // matrix, so they stay at right angles and the puff keeps its square shape.
    D3DXMatrixRotationZ(&turn, Random01() * 360.0f * 3.1415927f / 180.0f);
    const D3DXVECTOR3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f);
    D3DXVec3TransformNormal(&o->axis1, &x, &turn);
    D3DXVec3TransformNormal(&o->axis2, &y, &turn);
    return o;
}

void KR_Smoke::Update(float time, KR_ParticlesObj& runtime)
{
    originClock.Advance(time);
    EmitOrigins(originClock.step);
    if (origins.empty()) {
        runtime.SetLayerQuadCount(0, 0);   // no left-over quads of the last puffs
        return;
    }
    const int count = static_cast<int>(origins.size());
    runtime.SetLayerQuadCount(0, count);
    if (!runtime.LockLayer(0))
        return;
    const float alphaByte = static_cast<float>(colour1.Alpha());
    const float size = static_cast<float>(originSize.value);
    for (int i = 0; i < count; ++i) {
        const OriginParticle& o = *origins[static_cast<std::size_t>(i)];
        GenQuad quad = OrientedQuad(o.position, o.axis1, o.axis2, size * o.size);
        // The colour's alpha byte and the puff's own alpha are multiplied and brought to the range
        // of 0 to 1: a byte of 128 with a puff alpha of 0.5 gives about 0.25.
        SetQuadColor(quad, ToD3DColor(colour1.colour.value, alphaByte * o.alpha / 255.0f));
        runtime.WriteQuad(0, i, quad);
    }
    runtime.UnlockLayer(0);
}

void KR_Smoke::RenderLayer(KR_TexParticleGenerator& generator, KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    KR_SpriteArrayT<DX_V::PCT>* layer = runtime.Layer(0);
    IDirect3DTexture9* texture = generator.ImageTexture(0);
    if (!layer || !texture || !CurrentDevice || runtime.LayerQuadCount(0) <= 0)
        return;
    CurrentDevice->SetTexture(0, texture);
    // The draw services clear the texture stages before an effect begins: the frame goes in as "Texture1" too.
    if (generator.effect)
        generator.effect->SetTexture("Texture1", texture);
    renderer.DrawIndexedRange(*layer, generator.effect.Get(), 0, runtime.DrawnQuads(0));
}
