// The line layers, the Brownian animation and the fireflies without a device: strip quads, profiles, clocks,
// shots, the wave and the wander.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "effects/particle/ZEL_BrownAnimation.h"
#include "effects/particle/ZEL_ShootingLine.h"
#include "effects/particle/ZEL_StaticLineCtrl.h"
#include "effects/particle/ZEL_WavingLine.h"
#include "particles/classic/ParticleRoutines.h"
#include "timing/ZEL_SmartTiming.h"

namespace {

// Checks line strips, shots, the wave and the Brownian wander by calling their arithmetic directly
// and comparing it with values worked out by hand. The strip tests build nodes, write quads from a
// previous node to the next and read back the vertices and the edges left in the node. The layer
// tests set fields and the path first, then call Attach with a null device, and after that drive
// the clock through Update, Emit or Reset. Tests that draw random numbers and depend on the course
// they give seed the generator first. The Brownian tests step one routine by itself before they
// look at whole swarms.
LineNode Node(float x, float y, float dx, float dy)
{
    LineNode n = {};
    n.position = D3DXVECTOR3(x, y, 0);
    n.direction = D3DXVECTOR3(dx, dy, 0);
    return n;
}

// Two points on one row, so the length is simply x1 - x0 and the expected distances can be read
// off as x.
void StraightPath(SplinePath& path, float x0, float x1, float y)
{
    path.AddPoint(D3DXVECTOR3(x0, y, 0), nullptr);
    path.AddPoint(D3DXVECTOR3(x1, y, 0), nullptr);
}

} // namespace

