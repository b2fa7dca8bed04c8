// The 3D object layers without a device: the instance array, the butterflies' flight, the clock's hands and
// rectangle, the streaming objects, and their records.
#include "scene/KR_BaseSpritePropTestSwarm.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "objects/KR_3D_in_2D_array.h"
#include "objects/KR_ButterflyConstructor.h"
#include "objects/KR_ClockConstructor.h"
#include "objects/ObjectReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using scenetest::DesignDocument;
using testsupport::SaveToBytes;

namespace {

// D3DX rotations take radians, while the expected values below are written in degrees: 90.0f *
// kDegrees is a quarter turn.
constexpr float kDegrees = D3DX_PI / 180.0f;

::testing::AssertionResult MatricesNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tolerance = 1e-4f)
{
    // Elements are compared one by one with an absolute tolerance, and the first one that differs
    // is named in the failure, so a broken scale (element 0) reads differently from a broken
    // translation (element 12).
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance)
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

// The time source of the clock's hands is a static that outlives a test. The fixture copies it
// while it is being constructed, before a test body can replace it, and puts it back in TearDown.
// The 640 x 480 design area is what the expected centres of 320, 240 and the edges in the tests
// rest on.
class Objects3D : public ::testing::Test {
protected:
    void SetUp() override { RegisterObjectReaders(); }
    void TearDown() override { AC_ClockArrow::timeSource = savedTimeSource; }

    DesignDocument design{640, 480};
    AC_ClockArrow::TimeSource savedTimeSource = AC_ClockArrow::timeSource;
};

// A butterfly standing still (step 0) in the middle of the design area, heading to the right.
struct StillButterfly {
    // The constructor changes the caller's description as well: its clock step becomes 0. A test
    // that wants movement has to set clockStep after building this helper, not before.
    explicit StillButterfly(KR_ButterflyConstructor& description) : flight(&description)
    {
        description.clockStep = 0.0f;
        // Heading and target are equal, so there is no turn left to make and the orientation comes
        // from frame.local alone.
        flight.heading = flight.headingTarget = 0.0f;
        flight.x = 320.0f;
        flight.y = 240.0f;
        D3DXMATRIX scale, turn;
        // Half size first, then a quarter turn about Y, as D3DX matrices apply from left to right.
        // A local matrix other than the identity makes a wrong order of factors in Apply show up.
        // The D3DX functions return their output pointer, which allows the inline product.
        frame.local = *D3DXMatrixScaling(&scale, 0.5f, 0.5f, 0.5f) * *D3DXMatrixRotationY(&turn, D3DX_PI / 2.0f);
    }
    // No instance array stands behind this lone flight, so the helper itself deletes the two
    // wings.
    ~StillButterfly()
    {
        delete flight.wing1;
        delete flight.wing2;
    }
    AC_Butterfly flight;
    KR_Frame frame;
};

} // namespace

