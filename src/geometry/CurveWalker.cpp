/*
 * Moves a cursor, held as a segment index and a distance into that segment, along a curve's
 * samples. Relative moves go through one forward walk that uses up segment lengths; an absolute
 * seek finds the segment by binary search and then finishes as a relative move from its start.
 * Stepping sample by sample and counting crossed samples do their own walking. The cursor carries
 * over between calls, so each relative move continues from where the last one left it.
 */
#include "geometry/CurveWalker.h"

#include <algorithm>

namespace {

// Fraction of a segment at a distance into it; a zero-length segment is taken at its start.
float SegmentFraction(float distance, float length)
{
    return length > 0.0f ? distance / length : 0.0f;
}

} // namespace

// Needs at least two samples. The end is kept as the full length of the last segment, so segment +
// 1 remains a valid index for the callers.
void CurveWalker::PlaceAtEnd()
{
    segment = Count() - 2;
    distance = (*samples)[segment].segmentLength;
}

// Carries the distance over from segment to segment. With lengths 3 and 4, standing 2 into the
// first, a move of 3 gives 5, which leaves 2 in the second and a fraction of 0.5. A segment index
// left past the end by a shorter resample skips the loop and is placed at the end.
bool CurveWalker::Walk(float move, float& fraction)
{
    const CurveSamples& s = *samples;
    const int count = Count();
    if (segment < 0)
        segment = 0;
    while (segment < count - 1) {
        distance += move;
        // The move is added once; later rounds only carry the remainder.
        move = 0.0f;
        const float length = s[segment].segmentLength;
        if (distance <= length) {
            fraction = SegmentFraction(distance, length);
            return true;
        }
        distance -= length;
        ++segment;
    }
    PlaceAtEnd();
    fraction = 1.0f;
    return false;
}

bool CurveWalker::Advance(float move, D3DXVECTOR3& position, D3DXVECTOR3& tangent)
{
    if (Count() < 2)
        return false;
    float f = 0.0f;
    const bool inside = Walk(move, f);
    const CurveSample& a = (*samples)[segment];
    const CurveSample& b = (*samples)[segment + 1];
    if (!inside) {
        position = b.position;
        tangent = b.tangent;
        return false;
    }
    position = a.position + f * (b.position - a.position);
    // The blend is not normalised again, so between two differing unit tangents it is shorter than
    // 1.
    tangent = a.tangent + f * (b.tangent - a.tangent);
    return true;
}

bool CurveWalker::AdvanceWithOffset(float move, float offset, D3DXVECTOR3& position, D3DXVECTOR3& direction)
{
    if (Count() < 2)
        return false;
    float f = 0.0f;
    const bool inside = Walk(move, f);
    // Each end is shifted along its own tangent's normal, so the shifted chord can differ in
    // length and direction from the original. Samples with a zero tangent are not shifted
    // sideways.
    const D3DXVECTOR3 a = OffsetSamplePoint((*samples)[segment], offset);
    const D3DXVECTOR3 b = OffsetSamplePoint((*samples)[segment + 1], offset);
    direction = b - a;
    position = inside ? a + f * direction : b;
    return inside;
}

bool CurveWalker::Seek(float target, float offset, D3DXVECTOR3& position, D3DXVECTOR3& direction)
{
    position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    direction = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    // Written as a negation so that NaN is refused along with negative targets.
    if (!(target >= 0.0f))
        return false;
    const int count = Count();
    if (count == 1) {
        position = (*samples)[0].position;
        direction = (*samples)[0].tangent;
        return true;
    }
    if (count == 0)
        return false;
    const CurveSamples& s = *samples;
    if (target > CurveSamplesLength(s)) {
        PlaceAtEnd();
        AdvanceWithOffset(0.0f, offset, position, direction);
        // The zero move above ends exactly on the segment's end, which counts as inside, so the
        // false result is given here and not taken from that call.
        return false;
    }
    // First segment whose end lies at or beyond the target (end distances never decrease).
    const auto segmentsEnd = s.begin() + (count - 1);
    // The last sample is left out of the search: its end distance is 0 and would break the
    // ascending order.
    const auto hit = std::lower_bound(s.begin(), segmentsEnd, target,
                                      [](const CurveSample& sample, float d) { return sample.endDistance < d; });
    segment = hit == segmentsEnd ? count - 2 : static_cast<int>(hit - s.begin());
    distance = 0.0f;
    // With end distances 3 and 7, a target of 5 finds the second segment, which starts at 7 - 4 =
    // 3, and moves 2 into it. The clamp below stops rounding from giving a negative move.
    const float start = s[segment].endDistance - s[segment].segmentLength;
    return AdvanceWithOffset(std::max(target - start, 0.0f), offset, position, direction);
}

bool CurveWalker::StepToSample(float& d, D3DXVECTOR3& position, D3DXVECTOR3& direction)
{
    const int count = Count();
    // Passing the last segment leaves the index at count - 1; the next call lands here, reports
    // the last sample and ends the move.
    if (count < 2 || segment >= count - 1) {
        if (count >= 2) {
            position = (*samples)[count - 1].position;
            direction = (*samples)[count - 1].tangent;
        }
        d = 0.0f;
        return false;
    }
    const CurveSamples& s = *samples;
    if (segment < 0)
        segment = 0;
    const float a = distance + d;
    distance = 0.0f;
    d = a;
    const CurveSample& current = s[segment];
    const CurveSample& next = s[segment + 1];
    // A zero-length segment is passed over: it has no direction of its own.
    if (a > current.segmentLength || !(current.segmentLength > 0.0f)) {
        position = next.position;
        direction = next.tangent;
        // What lies beyond the sample goes back to the caller, who passes it in again to continue:
        // 5 along a segment of 3 leaves 2.
        d = a - current.segmentLength;
        ++segment;
        return true;
    }
    d = 0.0f;
    direction = (next.position - current.position) / current.segmentLength;
    position = current.position + direction * a;
    return false;
}

// Works on copies of the cursor. With lengths 3 and 4, standing 1 into the first, a move of 4
// passes one sample and gives 2; landing exactly on a sample does not count as passing it.
int CurveWalker::CountSamplesCrossed(float move) const
{
    const int count = Count();
    if (move == 0.0f || count < 2)
        return 0;
    const CurveSamples& s = *samples;
    int i = std::max(segment, 0);
    float remaining = distance + move;
    int crossed = 0;
    while (i < count - 1 && remaining > s[i].segmentLength) {
        remaining -= s[i].segmentLength;
        ++i;
        ++crossed;
    }
    return crossed + 1;
}

bool CurveWalker::SampleAt(const CurveSamples* samples, float offset, int index, D3DXVECTOR3& position,
                           D3DXVECTOR3& direction)
{
    const int count = samples ? static_cast<int>(samples->size()) : 0;
    if (count < 2)
        return false;
    const CurveSample& sample = (*samples)[std::clamp(index, 0, count - 1)];
    position = OffsetSamplePoint(sample, offset);
    direction = sample.tangent;
    return true;
}
