/*
 * Builds a sample list whose distances are filled in one sample late, because a segment's length
 * is known only when its far end arrives.
 */
#include "geometry/CurveSample.h"

void AppendCurveSample(CurveSamples& samples, const D3DXVECTOR3& position, const D3DXVECTOR3& tangent)
{
    if (!samples.empty()) {
        CurveSample& previous = samples.back();
        const D3DXVECTOR3 chord = position - previous.position;
        // Points at 0, 3 and 7 on a line get the end distances 3, 7 and 0.
        const float start = samples.size() >= 2 ? samples[samples.size() - 2].endDistance : 0.0f;
        previous.segmentLength = D3DXVec3Length(&chord);
        previous.endDistance = start + previous.segmentLength;
    }
    samples.push_back(CurveSample{position, tangent, 0.0f, 0.0f});
}

float CurveSamplesLength(const CurveSamples& samples)
{
    return samples.size() < 2 ? 0.0f : samples[samples.size() - 2].endDistance;
}
