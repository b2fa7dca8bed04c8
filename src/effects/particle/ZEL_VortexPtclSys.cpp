/*
 * Emits particles from a centre into evenly spaced sectors that turn with time, then steers them
 * outwards and around that centre. Emit advances the arms' angle before InitNewParticle uses it,
 * so the turn affects new particles only, while the shared IPR_VortexVel routine recomputes the
 * velocity of living ones from the current parameters.
 */
#include "effects/particle/ZEL_VortexPtclSys.h"

#include <algorithm>
#include <cstdlib>

#include "effects/particle/ParticleEffectSupport.h"
#include "render/MathHelpers.h"

bool IPR_VortexVel::Apply(float, InnerParticle& p)
{
    const D3DXVECTOR3 r = p.position - centre.value;
    const float d = D3DXVec3Length(&r);
    // At the centre there is no outward direction to divide out, so the velocity given at birth
    // stays and carries the particle off.
    if (!(d > 0.0f))
        return true;
    D3DXVECTOR3 tangent(r.y, -r.x, 0.0f);
    if (reverse.value != 0)
        tangent = -tangent;
    // The tangent is as long as r in the plane, so swirl acts as an angular speed. With r = (10,
    // 0), speed 20 and swirl 0.5 the velocity is (20, 5), or (20, -5) when reversed.
    p.velocity = r * (speed.cached / d) - tangent * swirl.cached;
    return true;
}

// The routines and m_fresh are left out of the list on purpose: their default initialisers then
// build a new IPR_VortexVel bound to this object's members, where a copied reference would still
// point into other. A new parameter must be added to the list by hand.
ZEL_VortexPtclSys::ZEL_VortexPtclSys(const ZEL_VortexPtclSys& other)
    : ZEL_ParticleSystemCtrl(other), centre(other.centre), rate(other.rate), radialSpeed(other.radialSpeed), swirl(other.swirl),
      reverseSwirl(other.reverseSwirl), arms(other.arms), armCount(other.armCount), armRotation(other.armRotation),
      reverseArmRotation(other.reverseArmRotation), distance(other.distance)
{
}

void ZEL_VortexPtclSys::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VortexPtclSys", kVersion);
    archive->WriteUInt(rate.rate.value);
    archive->WriteFloat(centre.point.value.x);
    archive->WriteFloat(centre.point.value.y);
    archive->WriteFloat(centre.point.value.z);
    archive->WriteUInt(radialSpeed.value);
    archive->WriteUInt(swirl.value);
    archive->WriteInt(reverseSwirl.value);
    archive->WriteUInt(arms.value);
    archive->WriteUInt(arms.spread.value);
    archive->WriteUInt(armCount.value);
    archive->WriteUInt(armRotation.value);
    archive->WriteInt(reverseArmRotation.value);
    archive->WriteUInt(distance.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_VortexPtclSys::Load(KR_IOF_Archive& archive, int)
{
    unsigned int v = 0;
    archive->ReadUInt(v);
    // Scaled parameters go through SetValue because the motion code reads their cached form, not
    // value.
    rate.rate.SetValue(v);
    archive->ReadFloat(centre.point.value.x);
    archive->ReadFloat(centre.point.value.y);
    archive->ReadFloat(centre.point.value.z);
    archive->ReadUInt(v);
    radialSpeed.SetValue(v);
    archive->ReadUInt(v);
    swirl.SetValue(v);
    archive->ReadInt(reverseSwirl.value);
    archive->ReadUInt(arms.value);
    arms.UpdateVectors();
    archive->ReadUInt(arms.spread.value);
    archive->ReadUInt(armCount.value);
    archive->ReadUInt(v);
    armRotation.SetValue(v);
    archive->ReadInt(reverseArmRotation.value);
    archive->ReadUInt(distance.value);
    return !archive.Failed() && ZEL_ParticleSystemCtrl::Load(archive);
}

void ZEL_VortexPtclSys::Attach(ZEL_ParticleSystemMech* mech)
{
    particlefx::AttachOneBatch(*this, mech, false);
}

void ZEL_VortexPtclSys::Emit(float dt, InnerParticleList& born)
{
    // The arms' own clock: never clamped.
    armRotation.step = armRotation.cached * dt;
    armRotation.total += armRotation.step;
    armRotation.last = dt;
    const int n = rate.Count(particlefx::Visibility(*this) * dt);
    particlefx::EmitNew(centre, n, m_fresh, particles, born, [this](InnerParticle& p) { InitNewParticle(p); });
}

void ZEL_VortexPtclSys::InitNewParticle(InnerParticle& p)
{
    const float lifetime = particlefx::TravelLifetime(static_cast<float>(distance.value), radialSpeed.cached);
    settings.InitParticle(p, RoutineRef(new IPR_ConstantAge(lifetime)));
    p.AddRoutine(m_kinematic, false);
    p.AddRoutine(m_vortex, false);
    const float half = static_cast<float>(arms.spread.value) * 0.5f;
    float lo = static_cast<float>(arms.value) - half;
    float hi = static_cast<float>(arms.value) + half;
    // At a rotation value of 0 the accumulated turn is ignored, so the arms stand at their set
    // angle.
    if (armRotation.value > 0) {
        const float turn = reverseArmRotation.value != 0 ? armRotation.total : -armRotation.total;
        lo += turn;
        hi += turn;
    }
    // No arms count as one.
    const unsigned int count = std::max(armCount.value, 1u);
    // Picks one arm at random. With an axis of 90, a spread of 30 and three arms, k is 0, 120 or
    // 240, and k = 120 gives the sector from 195 to 225 before any turn.
    const float k = static_cast<float>(static_cast<unsigned int>(std::rand()) % count) * 360.0f /
                    static_cast<float>(count);
    RandomDirectionInSector(&p.velocity, 1.0f, lo + k, hi + k);
}
