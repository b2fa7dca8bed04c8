/*
 * Base behaviour of a sampled curve: Resample stores what the virtual BuildSamples returns, and
 * the length, position and segment queries then read that stored list.
 */
#include "geometry/ZEL_Curve.h"

float ZEL_Curve::Length() const
{
    return CurveSamplesLength(samples);
}

bool ZEL_Curve::PointAt(float distance, float offset, D3DXVECTOR3& position, D3DXVECTOR3& tangent) const
{
    CurveWalker walker;
    walker.samples = &samples;
    return walker.Seek(distance, offset, position, tangent);
}

void ZEL_Curve::Resample()
{
    samples = BuildSamples(step);
}

CurveSamples ZEL_Curve::BuildSamples(int) const
{
    return {};
}

void ZEL_Curve::ForEachSegment(SegmentCallback callback) const
{
    // Starting at 1 means an empty or one-sample list makes no callback.
    for (std::size_t i = 1; i < samples.size(); ++i)
        callback(samples[i - 1].position, samples[i].position);
}

KR_SafePtr<CurveWalker> ZEL_Curve::CreateWalker() const
{
    CurveWalker* walker = new CurveWalker();
    walker->samples = &samples;
    return KR_SafePtr<CurveWalker>(walker);
}
