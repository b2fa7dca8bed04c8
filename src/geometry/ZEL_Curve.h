#pragma once
// The base of the curve parameters: control points and the samples taken along the curve.
#include "archive/KR_SafePtr.h"
#include "geometry/CurveSample.h"
#include "geometry/CurveWalker.h"
#include "geometry/SegmentCallback.h"
#include "params/MediaParam.h"

#include <stdexcept>
#include <vector>

class DX_SmartPnt;

// Throws the standard out-of-range error for an index outside the vector.
template <class H>
const H& CheckedPointHandle(const std::vector<H>& handles, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= handles.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return handles[static_cast<std::size_t>(index)];
}

// A curve parameter: control points (in the concrete classes) and the samples taken along the curve, which
// walkers read to give position and tangent at a distance.
class ZEL_Curve : public MediaParam {
public:
    ZEL_Curve() = default;
    ZEL_Curve(const ZEL_Curve&) = default;
    ZEL_Curve& operator=(const ZEL_Curve&) = default;
    ~ZEL_Curve() override = default;

    virtual int PointCount() const = 0;
    virtual void RemovePoint(int index, MediaControl* source) = 0;
    virtual DX_SmartPnt* Point(int index) = 0;
    // Appends a control point at the end and answers it.
    virtual DX_SmartPnt* AddPoint(const D3DXVECTOR3& position, MediaControl* source) = 0;
    // Distance along the samples from the first to the last.
    virtual float Length() const;
    // Position and tangent at a distance along the curve, shifted sideways by offset.
    virtual bool PointAt(float distance, float offset, D3DXVECTOR3& position, D3DXVECTOR3& tangent) const;
    virtual void Resample();
    virtual CurveSamples BuildSamples(int step) const;
    // Calls back with the end points of every segment, in order.
    virtual void ForEachSegment(SegmentCallback callback) const;

    // A walker at the start of the curve; it follows later resamples and must not outlive the curve.
    KR_SafePtr<CurveWalker> CreateWalker() const;

    CurveSamples samples;
    int step = 20; // steps per segment (Bezier) or per control point (cubic spline) handed to the builder
};
