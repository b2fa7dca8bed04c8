/*
 * Turns control points into curve samples. Bezier segments are first evaluated into two parallel
 * lists, positions and derivatives, one segment after another, and the full lists are then
 * converted to samples; a solved planar spline is sampled directly. The step check comes before
 * any output, so a refused request adds nothing.
 */
#include "geometry/CurveBuilders.h"

bool CurveStepAccepted(long long segments, int steps)
{
    // The product is computed in long long, so a large step count does not overflow int. 4
    // segments of 10 steps count as 41 samples.
    return steps > 0 && segments >= 0 && segments * steps + 1 <= kMaxCurveSamples;
}

bool SampleBezierSegment(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3,
                         int steps, std::vector<D3DXVECTOR3>& positions, std::vector<D3DXVECTOR3>& derivatives)
{
    if (!CurveStepAccepted(1, steps))
        return false;
    int first = 0;
    // Joined segments share an end point. Starting at 1 keeps it once, with the derivative of the
    // earlier segment: two segments of 10 steps give 21 points, not 22.
    if (!positions.empty()) {
        const D3DXVECTOR3& last = positions.back();
        if (last.x == p0.x && last.y == p0.y && last.z == p0.z)
            first = 1;
    }
    const float dt = 1.0f / static_cast<float>(steps);
    for (int i = first; i <= steps; ++i) {
        const float t = static_cast<float>(i) * dt;
        const float u = 1.0f - t;
        positions.push_back(p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t));
        derivatives.push_back((p1 - p0) * (3.0f * u * u) + (p2 - p1) * (6.0f * u * t) + (p3 - p2) * (3.0f * t * t));
    }
    return true;
}

CurveSamples SamplesFromBezier(const std::vector<D3DXVECTOR3>& positions, const std::vector<D3DXVECTOR3>& derivatives)
{
    CurveSamples samples;
    samples.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        AppendCurveSample(samples, positions[i], NormalizeOrZero(derivatives[i]));
    return samples;
}

CurveSamples SampleCubicSpline(const PlanarSpline& spline, int pointCount, int step)
{
    CurveSamples samples;
    if (!CurveStepAccepted(pointCount, step))
        return samples;
    const int total = pointCount * step;
    samples.reserve(total + 1);
    for (int c = 0; c <= total; ++c)
        AppendCurveSample(samples, spline.PointAt(static_cast<float>(c) / static_cast<float>(total)),
                          D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    return samples;
}