TEST_F(Objects3D, ChangingTheCountKeepsTheNewestInstancesAndBindsThemToTheParts)
{
    KR_ButterflyConstructor butterflies;
    // The count is in place before CreateObject, so the object starts with three instances and
    // needs no later change.
    butterflies.count.Assign(3);
    std::unique_ptr<KR_ABObj> object(butterflies.CreateObject());
    auto* array = dynamic_cast<KR_3DObjArray*>(object.get());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->Instances().size(), 3u);
    // The bodies and the wings are separate nodes because they are drawn with different culling.
    // With three butterflies the first node refers to 3 frames and the second to 3 x 2 = 6.
    ASSERT_EQ(array->Nodes().size(), 2u);
    EXPECT_FALSE(array->Nodes()[0].twoSided);
    EXPECT_TRUE(array->Nodes()[1].twoSided) << "the wings";
    EXPECT_EQ(array->Nodes()[0].frames.size(), 3u);
    EXPECT_EQ(array->Nodes()[1].frames.size(), 6u);
    // The newest instance is the last in the list. Its address is kept to prove that shrinking
    // leaves this very object alive instead of building another.
    KR_Frame* newest = array->Instances().back();

    // The count is changed on the description that the array answers with. No Update follows, so
    // the change of value itself has to bring instances and nodes into line.
    static_cast<KR_3D_Obj_Ctrl*>(array->Description())->count.SetValue(1);
    ASSERT_EQ(array->Instances().size(), 1u);
    EXPECT_EQ(array->Instances().front(), newest);
    EXPECT_EQ(array->Nodes()[0].frames, std::vector<KR_Frame*>{newest});
    // The wing node must hold exactly the two children of the survivor; a frame of a removed
    // butterfly left here would be a dangling pointer.
    EXPECT_EQ(array->Nodes()[1].frames, newest->children);

    // A count from a project builds no more than the cap; 0 leaves nothing to draw.
    static_cast<KR_3D_Obj_Ctrl*>(array->Description())->count.SetValue(4000000000u);
    EXPECT_EQ(array->Instances().size(), KR_3DObjArray::kMaxInstances);
    // Growing to the cap and then dropping to 0 also checks that both node lists are emptied along
    // with the instances.
    static_cast<KR_3D_Obj_Ctrl*>(array->Description())->count.SetValue(0);
    EXPECT_TRUE(array->Instances().empty());
    EXPECT_TRUE(array->Nodes()[0].frames.empty());
    EXPECT_TRUE(array->Nodes()[1].frames.empty());
}

TEST_F(Objects3D, TheClockAdvancesWithTheSpeedAndASpeedOfZeroFreezesTheFlight)
{
    // The speed scales the clock step by 0.02, so 50 is real time and 0 gives steps of no length.
    for (unsigned speed : {0u, 50u}) {
        SCOPED_TRACE(speed);
        KR_ButterflyConstructor butterflies;
        butterflies.speed.Assign(speed);
        std::unique_ptr<KR_ABObj> object(butterflies.CreateObject());
        auto& array = static_cast<KR_3DObjArray&>(*object);
        auto& clock = static_cast<KR_ButterflyConstructor&>(*array.Description());
        // The first update jumps further than one step may go and is cut to 0.2 s: speed 50 gives
        // 0.2 x 50 x 0.02 = 0.2, speed 0 gives 0.
        array.Update(1.0f);
        // Time running backwards still steps forward, at most 0.2 s.
        EXPECT_FLOAT_EQ(clock.clockStep, 0.2f * static_cast<float>(speed) * 0.02f);
        // From 1.0 back to 0.9 is a difference of -0.1 s, which counts as 0.1 s and lies below the
        // limit.
        array.Update(0.9f);
        EXPECT_FLOAT_EQ(clock.clockStep, 0.1f * static_cast<float>(speed) * 0.02f);
        // The matrix is copied by value, since the updates below write to the instance's own one.
        const D3DXMATRIX before = array.Instances()[0]->world;
        // Steps of 0.1 s stay under the 0.2 s limit, so none of this time is cut off.
        for (float t = 1.0f; t < 2.0f; t += 0.1f)
            array.Update(t);
        if (speed == 0)
            EXPECT_TRUE(MatricesNear(array.Instances()[0]->world, before));
        else
            EXPECT_FALSE(MatricesNear(array.Instances()[0]->world, before));
    }
}

