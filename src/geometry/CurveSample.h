#pragma once
// The samples that curves are walked and drawn on, and the bound on their count.
#include <d3dx9math.h>

#include <cmath>
#include <vector>

// One sample taken along a curve.
struct CurveSample {
    D3DXVECTOR3 position;
    D3DXVECTOR3 tangent;   // unit for the Bezier builders, zero for the polyline and cubic-spline builders
    float segmentLength;   // straight distance to the next sample; 0 in the last sample
    float endDistance;     // distance along the curve at the next sample; 0 in the last sample
};

static_assert(sizeof(CurveSample) == 8 * sizeof(float));

using CurveSamples = std::vector<CurveSample>;

// Upper bound on the samples one build may make (8 MB of samples); a larger build is refused.
inline constexpr long long kMaxCurveSamples = 1 << 18;

// v / |v|, or zero for a zero (or non-finite length) vector.
inline D3DXVECTOR3 NormalizeOrZero(const D3DXVECTOR3& v)
{
    const float length = D3DXVec3Length(&v);
    if (!(length > 0.0f) || !std::isfinite(length))
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

// Appends a sample and completes the previous one's segment length and end distance.
void AppendCurveSample(CurveSamples& samples, const D3DXVECTOR3& position, const D3DXVECTOR3& tangent);

// Distance along the curve at its last sample: 0 with fewer than two samples.
float CurveSamplesLength(const CurveSamples& samples);
