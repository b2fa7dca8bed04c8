/*
 * Pours particles from the top edge of a quad to its bottom edge and stores the settings for it.
 * Emit does the work: it turns the visible time into a count, then gives each particle a start, an
 * aimed velocity and a head start within the step. Positions and aims come from the quad's
 * corners, lifetimes and speeds from the values Load read. KR_PtclSmoke2 adds only stored values
 * ahead of the stream's record.
 */
#include "effects/particle/KR_StreamPtclSys.h"

#include "archive/BaseRecord.h"
#include "effects/particle/ParticleEffectSupport.h"
#include "params/Random01.h"
#include "timing/ZEL_Timing.h"

KR_StreamPtclSys::KR_StreamPtclSys()
{
    flowSpeed.SetScale(2.0f, 0.0f);
}

void KR_StreamPtclSys::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_StreamPtclSys", kVersion);
    archive->WriteUInt(rate.rate.value);
    WriteMediaQuad(archive, quad);
    archive->WriteUInt(lifetime.value);
    // The format holds the pair twice; Load reads both, so writing it once would shift everything
    // after it.
    for (int twice = 0; twice < 2; ++twice) {
        archive->WriteUInt(flowSpeed.value);
        archive->WriteUInt(flowSpeed.jitter.value);
    }
    archive->WriteUInt(spread.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool KR_StreamPtclSys::Load(KR_IOF_Archive& archive, int)
{
    unsigned int v = 0;
    archive->ReadUInt(v);
    rate.rate.SetValue(v);
    ReadMediaQuad(archive, quad);
    ReadTimeSetting(archive, lifetime);
    for (int twice = 0; twice < 2; ++twice) {
        archive->ReadUInt(v);
        flowSpeed.SetValue(v);
        archive->ReadUInt(v);
        flowSpeed.jitter.SetValue(v);
    }
    archive->ReadUInt(v);
    spread.SetValue(v);
    return !archive.Failed() && ZEL_ParticleSystemCtrl::Load(archive);
}

void KR_StreamPtclSys::Attach(ZEL_ParticleSystemMech* mech)
{
    particlefx::AttachOneBatch(*this, mech, false);
}

void KR_StreamPtclSys::Emit(float dt, InnerParticleList&)
{
    // Visibility scales the time, so a half-visible layer pours half as many; WithinRoom then
    // limits the count to what the particle list may still take.
    const int n = WithinRoom(particles, rate.Count(particlefx::Visibility(*this) * dt));
    const D3DXVECTOR3& topLeft = quad.corners[0].value;
    const D3DXVECTOR3& bottomLeft = quad.corners[1].value;
    const D3DXVECTOR3& topRight = quad.corners[2].value;
    const D3DXVECTOR3& bottomRight = quad.corners[3].value;
    const float w = spread.cached;
    for (int i = 0; i < n; ++i) {
        const float t = Random01();
        const D3DXVECTOR3 start = topRight + (topLeft - topRight) * t;
        // u lies between -w and w: with w = 0.1, a start at t = 0.5 aims between 0.4 and 0.6.
        // Nothing clamps t + u, so particles near a corner may aim past the end of the bottom
        // edge.
        const float u = Random01() * 2.0f * w - w;
        const D3DXVECTOR3 target = bottomRight + (bottomLeft - bottomRight) * (t + u);
        const D3DXVECTOR3 direction = NormalizeOrZero(target - start);
        ParticleRef& p = particles.AddNew(start);
        settings.InitParticle(*p, RoutineRef(new IPR_ConstantAge(lifetime.cached)));
        p->AddRoutine(m_kinematic, false);
        const float j = flowSpeed.jitter.cached;
        // The jitter is the lowest share of the speed: 200 with jitter 0.25 gives 50 to 200.
        p->velocity = direction * (flowSpeed.cached * (Random01() * (1.0f - j) + j));
        // Spreads the births over the step instead of releasing them in one row: 4 particles in
        // 0.04 s are advanced by 0, 0.01, 0.02 and 0.03 s. It comes last because the step needs
        // the velocity and routines.
        p->Step(static_cast<float>(i) * dt / static_cast<float>(n));
    }
}

void KR_PtclSmoke2::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_PtclSmoke2", kVersion);
    archive->WriteUInt(kept0.value);
    archive->WriteUInt(kept1.value);
    archive->WriteInt(kept2);
    KR_StreamPtclSys::Save(archive);
}

bool KR_PtclSmoke2::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(kept0.value);
    archive->ReadUInt(kept1.value);
    archive->ReadInt(kept2);
    return LoadBaseRecord<KR_StreamPtclSys>(archive, *this);
}