TEST_F(Objects3D, TheButterflyPitchesUpOnlyBelowSpeedOneHundredAndAFlatWingCullsNeither)
{
    // The expected pitch falls evenly from 15 degrees at rest to 0 at speed 100: (100 - 50) x 0.15
    // = 7.5. Above 100 it stays 0 and does not turn negative, as 250 shows.
    const struct {
        float speed;
        float pitch;   // degrees
    } cases[] = {{100.0f, 0.0f}, {250.0f, 0.0f}, {50.0f, 7.5f}, {0.0f, 15.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        KR_ButterflyConstructor description;
        StillButterfly b(description);
        // Speed and target are set together so that Apply has no change of speed to make and the
        // pitch belongs to exactly this speed.
        b.flight.speed = b.flight.speedTarget = c.speed;
        D3DXMATRIX world;
        b.flight.Apply(b.frame, world);
        D3DXMATRIX pitch, tilt, place;
        D3DXMatrixRotationX(&pitch, c.pitch * kDegrees);
        // A fixed tilt of 10 degrees applies at any speed. It turns about the same axis as the
        // pitch, so the two add up: 17.5 degrees at speed 50.
        D3DXMatrixRotationX(&tilt, 10.0f * kDegrees);
        D3DXMatrixTranslation(&place, 320.0f, 240.0f, 0.0f);
        // The translation comes last, so the half scale in frame.local shrinks the butterfly but
        // not its place at 320, 240.
        EXPECT_TRUE(MatricesNear(world, tilt * pitch * b.frame.local * place));
        // With a step of 0 the flap angle does not leave 0, and culling goes by the sign of that
        // angle, so neither wing is dropped.
        EXPECT_FALSE(b.flight.wing1->cull);
        EXPECT_FALSE(b.flight.wing2->cull);
    }
}

TEST_F(Objects3D, TheWingsFlapBetweenTheirLimitsAndTheSecondIsTheFirstMirrored)
{
    KR_ButterflyConstructor description;
    StillButterfly b(description);
    // This has to follow the construction of b, which sets the step to 0. 400 steps of 0.01 then
    // cover 4 seconds of flapping.
    description.clockStep = 0.01f;
    // Both extremes start from the flat position, so the checks after the loop can only pass if
    // the wings really moved to either side.
    float highest = 0.0f, lowest = 0.0f;
    D3DXMATRIX world;
    for (int i = 0; i < 400; ++i) {
        b.flight.Apply(b.frame, world);
        highest = std::max(highest, b.flight.flapAngle);
        lowest = std::min(lowest, b.flight.flapAngle);
        // The sign of the angle picks the wing: above 0 the first is culled, below 0 the second,
        // and at exactly 0 neither. At most one wing is therefore missing from a frame.
        EXPECT_EQ(b.flight.wing1->cull, b.flight.flapAngle > 0.0f);
        EXPECT_EQ(b.flight.wing2->cull, b.flight.flapAngle < 0.0f);
        D3DXMATRIX mirror;
        // Multiplying by a scale of -1 in x on the right mirrors the finished wing transform.
        // Multiplied on the left it would mirror the mesh before its rotation, which is another
        // result.
        EXPECT_TRUE(MatricesNear(b.flight.wing2->wing, b.flight.wing1->wing * *D3DXMatrixScaling(&mirror, -1, 1, 1)));
    }
    // One step of 7 x rate x 0.01 carries the angle at most 11.2 degrees past a limit.
    EXPECT_GT(highest, 0.0f);
    // The limit is tested after a step, so an overshoot is allowed: 55 + 11.2 = 66.2 degrees. The
    // 11.2 corresponds to a rate of 160, as 7 x 160 x 0.01 = 11.2.
    EXPECT_LE(highest, 55.0f + 11.2f);
    EXPECT_LT(lowest, -30.0f);
    EXPECT_GE(lowest, -55.0f - 11.2f);
}

TEST_F(Objects3D, AButterflyOutsideThePlacementIsTurnedBack)
{
    KR_ButterflyConstructor description;
    StillButterfly b(description);
    description.clockStep = 0.01f;
    // Design coordinates grow downwards, so the way back from above the top edge is a positive
    // vertical rate.
    b.flight.y = -40.0f;   // above the top edge
    D3DXMATRIX world;
    // Repeated calls check that the decision holds while the butterfly is still outside, and is
    // not undone by the next step.
    for (int i = 0; i < 3; ++i) {
        b.flight.Apply(b.frame, world);
        EXPECT_EQ(b.flight.mode, 1);
        EXPECT_EQ(b.flight.verticalTarget, 100.0f);
        EXPECT_GT(b.flight.verticalRate, 0.0f);
    }
    // Back to the middle height, so that only the side edge can cause the next turn.
    b.flight.y = 240.0f;
    b.flight.x = 700.0f;   // beyond the right edge: head back left at full speed
    b.flight.Apply(b.frame, world);
    // Heading 0 points right and -180 left. The rate is negative because the turn goes down from 0
    // towards -180.
    EXPECT_EQ(b.flight.headingTarget, -180.0f);
    EXPECT_LT(b.flight.headingRate, 0.0f);
    EXPECT_EQ(b.flight.speedTarget, 300.0f);
    b.flight.x = -10.0f;
    b.flight.Apply(b.frame, world);
    // Past the left edge the target goes back to 0, to the right, which replaces the -180 left
    // over from the other side.
    EXPECT_EQ(b.flight.headingTarget, 0.0f);
}

TEST_F(Objects3D, TheHandsFollowTheLocalTimeAndKeepTheirAngleWhenItCannotBeRead)
{
    // The hour hand moves 30 degrees an hour and half a degree a minute, without the seconds:
    // 15:45 gives 3 x 30 + 45 x 0.5 = 112.5. The minute hand moves 6 degrees a minute and 0.1 a
    // second: 45 x 6 + 30 x 0.1 = 273. Hours from 12 on start again at 0.
    const struct {
        WORD hour, minute, second;
        float hourAngle, minuteAngle;
    } cases[] = {
        {15, 45, 30, 112.5f, 273.0f},
        {0, 0, 0, 0.0f, 0.0f},
        {12, 0, 0, 0.0f, 0.0f},
        {6, 30, 0, 195.0f, 180.0f},
    };
    for (const auto& c : cases) {
        SYSTEMTIME time = {};
        time.wHour = c.hour;
        time.wMinute = c.minute;
        time.wSecond = c.second;
        EXPECT_FLOAT_EQ(AC_ClockArrow::AngleAt(time, true), c.hourAngle) << c.hour << ":" << c.minute;
        EXPECT_FLOAT_EQ(AC_ClockArrow::AngleAt(time, false), c.minuteAngle) << c.hour << ":" << c.minute;
    }

    // Being static, the flag can be read by the lambda without a capture, and the test can still
    // switch it between the two calls.
    static bool readable;
    readable = true;   // each run of the test starts readable (--gtest_repeat)
    AC_ClockArrow::timeSource = [](SYSTEMTIME& time) {
        time = SYSTEMTIME{};
        time.wHour = 3;
        return readable;
    };
    AC_ClockArrow hand(true);
    KR_Frame frame;
    D3DXMatrixIdentity(&frame.local);
    D3DXMATRIX world, expected;
    hand.Apply(frame, world);
    // Three o'clock is 3 x 30 = 90 degrees about Y. The call also fills expected, which the last
    // check uses again.
    EXPECT_TRUE(MatricesNear(world, *D3DXMatrixRotationY(&expected, 90.0f * kDegrees)));
    readable = false;
    hand.Apply(frame, world);
    EXPECT_TRUE(MatricesNear(world, expected)) << "the last angle stays";
}

TEST_F(Objects3D, TheClockRectangleFollowsItsCentreAndSize)
{
    KR_ClockConstructor clock;
    EXPECT_EQ(clock.CentreX(), 320);
    EXPECT_EQ(clock.CentreY(), 240);
    EXPECT_EQ(clock.size.value, 400u);
    EXPECT_EQ(clock.mesh.Key(), ResourceKey(L"common_res.dll", 70));
    EXPECT_EQ(clock.texture.Key(), ResourceKey(L"common_res.dll", 71));
    EXPECT_EQ(clock.handsTexture.Key(), ResourceKey(L"common_res.dll", 72));
    AC_Static dial(&clock);
    // With the centre at 320, 240 and a size of 400 the edges lie 200 away: left 320 - 200 = 120,
    // bottom 240 + 200 = 440.
    EXPECT_EQ(clock.rectangle.left.value, 120);
    EXPECT_EQ(clock.rectangle.bottom.value, 440);
    // Half of an odd size is rounded down: 401 / 2 = 200, so the rectangle keeps the edges it had
    // at 400.
    clock.size.SetValue(401);
    EXPECT_EQ(clock.rectangle.left.value, 120);
    EXPECT_EQ(clock.rectangle.right.value, 520);
    EXPECT_EQ(clock.rectangle.top.value, 40);
    EXPECT_EQ(clock.rectangle.bottom.value, 440);
    KR_Frame frame;
    D3DXMatrixIdentity(&frame.local);
    D3DXMATRIX world, expected, scale;
    dial.Apply(frame, world);
    D3DXMatrixTranslation(&expected, 320.0f, 240.0f, 0.0f);
    // The mesh is scaled by the full 401, not by the rounded width of the rectangle, and only then
    // moved to the centre.
    EXPECT_TRUE(MatricesNear(world, *D3DXMatrixScaling(&scale, 401, 401, 401) * expected));
    // The centre moves with the rectangle.
    clock.rectangle.extraA.SetValue(100);
    EXPECT_EQ(clock.rectangle.left.value, -100);
    EXPECT_EQ(clock.rectangle.right.value, 300);
    const QuadRect quad = clock.ViewQuad();
    EXPECT_EQ(quad.Left(), -100.0f);
    // Corner 3 is the right end of the top edge, so it combines the moved x with the unchanged y.
    EXPECT_EQ(quad.corners[3].x, 300.0f);
    EXPECT_EQ(quad.corners[3].y, 40.0f);
}

TEST_F(Objects3D, StreamingObjectsDriftInTheirDirectionAndWrapAtTheFarEdge)
{
    // Angles run counter-clockwise on a screen whose y grows downwards: 90 points up (0, -1) and
    // 270 down (0, 1).
    const struct {
        int angle;
        float dx, dy;
    } directions[] = {{0, 1, 0}, {90, 0, -1}, {180, -1, 0}, {270, 0, 1}};
    for (const auto& d : directions) {
        StreamDirection direction;
        direction.SetAngle(d.angle);
        // Sine and cosine of these angles are not exactly 0 in floating point, hence a tolerance
        // instead of equality.
        EXPECT_NEAR(direction.direction[0], d.dx, 1e-6f) << d.angle;
        EXPECT_NEAR(direction.direction[1], d.dy, 1e-6f) << d.angle;
    }

    StreamParams params;
    // Half the size is the margin outside the area: with 10 an object leaves at 480 + 5 = 485 and
    // comes back in at -5, hidden at both places.
    params.size.Assign(10);
    params.direction.SetAngle(270);
    KR_SreamAnim drift(&params);
    drift.x = 100.0f;
    drift.y = 480.0f + 5.0f;   // exactly on the far edge: moved, not wrapped
    KR_Frame frame;
    D3DXMATRIX world;
    // StreamClock is shared by the streaming objects; each one works out its own step from the
    // clock value it saw last.
    StreamClock = 0.1f;
    drift.Apply(frame, world);
    EXPECT_FLOAT_EQ(drift.x, 100.0f) << "no drift: straight down";
    EXPECT_GT(drift.y, 485.0f);
    EXPECT_FLOAT_EQ(drift.step, 0.1f);
    StreamClock = 0.05f;   // backwards: a positive step
    drift.Apply(frame, world);
    EXPECT_FLOAT_EQ(drift.step, 0.05f);
    // The edge is tested before the move. The previous call carried y beyond 485, so this one puts
    // it at exactly -5 without adding a step.
    EXPECT_FLOAT_EQ(drift.y, -5.0f) << "wrapped above the top edge";
    EXPECT_GE(drift.x, 0.0f);
    EXPECT_LE(drift.x, 640.0f);
    // D3DX keeps the translation in the fourth row, so _42 is the y that reaches the world matrix.
    EXPECT_FLOAT_EQ(drift.position._42, -5.0f);
}

TEST_F(Objects3D, WithoutTumbleTheObjectsKeepTheirStartingAngles)
{
    StreamParams params;
    params.size.Assign(20);
    params.tumble.Assign(0);
    params.drift.Assign(0);
    KR_LeafFallAnim leaf(&params);
    // The starting angles are random within their range, so they are remembered here rather than
    // compared with constants.
    const float x = leaf.tumbleX.angle, y = leaf.tumbleY.angle, z = leaf.tumbleZ.angle;
    EXPECT_EQ(leaf.tumbleX.angle, leaf.tumbleX.rate) << "each angle starts at its rate";
    EXPECT_GE(std::fabs(x), 7.0f);
    EXPECT_LE(std::fabs(x), 10.0f);
    KR_Frame frame;
    frame.pivot[3] = 5.0f;   // radius
    D3DXMatrixIdentity(&frame.local);
    D3DXMATRIX world;
    for (float t = 0.1f; t < 1.0f; t += 0.1f) {
        StreamClock = t;
        leaf.Apply(frame, world);
    }
    EXPECT_EQ(leaf.tumbleX.angle, x);
    EXPECT_EQ(leaf.tumbleY.angle, y);
    EXPECT_EQ(leaf.tumbleZ.angle, z);
    // Size 20 over a radius of 5: scaled by 2, so a unit along x is at most 2 long.
    D3DXVECTOR3 unit(1, 0, 0), moved, origin(0, 0, 0), base;
    D3DXVec3TransformCoord(&moved, &unit, &world);
    D3DXVec3TransformCoord(&base, &origin, &world);
    // Subtracting the image of the origin removes the translation, and a rotation keeps lengths,
    // so what remains is the scale alone.
    const D3DXVECTOR3 along = moved - base;
    EXPECT_NEAR(D3DXVec3Length(&along), 2.0f, 1e-3f);
    // No mesh, no radius: no scale from it.
    frame.pivot[3] = 0.0f;
    leaf.Apply(frame, world);
    // Dividing the size by a radius of 0 would put infinities into the matrix; a finite element
    // shows that the division was left out.
    EXPECT_TRUE(std::isfinite(world._11));
}

TEST_F(Objects3D, EachKindIsReadUnderItsTagAndRoundTrips)
{
    // The fields get values other than their defaults, so that a field lost on the way cannot pass
    // as read.
    KR_ButterflyConstructor butterflies;
    butterflies.wingScale = 1.5f;
    butterflies.storedA.SetValue(12);
    butterflies.count.Assign(4);
    butterflies.texture.key = ResourceKey(L"wing.png", 9);
    KR_ClockConstructor clock;
    clock.rectangle.extraA.value = 99;
    clock.size.Assign(250);
    KR_3D_in_2D_array_Constructor leaves;
    leaves.name = L"Leaves";
    leaves.count.Assign(30);
    leaves.stream.direction.SetAngle(250);
    leaves.stream.drift.Assign(40);
    const unsigned char meshBytes[] = {'x', 'o', 'f', ' '};
    leaves.mesh.name = L"leaf.x";
    leaves.mesh.SetData(meshBytes, 4);
    const struct {
        KR_ABObj_Constructor* saved;
        const wchar_t* tag;
        int version;
    } cases[] = {
        {&butterflies, L"KR_ButterflyConstructor", 2},
        {&clock, L"KR_ClockConstructor", 1},
        {&leaves, L"KR_3D_in_2D_array_Constructor", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.tag)));
        const std::vector<unsigned char> bytes = SaveToBytes(*c.saved);
        EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, c.tag, c.version));
        // The flag starts as false, so it only passes if the read reports success.
        bool clean = false;
        auto back = testsupport::ReadFaulty<KR_ABObj_Constructor>(bytes, &clean);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(clean);
        // Saving the copy again compares the whole record at once, including fields that no check
        // below names.
        EXPECT_EQ(SaveToBytes(*back), bytes);
    }
    auto back = testsupport::ReadBack(butterflies);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->wingScale, 1.5f);
    EXPECT_EQ(back->count.value, 4u);
    EXPECT_EQ(back->texture.key, ResourceKey(L"wing.png", 9));
    auto leavesBack = testsupport::ReadBack(leaves);
    ASSERT_NE(leavesBack, nullptr);
    EXPECT_EQ(leavesBack->name, L"Leaves");
    EXPECT_EQ(leavesBack->stream.direction.angle, 250);
    ASSERT_EQ(leavesBack->mesh.Size(), 4);
    EXPECT_EQ(leavesBack->mesh.Data()[0], 'x');
}

