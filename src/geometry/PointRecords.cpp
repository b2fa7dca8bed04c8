/*
 * Reads and writes lists of control points as a count followed by untagged records. The list
 * readers hand the archive a function for one record and the byte size of such a record; the
 * archive runs the sequence and the function fills each point.
 */
#include "geometry/PointRecords.h"

#include "archive/KR_IOF_Archive.h"
#include "geometry/DX_SmartPnt.h"

// Assigns the position without notification; the undo snapshot follows.
void ReadSmartPnt(KR_IOF_Archive& archive, DX_SmartPnt& point)
{
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    archive->ReadFloat(position.x);
    archive->ReadFloat(position.y);
    archive->ReadFloat(position.z);
    // The three coordinates are gathered first, so the point changes once, as a whole.
    point.Assign(position);
}

void ReadSafePtrVector(KR_IOF_Archive& archive, std::vector<KR_SafePtr<DX_SmartPnt>>& points)
{
    archive.ReadSafePtrSequence(points, ReadSmartPnt, kSmartPntRecordBytes);
}

void WritePointVector(KR_IOF_Archive& archive, const std::vector<KR_SafePtr<DX_SmartPnt>>& points)
{
    archive->WriteInt(static_cast<int>(points.size()));
    for (const KR_SafePtr<DX_SmartPnt>& point : points) {
        // An empty handle still takes up a record. Skipping it would leave fewer records than the
        // count written above, and a reader would run on into the data that follows.
        const D3DXVECTOR3 position = point ? point->value : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        archive->WriteFloat(position.x);
        archive->WriteFloat(position.y);
        archive->WriteFloat(position.z);
    }
}

void ReadSplinePoints(KR_IOF_Archive& archive, std::vector<KR_SafePtr<DX_BSplinePnt>>& points)
{
    // The size given is 40 bytes: the version and nine floats for the position and both handles.
    archive.ReadSafePtrSequence(
        points, [](KR_IOF_Archive& a, DX_BSplinePnt& point) { point.Load(a); }, kSplinePntRecordBytes);
}

void ReadCornerPoints(KR_IOF_Archive& archive, std::vector<KR_SafePtr<ZEL_CornerBSplinePnt>>& points)
{
    archive.ReadSafePtrSequence(
        points, [](KR_IOF_Archive& a, ZEL_CornerBSplinePnt& point) { point.Load(a); }, kSplinePntRecordBytes);
}

void ReadCamPathPoints(KR_IOF_Archive& archive, std::vector<KR_SafePtr<DX_CamPathPnt>>& points)
{
    // The size is that of the shortest record, 20 bytes, because a list may hold version 0 points;
    // the longer size would overstate what such a list needs.
    archive.ReadSafePtrSequence(
        points, [](KR_IOF_Archive& a, DX_CamPathPnt& point) { point.Load(a); }, kCamPathPntRecordBytes);
}
