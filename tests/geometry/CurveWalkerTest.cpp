/*
 * Checks how CurveWalker finds positions along a vector of CurveSample records. The builders turn
 * points into samples that hold each segment's length and running end distance, and a walker then
 * reads them through a pointer while keeping a segment index and a distance inside that segment.
 * Seek measures from the start of the curve, whereas Advance and StepToSample go on from the
 * stored place, so the order of calls on one walker matters in those tests. The later tests cover
 * zero-length segments, curves with too few samples and a curve that shrinks under its walker.
 */
#include "GeometryTestSupport.h"

#include "geometry/CurveBuilders.h"
#include "geometry/CurveWalker.h"

#include <limits>
#include <vector>

namespace {

using Points = std::vector<D3DXVECTOR3>;

// The identity projection makes each point its own sample position. No tangents are supplied, so
// they come out as zero.
CurveSamples Polyline(const Points& points)
{
    return BuildPolylineSamples(points, [](const D3DXVECTOR3& p) { return p; });
}

// The walker keeps only the address of the samples, so the vector must outlive it. A temporary
// would bind to this parameter too and leave the pointer dangling, which is why the tests name
// their samples first.
CurveWalker WalkerOn(const CurveSamples& samples)
{
    CurveWalker walker;
    walker.samples = &samples;
    return walker;
}

// The lengths are whole numbers: the first segment is a 3-4-5 triangle of length 5, the second
// rises 12 in z, 17 in total.
const Points kBentLine = {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}};

TEST(PolylineSamples, SegmentAndEndDistances)
{
    const CurveSamples s = Polyline(kBentLine);
    ASSERT_EQ(s.size(), 3u);
    // A sample describes the segment that starts at it. The last one starts none, so both its
    // values are 0, and the total of 17 has to come from the sample before it.
    const float lengths[] = {5, 12, 0};
    const float ends[] = {5, 17, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(s[i].segmentLength, lengths[i]) << i;
        EXPECT_FLOAT_EQ(s[i].endDistance, ends[i]) << i;
        EXPECT_TRUE(VecNear(s[i].tangent, {0, 0, 0}, 0)) << i;
    }
    EXPECT_FLOAT_EQ(CurveSamplesLength(s), 17.0f);
    EXPECT_EQ(CurveSamplesLength(Polyline({{1, 2, 3}})), 0.0f);
}

TEST(CurveWalkerSeek, DistancesAlongAPlanarPolyline)
{
    // Segment lengths are 5, 6 and 3, so the ends lie at 5, 11 and 14. Distance 8 is 3 into the
    // second segment, giving (3, 7, 0), and 12.5 is 1.5 into the third, giving (1.5, 10, 0). The
    // direction is the whole segment vector, not a unit vector. Distance 5 still belongs to the
    // first segment, as its direction shows. A negative or NaN distance fails but still writes the
    // start and the x axis, and 20 fails with the end point.
    const CurveSamples s = Polyline({{0, 0, 0}, {3, 4, 0}, {3, 10, 0}, {0, 10, 0}});
    struct Case {
        float distance;
        bool result;
        D3DXVECTOR3 position;
        D3DXVECTOR3 direction;
    } cases[] = {
        {-1, false, {0, 0, 0}, {1, 0, 0}},
        {std::numeric_limits<float>::quiet_NaN(), false, {0, 0, 0}, {1, 0, 0}},
        {0, true, {0, 0, 0}, {3, 4, 0}},
        {2.5f, true, {1.5f, 2, 0}, {3, 4, 0}},
        {5, true, {3, 4, 0}, {3, 4, 0}},
        {8, true, {3, 7, 0}, {0, 6, 0}},
        {12.5f, true, {1.5f, 10, 0}, {-3, 0, 0}},
        {14, true, {0, 10, 0}, {-3, 0, 0}},
        {20, false, {0, 10, 0}, {-3, 0, 0}},
    };
    for (const Case& c : cases) {
        CurveWalker walker = WalkerOn(s);
        D3DXVECTOR3 position, direction;
        EXPECT_EQ(walker.Seek(c.distance, 0, position, direction), c.result) << c.distance;
        EXPECT_TRUE(VecNear(position, c.position, 1e-5f)) << c.distance;
        EXPECT_TRUE(VecNear(direction, c.direction, 1e-5f)) << c.distance;
    }
}

