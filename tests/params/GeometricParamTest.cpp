/*
 * Exercises the geometric parameters: angles and directions that keep vectors derived from a
 * degree value, a sector that draws random directions, a quad of corner points and an integer
 * rectangle with a hit test. Values go in through a setter, which tells attached controls, or by a
 * direct store, which tells nobody, and the cases check which derived data and observers follow
 * each path. The hit test reads a current render context, so its case allocates the slot first,
 * sets a context and takes it out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "params/MediaDirection.h"
#include "params/MediaQuad.h"
#include "params/MediaRectangle.h"
#include "params/ParamCallbackList.h"
#include "params/ZEL_SmartAngle.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

namespace {

// Absolute tolerance for values around unit length; the cosine of 90 degrees comes out as a tiny
// non-zero float, so exact comparison would fail.
constexpr float kEps = 1e-5f;

void ExpectVec4(const D3DXVECTOR4& v, float x, float y, const char* what)
{
    EXPECT_NEAR(v.x, x, kEps) << what;
    EXPECT_NEAR(v.y, y, kEps) << what;
    EXPECT_NEAR(v.z, 0.0f, kEps) << what;
    EXPECT_NEAR(v.w, 0.0f, kEps) << what;
}

// Attach itself calls OnChanged once, so a freshly attached Counter stands at 1 and not at 0.
class Counter : public MediaControlT<MediaParam> {
public:
    void OnChanged(MediaControl*) override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(GeometricParamTest, AngleTurnsClockwiseDirectionCounterClockwise)
{
    struct Case {
        unsigned int degrees;
        float cosA, sinA;
    };
    // The 30 degree row is the one that tells sine from cosine by size: direction is (0.866,
    // -0.5), axisX (0.866, 0.5) and axisY (-0.5, 0.866).
    const Case cases[] = {{0, 1, 0}, {90, 0, 1}, {180, -1, 0}, {270, 0, -1}, {30, 0.8660254f, 0.5f}};
    for (const Case& c : cases) {
        ZEL_SmartAngle angle(c.degrees);
        ExpectVec4(angle.direction, c.cosA, -c.sinA, "angle");
        // radians run backwards from a full turn: 90 degrees give 6.2832 - 1.5708 = 4.7124. The
        // cosine of that is cos a and the sine is -sin a, which is where the negative y of
        // direction comes from.
        EXPECT_NEAR(angle.radians, 6.2831855f - c.degrees * 3.1415927f / 180.0f, kEps);

        MediaDirection dir(c.degrees);
        ExpectVec4(dir.axisX, c.cosA, c.sinA, "axisX");
        ExpectVec4(dir.axisY, -c.sinA, c.cosA, "axisY");
    }
    // A default angle must fill its cache as an explicit 0 does, with a full turn instead of 0.
    EXPECT_FLOAT_EQ(ZEL_SmartAngle().radians, 6.2831855f);
}

TEST(GeometricParamTest, CachesFollowTheSetterAndCopiesKeepTheirOwn)
{
    ZEL_SmartAngle angle(0);
    angle.SetValue(90);
    ExpectVec4(angle.direction, 0, -1, "after set");

    // The copy needs a callback bound to itself; with the source's callback, setting the copy
    // would leave its own direction stale.
    ZEL_SmartAngle copy(angle);
    ExpectVec4(copy.direction, 0, -1, "copy");
    EXPECT_EQ(copy.ControlCount(), 2u);  // its undo and its own callback
    copy.SetValue(180);
    ExpectVec4(copy.direction, -1, 0, "changed copy");
    ExpectVec4(angle.direction, 0, -1, "source unchanged");
    // Still the cosine of the source's 90 degrees; a write by the copy's 180 would have left -1
    // here.
    EXPECT_NEAR(angle.rotation._11, 0.0f, kEps);

    MediaDirection dir(0);
    dir.value = 90;  // a direct store waits for the owner's UpdateVectors
    ExpectVec4(dir.axisX, 1, 0, "stale");
    dir.UpdateVectors();
    ExpectVec4(dir.axisX, 0, 1, "updated");

    MediaSector sector(45, 10);
    MediaSector sectorCopy(sector);
    EXPECT_EQ(sectorCopy.spread.value, 10u);
    sectorCopy.SetValue(0);
    ExpectVec4(sectorCopy.axisX, 1, 0, "sector copy");
    ExpectVec4(sector.axisX, 0.70710677f, 0.70710677f, "sector source");
}

TEST(GeometricParamTest, SectorDrawsInsideItsSpreadInTheAngleSense)
{
    // The bounds below hold for any seed; only the four-quadrant check depends on which values are
    // drawn.
    std::srand(7);
    MediaSector straight(0, 0);
    for (int i = 0; i < 20; ++i) {
        const D3DXVECTOR3 d = straight.RandomDirection();
        EXPECT_NEAR(d.x, 1.0f, kEps);
        EXPECT_NEAR(d.y, 0.0f, kEps);
        EXPECT_NEAR(d.z, 0.0f, kEps);
    }
    MediaSector down(90, 0);
    const D3DXVECTOR3 d = down.RandomDirection();
    EXPECT_NEAR(d.x, 0.0f, kEps);
    EXPECT_NEAR(d.y, -1.0f, kEps);  // (cos a, -sin a): the sense of ZEL_SmartAngle

    // A 30 degree spread around 90: every draw lies within it; a full spread reaches every quadrant.
    MediaSector cone(90, 30);
    MediaSector all(0, 180);
    bool quadrant[4] = {};
    for (int i = 0; i < 400; ++i) {
        const D3DXVECTOR3 c = cone.RandomDirection();
        EXPECT_NEAR(std::sqrt(c.x * c.x + c.y * c.y), 1.0f, kEps);
        // Negating y undoes the (cos a, -sin a) sense: a draw at 90 degrees is (0, -1), and
        // atan2(1, 0) gives 90 back. The cone stays far from the jump of atan2 at 180, so a plain
        // range check works.
        const float degrees = std::atan2(-c.y, c.x) * 180.0f / 3.1415927f;
        // The spread counts to each side, 90 - 30 = 60 and 90 + 30 = 120. The slack absorbs
        // rounding on the way to and from degrees.
        EXPECT_GE(degrees, 60.0f - 1e-3f);
        EXPECT_LE(degrees, 120.0f + 1e-3f);
        const D3DXVECTOR3 a = all.RandomDirection();
        // The signs of x and y form the index: (-, +) gives 1 + 0 = 1 and (-, -) gives 1 + 2 = 3.
        quadrant[(a.x >= 0 ? 0 : 1) + (a.y >= 0 ? 0 : 2)] = true;
    }
    EXPECT_TRUE(quadrant[0] && quadrant[1] && quadrant[2] && quadrant[3]);
}

TEST(GeometricParamTest, QuadCornersFromSetRectWithoutNotification)
{
    MediaQuad quad;
    for (const auto& corner : quad.corners)
        EXPECT_EQ(corner.value, D3DXVECTOR3(0, 0, 0));
    Counter watchers[4];
    for (int i = 0; i < 4; ++i)
        watchers[i].Attach(&quad.corners[i]);

    // Width 4 and height 2 around the centre give x = 10 -/+ 2 and y = 20 -/+ 1, with z taken
    // over. The corner order is low x first, and within the same x the lower y first.
    quad.SetRect(4, 2, D3DXVECTOR3(10, 20, 5));
    EXPECT_EQ(quad.corners[0].value, D3DXVECTOR3(8, 19, 5));
    EXPECT_EQ(quad.corners[1].value, D3DXVECTOR3(8, 21, 5));
    EXPECT_EQ(quad.corners[2].value, D3DXVECTOR3(12, 19, 5));
    EXPECT_EQ(quad.corners[3].value, D3DXVECTOR3(12, 21, 5));
    for (const Counter& w : watchers)
        EXPECT_EQ(w.calls, 1);  // only the attach call

    MediaQuad copy(quad);
    EXPECT_EQ(copy.corners[3].value, D3DXVECTOR3(12, 21, 5));
    // The watcher on the source's corner is not copied, and a corner brings no control of its own,
    // so the list is empty.
    EXPECT_EQ(copy.corners[3].ControlCount(), 0u);
}

TEST(GeometricParamTest, RectangleContainsThroughTheCurrentContextEdgesInside)
{
    MediaRectangle rect;
    rect.left.value = 10;
    rect.right.value = 60;
    rect.top.value = 20;
    rect.bottom.value = 70;

    // The slot has to exist before a context can be set in it; without one the rest of the case
    // would mean nothing, hence ASSERT.
    ASSERT_TRUE(AllocateRenderContextSlot());
    EXPECT_FALSE(rect.Contains(0, 0));  // no current unit: nothing is hit

    // Target pixels are halved by the inverse view, then moved by (10, 20) by the hit-test matrix.
    RenderContext context;
    // (0, 0) lands on (10, 20) and (100, 100) on (60, 70), exactly the corners of the rectangle.
    // (100.5, 50) gives x = 60.25, which must be compared with its fraction: cut to 60 it would
    // count as inside.
    D3DXMatrixScaling(&context.inverseView, 0.5f, 0.5f, 1.0f);
    D3DXMatrixTranslation(&context.hitTestMatrix, 10.0f, 20.0f, 0.0f);
    SetCurrentRenderContext(&context);

    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {0, 0, true},       // left and top edges
        {100, 100, true},   // right and bottom edges
        {0, 100, true},     // left and bottom edges
        {50, 50, true},
        {-0.5f, 50, false},
        {100.5f, 50, false},
        {50, -1, false},
        {50, 101, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rect.Contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
    // context is a local, so its address must not stay current after the test returns.
    SetCurrentRenderContext(nullptr);

    MediaRectangle copy(rect);
    EXPECT_EQ(copy.bottom.value, 70);
    EXPECT_EQ(copy.left.ControlCount(), 1u);
}

TEST(GeometricParamTest, RectangleNotifiesItsObserversAsOneParameter)
{
    // As a clock's animator watches its rectangle: a callback bound without an immediate call.
    struct Animator {
        void OnRectangleChanged() { ++changes; }
        int changes = 0;
    } animator;
    MediaRectangle rect;
    ParamCallbackList callbacks(&animator);
    callbacks.AddCallback(rect, &Animator::OnRectangleChanged);
    Counter leftWatcher;
    leftWatcher.Attach(&rect.left);
    EXPECT_EQ(animator.changes, 0);

    struct Case {
        const char* what;
        // Lambdas without captures convert to this pointer, so each row carries its own action.
        // The rows run in order on one rectangle and build on each other: the second needs left to
        // be 10 already.
        void (*change)(MediaRectangle&);
        int changes;
    };
    const Case cases[] = {
        {"an edge through its setter", [](MediaRectangle& r) { r.left.SetValue(10); }, 1},
        {"the same value again", [](MediaRectangle& r) { r.left.SetValue(10); }, 0},
        {"a further value", [](MediaRectangle& r) { r.extraB.SetValue(7); }, 1},
        {"stored directly, as read", [](MediaRectangle& r) { r.bottom.value = 90; }, 0},
        {"an edge set and undone",
         [](MediaRectangle& r) {
             // SetValue notifies once and Undo notifies again when it puts the old value back,
             // which makes the 2.
             r.right.undo.PushState();
             r.right.SetValue(5);
             r.right.undo.Undo();
         },
         2},
        {"assignment of several values", [](MediaRectangle& r) {
             // The two stores into other are silent; the assignment then reports both differences
             // to the rectangle's observers as a single change.
             MediaRectangle other(r);
             other.top.value = 3;
             other.extraA.value = 4;
             r = other;
         }, 1},
        {"assignment of equal values", [](MediaRectangle& r) { r = MediaRectangle(r); }, 0},
    };
    for (const Case& c : cases) {
        const int before = animator.changes;
        c.change(rect);
        EXPECT_EQ(animator.changes - before, c.changes) << c.what;
    }
    EXPECT_EQ(rect.top.value, 3);
    EXPECT_EQ(rect.extraA.value, 4);
    // After the first row left stays at 10: the repeated set and both assignments bring the same
    // value and add no call.
    EXPECT_EQ(leftWatcher.calls, 2) << "the edge's own observers: attach and the first change";

    const int changes = animator.changes;
    MediaRectangle copy(rect);
    copy.left.SetValue(20);
    EXPECT_EQ(animator.changes, changes) << "a copy has its own observers";
    // The 90 was stored silently and came through the assignment because other started as a copy
    // of r.
    EXPECT_EQ(copy.bottom.value, 90);
}
