/*
 * Checks the B-spline, polyline and cubic curves that are built on a list of spline points:
 * sampling, automatic handles, notification, and behaviour on too few or coinciding points. Points
 * go in through AddPoint, which changes the node list first and notifies the curve's own watchers
 * second; samples and lengths are read after a Resample. Where the kind of curve does not matter,
 * the three are driven through their common base ZEL_Curve.
 */
#include "GeometryTestSupport.h"

#include "geometry/ZEL_SmartCurve.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

template <class Curve>
void AddPoints(Curve& curve, const std::vector<D3DXVECTOR3>& points)
{
    for (const D3DXVECTOR3& p : points)
        curve.AddPoint(p, nullptr);
}

// Three legs of (10, 10) or (10, -10), each sqrt(200) long, so handles and the polyline length can
// be worked out by hand.
const std::vector<D3DXVECTOR3> kZigZag = {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 10, 0}};

TEST(SmartCurve, KindsSampleWithTheirBuilders)
{
    ZEL_SmartBSpline bspline;
    ZEL_SmartPolyline polyline;
    ZEL_SmartCubicSpline cubic;
    AddPoints(bspline, kZigZag);
    AddPoints(polyline, kZigZag);
    AddPoints(cubic, kZigZag);
    for (ZEL_Curve* curve : std::vector<ZEL_Curve*>{&bspline, &polyline, &cubic})
        curve->Resample();
    EXPECT_EQ(bspline.samples.size(), 61u);
    EXPECT_EQ(polyline.samples.size(), 4u);
    EXPECT_EQ(cubic.samples.size(), 81u);
    EXPECT_NEAR(polyline.Length(), 3 * std::sqrt(200.0f), 1e-4f);
    EXPECT_TRUE(VecNear(bspline.samples[0].tangent, NormalizeOrZero({10, 10, 0}), 1e-5f));

    // Automatic handles on both kinds of node.
    EXPECT_FLOAT_EQ(polyline.Point(0)->nextHandle.value.x, 3.3f);
    // Handles are offsets from their node, 0.33 of the way to the neighbour: node 1 is at y 10 and
    // its predecessor at y 0, so (0 - 10) * 0.33 = -3.3, not the position 6.7.
    EXPECT_FLOAT_EQ(polyline.Point(1)->previousHandle.value.y, -3.3f);
    EXPECT_FLOAT_EQ(bspline.Point(3)->previousHandle.value.x, -3.3f);

    // A step of zero must leave no samples; those from the earlier Resample may not survive.
    cubic.step = 0;
    cubic.Resample();
    EXPECT_TRUE(cubic.samples.empty());

    int segments = 0;
    polyline.ForEachSegment([&](const D3DXVECTOR3&, const D3DXVECTOR3&) { ++segments; });
    EXPECT_EQ(segments, 3);
}

TEST(SmartCurve, NodeListThenCurveNotify)
{
    ZEL_SmartBSpline curve;
    std::vector<std::string> log;
    LoggingControl nodesWatch("nodes", log);
    LoggingControl curveWatch("curve", log);
    curve.nodes.AddControl(&nodesWatch);
    curve.AddControl(&curveWatch);

    curve.AddPoint({1, 1, 0}, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"nodes", "curve"}));
    EXPECT_EQ(curve.nodes.undo.snapshot.size(), 1u);

    log.clear();
    // AppendNode stops at the node list: the curve's own watchers hear nothing, unlike with
    // AddPoint.
    curve.AppendNode(KR_SafePtr<DX_BSplinePnt>(new DX_BSplinePnt(D3DXVECTOR3(2, 2, 0))));
    EXPECT_EQ(log, (std::vector<std::string>{"nodes"}));
    EXPECT_EQ(curve.PointCount(), 2);

    log.clear();
    curve.RemovePoint(0, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"nodes", "curve"}));
    EXPECT_TRUE(VecNear(curve.Point(0)->value, {2, 2, 0}, 0));
    // The watches are declared after the curve and are destroyed before it, so they are detached
    // while still alive.
    curve.nodes.RemoveControl(&nodesWatch);
    curve.RemoveControl(&curveWatch);
}

TEST(SmartCurve, PointOutsideTheNodeListThrows)
{
    ZEL_SmartPolyline curve;
    curve.AddPoint({1, 2, 3}, nullptr);
    try {
        curve.Point(1);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_THROW(curve.Point(-1), std::out_of_range);
    // Removing at an index beyond the list is ignored, where Point throws.
    curve.RemovePoint(5, nullptr);
    EXPECT_EQ(curve.PointCount(), 1);
}

TEST(SmartCurve, CornerNodeCopiesASplinePoint)
{
    DX_BSplinePnt point(D3DXVECTOR3(1, 2, 3));
    point.nextHandle.SetValue(D3DXVECTOR3(4, 5, 6));
    point.previousHandle.SetValue(D3DXVECTOR3(-1, -2, -3));
    const ZEL_CornerBSplinePnt corner(point);
    EXPECT_TRUE(VecNear(corner.value, {1, 2, 3}, 0));
    EXPECT_TRUE(VecNear(corner.nextHandle.value, {4, 5, 6}, 0));
    EXPECT_TRUE(VecNear(corner.previousHandle.value, {-1, -2, -3}, 0));
    // The copied handle's undo snapshot must hold the copied value too.
    EXPECT_TRUE(VecNear(corner.nextHandle.undo.snapshot, {4, 5, 6}, 0));
}

TEST(SmartCurve, DegenerateCurvesReturn)
{
    // No points, one point and three on one spot: none of these has a length or a direction to
    // work with.
    const std::vector<std::vector<D3DXVECTOR3>> layouts = {{}, {{5, 5, 0}}, {{5, 5, 0}, {5, 5, 0}, {5, 5, 0}}};
    for (const auto& layout : layouts) {
        ExpectReturnsWithin(std::chrono::seconds(5), "curves of " + std::to_string(layout.size()) + " points", [&] {
            ZEL_SmartBSpline bspline;
            ZEL_SmartPolyline polyline;
            ZEL_SmartCubicSpline cubic;
            AddPoints(bspline, layout);
            AddPoints(polyline, layout);
            AddPoints(cubic, layout);
            for (ZEL_Curve* curve : std::vector<ZEL_Curve*>{&bspline, &polyline, &cubic}) {
                curve->Resample();
                D3DXVECTOR3 position(0, 0, 0), tangent(0, 0, 0);
                curve->PointAt(0.5f, 1, position, tangent);
                EXPECT_TRUE(IsFinite(position) && IsFinite(tangent));
                EXPECT_NEAR(curve->Length(), 0.0f, 1e-4f);
            }
        });
    }
}

} // namespace