TEST(LineQuadTest, ChannelsPackAsRoundedBytes)
{
    // The expected bytes are 255 * c + 0.5 cut to a whole number, after clamping: 0.002 gives
    // 1.01, so 1, and 0.998 gives 254.99, so 254. NaN has to be caught before the conversion,
    // because turning it into an integer is undefined.
    const struct {
        float c;
        unsigned int byte;
    } cases[] = {{-0.5f, 0}, {0.0f, 0}, {0.001f, 0}, {0.002f, 1}, {0.5f, 128}, {0.998f, 254}, {0.999f, 255},
                 {1.0f, 255}, {2.0f, 255}, {NAN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PackChannel(c.c), c.byte) << c.c;
    const float colour[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    // The floats run red, green, blue, alpha, while the packed word has alpha on top: 0.25 becomes
    // 0x40, then FF, 80 and 00.
    EXPECT_EQ(PackNodeColour(colour), 0x40FF8000u);
}

TEST(LineQuadTest, AStripQuadRunsNodeLeftPreviousLeftNodeRightPreviousRight)
{
    LineNode previous = Node(0, 0, 1, 0);
    // SetEdges takes half the width, whereas WriteJoinQuad takes the whole: 2 here and 4 below
    // describe the same strip. The join reads the previous node's edges, so they must be set
    // before the call.
    previous.SetEdges(2.0f);
    previous.v = 0.25f;
    previous.colour[0] = 1.0f;
    previous.colour[3] = 1.0f;
    LineNode node = Node(10, 0, 1, 0);
    node.v = 0.75f;
    node.colour[2] = 1.0f;
    node.colour[3] = 0.5f;
    DX_V::PCT quad[4] = {};
    WriteJoinQuad(quad, previous, 4.0f, node);
    // The left-hand normal of (1, 0) is (0, 1).
    const float expected[4][5] = {{10, 2, 1, 0.75f, 0}, {0, 2, 1, 0.25f, 1}, {10, -2, 0, 0.75f, 0}, {0, -2, 0, 0.25f, 1}};
    // The last column of the table tells whose colour the vertex carries: 1 is the previous node,
    // opaque red, and 0 the new node, blue with alpha 0.5 rounded to 0x80.
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(quad[k].x, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(quad[k].y, expected[k][1]) << k;
        EXPECT_FLOAT_EQ(quad[k].u, expected[k][2]) << k;
        EXPECT_FLOAT_EQ(quad[k].v, expected[k][3]) << k;
        EXPECT_EQ(quad[k].color, expected[k][4] != 0 ? 0xFFFF0000u : 0x800000FFu) << k;
    }
    // The join stores the edges in the node it was given, which lets that node serve as the
    // previous one of the next quad.
    EXPECT_EQ(node.edgesSet, 1.0f);
}

TEST(LineQuadTest, TheMitreGrowsWithTheTurnAndStaysBoundedAcrossTheSegment)
{
    const LineNode previous = [] {
        LineNode n = Node(0, 0, 1, 0);
        n.SetEdges(1.0f);
        return n;
    }();
    // Half the mitre is half the width divided by sqrt(1 - c^2), where c is the part of the node's
    // normal that lies along the segment. At c = 1 this would divide by zero, hence the bound:
    // with width 2 it stops at 4 on either side.
    const struct {
        float dx, dy;  // the node's direction
        float half;    // half the mitre
    } cases[] = {
        {1.0f, 0.0f, 1.0f},                  // along the segment: half the width each side
        {0.8f, 0.6f, 1.25f},                 // c = 0.6 against the normal (-0.6, 0.8): 1 / 0.8
        {0.0f, 1.0f, 4.0f},                  // across: an endless mitre kept to twice the width
        {1e-8f, 1.0f, 4.0f},                 // rounding gives c^2 at 1 or just above
    };
    for (const auto& c : cases) {
        LineNode node = Node(5, 0, c.dx, c.dy);
        DX_V::PCT quad[4] = {};
        WriteJoinQuad(quad, previous, 2.0f, node);
        // From edge to edge this is the whole mitre, so its length is halved before the
        // comparison.
        const D3DXVECTOR3 across = node.left - node.right;
        EXPECT_NEAR(D3DXVec3Length(&across) / 2.0f, c.half, 1e-4f) << c.dx;
        EXPECT_TRUE(std::isfinite(quad[0].x) && std::isfinite(quad[0].y));
    }
    // A node at the previous one's place copies it: a quad without area.
    LineNode same = Node(0, 0, 0, 1);
    // Differs from the previous node's v of 0, so the equality below can hold only if the join has
    // overwritten it.
    same.v = 9.0f;
    DX_V::PCT quad[4] = {};
    WriteJoinQuad(quad, previous, 2.0f, same);
    EXPECT_EQ(same.left, previous.left);
    EXPECT_EQ(same.v, previous.v);
    EXPECT_FLOAT_EQ(quad[0].x, quad[1].x);
}

TEST(LineQuadTest, SegmentQuadsHeadAwayFromThePreviousNodeAndEndQuadsAlongTheirOwnDirection)
{
    LineNode previous = Node(0, 0, 1, 0);
    previous.SetEdges(1.0f);
    LineNode node = Node(0, 10, 1, 0);
    DX_V::PCT quad[4] = {};
    // The node comes in pointing along x but lies 10 above the previous one, so the call replaces
    // its direction with (0, 1). Half of width 4 along the normal (-1, 0) then puts the left edge
    // at x = -2.
    WriteSegmentQuad(quad, previous, 4.0f, node);
    EXPECT_FLOAT_EQ(node.direction.y, 1.0f);
    EXPECT_FLOAT_EQ(node.left.x, -2.0f) << "the normal of (0, 1) is (-1, 0)";
    LineNode end = Node(3, 10, 1, 0);
    // The end node keeps its direction (1, 0) although the segment before it runs mostly upwards.
    // Its normal is (0, 1), so the edges lie at 10 + 2 and 10 - 2.
    WriteEndQuad(quad, node, 4.0f, end);
    EXPECT_FLOAT_EQ(end.left.y, 12.0f);
    EXPECT_FLOAT_EQ(end.right.y, 8.0f);
}

TEST(StaticLineTest, AttachFiltersTheStripAndPlacesOneHeadParticle)
{
    ZEL_GrovingLine line;
    EXPECT_EQ(line.GetKind(), 9);
    line.Attach(nullptr);
    // Attaching again must not add a second head; the size check below depends on this call.
    line.Attach(nullptr);
    ASSERT_EQ(line.head.size(), 1u);
    EXPECT_EQ(line.head.front()->position, D3DXVECTOR3(500, 500, 0));
    EXPECT_TRUE(line.line.settings.flags & ParticleSettings::FilteredImages);
    // Without effects nothing can draw, so nothing asks for the composed picture.
    line.line.settings.blendMode.value = 1;
    line.line.settings.glowMode.value = 2;
    EXPECT_EQ(line.NeedsComposedPicture(), 0);
}

TEST(StaticLineTest, ProfilesAlongTheLine)
{
    EnvelopeParams flat;
    for (float t : {0.0f, 0.01f, 0.5f, 0.99f, 1.0f})
        EXPECT_FLOAT_EQ(flat.Factor(t), 1.0f) << "the default envelope is flat";

    ZEL_GrovingLine growing;
    StraightPath(growing.path, 0, 200, 50);
    growing.Attach(nullptr);
    ASSERT_FLOAT_EQ(growing.path.length, 200.0f);
    growing.width.SetValue(10);
    growing.widthEnvelope.fadeInEnd.SetValue(50);  // 0 at the head, full from 100 behind it
    growing.widthGrowth.fadeInEnd.SetValue(50);    // 0 at the tail, full 100 from it
    // Set by hand in place of an update, so the head stands at 150 of the 200 long path and the
    // widths below do not depend on a clock.
    growing.grown = 150.0f;
    EXPECT_FLOAT_EQ(growing.WidthAt(0.0f), 0.0f);
    // The two profiles multiply, and each ramp is 50 percent of the path, 100 long. At 50 the
    // growth from the tail is 0.5 and the envelope, 100 behind the head, is full. At 100 the
    // growth is full and the envelope, 50 behind the head, is 0.5.
    EXPECT_FLOAT_EQ(growing.WidthAt(50.0f), 10.0f * 0.5f);
    EXPECT_FLOAT_EQ(growing.WidthAt(100.0f), 10.0f * 0.5f);
    EXPECT_FLOAT_EQ(growing.WidthAt(150.0f), 0.0f);
    growing.line.settings.colour.opacity.SetValue(50);  // alpha 127.5
    // Half of 255 falls between two bytes; the tolerance accepts 127 as well as 128.
    EXPECT_NEAR(growing.AlphaAt(10.0f), 127.5f, 0.6f);

    ZEL_SlidingLine sliding;
    sliding.width.SetValue(8);
    sliding.widthEnvelope.fadeOutStart.SetValue(50);  // tapering to 0 at a full tail behind the head
    sliding.tailLength.value = 40;
    EXPECT_FLOAT_EQ(sliding.WidthAt(0.0f), 0.0f);
    // Along measures back from the head as a share of the tail: the argument is the distance from
    // the tail's end, so 0 gives 1 and 40 gives 0. At 10 it is 0.75, half way through a fade that
    // runs from 0.5 to 1, which makes the width 4 of 8.
    EXPECT_FLOAT_EQ(sliding.Along(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(sliding.Along(40.0f), 0.0f);
    EXPECT_FLOAT_EQ(sliding.WidthAt(40.0f), 8.0f);
    EXPECT_FLOAT_EQ(sliding.WidthAt(10.0f), 8.0f * 0.5f);
    sliding.tailLength.value = 0;
    EXPECT_FLOAT_EQ(sliding.Along(25.0f), 1.0f) << "a tail of 0 divides by nothing";
    EXPECT_TRUE(std::isfinite(sliding.WidthAt(25.0f)));

    ZEL_GrovingLine empty;  // no path: length 0
    empty.width.SetValue(4);
    EXPECT_TRUE(std::isfinite(empty.WidthAt(3.0f)));
}

TEST(StaticLineTest, AGrowingLineRestartsItsHeadWhenItAppearsAndOnEveryContinuousUpdate)
{
    ZEL_GrovingLine line;
    StraightPath(line.path, 0, 100, 0);
    line.Attach(nullptr);
    InnerParticle* head = line.Head();
    ASSERT_NE(head, nullptr);
    line.Update(0.1f);
    ASSERT_TRUE(head->lifeRoutine);
    EXPECT_FLOAT_EQ(head->lifeRoutine->Lifetime(), 0.0f) << "a continuous timeline has no cycle";
    EXPECT_FLOAT_EQ(line.grown, 100.0f) << "fully grown";
    const RoutineRef first = head->lifeRoutine;
    line.Update(0.2f);
    EXPECT_NE(head->lifeRoutine, first) << "restarted again";
    // The clock has moved on by 0.1 s since the first update, yet the age is 0 because the restart
    // clears it.
    EXPECT_FLOAT_EQ(head->age, 0.0f);
}

TEST(ShootingLineTest, DefaultsAndThePreRunOfAContinuousLayer)
{
    ZEL_ShootingLine line;
    EXPECT_EQ(line.counter.shortest.value, 0.5f);
    EXPECT_EQ(line.counter.longest.value, 1.5f);
    line.frequency.SetValue(1);
    // SetValue keeps the stored number and also refreshes the scaled one in cached; the two are
    // separate fields.
    EXPECT_FLOAT_EQ(line.frequency.cached, 0.0002f);
    EXPECT_EQ(line.GetKind(), 8);

    StraightPath(line.path, 0, 600, 10);
    line.Attach(nullptr);
    EXPECT_FLOAT_EQ(line.path.length, 600.0f);
    line.travelSpeed.SetValue(200);
    // The pre-run lasts as long as a shot needs for the whole path: 600 / 200 is 3 s. At speed 1
    // it would be 600 s, so the cap applies.
    EXPECT_FLOAT_EQ(line.PrewarmSeconds(), 3.0f);
    line.travelSpeed.SetValue(1);
    EXPECT_FLOAT_EQ(line.PrewarmSeconds(), 30.0f) << "at most 30 s";
    line.travelSpeed.SetValue(0);
    EXPECT_FLOAT_EQ(line.PrewarmSeconds(), 0.0f) << "no pre-run without speed";
    // The speed is still 0 here, so there is no pre-run to fill the lists again after they are
    // emptied.
    line.Reset();
    EXPECT_TRUE(line.particles.empty());
    EXPECT_TRUE(line.traces.empty());
}

TEST(ShootingLineTest, AShotRunsAlongThePathWithItsTraceATailBehind)
{
    srand(5);
    ZEL_ShootingLine line;
    StraightPath(line.path, 0, 300, 40);
    line.travelSpeed.SetValue(100);
    line.tailLength.value = 50;
    line.counter.shortest.value = 100.0f;  // one shot, then none for 100 s
    line.counter.longest.value = 100.0f;
    line.Attach(nullptr);
    line.Emit(0.01f, line.particles);
    ASSERT_EQ(line.particles.size(), 1u);
    ASSERT_EQ(line.traces.size(), 1u);
    // A copy, because the updates below change the vector it comes from.
    const ShotTrace trace = line.traces.front();
    float t = 0.0f;
    for (int i = 0; i < 10; ++i)
        line.Update(t += 0.1f);
    // For a shot, age is the distance along the path and not seconds: ten updates of 0.1 s at
    // speed 100 give 100, and the back follows 50 behind.
    EXPECT_NEAR(trace.front->age, 100.0f, 1e-3f);
    EXPECT_NEAR(trace.back->age, 50.0f, 1e-3f);
    EXPECT_NEAR(trace.front->position.x, 100.0f, 0.5f);
    EXPECT_NEAR(trace.front->position.y, 40.0f, 1e-3f) << "amplitude 0: on the path";
    // A step of 0 moves nothing and returns the number of path nodes the trace spans, counting
    // both ends, hence the + 1.
    EXPECT_EQ(line.StepTraces(0.0f), trace.front->pathIndex - trace.back->pathIndex + 1);
    // Four more seconds bring the distance to 500. The front passes the end of the 300 long path
    // after 3 s in all and the back after 3.5 s, and the next shot is not due for 100 s.
    for (int i = 0; i < 40; ++i)
        line.Update(t += 0.1f);
    EXPECT_TRUE(line.particles.empty()) << "the head left the end";
    EXPECT_TRUE(line.traces.empty()) << "and its trace after it";
}

TEST(ShootingLineTest, AHiddenLayerShootsNothing)
{
    ZEL_ShootingLine line;
    StraightPath(line.path, 0, 300, 40);
    line.counter.shortest.value = 0.1f;
    line.counter.longest.value = 0.1f;
    line.Attach(nullptr);
    line.timing.Current()->visibility = 0.0f;
    line.Emit(5.0f, line.particles);
    EXPECT_TRUE(line.particles.empty());
    line.timing.Current()->visibility = 1.0f;
    // Time spent hidden is not made up: the 5 s above would have been worth some fifty shots, but
    // the count below is that of 0.25 s alone.
    line.Emit(0.25f, line.particles);
    EXPECT_EQ(line.particles.size(), 3u) << "at once, then after 0.1 and 0.2 s";
    EXPECT_EQ(line.traces.size(), 3u);
}

TEST(WavingLineTest, TheWaveIsAnchoredAtTheStartAndItsDirectionIsItsTangent)
{
    ZEL_WavingLine line;
    line.start.value = D3DXVECTOR3(100, 100, 0);
    line.end.value = D3DXVECTOR3(300, 100, 0);
    line.amplitude.value = 20;
    line.ripple.SetValue(50);
    line.Attach(nullptr);
    EXPECT_EQ(line.segments, 100);
    EXPECT_FLOAT_EQ(line.straightLength, 200.0f);
    EXPECT_EQ(line.normal, D3DXVECTOR3(0, 1, 0));
    ASSERT_EQ(line.particles.size(), 1u);
    EXPECT_EQ(line.particles.front()->position, line.end.value);
    const float pi = 3.1415927f;
    for (float t : {0.0f, 0.7f, 2.0f}) {
        // At g = 0 the sine is 0 and the two cosines cancel, so the start stays put at any time.
        EXPECT_EQ(line.WavePoint(0, t), line.start.value);
        for (int i : {10, 50, 100}) {
            const float g = i / 100.0f;
            // The second term is the ripple of 50 percent. At t = 0 it stands alone: for i = 50 it
            // is 0.5 * (0 + 1) * 0.5 = 0.25, which puts y at 105.
            const float wave = std::sin(g * 0.5f * pi) * std::sin(t) +
                               0.5f * (std::cos(g * pi) - std::cos(2 * g * pi)) * 0.5f * std::cos(1.7f * t);
            const D3DXVECTOR3 p = line.WavePoint(i, t);
            EXPECT_NEAR(p.x, 100.0f + 200.0f * g, 1e-3f);
            EXPECT_NEAR(p.y, 100.0f + 20.0f * wave, 1e-3f);
            // The tangent against a small step along the curve.
            const float h = 1e-3f;
            auto at = [&](float gg) {
                return 0.5f * (std::cos(gg * pi) - std::cos(2 * gg * pi)) * 0.5f * std::cos(1.7f * t) +
                       std::sin(gg * 0.5f * pi) * std::sin(t);
            };
            // A central difference: from g - h to g + h the line advances 200 * 2h, or 0.4, along
            // x. Both vectors have unit length after normalising, so they can be compared part by
            // part.
            D3DXVECTOR3 chord(200.0f * 2 * h, 20.0f * (at(g + h) - at(g - h)), 0);
            D3DXVec3Normalize(&chord, &chord);
            const D3DXVECTOR3 d = line.WaveDirection(i, t);
            EXPECT_NEAR(d.x, chord.x, 1e-3f);
            EXPECT_NEAR(d.y, chord.y, 1e-3f);
        }
    }
}

TEST(WavingLineTest, ALineWithoutLengthHasNoAxisAndKeepsItsParticleAtItsPoint)
{
    ZEL_WavingLine line;
    // Start and end coincide, so there is no direction to normalise: the axis must come out as
    // zero, not NaN, and the amplitude of 20 must not move the particle.
    line.start.value = line.end.value = D3DXVECTOR3(50, 60, 0);
    line.amplitude.value = 20;
    line.Attach(nullptr);
    EXPECT_EQ(line.axis, D3DXVECTOR3(0, 0, 0));
    line.Update(0.1f);
    line.Update(0.2f);
    ASSERT_EQ(line.particles.size(), 1u);
    EXPECT_EQ(line.particles.front()->position, D3DXVECTOR3(50, 60, 0));
    // The spin of the end particle: +1 for spin mode 0, -1 otherwise (random included).
    EXPECT_EQ(line.particles.front()->spin, 1.0f);
    line.settings.spinDirection.value = 2;
    // The changed spin mode is read after another update, which is what passes it on to the
    // particle.
    line.Update(0.3f);
    EXPECT_EQ(line.particles.front()->spin, -1.0f);
}

TEST(WavingLineTest, ALayerThatIsNotContinuousKeepsItsEndParticleThroughAReset)
{
    ZEL_WavingLine line;
    line.end.value = D3DXVECTOR3(10, 0, 0);
    line.timing.SetValue(TimelineManual);
    line.Attach(nullptr);
    line.Reset();
    EXPECT_EQ(line.particles.size(), 1u);
}

TEST(BrownianTest, ParticlesStartAt75To100AndChangeCourseWithinTheirRate)
{
    MediaQuad area;
    area.SetRect(100, 100, D3DXVECTOR3(50, 50, 0));
    // The scaled value is the number times the second entry plus the third: 25 * 0.04 is a factor
    // of 1, 45 * 0.02 + 0.1 is 1 change a second, and a turn of 0 still takes 0.02 s.
    UINTSclaleTo<float> speedFactor{25, 0.04f};
    UINTSclaleTo<float> rate{45, 0.02f, 0.1f};  // 1 a second
    UINTSclaleTo<float> turn{0, 0.02f, 0.02f};
    srand(3);
    for (int i = 0; i < 200; ++i) {
        IPR_Brownian routine(&area, &speedFactor, &rate, &turn);
        const float speedValue = D3DXVec3Length(&routine.velocity);
        EXPECT_GE(speedValue, 75.0f - 1e-3f);
        EXPECT_LE(speedValue, 100.0f + 1e-3f);
        // The wait varies by half the period either way: one change a second gives 0.5 to 1.5 s.
        EXPECT_GE(routine.changeTimer, 0.5f - 1e-5f);
        EXPECT_LE(routine.changeTimer, 1.5f + 1e-5f);
    }
}

TEST(BrownianTest, AParticleOutsideHeadsForTheCentreAtAHundred)
{
    MediaQuad area;
    area.SetRect(100, 100, D3DXVECTOR3(50, 50, 0));
    UINTSclaleTo<float> speedFactor{25, 0.04f};
    UINTSclaleTo<float> rate{0, 0.02f, 0.1f};   // a change every 5 to 15 s
    UINTSclaleTo<float> turn{15, 0.02f, 0.02f}; // 0.32 s to turn
    IPR_Brownian routine(&area, &speedFactor, &rate, &turn);
    // Puts the next random change of course far off, so that the turn home is the one thing at
    // work.
    routine.changeTimer = 100.0f;
    InnerParticle p(D3DXVECTOR3(400, 50, 0));
    // A step of no length detects that the particle is outside and sets the acceleration without
    // moving it.
    routine.Apply(0.0f, p);
    EXPECT_FALSE(routine.inside);
    const D3DXVECTOR3 target(-100, 0, 0);
    // The turn is a constant acceleration that carries the old velocity to the target in exactly
    // the turn's time.
    const D3DXVECTOR3 expected = (target - routine.velocity) / 0.32f;
    EXPECT_NEAR(routine.acceleration.x, expected.x, 1e-2f);
    for (int i = 0; i < 100; ++i)
        routine.Apply(0.01f, p);
    // Heading home at 100 until inside, aimed again from where it is whenever a turn ends.
    EXPECT_NEAR(D3DXVec3Length(&routine.velocity), 100.0f, 1.0f);
    D3DXVECTOR3 home = D3DXVECTOR3(50, 50, 0) - p.position;
    D3DXVec3Normalize(&home, &home);
    EXPECT_GT(D3DXVec3Dot(&home, &routine.velocity) / 100.0f, 0.99f);
    EXPECT_LT(p.position.x, 380.0f);
    // The right edge of the area is at x = 100, far more than a second's travel from 400.
    EXPECT_FALSE(routine.inside);
}

// A turn home from (400, 50) towards (50, 50) over 0.32 s, stepped in steps shorter and longer than the turn: at
// every step the velocity lies between the old and the new one, it is the new one once the turn's time has
// passed, and the way covered is the same whatever the step.
TEST(BrownianTest, AStepLongerThanTheTurnCompletesTheTurnWithinIt)
{
    MediaQuad area;
    area.SetRect(100, 100, D3DXVECTOR3(50, 50, 0));
    UINTSclaleTo<float> speedFactor{25, 0.04f};
    UINTSclaleTo<float> rate{0, 0.02f, 0.1f};
    UINTSclaleTo<float> turn{15, 0.02f, 0.02f}; // 0.32 s
    const D3DXVECTOR3 target(-100, 0, 0);
    for (float dt : {0.01f, 0.05f, 0.15f, 0.3f, 0.32f, 0.5f, 1.0f}) {
        // The same seed for each step length gives the same starting velocity, so the runs differ
        // in dt alone.
        srand(5);
        IPR_Brownian routine(&area, &speedFactor, &rate, &turn);
        routine.changeTimer = 100.0f;
        const D3DXVECTOR3 start = routine.velocity;
        const D3DXVECTOR3 change = target - start;
        const float turnLength = D3DXVec3Length(&change);
        InnerParticle p(D3DXVECTOR3(400, 50, 0));
        // The fewest steps that cover the turn: 7 for 0.05, reaching 0.35 s, and 1 for 0.32. The
        // small amount taken off keeps rounding in the division from adding a step.
        const int steps = static_cast<int>(std::ceil(0.32f / dt - 1e-4f));
        for (int i = 0; i < steps; ++i) {
            routine.Apply(dt, p);
            // The change so far must be no longer than the full change and must not point against
            // it.
            const D3DXVECTOR3 done = routine.velocity - start;
            EXPECT_LE(D3DXVec3Length(&done), turnLength + 1e-2f) << dt << " step " << i << ": no overshoot";
            EXPECT_GE(D3DXVec3Dot(&done, &change), -1e-2f) << dt << " step " << i;
        }
        EXPECT_NEAR(routine.velocity.x, target.x, 1e-2f) << dt;
        EXPECT_NEAR(routine.velocity.y, target.y, 1e-2f) << dt;
        // Half way from the old velocity to the new over the turn, then the new velocity for the rest.
        const D3DXVECTOR3 way = (start + target) * (0.32f / 2.0f) + target * (dt * steps - 0.32f);
        // With dt = 0.5 the turn takes 0.32 s and the remaining 0.18 s run at the target velocity,
        // 18 to the left.
        EXPECT_NEAR(p.position.x, 400.0f + way.x, 0.05f) << dt;
        EXPECT_NEAR(p.position.y, 50.0f + way.y, 0.05f) << dt;
    }
}

// A swarm with the quickest turn stays within a step's and a turn's travel of its area through the pre-run (steps
// of 0.1 s) and then at 20 frames a second.
TEST(BrownianTest, TheSwarmStaysInItsAreaThroughThePrewarmAndAtLowFrameRates)
{
    srand(11);
    ZEL_BrownAnimation swarm;
    swarm.count.value = 60;
    swarm.changeRate.SetValue(95); // two changes a second
    swarm.area.region.SetRect(200, 100, D3DXVECTOR3(300, 200, 0));
    swarm.Attach(nullptr);
    auto expectInside = [&](float dt, const char* when) {
        // The farthest a particle gets before it has turned: a step that carries it over the edge
        // plus the turn itself, at a speed of 100. A turn of 0.02 s and a step of 0.05 s allow
        // 7.5.
        const float margin = 100.0f * (dt + swarm.turnTime.cached) + 0.5f;
        for (const ParticleRef& p : swarm.particles) {
            EXPECT_NEAR(p->position.x, 300.0f, 100.0f + margin) << when;
            EXPECT_NEAR(p->position.y, 200.0f, 50.0f + margin) << when;
        }
    };
    swarm.Reset();
    expectInside(ZEL_ParticleSystemCtrl::kPrewarmStep, "after the pre-run");
    // Stops at the first failing frame; otherwise one stray particle could be reported for
    // hundreds of frames.
    for (int frame = 1; frame <= 600 && !HasFailure(); ++frame) {
        swarm.Update(static_cast<float>(frame) * 0.05f);
        expectInside(0.05f, "at 20 frames a second");
    }
    EXPECT_EQ(swarm.particles.size(), 60u);
}

TEST(BrownianTest, TheSwarmIsPopulatedAtAttachAndAgainAfterAResetThatEmptiedIt)
{
    ZEL_BrownAnimation swarm;
    swarm.count.value = 25;
    swarm.area.region.SetRect(40, 20, D3DXVECTOR3(100, 100, 0));
    swarm.timing.SetValue(TimelineManual);
    swarm.Attach(nullptr);
    EXPECT_EQ(swarm.particles.size(), 25u);
    for (const ParticleRef& p : swarm.particles) {
        // The area is 40 by 20 about (100, 100), so the limits lie 20 and 10 from the centre.
        EXPECT_GE(p->position.x, 80.0f);
        EXPECT_LE(p->position.x, 120.0f);
        EXPECT_GE(p->position.y, 90.0f);
        EXPECT_LE(p->position.y, 110.0f);
    }
    swarm.Reset();
    EXPECT_EQ(swarm.particles.size(), 25u) << "the base reset emptied it";
    swarm.count.value = 10;
    // Populate replaces the swarm and does not add to it: 10 remain, not 35.
    swarm.Populate();
    EXPECT_EQ(swarm.particles.size(), 10u);
    swarm.count.value = 100000;
    swarm.Populate();
    EXPECT_EQ(swarm.particles.size(), static_cast<std::size_t>(kMaxQuadsPerBuffer)) << "one batch at most";
}

TEST(BrownianTest, FirefliesTakeTheFirstColourOfTheirRamp)
{
    ZEL_Firefly flies;
    flies.count.value = 3;
    flies.settings.colour.colours.value = {0x3060C0, 0xFFFFFF};
    flies.Attach(nullptr);
    ASSERT_EQ(flies.particles.size(), 3u);
    // The colour is the ramp's first number unchanged, with no reordering of its channels.
    for (const ParticleRef& p : flies.particles)
        EXPECT_EQ(p->colour, 0x3060C0ul);
}
