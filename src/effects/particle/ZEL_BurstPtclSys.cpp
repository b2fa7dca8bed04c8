/*
 * Shoots particles from one point, either as a counted burst or, in the derived class, as a steady
 * stream. In both, Emit works out a number of births and passes it to EmitNew, which creates the
 * particles at the emitter and runs InitNewParticle on each for its life, start point and
 * velocity. The burst's progress is kept in emitted, which Reset sets back to zero. Loading
 * accepts several record versions, and ConvertLegacy moves what older ones stored in their own
 * block into settings.
 */
#include "effects/particle/ZEL_BurstPtclSys.h"

#include <cmath>

#include "archive/BaseRecord.h"
#include "archive/KR_IOF_Archive.h"
#include "effects/particle/ParticleEffectSupport.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

void ReadPosition(KR_IOF_Archive& archive, D3DXVECTOR3& p)
{
    archive->ReadFloat(p.x);
    archive->ReadFloat(p.y);
    archive->ReadFloat(p.z);
}

void WritePosition(KR_IOF_Archive& archive, const D3DXVECTOR3& p)
{
    archive->WriteFloat(p.x);
    archive->WriteFloat(p.y);
    archive->WriteFloat(p.z);
}

// The two angles are read straight into their raw fields, so UpdateVectors has to follow;
// otherwise Axis() would work with vectors that belong to the previous angles.
void ReadSector(KR_IOF_Archive& archive, MediaSector& sector)
{
    archive->ReadUInt(sector.value);
    archive->ReadUInt(sector.spread.value);
    sector.UpdateVectors();
}

} // namespace

