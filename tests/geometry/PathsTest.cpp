/*
 * Tests paths that own control points and turn them into something to walk along. Adding or
 * removing points changes the list and its undo state, and Resample then rebuilds the derived
 * data: curve samples for spline points, a point list for plain and camera points. Walkers read
 * that derived data, so the tests resample after each edit before they walk. Copying, undo, bounds
 * and degenerate layouts are covered as well.
 */
#include "GeometryTestSupport.h"

#include "geometry/CameraPath.h"
#include "geometry/SplinePath.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(SplinePath, AddPointSetsAutomaticHandles)
{
    SplinePath path;
    std::vector<std::string> log;
    LoggingControl pathWatch("path", log);
    path.AddControl(&pathWatch);

    // A lone point has no neighbour to aim at, so both handles stay zero. Adding it creates no
    // samples; that waits for Resample.
    DX_BSplinePnt* first = path.AddPoint({0, 0, 0}, nullptr);
    EXPECT_TRUE(VecNear(first->nextHandle.value, {0, 0, 0}, 0));
    EXPECT_TRUE(VecNear(first->previousHandle.value, {0, 0, 0}, 0));
    EXPECT_EQ(path.PointCount(), 1);
    EXPECT_TRUE(path.samples.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"path"}));

    LoggingControl nextWatch("next handle", log);
    first->nextHandle.AddControl(&nextWatch);
    DX_BSplinePnt* second = path.AddPoint({3, 0, 0}, nullptr);
    // The earlier point's handle is updated before the path reports its own change, so a listener
    // on the path already finds the new handles.
    EXPECT_EQ(log, (std::vector<std::string>{"path", "next handle", "path"}));
    // Automatic handles reach 0.33 of the way to the neighbour: 3 * 0.33 = 0.99, positive when
    // leaving the first point and negative when looking back from the second.
    EXPECT_FLOAT_EQ(first->nextHandle.value.x, 0.99f);
    EXPECT_FLOAT_EQ(second->previousHandle.value.x, -0.99f);
    // The automatic value is also the handle's undo snapshot, so the two agree from the start.
    EXPECT_TRUE(VecNear(second->previousHandle.undo.snapshot, second->previousHandle.value, 0));
    EXPECT_TRUE(VecNear(second->nextHandle.value, {0, 0, 0}, 0));

    path.Resample();
    // One segment at the default 20 steps gives 20 + 1 samples, because the end point is added
    // once.
    EXPECT_EQ(path.samples.size(), 21u);
    EXPECT_NEAR(path.length, 3.0f, 1e-5f);
    EXPECT_NEAR(path.Length(), 3.0f, 1e-5f);

    // A step count of 0 or less, or an unbounded one, makes no samples.
    for (int steps : {0, -4, 0x7fffffff}) {
        path.stepsPerSegment = steps;
        path.Resample();
        EXPECT_TRUE(path.samples.empty()) << steps;
        EXPECT_EQ(path.length, 0.0f) << steps;
    }
    // The watchers are declared after the path and so are destroyed before it; they are detached
    // here so that it is not left pointing at them.
    path.RemoveControl(&pathWatch);
    first->nextHandle.RemoveControl(&nextWatch);
}

TEST(SplinePath, ReversedSamplesMirrorTheForwardOnes)
{
    SplinePath path;
    path.AddPoint({0, 0, 0}, nullptr);
    path.AddPoint({4, 3, 0}, nullptr);
    path.AddPoint({4, 9, 1}, nullptr);
    const CurveSamples forward = path.SamplePoints(20, false);
    // SamplePoints also stores the length in the path, so the forward value is saved before the
    // backward call replaces it.
    const float forwardLength = path.length;
    const CurveSamples backward = path.SamplePoints(20, true);
    // Two segments of 20 steps share their middle point: 2 * 20 + 1 = 41. Forward sample i
    // therefore pairs with backward sample 40 - i, and index 20 is the shared point.
    ASSERT_EQ(forward.size(), 41u);
    ASSERT_EQ(backward.size(), forward.size());
    EXPECT_NEAR(path.length, forwardLength, 1e-4f);
    // The straight chords measure 5 and the square root of 37, about 11.08 together, and a curve
    // through the points cannot be shorter.
    EXPECT_GT(forwardLength, 11.0f);
    for (std::size_t i = 0; i < forward.size(); ++i) {
        const CurveSample& f = forward[i];
        const CurveSample& b = backward[backward.size() - 1 - i];
        EXPECT_TRUE(VecNear(f.position, b.position, 1e-5f)) << i;
        // The shared point takes the tangent of the segment that ends there, which differs by direction.
        if (i != 20) {
            EXPECT_TRUE(VecNear(f.tangent, -b.tangent, 1e-5f)) << i;
        }
    }
}

