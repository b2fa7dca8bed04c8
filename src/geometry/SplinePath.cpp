/*
 * Appends linked Bezier points and keeps the sampled curve with its length; segments come from the
 * samples, since this Resample does not fill pointList.
 */
#include "geometry/SplinePath.h"

#include "geometry/CurveBuilders.h"

DX_BSplinePnt* SplinePath::AddPoint(const D3DXVECTOR3& position, MediaControl* source)
{
    DX_BSplinePnt* point = new DX_BSplinePnt(position);
    // An empty last handle leaves the new point unlinked.
    if (!points.empty() && points.back())
        LinkAppendedSplinePoint(*points.back(), *point);
    points.push_back(PointHandle(point));
    NotifyChanged(source);
    return point;
}

void SplinePath::Resample()
{
    samples = SamplePoints(stepsPerSegment, false);
}

void SplinePath::ForEachSegment(SegmentCallback callback) const
{
    ZEL_Curve::ForEachSegment(callback);
}

CurveSamples SplinePath::SamplePoints(int steps, bool reverse)
{
    CurveSamples result = BuildBezierSamples(
        points,
        [](const PointHandle& p) { return BezierKnot{p->value, p->nextHandle.value, p->previousHandle.value}; },
        steps, reverse);
    // Each call overwrites length, so sampling with another step count changes it without touching
    // samples.
    length = CurveSamplesLength(result);
    return result;
}