TEST(CurveWalkerSeek, DropsZAndClampsToTheEnd)
{
    const CurveSamples s = Polyline(kBentLine);
    CurveWalker walker = WalkerOn(s);
    D3DXVECTOR3 position, direction;
    // Distances still count the rise in z, so the curve ends at 17 and 20 lies beyond it; only the
    // reported position is flattened to z = 0.
    EXPECT_FALSE(walker.Seek(20, 0, position, direction));
    EXPECT_TRUE(VecNear(position, {3, 4, 0}, 1e-6f));
    EXPECT_EQ(walker.segment, 1);
    // The stored distance is relative to the segment: 17 along the curve is 12 into segment 1.
    EXPECT_FLOAT_EQ(walker.distance, 12.0f);
    // Seek is absolute, so it goes back from the clamped end to distance 5 without a reset.
    EXPECT_TRUE(walker.Seek(5, 0, position, direction));
    EXPECT_TRUE(VecNear(position, {3, 4, 0}, 1e-6f));
}

TEST(CurveWalkerSeek, OneSampleAndNoSample)
{
    CurveSamples one;
    // With a single sample, Seek succeeds at whatever distance is asked here and returns that
    // sample as stored: z is kept and the offset of 1 is not applied.
    one.push_back(CurveSample{{2, 3, 4}, {1, 0, 0}, 0, 0});
    CurveWalker walker = WalkerOn(one);
    D3DXVECTOR3 position, direction;
    EXPECT_TRUE(walker.Seek(7, 1, position, direction));
    EXPECT_TRUE(VecNear(position, {2, 3, 4}, 0));
    EXPECT_TRUE(VecNear(direction, {1, 0, 0}, 0));

    const CurveSamples none;
    CurveWalker empty = WalkerOn(none);
    // Without samples Seek fails, yet it still fills both outputs with the origin and the x axis,
    // so the caller does not read leftovers.
    EXPECT_FALSE(empty.Seek(1, 0, position, direction));
    EXPECT_TRUE(VecNear(position, {0, 0, 0}, 0));
    EXPECT_TRUE(VecNear(direction, {1, 0, 0}, 0));
}