TEST(SplinePath, WalkingAndSegmentsUseTheSamples)
{
    SplinePath path;
    path.stepsPerSegment = 4;
    path.AddPoint({0, 0, 0}, nullptr);
    path.AddPoint({8, 0, 0}, nullptr);
    path.Resample();
    ASSERT_EQ(path.samples.size(), 5u);
    int segments = 0;
    path.ForEachSegment([&](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        EXPECT_LT(a.x, b.x);
        ++segments;
    });
    EXPECT_EQ(segments, 4);

    KR_SafePtr<CurveWalker> walker = path.CreateWalker();
    D3DXVECTOR3 position, tangent;
    EXPECT_TRUE(walker->Advance(4, position, tangent));
    EXPECT_NEAR(position.x, 4.0f, 1e-4f);
    // PointAt takes a distance and a sideways offset: 6 along +x with 1 to the right gives y = -1.
    EXPECT_TRUE(path.PointAt(6, 1, position, tangent));
    EXPECT_TRUE(VecNear(position, {6, -1, 0}, 1e-4f));

    // The walker reads the path's current samples after a resample.
    path.AddPoint({8, 8, 0}, nullptr);
    path.Resample();
    // The walker had covered 4 of the old curve, so 8 more carries it round the corner at x = 8.
    // The bend changes the sampled shape, hence the loose bound on y.
    EXPECT_TRUE(walker->Advance(8, position, tangent));
    EXPECT_GT(position.y, 1.0f);

    // Shrinking the path under the walker leaves it on the new last segment.
    path.stepsPerSegment = 2;
    // The path drops to one segment of 2 steps, which is 3 samples, so the last valid segment
    // index is 1.
    path.RemovePoint(2, nullptr);
    path.Resample();
    ASSERT_EQ(path.samples.size(), 3u);
    EXPECT_FALSE(walker->Advance(0, position, tangent));
    EXPECT_EQ(walker->segment, 1);
    EXPECT_TRUE(VecNear(position, {8, 0, 0}, 1e-5f));
    // One point leaves no segment to walk, so the same walker has to fail rather than use its old
    // index.
    path.RemovePoint(1, nullptr);
    path.Resample();
    EXPECT_FALSE(walker->Advance(1, position, tangent));
}

TEST(PathCtrlPoints, SmoothPointListThroughThreePoints)
{
    SmartPath<DX_SmartPnt> path;
    path.AddPoint({0, 0, 0}, nullptr);
    path.AddPoint({10, 10, 0}, nullptr);
    path.AddPoint({20, 0, 0}, nullptr);
    path.Resample();
    // Without smoothing the list is simply the control points. Plain points fill pointList and not
    // samples, so Length, which goes by the samples, is 0.
    ASSERT_EQ(path.pointList.size(), 3u);
    EXPECT_TRUE(VecNear(path.pointList[2], {20, 0, 0}, 0));
    EXPECT_TRUE(path.samples.empty());
    EXPECT_EQ(path.Length(), 0.0f);

    path.smooth.SetValue(1);
    path.Resample();
    // Smoothing yields 100 points whose parameter runs from 0 to 0.99, so the end itself is not
    // included: 20 * 0.99 = 19.8. Index 50 is parameter 0.5, the middle control point.
    ASSERT_EQ(path.pointList.size(), 100u);
    EXPECT_TRUE(VecNear(path.pointList.front(), {0, 0, 0}, 1e-5f));
    EXPECT_LT(path.pointList.back().x, 20.0f);
    EXPECT_NEAR(path.pointList.back().x, 19.8f, 1e-3f);
    EXPECT_TRUE(VecNear(path.pointList[50], {10, 10, 0}, 1e-4f));
    int segments = 0;
    path.ForEachSegment([&](const D3DXVECTOR3&, const D3DXVECTOR3&) { ++segments; });
    EXPECT_EQ(segments, 99);
}

