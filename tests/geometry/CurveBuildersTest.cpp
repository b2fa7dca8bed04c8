/*
 * Checks how polylines, Bezier knots and cubic splines become lists of curve samples: how many
 * samples come out, where they lie, and which step counts are refused with an empty result. Most
 * Bezier cases use knots whose curve is a straight line, so positions, tangents and lengths can be
 * worked out by hand. The later tests drive CubicSpline1D and PlanarSpline directly; a planar
 * spline gets its knots first, is then solved, and is read after that.
 */
#include "GeometryTestSupport.h"

#include "geometry/CubicSpline1D.h"
#include "geometry/CurveBuilders.h"
#include "geometry/PlanarSpline.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Points = std::vector<D3DXVECTOR3>;
using Knots = std::vector<BezierKnot>;

// The builders read each element through a function passed to them. The elements here already are
// points and knots, so these two hand them back unchanged.
D3DXVECTOR3 Same(const D3DXVECTOR3& p) { return p; }
BezierKnot SameKnot(const BezierKnot& k) { return k; }

// Handles at a third of the chord to each neighbour: every segment is a straight line.
Knots StraightKnots(const Points& points)
{
    Knots knots;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Handles are offsets from the knot, not positions. From (0, 0, 0) to (6, 0, 0) they are
        // (2, 0, 0) and (-2, 0, 0), which puts the control points at x 0, 2, 4 and 6 and makes the
        // curve run at constant speed. The outer handles of the two end knots stay zero, as no
        // segment uses them.
        BezierKnot k{points[i], {0, 0, 0}, {0, 0, 0}};
        if (i + 1 < points.size())
            k.nextHandle = (points[i + 1] - points[i]) / 3.0f;
        if (i > 0)
            k.previousHandle = (points[i - 1] - points[i]) / 3.0f;
        knots.push_back(k);
    }
    return knots;
}

const Points kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

TEST(CurveBuilders, SampleCounts)
{
    // A Bezier curve gives segments x steps + 1 samples, because neighbours share a point: three
    // knots at 20 steps make 2 x 20 + 1 = 41. The cubic spline counts points instead, 4 x 20 + 1 =
    // 81, and hands two points back as two samples. Zero, negative and oversized steps give an
    // empty list; 1 << 30 steps over three segments would not even fit an int.
    const struct Case {
        const char* name;
        CurveSamples samples;
        std::size_t count;
    } cases[] = {
        {"polyline of none", BuildPolylineSamples(Points{}, Same), 0},
        {"polyline of three", BuildPolylineSamples(Points(kSquare.begin(), kSquare.end() - 1), Same), 3},
        {"bezier of none", BuildBezierSamples(Knots{}, SameKnot, 20), 0},
        {"bezier of one", BuildBezierSamples(StraightKnots({{1, 2, 3}}), SameKnot, 20), 1},
        {"bezier of two", BuildBezierSamples(StraightKnots({{0, 0, 0}, {6, 0, 0}}), SameKnot, 20), 21},
        {"bezier of three", BuildBezierSamples(StraightKnots({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}}), SameKnot, 20), 41},
        {"bezier of three reversed",
         BuildBezierSamples(StraightKnots({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}}), SameKnot, 20, true), 41},
        {"bezier of four, 7 steps", BuildBezierSamples(StraightKnots(kSquare), SameKnot, 7), 22},
        {"bezier, step 0", BuildBezierSamples(StraightKnots(kSquare), SameKnot, 0), 0},
        {"bezier, step -3", BuildBezierSamples(StraightKnots(kSquare), SameKnot, -3), 0},
        {"bezier, unbounded step", BuildBezierSamples(StraightKnots(kSquare), SameKnot, 1 << 30), 0},
        {"bezier, largest step", BuildBezierSamples(StraightKnots(kSquare), SameKnot, kMaxCurveSamples / 3),
         kMaxCurveSamples / 3 * 3 + 1},
        {"cubic of two", BuildCubicSplineSamples(Points{{0, 0, 0}, {3, 4, 0}}, Same, 20), 2},
        {"cubic of four", BuildCubicSplineSamples(kSquare, Same, 20), 81},
        {"cubic of four, 1 step", BuildCubicSplineSamples(kSquare, Same, 1), 5},
        {"cubic, step 0", BuildCubicSplineSamples(kSquare, Same, 0), 0},
        {"cubic, step -1", BuildCubicSplineSamples(kSquare, Same, -1), 0},
        {"cubic, unbounded step", BuildCubicSplineSamples(kSquare, Same, 0x7fffffff), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.samples.size(), c.count) << c.name;
}