TEST_F(Objects3D, AVersionOneButterflyHasWingsOfScaleOne)
{
    KR_ButterflyConstructor butterflies;
    // A stored scale of 3 makes sure that the 1 expected at the end cannot come from the record.
    butterflies.wingScale = 3.0f;
    std::vector<unsigned char> bytes = SaveToBytes(butterflies);
    // The same record as version 1: the head's version, and no wing scale after the two stored values.
    testsupport::ArchiveWriter head;
    // The start of the record is written a second time, field by field, only to measure offsets.
    // The version is the last 4 bytes of the block header.
    head.Archive().WriteBlockHeader(L"KR_ButterflyConstructor", 2);
    const std::size_t versionAt = head.Bytes().size() - 4;
    WriteFileLink(head.Archive(), butterflies.bodyTexture);
    WriteFileLink(head.Archive(), butterflies.bodyMesh);
    head.Stream().WriteUInt(50);
    head.Stream().WriteUInt(50);
    const std::size_t wingScaleAt = head.Bytes().size();
    // The version is stored with its low byte first, so changing this byte turns 2 into 1.
    bytes[versionAt] = 1;
    // Four bytes are the one float that version 1 lacks. Left in, they would be read as the start
    // of the next field and shift the rest.
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(wingScaleAt),
                bytes.begin() + static_cast<std::ptrdiff_t>(wingScaleAt + 4));
    bool clean = false;
    auto back = testsupport::ReadFaulty<KR_ButterflyConstructor>(bytes, &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->wingScale, 1.0f);
    // Values stored before and after the gap are both checked; those after it only come out right
    // if the reader skipped the scale.
    EXPECT_EQ(back->bodyMesh.Key(), ResourceKey(L"common_res.dll", 68));
    EXPECT_EQ(back->mesh.Key(), ResourceKey(L"common_res.dll", 69));
    EXPECT_EQ(back->bodyTexture.Key(), ResourceKey(L"common_res.dll", 6));
    EXPECT_EQ(back->size.value, 100u);
}

