/*
 * Writes and reads the records of the fountain effects and gives two of them their own particle
 * set-up. Each Save writes a block header and the effect's own values, then hands over to
 * ZEL_FontainPtclSys; each Load takes the values in that same order before the base record, so the
 * two must change together. Fire and smoke extend the burst's InitNewParticle, one after it and
 * one before it.
 */
#include "effects/particle/FountainEffects.h"

#include "archive/BaseRecord.h"
#include "effects/particle/ParticleEffectSupport.h"

void KR_PtclFire::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_PtclFire", kVersion);
    archive->WriteInt(kept0);
    archive->WriteUInt(kept1.value);
    archive->WriteUInt(kept2.value);
    archive->WriteUInt(kept3.value);
    ZEL_FontainPtclSys::Save(archive);
}

bool KR_PtclFire::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadInt(kept0);
    archive->ReadUInt(kept1.value);
    archive->ReadUInt(kept2.value);
    archive->ReadUInt(kept3.value);
    return LoadBaseRecord<ZEL_FontainPtclSys>(archive, *this);
}

void KR_PtclFire::InitNewParticle(InnerParticle& p)
{
    ZEL_BurstPtclSys::InitNewParticle(p);
    // Set after the burst's set-up, so that it replaces any acceleration given there.
    p.acceleration = Axis() * settings.acceleration.cached;
}

void KR_WaterJet::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_WaterJet", kVersion);
    ZEL_FontainPtclSys::Save(archive);
}

bool KR_WaterJet::Load(KR_IOF_Archive& archive, int)
{
    return LoadBaseRecord<ZEL_FontainPtclSys>(archive, *this);
}

void KR_LightBeams::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_LightBeams", kVersion);
    ZEL_FontainPtclSys::Save(archive);
}

bool KR_LightBeams::Load(KR_IOF_Archive& archive, int)
{
    return LoadBaseRecord<ZEL_FontainPtclSys>(archive, *this);
}

void KR_PtclSmoke::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_PtclSmoke", kVersion);
    archive->WriteUInt(kept.value);
    archive->WriteUInt(wind.value);
    ZEL_FontainPtclSys::Save(archive);
}

bool KR_PtclSmoke::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(kept.value);
    unsigned int v = 0;
    archive->ReadUInt(v);
    // SetValue rather than a plain read into value, because InitNewParticle works from
    // wind.cached: a stored 60 becomes 100 pixels per second, a stored 50 no wind.
    wind.SetValue(v);
    return LoadBaseRecord<ZEL_FontainPtclSys>(archive, *this);
}

void KR_PtclSmoke::InitNewParticle(InnerParticle& p)
{
    p.AddRoutine(RoutineRef(new IPR_Wind(D3DXVECTOR3(wind.cached, 0.0f, 0.0f), settings.airResistance.cached)), false);
    // Cleared before the set-up below reads the settings, so that their acceleration does not come
    // on top of the wind.
    settings.flags &= ~ParticleSettings::Accelerate;
    ZEL_BurstPtclSys::InitNewParticle(p);
}

void KR_PtclFireStream::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_PtclFireStream", kVersion);
    archive->WriteUInt(kept.value);
    ZEL_FontainPtclSys::Save(archive);
}

bool KR_PtclFireStream::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(kept.value);
    return LoadBaseRecord<ZEL_FontainPtclSys>(archive, *this);
}
