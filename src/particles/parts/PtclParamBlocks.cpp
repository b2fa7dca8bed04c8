/*
 * Sets the defaults that need code and moves the parameter blocks to and from an archive. Each
 * reader consumes its fields in the exact order in which its writer puts them out, so a change to
 * one has to be matched in the other. A block that starts with a version number uses it to choose
 * which fields follow.
 */
#include "particles/parts/PtclParamBlocks.h"

#include "particles/parts/PartsRecords.h"

#include <vector>

SpinParams::SpinParams() : speed(50, 0), angle(0, 0)
{
    // The scale turns the stored integer into the working value, so 50 becomes 2.5. The spread
    // gets scale 1 and is used directly as degrees.
    speed.SetScale(0.05f, 0.0f);
    angle.jitter.SetScale(1.0f, 0.0f);
}

void ReadSpinParams(KR_IOF_Archive& archive, SpinParams& spin)
{
    // The leading number selects nothing, but it has to be consumed or every later field would be
    // read one place early.
    int ignored = 0;
    archive->ReadInt(ignored);
    ReadSetting(archive, spin.directionMode);
    ReadSetting(archive, spin.speed);
    ReadSetting(archive, spin.speed.jitter);
    ReadSetting(archive, spin.rotationMode);
    ReadSetting(archive, spin.angle);
    ReadSetting(archive, spin.angle.jitter);
}

void WriteSpinParams(KR_IOF_Archive& archive, const SpinParams& spin)
{
    archive->WriteInt(1);
    archive->WriteInt(spin.directionMode.value);
    archive->WriteUInt(spin.speed.value);
    archive->WriteUInt(spin.speed.jitter.value);
    archive->WriteInt(spin.rotationMode.value);
    archive->WriteUInt(spin.angle.value);
    archive->WriteUInt(spin.angle.jitter.value);
}

void ReadForceParams(KR_IOF_Archive& archive, ForceParams& forces)
{
    int version = 0;
    archive->ReadInt(version);
    // A version 1 block has no drag mode field. Reading one would take the gravity mode in its
    // place and shift the rest.
    if (version > 1)
        ReadSetting(archive, forces.dragMode);
    else
        forces.dragMode.SetValue(3);
    ReadSetting(archive, forces.gravityMode);
    ReadSetting(archive, forces.gravity);
    ReadSetting(archive, forces.drag);
}

void WriteForceParams(KR_IOF_Archive& archive, const ForceParams& forces)
{
    archive->WriteInt(2);
    archive->WriteInt(forces.dragMode.value);
    archive->WriteInt(forces.gravityMode.value);
    archive->WriteUInt(forces.gravity.value);
    archive->WriteUInt(forces.drag.value);
}

void ReadJitterGraphParam(KR_IOF_Archive& archive, JitterGraphParam& param)
{
    param.graph.Load(archive);
    ReadSetting(archive, param.jitter);
    ReadSetting(archive, param.jitter.jitter);
}

void WriteJitterGraphParam(KR_IOF_Archive& archive, const JitterGraphParam& param)
{
    param.graph.Save(archive);
    archive->WriteUInt(param.jitter.value);
    archive->WriteUInt(param.jitter.jitter.value);
}

StripParams::StripParams()
{
    // With all four points at height 0 the graph cancels the value of 1, so by default the visible
    // part starts at 0. If the graph can't be created, visibleStart keeps its default graph.
    if (ZEL_VGraph* graph = ZEL_VGraph::CreateByName("ZEL_VGraph_Line")) {
        KR_SafePtr<ZEL_VGraph> handle(graph);
        if (auto* line = dynamic_cast<ZEL_VGraph_Line*>(graph))
            line->SetPoints({{0.0f, 0.0f}, {0.25f, 0.0f}, {0.75f, 0.0f}, {1.0f, 0.0f}});
        visibleStart.graph.SetValue(handle);
    }
}
