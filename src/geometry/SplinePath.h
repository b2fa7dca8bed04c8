#pragma once
// A path of Bezier segments.
#include "geometry/SmartPath.h"

// A path of Bezier segments through its points, sampled with stepsPerSegment steps per segment.
class SplinePath : public SmartPath<DX_BSplinePnt> {
public:
    DX_BSplinePnt* AddPoint(const D3DXVECTOR3& position, MediaControl* source) override;
    void Resample() override;
    // Pairs of samples.
    void ForEachSegment(SegmentCallback callback) const override;

    // The samples of the Bezier segments, first to last or reversed; sets the length.
    CurveSamples SamplePoints(int steps, bool reverse);

    float length = 0.0f;
    int stepsPerSegment = 20;
};
