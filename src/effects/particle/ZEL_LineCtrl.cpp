/*
 * Holds what lines drawn along a spline have in common: storing the path, the strip's look and the
 * head offsets, sampling the path, and drawing strip and particles together. Attach builds samples
 * from path, and Draw passes the strip and the particles to one call with their batch numbers.
 */
#include "effects/particle/ZEL_LineCtrl.h"

#include "archive/KR_IOF_Archive.h"
#include "geometry/SplineNodeRecords.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/KR_ABRender.h"

void ZEL_LineCtrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_LineCtrl", kVersion);
    WriteSplineNodeRecords(archive, path.points);
    archive->WriteInt(showParticles.value);
    line.Save(archive);
    archive->WriteFloat(across.value);
    archive->WriteFloat(along.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_LineCtrl::Load(KR_IOF_Archive& archive, int version)
{
    ReadSplinePoints(archive, path.points);
    archive->ReadInt(showParticles.value);
    line.Load(archive);
    archive->ReadFloat(across.value);
    archive->ReadFloat(along.value);
    // The first version has one more integer here. It is read and dropped, because the base
    // block's header would otherwise be read from the wrong place.
    if (version <= 1) {
        int unused = 0;
        archive->ReadInt(unused);
    }
    if (archive.Failed() || !LoadFields(archive, archive.ReadBaseBlockHeader()))
        return false;
    // The exchange has to wait until both sides are filled: line.settings comes from this block,
    // settings from the base block just read. A failed read returns before it.
    if (version <= 1)
        SwapSettings(line.settings, settings);
    return !archive.Failed();
}

int ZEL_LineCtrl::NeedsComposedPicture() const
{
    return line.ComposedPasses() + ParticleComposedPasses(settings, showParticles.value);
}

void ZEL_LineCtrl::Attach(ZEL_ParticleSystemMech* mech)
{
    ZEL_ParticleSystemCtrl::Attach(mech);
    Resample();
}

void ZEL_LineCtrl::Draw(KR_ABRender& scene, int& count)
{
    // Without a renderer nothing is drawn and count is left unchanged.
    if (!renderer)
        return;
    DrawLineLayer(line, 0, settings, 1, showParticles.value, *renderer, scene, count);
}

void ZEL_LineCtrl::ReleaseDeviceObjects()
{
    ZEL_ParticleSystemCtrl::ReleaseDeviceObjects();
    line.ReleaseDeviceObjects();
}

void ZEL_LineCtrl::Resample()
{
    // samples is a snapshot, so it has to be rebuilt whenever path.points or reverse changes. A
    // path of 3 segments is sampled in 300 steps.
    samples = path.SamplePoints(kStepsPerSegment, reverse);
}
