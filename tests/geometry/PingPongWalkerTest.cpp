/*
 * Tests a walker that runs to the end of a point list, turns and runs back. Callers add to
 * pendingDistance and then call Advance, which spends it while keeping index, direction and place
 * for the next call. Stale indices, empty or coincident points and values that are not finite must
 * not trap it.
 */
#include "GeometryTestSupport.h"

#include "geometry/PingPongWalker.h"

#include <limits>
#include <vector>

namespace {

using Points = std::vector<D3DXVECTOR3>;

const Points kCorner = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};

D3DXVECTOR3 WalkOnce(const Points& points, float distance)
{
    PingPongWalker walker;
    walker.pendingDistance = distance;
    // A start value off the path shows whether Advance wrote the position.
    D3DXVECTOR3 position(-1, -1, -1);
    walker.Advance(points, position);
    return position;
}

TEST(PingPongWalker, PositionsAfterOneWalk)
{
    // The path is 20 long, so a round trip is 40. 25 is 5 back from the end, 45 is 5 into the
    // second trip, and 4000025 is 100000 round trips plus 25. A negative distance is not reflected
    // but extends the first segment backwards.
    const struct {
        float distance;
        D3DXVECTOR3 position;
    } cases[] = {
        {0, {0, 0, 0}},     {5, {5, 0, 0}},     {10, {10, 0, 0}},   {15, {10, 5, 0}},
        {20, {10, 10, 0}},  {25, {10, 5, 0}},   {35, {5, 0, 0}},    {45, {5, 0, 0}},
        {-3, {-3, 0, 0}},   {4000025, {10, 5, 0}}, {1e30f, {10, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(VecNear(WalkOnce(kCorner, c.distance), c.position, 1e-4f)) << c.distance;
}

TEST(PingPongWalker, KeepsItsPlaceBetweenCalls)
{
    PingPongWalker walker;
    D3DXVECTOR3 position;
    // Totals are 6, 12, 18, 24, 30, 36 and 42: the walk turns at 20 and again at 40, ending 2 from
    // the start and heading forward.
    const D3DXVECTOR3 expected[] = {{6, 0, 0}, {10, 2, 0}, {10, 8, 0}, {10, 6, 0}, {10, 0, 0}, {4, 0, 0}, {2, 0, 0}};
    for (const D3DXVECTOR3& e : expected) {
        walker.pendingDistance += 6;
        walker.Advance(kCorner, position);
        EXPECT_TRUE(VecNear(position, e, 1e-5f)) << e;
    }
    EXPECT_TRUE(walker.forward);
    EXPECT_TRUE(VecNear(walker.direction, {1, 0, 0}, 1e-6f));
}

TEST(PingPongWalker, RestartsWhenItsIndexLeavesTheList)
{
    PingPongWalker walker;
    // Index 5 does not exist in a list of three, so the walk restarts at the first point facing
    // forward, and the pending 3 is not walked.
    walker.currentIndex = 5;
    walker.forward = false;
    walker.pendingDistance = 3;
    D3DXVECTOR3 position;
    walker.Advance(kCorner, position);
    EXPECT_TRUE(VecNear(position, {0, 0, 0}, 0));
    EXPECT_EQ(walker.currentIndex, 0);
    EXPECT_TRUE(walker.forward);

    // Heading forward from the last point of a list that shrank: it turns round instead of reading past the end.
    walker.currentIndex = 2;
    walker.forward = true;
    walker.pendingDistance = 4;
    walker.Advance(kCorner, position);
    EXPECT_TRUE(VecNear(position, {10, 6, 0}, 1e-6f));
}

TEST(PingPongWalker, DegenerateListsReturnAtOnce)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        Points points;
        float distance;
        D3DXVECTOR3 position;
    } cases[] = {
        {"no points", {}, 5, {0, 0, 0}},
        {"one point", {{3, 4, 5}}, 5, {3, 4, 5}},
        {"coincident points", {{3, 4, 5}, {3, 4, 5}, {3, 4, 5}}, 5, {3, 4, 5}},
        {"coincident points, huge distance", {{3, 4, 5}, {3, 4, 5}}, 1e30f, {3, 4, 5}},
        {"infinite distance", kCorner, inf, {0, 0, 0}},
        {"NaN distance", kCorner, nan, {0, 0, 0}},
        {"NaN point", {{0, 0, 0}, {nan, 0, 0}, {1, 0, 0}}, 5, {nan, 0, 0}},
    };
    for (const auto& c : cases) {
        ExpectReturnsWithin(std::chrono::seconds(5), c.name, [&] {
            PingPongWalker walker;
            walker.pendingDistance = c.distance;
            D3DXVECTOR3 position(-1, -1, -1);
            walker.Advance(c.points, position);
            // The NaN point has no comparable position, since VecNear fails on NaN, so that case
            // checks only the walker's state.
            if (IsFinite(c.position)) {
                EXPECT_TRUE(VecNear(position, c.position, 0)) << c.name;
            }
            // A NaN or infinity left here would survive every later addition and stop the walk for
            // good.
            EXPECT_TRUE(std::isfinite(walker.pendingDistance)) << c.name;
            EXPECT_TRUE(IsFinite(walker.direction)) << c.name;
            // The walk goes on normally once the distance is finite again.
            walker.pendingDistance += 1;
            walker.Advance(c.points, position);
        });
    }
}

} // namespace
