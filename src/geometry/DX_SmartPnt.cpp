/*
 * Saves and loads control points as untagged records and sets up the handles of Bezier points.
 * Each record is a version number, the position and then the fields of its kind. Since nothing in
 * a record marks its fields, every load must read them in the order the matching save writes them.
 */
#include "geometry/DX_SmartPnt.h"

#include "archive/KR_IOF_Archive.h"
#include "geometry/PointRecords.h"

namespace {

void WriteVector(KR_IOF_Archive& archive, const D3DXVECTOR3& v)
{
    archive->WriteFloat(v.x);
    archive->WriteFloat(v.y);
    archive->WriteFloat(v.z);
}

void ReadVector(KR_IOF_Archive& archive, D3DXVECTOR3& v)
{
    archive->ReadFloat(v.x);
    archive->ReadFloat(v.y);
    archive->ReadFloat(v.z);
}

} // namespace

void DX_BSplinePnt::Save(KR_IOF_Archive& archive) const
{
    archive->WriteInt(1);
    WriteVector(archive, value);
    WriteVector(archive, nextHandle.value);
    WriteVector(archive, previousHandle.value);
}

bool DX_BSplinePnt::Load(KR_IOF_Archive& archive)
{
    int version = 0;
    archive->ReadInt(version);
    ReadSmartPnt(archive, *this);
    ReadVector(archive, nextHandle.value);
    ReadVector(archive, previousHandle.value);
    return true;
}

void LinkAppendedSplinePoint(DX_BSplinePnt& last, DX_BSplinePnt& added)
{
    // Both positions must be set before this call. A chord of (3, 0, 0) gives the new point's
    // previous handle (-0.99, 0, 0) and the last point's next handle (0.99, 0, 0).
    const D3DXVECTOR3 chord = added.value - last.value;
    const D3DXVECTOR3 previous = chord * -0.33f;
    added.previousHandle.Assign(previous);
    last.nextHandle.SetValue(-previous, nullptr);
}

ZEL_CornerBSplinePnt::ZEL_CornerBSplinePnt(const DX_BSplinePnt& other) : DX_BSplinePnt(other.value)
{
    nextHandle.Assign(other.nextHandle.value);
    previousHandle.Assign(other.previousHandle.value);
}

void DX_CamPathPnt::Save(KR_IOF_Archive& archive) const
{
    archive->WriteInt(1);
    WriteVector(archive, value);
    archive->WriteFloat(travelTime.value);
    archive->WriteUInt(zoomPercent.value);
}

bool DX_CamPathPnt::Load(KR_IOF_Archive& archive)
{
    int version = 0;
    archive->ReadInt(version);
    ReadSmartPnt(archive, *this);
    float seconds = 0.0f;
    archive->ReadFloat(seconds);
    travelTime.Assign(seconds);
    // A version 0 record ends after the travel time. Reading a zoom there would take bytes of
    // whatever follows, so the point keeps the zoom it has.
    if (version > 0) {
        unsigned int zoom = 0;
        archive->ReadUInt(zoom);
        zoomPercent.Assign(zoom);
    }
    return true;
}