TEST(CurveBuilders, StraightBezierIsEvenlySampledAlongTheChord)
{
    // The chord is (6, 8), length 10, so 20 steps are 0.5 long and the unit tangent is (0.6, 0.8).
    const CurveSamples s = BuildBezierSamples(StraightKnots({{1, 1, 0}, {7, 9, 0}}), SameKnot, 20);
    ASSERT_EQ(s.size(), 21u);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        EXPECT_TRUE(VecNear(s[i].position, {1 + 6 * t, 1 + 8 * t, 0}, 1e-5f)) << i;
        EXPECT_TRUE(VecNear(s[i].tangent, {0.6f, 0.8f, 0}, 1e-6f)) << i;
        // A sample's length runs to the sample after it. The last one has none, so it is checked
        // for zero after the loop.
        if (i + 1 < s.size()) {
            EXPECT_NEAR(s[i].segmentLength, 0.5f, 1e-5f) << i;
        }
    }
    EXPECT_NEAR(CurveSamplesLength(s), 10.0f, 1e-4f);
    EXPECT_EQ(s.back().segmentLength, 0.0f);
    EXPECT_EQ(s.back().endDistance, 0.0f);
}

TEST(CurveBuilders, JoinedBezierSegmentsShareTheirPoint)
{
    const CurveSamples s = BuildBezierSamples(StraightKnots({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}}), SameKnot, 20);
    ASSERT_EQ(s.size(), 41u);
    EXPECT_TRUE(VecNear(s[20].position, {6, 0, 0}, 0));
    // Sample 20 ends the first segment and starts the second. It is stored once, and its length
    // has to be that of the step into the second segment; a zero here would mean the join was
    // treated as an end.
    EXPECT_GT(s[20].segmentLength, 0.0f);
    EXPECT_TRUE(VecNear(s[21].tangent, {0, 1, 0}, 1e-6f));
    EXPECT_NEAR(CurveSamplesLength(s), 12.0f, 1e-4f);

    // Reversed, the walk begins at (6, 6) and heads for (6, 0), so the tangents turn round with
    // the order of the points: the first is (0, -1, 0).
    const CurveSamples back = BuildBezierSamples(StraightKnots({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}}), SameKnot, 20, true);
    ASSERT_EQ(back.size(), 41u);
    EXPECT_TRUE(VecNear(back.front().position, {6, 6, 0}, 0));
    EXPECT_TRUE(VecNear(back.back().position, {0, 0, 0}, 0));
    EXPECT_TRUE(VecNear(back.front().tangent, {0, -1, 0}, 1e-6f));
    EXPECT_NEAR(CurveSamplesLength(back), 12.0f, 1e-4f);
}

TEST(CurveBuilders, OnePointBezierHasTheUnitXTangent)
{
    const CurveSamples s = BuildBezierSamples(StraightKnots({{1, 2, 3}}), SameKnot, 20);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(VecNear(s[0].position, {1, 2, 3}, 0));
    // A lone point has no direction to derive, so the tangent falls back to unit x instead of a
    // zero vector or a NaN.
    EXPECT_TRUE(VecNear(s[0].tangent, {1, 0, 0}, 0));
    EXPECT_EQ(s[0].segmentLength, 0.0f);
}