TEST(PathCtrlPoints, PingPongWalkOnThePointList)
{
    SmartPath<DX_SmartPnt> path;
    for (const D3DXVECTOR3& p : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(10, 10, 0)})
        path.AddPoint(p, nullptr);
    path.Resample();
    // The walk collects distance here and spends it in Advance. The path is 20 long, so 25 reaches
    // the end and comes back 5, to (10, 5, 0), now heading backwards.
    path.walk.pendingDistance += 25;
    D3DXVECTOR3 position;
    path.walk.Advance(path.pointList, position);
    EXPECT_TRUE(VecNear(position, {10, 5, 0}, 1e-5f));
    EXPECT_FALSE(path.walk.forward);
}

TEST(SmartPath, CopiesShareTheirPoints)
{
    SmartPath<DX_BSplinePnt> source;
    source.AddPoint({1, 0, 0}, nullptr);
    source.AddPoint({2, 0, 0}, nullptr);
    source.step = 7;
    source.smooth.SetValue(1);
    std::vector<std::string> log;
    LoggingControl watch("source", log);
    source.AddControl(&watch);

    SmartPath<DX_BSplinePnt> copy(source);
    EXPECT_EQ(copy.step, 7);
    EXPECT_EQ(copy.smooth.value, 1);
    ASSERT_EQ(copy.PointCount(), 2);
    // Pointers are compared: the copy holds the same point objects, so a value set through one
    // path shows in the other.
    EXPECT_EQ(copy.Point(0), source.Point(0));
    copy.Point(1)->SetValue(D3DXVECTOR3(5, 5, 5));
    EXPECT_TRUE(VecNear(source.Point(1)->value, {5, 5, 5}, 0));

    // Changes of the copy's point list reach only the copy's own controls.
    copy.AddPoint({9, 9, 9}, nullptr);
    EXPECT_EQ(source.PointCount(), 2);
    // The copy did not take over the source's controls, and moving a shared point did not notify
    // them either.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(copy.undo.snapshot.size(), 3u);
    EXPECT_EQ(source.undo.snapshot.size(), 2u);
    // The undo state must refer to the path that holds it; if it were copied as is, undoing in the
    // copy would rewrite the source.
    EXPECT_EQ(copy.undo.path, &copy);

    SmartPath<DX_BSplinePnt> assigned;
    assigned = copy;
    EXPECT_EQ(assigned.Point(2), copy.Point(2));
    EXPECT_EQ(assigned.undo.snapshot.size(), 3u);
    source.RemoveControl(&watch);
}

TEST(SmartPath, PointIsBoundsChecked)
{
    SmartPath<DX_SmartPnt> path;
    EXPECT_THROW(path.Point(0), std::out_of_range);
    path.AddPoint({1, 2, 3}, nullptr);
    EXPECT_NO_THROW(path.Point(0));
    EXPECT_THROW(path.Point(1), std::out_of_range);
    EXPECT_THROW(path.Point(-1), std::out_of_range);
    // RemovePoint ignores an index out of range, where Point throws.
    path.RemovePoint(3, nullptr);
    path.RemovePoint(-1, nullptr);
    EXPECT_EQ(path.PointCount(), 1);
    path.RemovePoint(0, nullptr);
    EXPECT_EQ(path.PointCount(), 0);
}

TEST(SmartPath, UndoRestoresThePointVector)
{
    SmartPath<DX_SmartPnt> path;
    path.AddPoint({1, 0, 0}, nullptr);
    // The state saved here has one point, so Undo returns to it and Redo brings the second point
    // back.
    path.undo.PushState();
    path.AddPoint({2, 0, 0}, nullptr);
    std::vector<std::string> log;
    LoggingControl watch("path", log);
    path.AddControl(&watch);
    path.undo.Undo();
    EXPECT_EQ(path.PointCount(), 1);
    EXPECT_EQ(log.size(), 1u);
    path.undo.Redo();
    EXPECT_EQ(path.PointCount(), 2);
    // With nothing left to redo, the call changes nothing and sends no notice, so the log stays at
    // two entries.
    path.undo.Redo();
    EXPECT_EQ(path.PointCount(), 2);
    EXPECT_EQ(log.size(), 2u);
    for (int i = 0; i < 25; ++i)
        path.undo.PushState();
    // The history is capped, so 25 pushes leave 20 states.
    EXPECT_EQ(path.undo.history.size(), 20u);
    path.RemoveControl(&watch);
}

