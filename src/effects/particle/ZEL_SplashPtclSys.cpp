/*
 * Creates particles in a box or sector and sends them off in a random direction within the flight
 * sector. Splash and spray differ in how many they ask for: the splash works from a total and the
 * running emitted count, the spray from a rate over time. Both then go through EmitNew, which
 * picks the region and has InitNewParticle set up each particle. Old records pass through
 * LoadLegacyTail, which converts their phase durations into the current settings.
 */
#include "effects/particle/ZEL_SplashPtclSys.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "archive/BaseRecord.h"
#include "archive/KR_IOF_Archive.h"
#include "effects/particle/ParticleEffectSupport.h"
#include "timing/ZEL_Timing.h"

void ZEL_SplashPtclSys::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_SplashPtclSys", kVersion);
    WriteMediaQuad(archive, rectEmitter.region);
    archive->WriteFloat(sectorEmitter.point.value.x);
    archive->WriteFloat(sectorEmitter.point.value.y);
    archive->WriteFloat(sectorEmitter.point.value.z);
    archive->WriteUInt(sectorEmitter.radius.value);
    archive->WriteUInt(sectorEmitter.direction.value);
    archive->WriteUInt(sectorEmitter.spread.value);
    archive->WriteInt(useSectorEmitter.value);
    archive->WriteUInt(count.value);
    archive->WriteUInt(lifetime.value);
    archive->WriteUInt(flight.value);
    archive->WriteUInt(flight.spread.value);
    archive->WriteUInt(flightSpeed.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_SplashPtclSys::Load(KR_IOF_Archive& archive, int version)
{
    ReadMediaQuad(archive, rectEmitter.region);
    archive->ReadFloat(sectorEmitter.point.value.x);
    archive->ReadFloat(sectorEmitter.point.value.y);
    archive->ReadFloat(sectorEmitter.point.value.z);
    archive->ReadUInt(sectorEmitter.radius.value);
    archive->ReadUInt(sectorEmitter.direction.value);
    archive->ReadUInt(sectorEmitter.spread.value);
    archive->ReadInt(useSectorEmitter.value);
    archive->ReadUInt(count.value);
    // The stored count is capped on loading, before Emit can use it.
    count.value = particlefx::CapCount(count.value);
    if (version >= 2) {
        ReadTimeSetting(archive, lifetime);
        archive->ReadUInt(flight.value);
        archive->ReadUInt(flight.spread.value);
        flight.UpdateVectors();
        unsigned int v = 0;
        archive->ReadUInt(v);
        flightSpeed.SetValue(v);
    } else {
        LoadLegacyTail(archive);
    }
    return !archive.Failed() && ZEL_ParticleSystemCtrl::Load(archive);
}

void ZEL_SplashPtclSys::LoadLegacyTail(KR_IOF_Archive& archive)
{
    unsigned int jitter = 0;
    archive->ReadUInt(jitter);
    settings.sizeVariation.SetValue(jitter);
    int dropped = 0;
    // The value is not used, but it must be read to bring the archive to the durations behind it.
    archive->ReadInt(dropped);
    unsigned int t[3] = {};
    for (unsigned int& d : t)
        archive->ReadUInt(d);
    int flag = 0;
    archive->ReadInt(flag);
    ConvertPhaseDurations(*this, t[0], t[1], t[2], flag);
}

void ConvertPhaseDurations(ZEL_SplashPtclSys& splash, unsigned int t1, unsigned int t2, unsigned int t3, int flag)
{
    // The sum is made in 64 bits so that three large durations cannot wrap; the lifetime is then
    // limited to what an unsigned int holds.
    const std::uint64_t total = std::uint64_t{t1} + t2 + t3;
    splash.lifetime.SetValue(static_cast<unsigned int>(std::min<std::uint64_t>(total, UINT_MAX)));
    unsigned int a = 0;
    unsigned int b = 100;
    if (total != 0) {
        // Phase ends become whole percentages of the lifetime, rounded down: durations 50, 100 and
        // 50 give 25 and 75, while 1, 1 and 1 give 33 and 66.
        a = static_cast<unsigned int>(std::uint64_t{t1} * 100 / total);
        b = static_cast<unsigned int>((std::uint64_t{t1} + t2) * 100 / total);
    }
    EnvelopeParams& phased = flag != 0 ? splash.settings.sizeEnvelope : splash.settings.opacityEnvelope;
    EnvelopeParams& flat = flag != 0 ? splash.settings.opacityEnvelope : splash.settings.sizeEnvelope;
    // The envelope that the flag does not choose is set to 0 and 100, leaving it no fade-in or
    // fade-out phase.
    flat.fadeInEnd.SetValue(0);
    flat.fadeOutStart.SetValue(100);
    phased.fadeInEnd.SetValue(a);
    phased.fadeOutStart.SetValue(b);
    splash.flight.spread.value = 360;
    splash.flightSpeed.SetValue(0);
}

void ZEL_SplashPtclSys::Reset()
{
    particles.Clear();
    emitted = 0;
}

void ZEL_SplashPtclSys::Attach(ZEL_ParticleSystemMech* mech)
{
    particlefx::AttachOneBatch(*this, mech, true);
}

void ZEL_SplashPtclSys::Emit(float, InnerParticleList& born)
{
    EmitNew(born, particlefx::CountedBirths(*this, count.value, emitted));
}

void ZEL_SplashPtclSys::EmitNew(InnerParticleList& born, int n)
{
    // The cast gives both branches the common base type, so region refers to the chosen emitter
    // itself and not to a copy.
    ZEL_ImetterGeom& region = useSectorEmitter.value != 0 ? static_cast<ZEL_ImetterGeom&>(sectorEmitter) : rectEmitter;
    particlefx::EmitNew(region, n, m_fresh, particles, born, [this](InnerParticle& p) { InitNewParticle(p); });
}

void ZEL_SplashPtclSys::InitNewParticle(InnerParticle& p)
{
    // Each particle gets its own age routine with the lifetime in force at its birth, while the
    // stateless motion routine is shared.
    settings.InitParticle(p, RoutineRef(new IPR_ConstantAge(lifetime.cached)));
    p.AddRoutine(m_kinematic, false);
    p.velocity = flight.RandomDirection() * flightSpeed.cached;
}

void ZEL_SprayPtclSys::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_SprayPtclSys", kVersion);
    archive->WriteUInt(rate.rate.value);
    ZEL_SplashPtclSys::Save(archive);
}

bool ZEL_SprayPtclSys::Load(KR_IOF_Archive& archive, int version)
{
    unsigned int v = 0;
    archive->ReadUInt(v);
    rate.rate.SetValue(v);
    // A version 2 record nests a splash block with its own version. Version 1 has no such block:
    // only the box and the old tail precede the base block, so the sector emitter and the count
    // keep the values they had.
    if (version >= 2) {
        return LoadBaseRecord<ZEL_SplashPtclSys>(archive, *this);
    }
    ReadMediaQuad(archive, rectEmitter.region);
    LoadLegacyTail(archive);
    return !archive.Failed() && ZEL_ParticleSystemCtrl::Load(archive);
}

void ZEL_SprayPtclSys::Emit(float dt, InnerParticleList& born)
{
    // Visibility scales the time, not the rate: 0.04 s at visibility 0.5 counts as 0.02 s, and a
    // hidden layer adds none.
    EmitNew(born, rate.Count(particlefx::Visibility(*this) * dt));
}
