/*
 * Keeps a set number of light rays alive and rebuilds their quads on every update. A ray is an
 * ordinary particle whose position.x is a fraction across the quad, whose scale is its width and
 * whose opacity is its pulse; WriteRay turns these into corners on the screen. Update steps the
 * rays, lets Emit replace the dead ones through Simulate, then sizes and fills the single batch
 * that Attach prepared. Without a renderer the rays still move and age, but nothing is drawn.
 */
#include "effects/particle/KR_RayOfLight.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "archive/KR_IOF_Archive.h"
#include "params/ColorParams.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/TextureFrames.h"

namespace {

float Jittered(const ZEL_JitterParam& p)
{
    const float j = p.jitter.cached;
    // The jitter is the smallest share of the value that can come out, so a higher one means less
    // variation: value 10 with jitter 0.6 gives 6 to 10, and jitter 1 gives exactly 10.
    return p.cached * (Random01() * (1.0f - j) + j);
}

void SetVertex(DX_V::PCT& v, const D3DXVECTOR3& p, float u, float t)
{
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.u = u;
    v.v = t;
}

// The unit direction of a corner pair's edge, or 0 for an edge of no length.
D3DXVECTOR3 EdgeDirection(const D3DXVECTOR3& from, const D3DXVECTOR3& to)
{
    D3DXVECTOR3 d = to - from;
    const float length = D3DXVec3Length(&d);
    return length > 0.0f ? d / length : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

} // namespace

KR_RayOfLight::KR_RayOfLight()
{
    life.SetScale(0.1f, 0.0f);
    drift.SetScale(0.0002f, 0.0f);
}

std::array<UINTSclaleTo<float>*, 10> KR_RayOfLight::ScaledValues()
{
    // Save and Load both walk this list, so its order is the stored format: moving an entry would
    // put stored numbers into the wrong settings.
    return {&life, &life.jitter, &width, &width.jitter, &drift, &drift.jitter, &widening, &topFade, &bottomFade,
            &edgeFade};
}

void KR_RayOfLight::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_RayOfLight", kVersion);
    WriteMediaQuad(archive, quad);
    archive->WriteUInt(rayCount.value);
    for (const UINTSclaleTo<float>* p : ScaledValues())
        archive->WriteUInt(p->value);
    archive->WriteInt(keptValue.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool KR_RayOfLight::Load(KR_IOF_Archive& archive, int)
{
    ReadMediaQuad(archive, quad);
    archive->ReadUInt(rayCount.value);
    for (UINTSclaleTo<float>* p : ScaledValues())
        ReadSetting(archive, *p);
    archive->ReadInt(keptValue.value);
    if (archive.Failed())
        return false;
    return ZEL_ParticleSystemCtrl::Load(archive);
}

void KR_RayOfLight::Attach(ZEL_ParticleSystemMech* mech)
{
    ZEL_ParticleSystemCtrl::Attach(mech);
    if (renderer) {
        renderer->SetBatchCount(1);
        renderer->counts[0] = 0;
    }
}

int KR_RayOfLight::RayCount() const
{
    // Compared while unsigned: a huge stored count cast to int first could turn negative and slip
    // under the limit.
    return static_cast<int>(std::min(rayCount.value, static_cast<unsigned int>(kMaxRays)));
}

void KR_RayOfLight::Emit(float, InnerParticleList&)
{
    const int wanted = RayCount();
    while (static_cast<int>(particles.size()) < wanted) {
        ParticleRef& ray = particles.AddNew(D3DXVECTOR3(Random01(), 0.0f, 0.0f));
        const float lifetime = Jittered(life);
        // The pulse is two ramps that meet at half the life: a life of 4 s rises at 0.5 per second
        // from the start and falls at 0.5 per second from 2 s on.
        const float half = lifetime * 0.5f;
        ray->AddRoutine(RoutineRef(new IPR_ConstantAge(lifetime)), false);
        ray->AddRoutine(RoutineRef(new IPR_Increment(FactorOpacity, 0.0f, 1.0f, 1.0f / half)), false);
        ray->AddRoutine(RoutineRef(new IPR_Increment(FactorOpacity, half, 1.0f, -1.0f / half)), false);
        ray->AddRoutine(RoutineRef(new IPR_Kinematic), false);
        ray->opacity = 0.0f;
        ray->scale = Jittered(width);
        const float speed = Jittered(drift);
        // The sign is drawn for each ray, so some drift left and some right; a positive speed
        // raises u and moves towards the left edge.
        ray->velocity = D3DXVECTOR3(std::rand() % 2 != 0 ? -speed : speed, 0.0f, 0.0f);
    }
}

void KR_RayOfLight::Update(float time)
{
    const float step = ClockStep(speed, time);
    // Both calls advance by the same step; dropping one would change the pace of the drift and the
    // pulse.
    particles.Update(step);
    Simulate(step);
    if (!renderer || renderer->batches.empty())
        return;
    // The buffer is sized by the rays that live; an empty colour ramp has no colour for them and draws none.
    const int rays = settings.colour.colours.value.empty() ? 0 : std::min(static_cast<int>(particles.size()), kMaxRays);
    const int quads = renderer->SetQuadCount(0, kQuadsPerRay * rays, settings.FirstTexture(), settings);
    if (quads == 0)
        return;
    DX_V::PCT* vertices = renderer->LockBatch(0);
    if (!vertices)
        return;
    int written = 0;
    // Goes by the quad count granted, not the one asked for, and writes whole rays only: 7 quads
    // would hold two rays. A ray takes 12 vertices, so the second starts at vertex 12.
    for (auto it = particles.begin(); it != particles.end() && written + kQuadsPerRay <= quads;
         ++it, written += kQuadsPerRay)
        WriteRay(**it, vertices + 4 * written);
    renderer->UnlockBatch(0);
}

float KR_RayOfLight::EdgeFade(float u) const
{
    const float e = edgeFade.cached;
    // With no fade width the edge is hard, and the divisions below are avoided. Otherwise
    // brightness ramps up over e at either side: with e = 0.2, both u = 0.1 and u = 0.9 give 0.5.
    if (!(e > 0.0f))
        return u >= 0.0f && u <= 1.0f ? 1.0f : 0.0f;
    if (u < e)
        return u / e;
    if (u > 1.0f - e)
        return (1.0f - u) / e;
    return 1.0f;
}

void KR_RayOfLight::WriteRay(const InnerParticle& ray, DX_V::PCT* q) const
{
    const D3DXVECTOR3& tl = quad.corners[0].value;
    const D3DXVECTOR3& bl = quad.corners[1].value;
    const D3DXVECTOR3& tr = quad.corners[2].value;
    const D3DXVECTOR3& br = quad.corners[3].value;
    const float u = ray.position.x;
    const float alpha = ray.opacity * EdgeFade(u);
    const float F = topFade.cached;
    const float G = bottomFade.cached;
    const D3DXVECTOR3 pt = tr + (tl - tr) * u;
    const D3DXVECTOR3 pb = br + (bl - br) * u;
    // p1 and p2 are the joints between the three quads on the ray's centre line. With the top at
    // 0, the bottom at 100, F = 0.2 and G = 0.3 they lie at 20 and 70.
    const D3DXVECTOR3 p1 = pt + (pb - pt) * F;
    const D3DXVECTOR3 p2 = pb + (pt - pb) * G;
    // Half-widths along the quad's own edges, so a ray follows a slanted quad. A width of 40 with
    // a widening of 2 reaches 20 to either side at the top and 40 at the bottom.
    const D3DXVECTOR3 wt = EdgeDirection(tl, tr) * (ray.scale * 0.5f);
    const D3DXVECTOR3 wb = EdgeDirection(bl, br) * (ray.scale * 0.5f * widening.cached);
    // Blended by the same shares as p1 and p2, which keeps the ray's sides straight through the
    // joints.
    const D3DXVECTOR3 w1 = wt + (wb - wt) * F;
    const D3DXVECTOR3 w2 = wb + (wt - wb) * G;
    const TextureFrames* texture = settings.FirstTexture();
    const float U = texture ? texture->uScale : 1.0f;
    const float V = texture ? texture->vScale : 1.0f;
    // The texture is split at the same shares as the height, so it runs on unbroken across the
    // joints: F = 0.2 and G = 0.3 give 0.2 V and 0.7 V.
    const float vTop = V * F;
    const float vBottom = V * (1.0f - G);

    DX_V::PCT* middle = q;
    SetVertex(middle[0], p2 - w2, 0.0f, vBottom);
    SetVertex(middle[1], p1 - w1, 0.0f, vTop);
    SetVertex(middle[2], p2 + w2, U, vBottom);
    SetVertex(middle[3], p1 + w1, U, vTop);
    DX_V::PCT* top = q + 4;
    SetVertex(top[0], p1 - w1, 0.0f, vTop);
    SetVertex(top[1], pt - wt, 0.0f, 0.0f);
    SetVertex(top[2], p1 + w1, U, vTop);
    SetVertex(top[3], pt + wt, U, 0.0f);
    DX_V::PCT* bottom = q + 8;
    SetVertex(bottom[0], pb - wb, 0.0f, V);
    SetVertex(bottom[1], p2 - w2, 0.0f, vBottom);
    SetVertex(bottom[2], pb + wb, U, V);
    SetVertex(bottom[3], p2 + w2, U, vBottom);
    // Must come before the outer corners are cleared, or it would paint over them. Clearing
    // removes only the alpha byte and keeps the colour, so the fade does not darken towards black.
    for (int k = 0; k < 3; ++k)
        FillQuadColor(settings, alpha, q + 4 * k);
    // The band fades to nothing at the quad's top and bottom edges.
    const D3DCOLOR clear = middle[0].color & 0x00FFFFFFu;
    top[1].color = top[3].color = clear;
    bottom[0].color = bottom[2].color = clear;
}
