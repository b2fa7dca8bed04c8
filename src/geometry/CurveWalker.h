#pragma once
// Positions and directions at a distance along a curve's samples.
#include "archive/BlockPool.h"
#include "geometry/CurveSample.h"

// A cursor on a curve's samples: gives position and direction at a distance along the curve. It points at the
// curve's sample vector, so it follows the curve's resamples; it must not outlive the curve.
struct CurveWalker : PooledObject {
    const CurveSamples* samples = nullptr;
    int segment = 0;        // sample at the start of the current segment
    float distance = 0.0f;  // distance into that segment

    // Moves on by distance; false (clamped to the last sample) past the end or with fewer than two samples.
    bool Advance(float distance, D3DXVECTOR3& position, D3DXVECTOR3& tangent);
    // As Advance on the curve shifted sideways by offset (along the tangent's right-hand normal, z dropped); the
    // direction is the unnormalised chord of the shifted segment.
    bool AdvanceWithOffset(float distance, float offset, D3DXVECTOR3& position, D3DXVECTOR3& direction);
    // Places the walker at an absolute distance along the curve.
    bool Seek(float distance, float offset, D3DXVECTOR3& position, D3DXVECTOR3& direction);
    // Moves by d but stops at the next sample passed: true there, with d holding what is left of the move.
    bool StepToSample(float& d, D3DXVECTOR3& position, D3DXVECTOR3& direction);
    // Samples that a move by distance would pass, plus one; 0 for no move. The walker is not changed.
    int CountSamplesCrossed(float distance) const;

    static bool SampleAt(const CurveSamples* samples, float offset, int index, D3DXVECTOR3& position,
                         D3DXVECTOR3& direction);

private:
    int Count() const { return samples ? static_cast<int>(samples->size()) : 0; }
    void PlaceAtEnd();
    // Moves on by move (two or more samples): true with the fraction into the segment reached, false when past
    // the end (the walker then stands at the end of the last segment).
    bool Walk(float move, float& fraction);
};

// The point of a sample moved sideways by offset along the right-hand normal of its tangent, z dropped.
inline D3DXVECTOR3 OffsetSamplePoint(const CurveSample& sample, float offset)
{
    return D3DXVECTOR3(sample.position.x + offset * sample.tangent.y, sample.position.y - offset * sample.tangent.x,
                       0.0f);
}
