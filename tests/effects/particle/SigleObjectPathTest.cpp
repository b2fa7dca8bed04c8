// The picture on a path: its record, its step per frame, the walk back and forth, its orientations, short and
// degenerate paths, and on the device the picture following its path through a reset.
#include "effects/particle/ParticleEffectDeviceFixture.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "effects/particle/ZEL_SigleObjectPath.h"

#include <gtest/gtest.h>

#include <cmath>

using particletest::ParticleEffectDeviceTest;
using testsupport::ArchiveWriter;

namespace {

::testing::AssertionResult Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    // Each component is held to 1e-3 on its own rather than the distance as a whole. A NaN makes
    // its comparison false, so it counts as a mismatch.
    if (std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

void SetPath(ZEL_SigleObjectPath& layer, std::initializer_list<D3DXVECTOR3> points)
{
    // The list replaces whatever the path held, so the point count in the record equals the size
    // of the list.
    layer.path.points.clear();
    for (const D3DXVECTOR3& p : points)
        layer.path.AddPoint(p, nullptr);
}

} // namespace

TEST(SigleObjectPathTest, RecordIsSpeedOrientationThenThePathBlock)
{
    ZEL_SigleObjectPath layer;
    layer.stepSpeed.SetValue(25);
    layer.orientation.value = 3;
    SetPath(layer, {D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(4, 5, 6)});
    layer.settings.size.value = 150;

    // The expected bytes are put together field by field, so a change in order, width or block
    // version shows as a mismatch. The path block is nested in the record: its own header, the
    // point count 2, then x, y and z of each point.
    ArchiveWriter expected;
    KR_IOF_Archive& a = expected.Archive();
    a.WriteBlockHeader(L"ZEL_SigleObjectPath", 1);
    a->WriteUInt(25);
    a->WriteInt(3);
    a.WriteBlockHeader(L"ZEL_ParticlePathCtrl", 1);
    a->WriteInt(2);
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        a->WriteFloat(f);
    // Naming the base class picks its own Save, which writes the shared part that ends the record.
    // A plain layer.Save would put the speed, orientation and path in again.
    layer.ZEL_ParticleSystemCtrl::Save(a);
    EXPECT_EQ(testsupport::SaveToBytes(layer), expected.Bytes());

    auto back = testsupport::ReadBack<ZEL_SigleObjectPath>(expected.Bytes());
    ASSERT_NE(back, nullptr) << "registered under its tag";
    // The record holds the integer 25 and no scaled value, so loading has to work out the cached
    // step anew: 25 x 0.1 = 2.5.
    EXPECT_FLOAT_EQ(back->stepSpeed.cached, 2.5f) << "pixels per frame = stored x 0.1";
    EXPECT_EQ(back->orientation.value, 3);
    ASSERT_EQ(back->path.points.size(), 2u);
    EXPECT_EQ(back->path.points[1]->value, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(back->settings.size.value, 150u);
    EXPECT_EQ(testsupport::SaveToBytes(*back), expected.Bytes());
}

TEST(SigleObjectPathTest, OrientationsTurnOrMirrorTheAxesWithTheDirectionOfTravel)
{
    struct Case {
        int orientation;
        D3DXVECTOR3 travel;
        D3DXVECTOR3 x, y;
    };
    const D3DXVECTOR3 right(1, 0, 0), left(-1, 0, 0), down(0, 1, 0), up(0, -1, 0);
    // Orientation 0 ignores the direction. 1 lays x along the travel (dx, dy) and y along (dy,
    // -dx), so moving down, (0, 1), gives y (1, 0). 2 flips x when moving left, and 3 flips y when
    // moving down.
    const Case cases[] = {
        {0, left, right, down},  {0, down, right, down},
        {1, right, right, up},   {1, down, down, right},  // along the path; right of travel on the screen is up
        {2, left, left, down},   {2, right, right, down}, {2, down, right, down},
        {3, down, right, up},    {3, up, right, down},    {3, left, right, down},
    };
    for (const Case& c : cases) {
        ZEL_SigleObjectPath layer;
        layer.orientation.value = c.orientation;
        layer.walker.direction = c.travel;
        D3DXVECTOR3 x, y;
        // The axes come back as half extents: sizes 4 and 2 give lengths 2 and 1, hence the
        // factors on the expected unit vectors.
        layer.Axes(4.0f, 2.0f, x, y);
        EXPECT_TRUE(Near(x, c.x * 2.0f)) << c.orientation;
        EXPECT_TRUE(Near(y, c.y * 1.0f)) << c.orientation;
    }
}

TEST(SigleObjectPathTest, ResetStartsTheWalkAgain)
{
    ZEL_SigleObjectPath layer;
    // Every field checked below is first moved off its starting value, so one that Reset forgets
    // is caught.
    layer.walker.currentIndex = 3;
    layer.walker.forward = false;
    layer.walker.pendingDistance = 7.0f;
    layer.walker.direction = D3DXVECTOR3(0, 1, 0);
    layer.position = D3DXVECTOR3(5, 5, 0);
    layer.Reset();
    EXPECT_EQ(layer.walker.currentIndex, 0);
    EXPECT_TRUE(layer.walker.forward);
    EXPECT_EQ(layer.walker.pendingDistance, 0.0f);
    EXPECT_EQ(layer.walker.direction, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(layer.position, D3DXVECTOR3(0, 0, 0));
}

TEST_F(ParticleEffectDeviceTest, PathObjectStepsItsSpeedEveryFrameAndWalksBackAndForth)
{
    struct Case {
        unsigned speed;
        std::vector<D3DXVECTOR3> path;
        std::vector<D3DXVECTOR3> positions;  // after each frame
    };
    // A frame covers speed x 0.1. Speed 40 steps 4 along a path of 10: 4, 8, then 2 to the end and
    // 2 back, which is 8 again, then 4, 0 and out to 4. Speed 50 lands exactly on the points,
    // where the turn must neither lose nor repeat a step. The last two paths have no length, so
    // the walk must not search forever for a stretch to move along.
    const Case cases[] = {
        {10, {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 0, 0)},
         {D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(3, 0, 0)}},
        {40, {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0)},
         {D3DXVECTOR3(4, 0, 0), D3DXVECTOR3(8, 0, 0), D3DXVECTOR3(8, 0, 0), D3DXVECTOR3(4, 0, 0),
          D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(4, 0, 0)}},
        {50, {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(5, 5, 0)},
         {D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(5, 5, 0), D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(0, 0, 0)}},
        {30, {D3DXVECTOR3(7, 7, 0)}, {D3DXVECTOR3(7, 7, 0), D3DXVECTOR3(7, 7, 0)}},
        {30, {D3DXVECTOR3(7, 7, 0), D3DXVECTOR3(7, 7, 0), D3DXVECTOR3(7, 7, 0)},
         {D3DXVECTOR3(7, 7, 0), D3DXVECTOR3(7, 7, 0)}},
    };
    for (const Case& c : cases) {
        ZEL_SigleObjectPath description;
        Describe(description.settings, kSpritePicture, 100);
        description.stepSpeed.SetValue(c.speed);
        description.path.points.clear();
        for (const D3DXVECTOR3& p : c.path)
            description.path.AddPoint(p, nullptr);
        // Clears out the layer of the case before, so that each case runs alone.
        layers.clear();
        ZEL_ParticleSystemMech* mech = Add(description);
        auto* layer = static_cast<ZEL_SigleObjectPath*>(mech->controller);
        float t = 0.0f;
        for (const D3DXVECTOR3& expected : c.positions) {
            mech->Update(t += 1.0f);  // the step is per frame, whatever the frame's length
            EXPECT_TRUE(Near(layer->position, expected)) << "speed " << c.speed << " at frame " << t;
        }
        // One picture is drawn even when the path has no length; the path without points in the
        // next test gives none.
        EXPECT_EQ(mech->counts[0], 1u);
    }
}

TEST_F(ParticleEffectDeviceTest, PathObjectWithoutPointsDrawsNothing)
{
    ZEL_SigleObjectPath description;
    Describe(description.settings, kSpritePicture, 100);
    description.stepSpeed.SetValue(30);
    ZEL_ParticleSystemMech* mech = Add(description);
    mech->Update(0.1f);
    EXPECT_EQ(mech->counts[0], 0u);
    Frame();
    // Pixel (4, 20) lies close to design point (0, 0), where a reset layer has its position, so a
    // picture drawn without a path would cover the grey here.
    EXPECT_PIXEL_NEAR(Image(), 4, 20, particletest::kGrey, 4);
}

TEST_F(ParticleEffectDeviceTest, PathObjectFollowsItsPathMirroredWhileMovingLeftThroughADeviceReset)
{
    ZEL_SigleObjectPath description;
    Describe(description.settings, kSpritePicture, 200);  // 4 x 4 design pixels
    description.orientation.value = ZEL_SigleObjectPath::MirroredMovingLeft;
    description.stepSpeed.SetValue(20);  // 2 design pixels a frame
    description.path.points.clear();
    description.path.AddPoint(D3DXVECTOR3(4, 4, 0), nullptr);
    description.path.AddPoint(D3DXVECTOR3(12, 4, 0), nullptr);
    ZEL_ParticleSystemMech* mech = Add(description);
    float t = 0.0f;
    auto frames = [&](int n) {
        // Frames last 0.02 s here and 1 s in the table test, yet the step remains 20 x 0.1 = 2.
        // The time lives outside the lambda so that it runs on in the second call.
        for (int i = 0; i < n; ++i)
            mech->Update(t += 0.02f);
        Frame();
        return Image();
    };
    // Two frames: at x 8, covering design x 6..10; red on its left, blue on its right.
    testsupport::CpuImage image = frames(2);
    EXPECT_PIXEL_NEAR(image, ScreenX(7), ScreenY(4), 0xFF0000, 8);
    EXPECT_PIXEL_NEAR(image, ScreenX(9), ScreenY(4), 0x0000FF, 8);
    EXPECT_PIXEL_NEAR(image, ScreenX(4), ScreenY(4), particletest::kGrey, 4) << "where it started";
    // The picture reaches 2 design pixels either side of y 4, so it ends at 6 and row 7 must stay
    // clear.
    EXPECT_PIXEL_NEAR(image, ScreenX(8), ScreenY(7), particletest::kGrey, 4) << "below it";

    // The walk has to carry on from x 8 after the reset: 10, 12, 10.
    ResetSlide();
    // Three more frames: to the end at 12 and back to 10, moving left: mirrored, blue on its left.
    image = frames(3);
    // A walk started again at 4 would also stand at 10 after three frames, but moving right with
    // red on its left. The colours tell the two apart.
    EXPECT_PIXEL_NEAR(image, ScreenX(9), ScreenY(4), 0x0000FF, 8);
    EXPECT_PIXEL_NEAR(image, ScreenX(11), ScreenY(4), 0xFF0000, 8);
    EXPECT_PIXEL_NEAR(image, ScreenX(7), ScreenY(4), particletest::kGrey, 4);
}