TEST(CurveBuilders, RefusedSegmentAppendsNothing)
{
    // Both vectors are appended to, so a refused call must leave them as they were. Three steps
    // then give four entries, both ends included.
    std::vector<D3DXVECTOR3> positions, derivatives;
    for (int steps : {0, -1, 1 << 21})
        EXPECT_FALSE(SampleBezierSegment({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, steps, positions, derivatives));
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(SampleBezierSegment({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 3, positions, derivatives));
    EXPECT_EQ(positions.size(), 4u);
    EXPECT_EQ(derivatives.size(), 4u);
    // The derivative is not normalised: at the start it is three times the first control leg, 3 x
    // (1, 0, 0).
    EXPECT_TRUE(VecNear(derivatives[0], {3, 0, 0}, 1e-6f));
}

TEST(CurveBuilders, CubicSplinePassesThroughItsPointsInThePlane)
{
    const Points points = {{0, 0, 5}, {10, 10, 5}, {20, 0, 5}, {30, 10, 5}};
    const CurveSamples s = BuildCubicSplineSamples(points, Same, 20);
    ASSERT_EQ(s.size(), 81u);
    for (int k = 0; k < 4; ++k) {
        // The indices come out as 0, 26, 53 and 80. The inner points fall between two samples, at
        // 26.7 and 53.3, hence the wide tolerance of 0.5. The depth of 5 is dropped, and this
        // builder leaves the tangents at zero.
        EXPECT_TRUE(VecNear(s[k * 80 / 3].position, points[k] - D3DXVECTOR3(0, 0, 5), 0.5f)) << k;
        EXPECT_TRUE(VecNear(s[k * 80 / 3].tangent, {0, 0, 0}, 0)) << k;
    }
    EXPECT_TRUE(VecNear(s.front().position, {0, 0, 0}, 1e-5f));
    EXPECT_TRUE(VecNear(s.back().position, {30, 10, 0}, 1e-4f));
    // A curve through the four points cannot be shorter than the three chords between them, each
    // the square root of 200; the 1e-3 allows for rounding.
    EXPECT_GT(CurveSamplesLength(s), 3 * std::sqrt(200.0f) - 1e-3f);
}

// Coincident control points: every builder returns, and no sample holds a NaN.
TEST(CurveBuilders, CoincidentPointsReturnFiniteSamples)
{
    const Points same(4, D3DXVECTOR3(2, 2, 2));
    Knots knots;
    for (const D3DXVECTOR3& p : same)
        knots.push_back(BezierKnot{p, {0, 0, 0}, {0, 0, 0}});
    // The time limit is there because a loop that advances by distance would never get anywhere on
    // a curve of zero length.
    ExpectReturnsWithin(std::chrono::seconds(5), "builders on coincident points", [&] {
        for (const CurveSamples& s : {BuildPolylineSamples(same, Same), BuildCubicSplineSamples(same, Same, 20),
                                      BuildBezierSamples(knots, SameKnot, 20),
                                      BuildBezierSamples(knots, SameKnot, 20, true)}) {
            EXPECT_FALSE(s.empty());
            for (const CurveSample& sample : s) {
                EXPECT_TRUE(IsFinite(sample.position) && IsFinite(sample.tangent));
                EXPECT_NEAR(sample.segmentLength, 0.0f, 1e-5f);
            }
        }
    });
}

TEST(CubicSpline, ThroughThreeKnots)
{
    const double x[] = {0, 1, 2};
    const double y[] = {0, 1, 0};
    CubicSpline1D spline;
    spline.Build(x, y, 3);
    ASSERT_EQ(spline.Rows().size(), 3u);
    EXPECT_EQ(spline.Rows()[0].c, 0.0);
    // The end conditions differ. The second derivative is 0 at the first knot, while at the last
    // it repeats that of the middle knot: m0 + 4 m1 + m2 = -12 with m0 = 0 and m2 = m1 gives -2.4.
    EXPECT_NEAR(spline.Rows()[2].c, -2.4, 1e-12);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(spline.Evaluate(x[k]), y[k], 1e-12) << k;
    // Left of the first knot the first cubic simply carries on: -1.4 + 0.4 = -1.
    EXPECT_NEAR(spline.Evaluate(-1), -1.0, 1e-12);
    EXPECT_NEAR(spline.Evaluate(0.5), 0.65, 1e-12); // 1.4 t - 0.4 t^3 on the first interval

    CubicSpline1D empty;
    EXPECT_TRUE(std::isnan(empty.Evaluate(0)));
    // Two knots are too few: the spline stays without a result and still answers NaN.
    empty.Build(x, y, 2);
    EXPECT_TRUE(std::isnan(empty.Evaluate(0)));
}

TEST(PlanarSpline, FillPolylineCountsFollowTheAccumulatedStep)
{
    // The step is a hundredth of the parameter range and is added up in floating point, so
    // rounding decides whether the end is reached. Three knots span 0..2 and stop at 99 x 0.02 =
    // 1.98, while four span 0..3 and do get their 101st point at 3.0.
    const struct {
        int knots;
        std::size_t count;
        float lastT;
    } cases[] = {{3, 100, 1.98f}, {4, 101, 3.0f}, {5, 100, 3.96f}};
    for (const auto& c : cases) {
        PlanarSpline spline;
        for (int k = 0; k < c.knots; ++k)
            spline.AddKnot(k, 2 * k); // a straight line: x(t) = t
        spline.Solve();
        // The vector already holds a point, which shows that FillPolyline appends: the first new
        // point is at index 1 and the size is one more than the count.
        std::vector<D3DXVECTOR3> points{{9, 9, 9}};
        spline.FillPolyline(points);
        ASSERT_EQ(points.size(), c.count + 1) << c.knots;
        EXPECT_TRUE(VecNear(points[1], {0, 0, 0}, 1e-6f)) << c.knots;
        EXPECT_TRUE(VecNear(points.back(), {c.lastT, 2 * c.lastT, 0}, 1e-5f)) << c.knots;
    }
}

TEST(PlanarSpline, PointAtSpansTheKnots)
{
    PlanarSpline spline;
    spline.AddKnot(0, 0);
    spline.AddKnot(10, 10);
    spline.AddKnot(20, 0);
    spline.Solve();
    // Knots are numbered 0, 1, 2 as their parameters, but PointAt takes a fraction of the whole
    // range, so 0.5 means parameter 1, the middle knot at (10, 10).
    EXPECT_EQ(spline.ts, (std::vector<double>{0, 1, 2}));
    EXPECT_TRUE(VecNear(spline.PointAt(0), {0, 0, 0}, 1e-5f));
    EXPECT_TRUE(VecNear(spline.PointAt(0.5f), {10, 10, 0}, 1e-5f));
    EXPECT_TRUE(VecNear(spline.PointAt(1), {20, 0, 0}, 1e-5f));
}

} // namespace
