#pragma once
// The curve builders: samples of Bezier segments, cubic splines and polylines.
#include "geometry/CurveSample.h"
#include "geometry/PlanarSpline.h"

#include <cstddef>
#include <vector>

// Appends the cubic Bezier segment P0..P3 in `steps` equal parameter steps (positions and derivatives); the first
// point is left out when it repeats the last position collected. A step count of 0 or less, or one that would make
// more than kMaxCurveSamples points, is refused: nothing is appended and the result is false.
bool SampleBezierSegment(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3,
                         int steps, std::vector<D3DXVECTOR3>& positions, std::vector<D3DXVECTOR3>& derivatives);

// A Bezier control point: its position and the offsets to the control points of the segments that leave it
// (next) and arrive at it (previous).
struct BezierKnot {
    D3DXVECTOR3 position;
    D3DXVECTOR3 nextHandle;
    D3DXVECTOR3 previousHandle;
};

// True when `segments` segments of `steps` steps stay within kMaxCurveSamples samples.
bool CurveStepAccepted(long long segments, int steps);

// Samples of collected Bezier positions, each tangent the normalised derivative.
CurveSamples SamplesFromBezier(const std::vector<D3DXVECTOR3>& positions, const std::vector<D3DXVECTOR3>& derivatives);

// Samples of a cubic spline solved through pointCount knots: pointCount * step + 1 samples, none for a refused step.
CurveSamples SampleCubicSpline(const PlanarSpline& spline, int pointCount, int step);

// Polyline builder: one sample per point, zero tangents.
template <class Points, class PositionOf>
CurveSamples BuildPolylineSamples(const Points& points, PositionOf positionOf)
{
    CurveSamples samples;
    samples.reserve(points.size());
    for (const auto& point : points)
        AppendCurveSample(samples, positionOf(point), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    return samples;
}

// Cubic-spline builder: a planar spline through the points' x and y; the polyline builder below three points.
template <class Points, class PositionOf>
CurveSamples BuildCubicSplineSamples(const Points& points, PositionOf positionOf, int step)
{
    if (points.size() < 3)
        return BuildPolylineSamples(points, positionOf);
    PlanarSpline spline;
    for (const auto& point : points) {
        const D3DXVECTOR3 p = positionOf(point);
        spline.AddKnot(p.x, p.y);
    }
    spline.Solve();
    return SampleCubicSpline(spline, static_cast<int>(points.size()), step);
}

// Bezier builder over points with handles (knotOf gives a point's BezierKnot): the segments between neighbours,
// first to last or, reversed, last to first. One point gives one sample with tangent (1,0,0); a refused step none.
template <class Points, class KnotOf>
CurveSamples BuildBezierSamples(const Points& points, KnotOf knotOf, int step, bool reverse = false)
{
    const std::size_t count = points.size();
    if (count == 0)
        return {};
    if (count == 1) {
        CurveSamples single;
        single.push_back(CurveSample{knotOf(points[0]).position, D3DXVECTOR3(1.0f, 0.0f, 0.0f), 0.0f, 0.0f});
        return single;
    }
    if (!CurveStepAccepted(static_cast<long long>(count) - 1, step))
        return {};
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR3> derivatives;
    positions.reserve((count - 1) * step + 1);
    derivatives.reserve((count - 1) * step + 1);
    for (std::size_t k = 1; k < count; ++k) {
        const BezierKnot a = knotOf(points[reverse ? count - k : k - 1]);
        const BezierKnot b = knotOf(points[reverse ? count - k - 1 : k]);
        const D3DXVECTOR3 towardsEnd = reverse ? a.previousHandle : a.nextHandle;
        const D3DXVECTOR3 towardsStart = reverse ? b.nextHandle : b.previousHandle;
        SampleBezierSegment(a.position, a.position + towardsEnd, b.position + towardsStart, b.position, step,
                            positions, derivatives);
    }
    return SamplesFromBezier(positions, derivatives);
}
