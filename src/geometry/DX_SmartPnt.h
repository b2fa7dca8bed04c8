#pragma once
// The control point kinds of curves and paths: plain, Bezier, corner and camera points.
#include "archive/KR_SafePtr.h"
#include "params/MediaParamT.h"

#include <d3dx9math.h>

#include <vector>

class KR_IOF_Archive;

// A control point: an observable position.
class DX_SmartPnt : public MediaParamT<D3DXVECTOR3> {
public:
    DX_SmartPnt() = default;
    explicit DX_SmartPnt(const D3DXVECTOR3& position) : MediaParamT<D3DXVECTOR3>(position) {}
    using MediaParamT<D3DXVECTOR3>::operator=;
};

// A Bezier control point: the offsets from the point to the second control point of the segment that leaves it
// (nextHandle) and to the third control point of the segment that arrives at it (previousHandle).
class DX_BSplinePnt : public DX_SmartPnt {
public:
    DX_BSplinePnt() = default;
    explicit DX_BSplinePnt(const D3DXVECTOR3& position) : DX_SmartPnt(position) {}
    explicit DX_BSplinePnt(const DX_SmartPnt& position) : DX_SmartPnt(position.value) {}
    using DX_SmartPnt::operator=;

    // Version 1: version, position, next handle, previous handle.
    void Save(KR_IOF_Archive& archive) const;
    bool Load(KR_IOF_Archive& archive);

    MediaParamT<D3DXVECTOR3> nextHandle;
    MediaParamT<D3DXVECTOR3> previousHandle;
};

// Sets the handles between the last point of a spline and a point about to be appended after it: the new
// point's previous handle at -0.33 of the chord (without notification), the last point's next handle at +0.33
// (notified when it changes).
void LinkAppendedSplinePoint(DX_BSplinePnt& last, DX_BSplinePnt& added);

// The node kind of polylines and cubic splines.
class ZEL_CornerBSplinePnt : public DX_BSplinePnt {
public:
    ZEL_CornerBSplinePnt() = default;
    explicit ZEL_CornerBSplinePnt(const D3DXVECTOR3& position) : DX_BSplinePnt(position) {}
    // Copies the position and both handles without telling anyone.
    explicit ZEL_CornerBSplinePnt(const DX_BSplinePnt& other);
    using DX_BSplinePnt::operator=;
};

// A point of a camera path: the seconds the camera takes to reach it and its zoom there.
class DX_CamPathPnt : public DX_SmartPnt {
public:
    DX_CamPathPnt() = default;
    // The travel time and zoom start at their defaults whatever the source point holds.
    explicit DX_CamPathPnt(const D3DXVECTOR3& position) : DX_SmartPnt(position) {}
    explicit DX_CamPathPnt(const DX_SmartPnt& position) : DX_SmartPnt(position.value) {}
    using DX_SmartPnt::operator=;

    // Version 1: version, position, travel time, zoom (absent before version 1).
    void Save(KR_IOF_Archive& archive) const;
    bool Load(KR_IOF_Archive& archive);

    MediaParamT<float> travelTime{5.0f};
    MediaParamT<unsigned int> zoomPercent{100u};
};

// Archive forms of control points (geometry/PointRecords.cpp), without class tags: a plain point is x, y, z
// (assigned without notification; the undo snapshot follows); a point vector is an int count and that many
// records of the vector's kind, read after releasing the present elements. An empty handle is written as the
// origin.
void ReadSmartPnt(KR_IOF_Archive& archive, DX_SmartPnt& point);
void ReadSafePtrVector(KR_IOF_Archive& archive, std::vector<KR_SafePtr<DX_SmartPnt>>& points);
void WritePointVector(KR_IOF_Archive& archive, const std::vector<KR_SafePtr<DX_SmartPnt>>& points);
void ReadSplinePoints(KR_IOF_Archive& archive, std::vector<KR_SafePtr<DX_BSplinePnt>>& points);
void ReadCornerPoints(KR_IOF_Archive& archive, std::vector<KR_SafePtr<ZEL_CornerBSplinePnt>>& points);
void ReadCamPathPoints(KR_IOF_Archive& archive, std::vector<KR_SafePtr<DX_CamPathPnt>>& points);
