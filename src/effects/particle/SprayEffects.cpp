/*
 * Stores and restores the named sprays, each as its own header, a kept value where it has one, and
 * the ZEL_SprayPtclSys block. The motion itself comes from that base; only the fog changes it,
 * through its scales.
 */
#include "effects/particle/SprayEffects.h"

#include "archive/BaseRecord.h"
#include "effects/particle/ParticleEffectSupport.h"

KR_PtclFog::KR_PtclFog()
{
    settings.spinSpeed.SetScale(0.0005f, 0.0f);
    flightSpeed.SetScale(0.01f, 0.0f);
    rate.rate.SetScale(0.01f, 0.0f);
}

void KR_PtclFog::Save(KR_IOF_Archive& archive)
{
    // Load does not read this header back: it starts at the kept value, so the header must already
    // be consumed when it is called.
    archive.WriteBlockHeader(L"KR_PtclFog", kVersion);
    archive->WriteUInt(kept.value);
    ZEL_SprayPtclSys::Save(archive);
}

bool KR_PtclFog::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(kept.value);
    return LoadBaseRecord<ZEL_SprayPtclSys>(archive, *this);
}

void KR_BokehLights::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_BokehLights", kVersion);
    // This kept value is signed, unlike those of the fog and smoke, so it pairs with ReadInt.
    archive->WriteInt(kept.value);
    ZEL_SprayPtclSys::Save(archive);
}

bool KR_BokehLights::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadInt(kept.value);
    return LoadBaseRecord<ZEL_SprayPtclSys>(archive, *this);
}

void KR_PtclSmoke3::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_PtclSmoke3", kVersion);
    archive->WriteUInt(kept.value);
    ZEL_SprayPtclSys::Save(archive);
}

bool KR_PtclSmoke3::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(kept.value);
    return LoadBaseRecord<ZEL_SprayPtclSys>(archive, *this);
}

void KR_Shimmer::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_Shimmer", kVersion);
    ZEL_SprayPtclSys::Save(archive);
}

bool KR_Shimmer::Load(KR_IOF_Archive& archive, int)
{
    return LoadBaseRecord<ZEL_SprayPtclSys>(archive, *this);
}