// The order and type of the fields are the format: Load reads them back in this sequence, so a new
// or moved field needs a new kVersion and a matching branch there.
void ZEL_BurstPtclSys::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_BurstPtclSys", kVersion);
    WritePosition(archive, emitter.point.value);
    archive->WriteUInt(count.value);
    archive->WriteUInt(launchSpeed.value);
    archive->WriteUInt(distance.value);
    archive->WriteInt(cone.value);
    archive->WriteUInt(direction.value);
    archive->WriteUInt(direction.spread.value);
    archive->WriteInt(discStart.value);
    archive->WriteUInt(startRadius.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

// Version 1 has the acceleration but no disc fields, versions 2 and 3 have both, version 4 has
// only the disc fields. Fields that a version lacks keep the values the object already had.
bool ZEL_BurstPtclSys::Load(KR_IOF_Archive& archive, int version)
{
    ReadPosition(archive, emitter.point.value);
    archive->ReadUInt(count.value);
    // The number comes from the record, so it is capped before anything can use it as a birth
    // count.
    count.value = particlefx::CapCount(count.value);
    unsigned int v = 0;
    archive->ReadUInt(v);
    // Goes through SetValue because InitNewParticle works with launchSpeed.cached, not with the
    // raw number.
    launchSpeed.SetValue(v);
    archive->ReadUInt(distance.value);
    archive->ReadInt(cone.value);
    ReadSector(archive, direction);
    unsigned int acceleration = 0;
    int upward = 0;
    if (version < 4) {
        archive->ReadUInt(acceleration);
        archive->ReadInt(upward);
    }
    if (version >= 2) {
        archive->ReadInt(discStart.value);
        archive->ReadUInt(startRadius.value);
    }
    ConvertLegacy(version, acceleration, upward);
    // After a failed read the base block is not attempted, and the fields read so far stay
    // changed.
    return !archive.Failed() && ZEL_ParticleSystemCtrl::Load(archive);
}

// The steps are cumulative: version 3 takes only the acceleration, versions 1 and 2 take the
// envelopes as well, and version 4 changes nothing. The Accelerate flag is set even for an
// acceleration of 0.
void ZEL_BurstPtclSys::ConvertLegacy(int version, unsigned int acceleration, int upward)
{
    if (version < 4) {
        settings.acceleration.SetValue(acceleration);
        settings.accelerationDirection.value = upward != 0 ? 2 : 1;
        settings.flags |= ParticleSettings::Accelerate;
    }
    // These records have no envelopes, so fixed ones are filled in: size has its limits at 0 and
    // 100, opacity at 10 and 60.
    if (version < 3) {
        settings.sizeEnvelope.fadeInEnd.SetValue(0);
        settings.sizeEnvelope.fadeOutStart.SetValue(100);
        settings.opacityEnvelope.fadeInEnd.SetValue(10);
        settings.opacityEnvelope.fadeOutStart.SetValue(60);
    }
}

void ZEL_BurstPtclSys::Reset()
{
    particles.Clear();
    emitted = 0;
}

void ZEL_BurstPtclSys::Attach(ZEL_ParticleSystemMech* mech)
{
    particlefx::AttachOneBatch(*this, mech, true);
}

// The elapsed time is ignored: a burst depends on count and on what emitted says has already been
// fired, not on the length of the step.
void ZEL_BurstPtclSys::Emit(float, InnerParticleList& born)
{
    EmitNew(born, particlefx::CountedBirths(*this, count.value, emitted));
}

void ZEL_BurstPtclSys::EmitNew(InnerParticleList& born, int n)
{
    // The lambda makes a virtual call, so a derived class can change the set-up of its particles
    // by overriding InitNewParticle alone.
    particlefx::EmitNew(emitter, n, m_fresh, particles, born, [this](InnerParticle& p) { InitNewParticle(p); });
}

D3DXVECTOR3 ZEL_BurstPtclSys::Axis() const
{
    // The y part changes sign between the sector's vector and the screen: a direction of 90
    // degrees gives (0, -1, 0).
    return D3DXVECTOR3(direction.axisX.x, -direction.axisX.y, 0.0f);
}

void ZEL_BurstPtclSys::InitNewParticle(InnerParticle& p)
{
    // Life is derived from distance and speed, so changing launchSpeed also changes how long a new
    // particle lives.
    const float lifetime = particlefx::TravelLifetime(static_cast<float>(distance.value), launchSpeed.cached);
    settings.InitParticle(p, RoutineRef(new IPR_ConstantAge(lifetime)));
    p.AddRoutine(m_kinematic, false);

    auto randomDirection = cone.value != 0 ? &RandomDirectionInCone : &RandomDirectionInSector;
    const float a = static_cast<float>(direction.value);
    // The spread is the full opening angle, so half goes to each side: direction 90 with spread 60
    // gives the range 60 to 120.
    const float s = static_cast<float>(direction.spread.value) * 0.5f;
    const float radius = static_cast<float>(startRadius.value);
    // Without the disc start, the particle is moved forward along its own random direction by up
    // to radius. This relies on velocity still having unit length here; the launch speed is
    // multiplied in only at the end.
    if (discStart.value == 0) {
        randomDirection(&p.velocity, 1.0f, a - s, a + s);
        p.position += p.velocity * (Random01() * radius);
    } else {
        // The distance from the centre is uniform, not the area, so particles lie denser towards
        // the middle of the disc.
        const float r = Random01() * radius;
        D3DXVECTOR3 offset;
        randomDirection(&offset, 1.0f, 0.0f, 360.0f);
        p.position += offset * r;
        // The focal point lies radius / sin(half spread) along the axis: with spread 60 and radius
        // 10 that is 10 / 0.5 = 20 from the emitter. A zero sine would divide by zero, a zero
        // spread means parallel flight, and with a zero radius the focal point would coincide with
        // the particle; these cases use the plain axis instead.
        const float sine = std::sin(WrapRadians(s * kDegrees));
        if (direction.spread.value != 0 && startRadius.value != 0 && sine != 0.0f) {
            // Every particle heads for one focal point on the axis, so that the disc's particles converge.
            const D3DXVECTOR3 focal = emitter.point.value + Axis() * (radius / sine);
            p.velocity = NormalizeOrZero(focal - p.position);
        } else {
            p.velocity = Axis();
        }
    }
    p.velocity *= launchSpeed.cached;
    p.opacity = 0.0f;
}

void ZEL_FontainPtclSys::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_FontainPtclSys", kVersion);
    archive->WriteUInt(rate.rate.value);
    ZEL_BurstPtclSys::Save(archive);
}

bool ZEL_FontainPtclSys::Load(KR_IOF_Archive& archive, int version)
{
    unsigned int v = 0;
    archive->ReadUInt(v);
    rate.rate.SetValue(v);
    // From version 2 on, the rest is a complete burst block with a header and version of its own,
    // so the burst's history is handled by its own Load.
    if (version >= 2) {
        return LoadBaseRecord<ZEL_BurstPtclSys>(archive, *this);
    }
    ReadPosition(archive, emitter.point.value);
    archive->ReadUInt(v);
    launchSpeed.SetValue(v);
    archive->ReadUInt(distance.value);
    archive->ReadInt(cone.value);
    ReadSector(archive, direction);
    unsigned int acceleration = 0;
    int upward = 0;
    archive->ReadUInt(acceleration);
    archive->ReadInt(upward);
    // Passes 1, the burst version whose conversions fit this flat layout: both the acceleration
    // and the envelopes are converted. count and the disc fields do not occur in it and stay as
    // they were.
    ConvertLegacy(1, acceleration, upward);
    return !archive.Failed() && ZEL_ParticleSystemCtrl::Load(archive);
}

void ZEL_FontainPtclSys::Emit(float dt, InnerParticleList& born)
{
    // Visibility scales the time given to the rate: a step of 0.04 s at half visibility counts as
    // 0.02 s. Neither count nor emitted plays a part here.
    EmitNew(born, rate.Count(particlefx::Visibility(*this) * dt));
}
