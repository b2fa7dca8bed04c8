#include "geometry/PointRecords.h"

#include "archive/KR_IOF_Archive.h"
#include "geometry/DX_SmartPnt.h"

// Assigns the position without notification; the undo snapshot follows.
void KR_IOF_Archive::ReadSmartPnt(DX_SmartPnt& point)
{
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    m_stream->ReadFloat(position.x);
    m_stream->ReadFloat(position.y);
    m_stream->ReadFloat(position.z);
    point.Assign(position);
}

void KR_IOF_Archive::ReadSafePtrVector(std::vector<KR_SafePtr<DX_SmartPnt>>& points)
{
    ReadSafePtrSequence(
        points, [](KR_IOF_Archive& a, DX_SmartPnt& point) { a.ReadSmartPnt(point); }, kSmartPntRecordBytes);
}

void KR_IOF_Archive::WritePointVector(const std::vector<KR_SafePtr<DX_SmartPnt>>& points)
{
    m_stream->WriteInt(static_cast<int>(points.size()));
    for (const KR_SafePtr<DX_SmartPnt>& point : points) {
        const D3DXVECTOR3 position = point ? point->value : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        m_stream->WriteFloat(position.x);
        m_stream->WriteFloat(position.y);
        m_stream->WriteFloat(position.z);
    }
}

void KR_IOF_Archive::ReadSplinePoints(std::vector<KR_SafePtr<DX_BSplinePnt>>& points)
{
    ReadSafePtrSequence(
        points, [](KR_IOF_Archive& a, DX_BSplinePnt& point) { point.Load(a); }, kSplinePntRecordBytes);
}

void KR_IOF_Archive::ReadCornerPoints(std::vector<KR_SafePtr<ZEL_CornerBSplinePnt>>& points)
{
    ReadSafePtrSequence(
        points, [](KR_IOF_Archive& a, ZEL_CornerBSplinePnt& point) { point.Load(a); }, kSplinePntRecordBytes);
}

void KR_IOF_Archive::ReadCamPathPoints(std::vector<KR_SafePtr<DX_CamPathPnt>>& points)
{
    ReadSafePtrSequence(
        points, [](KR_IOF_Archive& a, DX_CamPathPnt& point) { point.Load(a); }, kCamPathPntRecordBytes);
}