TEST(CameraPath, PointsTakeTheCameraDefaults)
{
    CameraPath path;
    DX_CamPathPnt* point = path.AddPoint({1, 2, 3}, nullptr);
    EXPECT_TRUE(VecNear(point->value, {1, 2, 3}, 0));
    EXPECT_EQ(point->travelTime.value, 5.0f);
    EXPECT_EQ(point->zoomPercent.value, 100u);
    path.Resample();
    EXPECT_TRUE(path.samples.empty());
    EXPECT_EQ(path.pointList.size(), 1u);

    DX_CamPathPnt other;
    other.travelTime.SetValue(9.0f);
    other.zoomPercent.SetValue(50u);
    other.SetValue(D3DXVECTOR3(4, 5, 6));
    // The cast selects the constructor that takes a plain point instead of the copy constructor.
    // Only the position is carried over; travel time and zoom return to their defaults.
    const DX_CamPathPnt made(static_cast<const DX_SmartPnt&>(other));
    EXPECT_TRUE(VecNear(made.value, {4, 5, 6}, 0));
    EXPECT_EQ(made.travelTime.value, 5.0f);
    EXPECT_EQ(made.zoomPercent.value, 100u);
}

// Paths of coincident points, one point or none: sampling, walking and the point list all return.
TEST(PathsDegenerate, FewAndCoincidentPointsReturn)
{
    const std::vector<std::vector<D3DXVECTOR3>> layouts = {
        {}, {{2, 2, 2}}, {{2, 2, 2}, {2, 2, 2}}, {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}}};
    for (const auto& layout : layouts) {
        ExpectReturnsWithin(std::chrono::seconds(5), "path of " + std::to_string(layout.size()) + " points", [&] {
            SplinePath spline;
            SmartPath<DX_SmartPnt> plain;
            plain.smooth.SetValue(1);
            for (const D3DXVECTOR3& p : layout) {
                spline.AddPoint(p, nullptr);
                plain.AddPoint(p, nullptr);
            }
            spline.Resample();
            plain.Resample();
            // With 20 steps per segment, two points give 21 samples and four give 61, even when
            // they coincide.
            EXPECT_EQ(spline.samples.size(), layout.empty() ? 0u : layout.size() == 1 ? 1u : (layout.size() - 1) * 20 + 1);
            EXPECT_NEAR(spline.length, 0.0f, 1e-4f);
            D3DXVECTOR3 position(0, 0, 0), tangent(0, 0, 0);
            spline.PointAt(1, 1, position, tangent);
            EXPECT_TRUE(IsFinite(position) && IsFinite(tangent));
            KR_SafePtr<CurveWalker> walker = spline.CreateWalker();
            walker->Advance(1, position, tangent);
            walker->AdvanceWithOffset(1, 2, position, tangent);
            EXPECT_TRUE(IsFinite(position) && IsFinite(tangent));
            float d = 1;
            int stops = 0;
            // Zero-length segments use up none of d, so the loop ends only if the walker keeps
            // moving to the next sample. The limit of 200 is well above the 61 samples of the
            // longest layout.
            while (walker->StepToSample(d, position, tangent))
                ASSERT_LT(++stops, 200);
            EXPECT_TRUE(IsFinite(position) && IsFinite(tangent));

            for (int i = 0; i < 3; ++i) {
                // The distance is far larger than a path of length zero, so a walk that only
                // turned round at each end would never use it up.
                plain.walk.pendingDistance += 1000;
                plain.walk.Advance(plain.pointList, position);
            }
            EXPECT_TRUE(IsFinite(position));
        });
    }
}

} // namespace