// End distances whose rounding leaves a gap between one segment's end and the next one's start: a search that
// waits for an exact hit never stops there.
TEST(CurveWalkerSeek, TerminatesWhenNoSegmentIsHitExactly)
{
    CurveSamples s;
    // Segment 0 covers 0 to 1. Segment 1 has length 1 and end 2.5, so it starts at 1.5, and the
    // 1.2 sought below falls between them.
    s.push_back(CurveSample{{0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f});
    s.push_back(CurveSample{{1, 0, 0}, {0, 0, 0}, 1.0f, 2.5f});
    s.push_back(CurveSample{{2, 0, 0}, {0, 0, 0}, 0.0f, 0.0f});
    D3DXVECTOR3 position, direction;
    bool result = false;
    ExpectReturnsWithin(std::chrono::seconds(5), "Seek into a rounding gap", [&] {
        CurveWalker walker = WalkerOn(s);
        result = walker.Seek(1.2f, 0, position, direction);
    });
    EXPECT_TRUE(result);
    EXPECT_TRUE(IsFinite(position));
    // Only a range is required, because either side of the gap is an acceptable answer.
    EXPECT_GE(position.x, 1.0f);
    EXPECT_LE(position.x, 1.2f);
}

TEST(CurveWalkerAdvance, PastTheEndClampsAndStaysThere)
{
    const CurveSamples s = Polyline(kBentLine);
    CurveWalker walker = WalkerOn(s);
    D3DXVECTOR3 position, tangent;
    // 3 of 5 along the first segment is (1.8, 2.4, 0). Another 8 makes 11 in total, which is 6
    // into the second segment. Advance keeps z, unlike Seek.
    EXPECT_TRUE(walker.Advance(3, position, tangent));
    EXPECT_TRUE(VecNear(position, {1.8f, 2.4f, 0}, 1e-5f));
    EXPECT_TRUE(walker.Advance(8, position, tangent));
    EXPECT_TRUE(VecNear(position, {3, 4, 6}, 1e-5f));
    EXPECT_FALSE(walker.Advance(100, position, tangent));
    EXPECT_TRUE(VecNear(position, {3, 4, 12}, 0));
    EXPECT_EQ(walker.segment, 1);
    EXPECT_FLOAT_EQ(walker.distance, 12.0f);
    // The output is overwritten first so that the next check proves Advance writes it even for a
    // step of 0. Standing exactly on the end counts as success; only going past it returns false.
    position = {9, 9, 9};
    EXPECT_TRUE(walker.Advance(0, position, tangent));
    EXPECT_TRUE(VecNear(position, {3, 4, 12}, 1e-6f));
    EXPECT_FALSE(walker.Advance(std::numeric_limits<float>::infinity(), position, tangent));
    EXPECT_FALSE(walker.Advance(std::numeric_limits<float>::quiet_NaN(), position, tangent));
    EXPECT_TRUE(VecNear(position, {3, 4, 12}, 0));
}

TEST(CurveWalkerAdvance, OffsetShiftsAlongTheRightHandNormal)
{
    CurveSamples s;
    AppendCurveSample(s, {0, 0, 5}, {1, 0, 0});
    AppendCurveSample(s, {10, 0, 5}, {1, 0, 0});
    CurveWalker walker = WalkerOn(s);
    D3DXVECTOR3 position, direction;
    // Heading along +x, the right-hand side is -y, so an offset of 2 gives y = -2. The height of 5
    // is dropped, and the direction is again the unnormalised segment vector.
    EXPECT_TRUE(walker.AdvanceWithOffset(4, 2, position, direction));
    EXPECT_TRUE(VecNear(position, {4, -2, 0}, 1e-6f));
    EXPECT_TRUE(VecNear(direction, {10, 0, 0}, 1e-6f));
    // The clamp acts on the distance along the curve only; the sideways offset still applies at
    // the end.
    EXPECT_FALSE(walker.AdvanceWithOffset(20, 2, position, direction));
    EXPECT_TRUE(VecNear(position, {10, -2, 0}, 1e-6f));
    // The second argument is the offset and the third the sample index, clamped to the valid
    // range: 7 becomes 1 and -3 becomes 0. The direction returned is the sample's own tangent.
    EXPECT_TRUE(CurveWalker::SampleAt(&s, -1, 7, position, direction));
    EXPECT_TRUE(VecNear(position, {10, 1, 0}, 0));
    EXPECT_TRUE(CurveWalker::SampleAt(&s, 0, -3, position, direction));
    EXPECT_TRUE(VecNear(position, {0, 0, 0}, 0));
    EXPECT_TRUE(VecNear(direction, {1, 0, 0}, 0));
}

TEST(CurveWalkerStepToSample, StopsAtEverySamplePassed)
{
    const CurveSamples s = Polyline(kBentLine);
    CurveWalker walker = WalkerOn(s);
    D3DXVECTOR3 position, direction;
    // The first sample lies 5 ahead, so the step stops there and leaves 7 - 5 = 2 in d for the
    // next call.
    float d = 7;
    EXPECT_TRUE(walker.StepToSample(d, position, direction));
    EXPECT_FLOAT_EQ(d, 2.0f);
    EXPECT_TRUE(VecNear(position, {3, 4, 0}, 0));
    EXPECT_EQ(walker.segment, 1);
    // The remaining 2 does not reach another sample, so the call uses it up and returns false,
    // which is what ends a caller's loop. The direction here has unit length.
    EXPECT_FALSE(walker.StepToSample(d, position, direction));
    EXPECT_EQ(d, 0.0f);
    EXPECT_TRUE(VecNear(position, {3, 4, 2}, 1e-6f));
    EXPECT_TRUE(VecNear(direction, {0, 0, 1}, 1e-6f));
    d = 50;
    EXPECT_TRUE(walker.StepToSample(d, position, direction));
    EXPECT_FLOAT_EQ(d, 38.0f);
    // No sample follows the last one, so the remainder is discarded rather than handed back, and a
    // loop on the result stops.
    EXPECT_FALSE(walker.StepToSample(d, position, direction));
    EXPECT_EQ(d, 0.0f);
    EXPECT_TRUE(VecNear(position, {3, 4, 12}, 0));
}

TEST(CurveWalkerCountSamplesCrossed, CountsSegmentEndsPlusOne)
{
    const CurveSamples s = Polyline(kBentLine);
    // The count is the segment ends passed plus one for a move that is not zero: 7 passes the end
    // at 5 and gives 2, while 5 only reaches that end and gives 1. 100 passes both ends and gives
    // 3.
    const struct {
        float distance;
        int count;
    } cases[] = {{0, 0}, {3, 1}, {5, 1}, {7, 2}, {17, 2}, {100, 3}};
    CurveWalker walker = WalkerOn(s);
    for (const auto& c : cases)
        EXPECT_EQ(walker.CountSamplesCrossed(c.distance), c.count) << c.distance;
    // Starting 4 into the first segment, 3 more reaches 7 and so passes the end at 5. Counting is
    // a query and must leave the walker where it was.
    walker.distance = 4;
    EXPECT_EQ(walker.CountSamplesCrossed(3), 2);
    EXPECT_EQ(walker.distance, 4.0f);
    EXPECT_EQ(walker.segment, 0);
}

// Coincident samples make zero-length segments: every operation must still give finite results.
TEST(CurveWalkerDegenerate, ZeroLengthSegmentsGiveNoNaN)
{
    // Segment lengths are 0, 1, 0 and 0, so a zero length occurs at the start, after a real
    // segment and at the end. Dividing by such a length would produce NaN.
    const CurveSamples s = Polyline({{1, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 1, 0}, {2, 1, 0}});
    CurveSamples coincident;
    AppendCurveSample(coincident, {4, 4, 4}, {0, 0, 0});
    AppendCurveSample(coincident, {4, 4, 4}, {0, 0, 0});
    // The cast gives both list elements the same pointer type, without which the braced list does
    // not compile.
    for (const CurveSamples* curve : {&s, static_cast<const CurveSamples*>(&coincident)}) {
        ExpectReturnsWithin(std::chrono::seconds(5), "walker on zero-length segments", [&] {
            for (float d : {0.0f, 0.25f, 1.0f, 3.0f}) {
                // The D3DXVECTOR3 default constructor sets nothing, so explicit zeros keep the
                // finite checks meaningful if a call leaves its outputs alone.
                D3DXVECTOR3 position(0, 0, 0), direction(0, 0, 0);
                CurveWalker a = WalkerOn(*curve);
                a.Advance(d, position, direction);
                EXPECT_TRUE(IsFinite(position) && IsFinite(direction)) << "Advance " << d;
                CurveWalker b = WalkerOn(*curve);
                b.AdvanceWithOffset(d, 1.5f, position, direction);
                EXPECT_TRUE(IsFinite(position) && IsFinite(direction)) << "AdvanceWithOffset " << d;
                CurveWalker c = WalkerOn(*curve);
                c.Seek(d, 1.5f, position, direction);
                EXPECT_TRUE(IsFinite(position) && IsFinite(direction)) << "Seek " << d;
                CurveWalker e = WalkerOn(*curve);
                float left = d;
                int stops = 0;
                // A step over a zero-length segment uses up no distance, so progress has to come
                // from the segment index. The longest curve has four segments, so ten stops means
                // it is stuck.
                while (e.StepToSample(left, position, direction))
                    ASSERT_LT(++stops, 10);
                EXPECT_TRUE(IsFinite(position) && IsFinite(direction)) << "StepToSample " << d;
            }
        });
    }
}

TEST(CurveWalkerDegenerate, FewerThanTwoSamplesReturnFalseUntouched)
{
    CurveSamples one;
    one.push_back(CurveSample{{2, 3, 4}, {1, 0, 0}, 0, 0});
    const CurveSamples none;
    for (const CurveSamples* curve : {static_cast<const CurveSamples*>(&one), &none}) {
        CurveWalker walker = WalkerOn(*curve);
        // The sevens reveal a write: Advance and its relatives leave their outputs alone on
        // failure, whereas Seek fills them.
        D3DXVECTOR3 position(7, 7, 7), direction(7, 7, 7);
        EXPECT_FALSE(walker.Advance(1, position, direction));
        EXPECT_FALSE(walker.AdvanceWithOffset(1, 1, position, direction));
        EXPECT_TRUE(VecNear(position, {7, 7, 7}, 0));
        float d = 3;
        EXPECT_FALSE(walker.StepToSample(d, position, direction));
        // The distance is cleared even though nothing was walked, so no remainder is carried on.
        EXPECT_EQ(d, 0.0f);
        EXPECT_EQ(walker.CountSamplesCrossed(1), 0);
        EXPECT_FALSE(CurveWalker::SampleAt(curve, 0, 0, position, direction));
        EXPECT_TRUE(VecNear(position, {7, 7, 7}, 0));
    }
    CurveWalker unbound;
    D3DXVECTOR3 position, direction;
    EXPECT_FALSE(unbound.Advance(1, position, direction));
    EXPECT_FALSE(CurveWalker::SampleAt(nullptr, 0, 0, position, direction));
}

// A walker points at its curve's sample vector; after a resample to fewer samples its index must not reach past
// the new end.
TEST(CurveWalkerResample, IndexStaysValidWhenTheCurveShrinks)
{
    Points line;
    for (int i = 0; i < 10; ++i)
        line.push_back({static_cast<float>(i), 0, 0});
    CurveSamples samples = Polyline(line);
    CurveWalker walker = WalkerOn(samples);
    D3DXVECTOR3 position, direction;
    ASSERT_TRUE(walker.Advance(7.5f, position, direction));
    ASSERT_EQ(walker.segment, 7);

    // Assignment refills the same vector object, so the walker's pointer stays valid while its
    // segment index is still 7. The new curve has only segments 0 and 1.
    samples = Polyline({{0, 0, 0}, {0, 2, 0}, {0, 4, 0}});
    // Each operation that moves works on its own copy, so each one meets the stale index instead
    // of one already corrected.
    CurveWalker stepper = walker;
    float d = 1;
    EXPECT_FALSE(stepper.StepToSample(d, position, direction));
    EXPECT_TRUE(VecNear(position, {0, 4, 0}, 0));
    EXPECT_EQ(walker.CountSamplesCrossed(1), 1);
    CurveWalker offset = walker;
    EXPECT_FALSE(offset.AdvanceWithOffset(0, 0, position, direction));
    EXPECT_TRUE(VecNear(position, {0, 4, 0}, 0));
    // A step of 0 returns false here, though it returns true on a valid end: the stale index
    // counts as past the end, and the call moves it to the last segment.
    EXPECT_FALSE(walker.Advance(0, position, direction));
    EXPECT_TRUE(VecNear(position, {0, 4, 0}, 0));
    EXPECT_EQ(walker.segment, 1);
    EXPECT_TRUE(walker.Seek(1, 0, position, direction));
    EXPECT_TRUE(VecNear(position, {0, 1, 0}, 1e-6f));
}

} // namespace