// A stored mesh whose byte count is negative or runs past the record fails the read, allocating nothing for it.
TEST_F(Objects3D, AStoredMeshLongerThanTheRecordFailsTheRead)
{
    KR_3D_in_2D_array_Constructor leaves;
    const unsigned char meshBytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    leaves.mesh.SetData(meshBytes, 8);
    std::vector<unsigned char> bytes = SaveToBytes(leaves);
    // Writes the fields that precede the mesh's byte count, so that the length of this prefix is
    // the offset of the count.
    testsupport::ArchiveWriter prefix;
    prefix.Archive().WriteBlockHeader(L"KR_3D_in_2D_array_Constructor", 1);
    prefix.Stream().WriteWString(leaves.name);
    prefix.Stream().WriteUInt(0);
    prefix.Stream().WriteInt(0);               // resource id
    prefix.Stream().WriteWString(L"");         // source path
    const std::size_t sizeAt = prefix.Bytes().size();
    // One size is negative, the other is positive but about 2 GB, far more than the 8 bytes that
    // follow.
    for (const std::int32_t size : {-8, 0x7FFFFFF0}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> faulty = bytes;
        // The offset need not be a multiple of 4, so the bytes are copied rather than written
        // through an int pointer.
        std::memcpy(faulty.data() + sizeAt, &size, 4);
        bool clean = true;
        auto back = testsupport::ReadFaulty<KR_ABObj_Constructor>(faulty, &clean);
        EXPECT_FALSE(clean);
    }
}
