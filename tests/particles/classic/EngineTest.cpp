/*
 * Checks the particle simulation and its quad writing without a device: layers are stepped by hand
 * and vertices go into plain arrays. The tests follow a particle's path, from the layer clock
 * through the emitters' counts and positions and the settings' random draws to the envelopes and
 * the four corners written for it. Where chance is involved, a test seeds std::rand, takes the
 * draws itself, seeds again with the same number and lets the code under test repeat them. An
 * extra, missing or reordered draw in that code therefore breaks the expected values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"
#include "support/AllocationCounter.h"

namespace {

// Maps a draw of 0 to 32767, the range of the Windows C runtime's std::rand, onto 0 to 1 with both
// ends included.
float R(int r)
{
    return static_cast<float>(r) / 32767.0f;
}

// A layer that emits a fixed number of particles per step at the origin, with a life of its own.
class CountingCtrl : public ZEL_ParticleSystemCtrl {
public:
    ZEL_ParticleSystemCtrl* Clone() const override { return new CountingCtrl(*this); }
    void Emit(float dt, InnerParticleList& born) override
    {
        steps.push_back(dt);
        for (int i = 0; i < perStep; ++i) {
            // The same reference goes into the layer's own list and into born, so both name one
            // particle and whatever is done through born shows in the layer.
            ParticleRef& p = particles.AddNew(D3DXVECTOR3(0, 0, 0));
            settings.InitParticle(*p, RoutineRef(new IPR_HeadAge(lifetime)));
            born.PushBack(p);
        }
    }
    int perStep = 0;
    // Far longer than the 5.1 s of a pre-warm, so no particle dies and the sizes in the tests are
    // plain birth counts.
    float lifetime = 100.0f;
    std::vector<float> steps;
};

} // namespace

TEST(ParticleCtrlTest, ContinuousLayerPrewarmsWithFiftyOneStepsOnTopOfLiveParticles)
{
    CountingCtrl layer;
    layer.perStep = 1;
    // One particle is born in each of the 51 steps. The second reset leaves those alive and adds
    // 51 more, which makes 102.
    layer.Reset();
    ASSERT_EQ(layer.steps.size(), 51u);
    for (float dt : layer.steps)
        EXPECT_FLOAT_EQ(dt, 0.1f);
    EXPECT_EQ(layer.particles.size(), 51u);
    layer.Reset();
    EXPECT_EQ(layer.particles.size(), 102u);

    layer.timing.SetValue(1);  // not continuous: every reset starts empty
    layer.Reset();
    EXPECT_TRUE(layer.particles.empty());
}

TEST(ParticleCtrlTest, NewParticlesArePreSteppedByTheirShareOfTheStep)
{
    CountingCtrl layer;
    layer.perStep = 4;
    layer.Simulate(0.2f);
    std::vector<float> ages;
    for (auto& p : layer.particles)
        ages.push_back(p->age);
    ASSERT_EQ(ages.size(), 4u);
    // Particle i of n starts with the age i * dt / n, here i * 0.2 / 4. This spreads the births
    // over the step instead of letting all four move as one clump.
    const float expected[] = {0.0f, 0.05f, 0.1f, 0.15f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(ages[static_cast<std::size_t>(i)], expected[i]);
}

TEST(ParticleCtrlTest, ClockClampsStepsAndIgnoresTimeRunningBackwards)
{
    struct Case {
        float time;
        // One clock runs through all the rows, so their order matters. The jump to 1.0 is cut to
        // 0.2. Going back to 0.5 gives no step but still becomes the new reference time, which is
        // why 0.6 yields 0.1 and the layer does not stand still until 1.1 is passed.
        float step;
    } cases[] = {{1.0f, 0.2f}, {1.1f, 0.1f}, {0.5f, 0.0f}, {0.6f, 0.1f}};
    MediaSpeedParam clock{100, 0.01f};
    for (const Case& c : cases) {
        EXPECT_NEAR(ZEL_ParticleSystemCtrl::ClockStep(clock, c.time), c.step, 1e-6f) << c.time;
    }
    MediaSpeedParam doubled{200, 0.01f};
    // The speed applies after the clamp: 0.2 * 200 % = 0.4. Clamping last would give 0.2.
    EXPECT_NEAR(ZEL_ParticleSystemCtrl::ClockStep(doubled, 1.0f), 0.4f, 1e-6f);
}

TEST(ParticleSettingsTest, InitParticleDrawsInItsFixedOrder)
{
    ParticleSettings settings;
    settings.textureLink.value.columns = 2;
    settings.textureLink.value.rows = 2;
    settings.spinDirection.value = 2;
    settings.spinVariation.SetValue(50);  // v = 0.5
    settings.rotationAngle.value = 30;
    settings.rotationSpread.value = 10;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::srand(seed);
        // These draws copy the order inside InitParticle. Declarators run from left to right, so
        // each name gets its own place in the sequence; moving one shifts all that follow.
        const int column = std::rand() % 2, row = std::rand() % 2;
        const int phase = std::rand(), s1 = std::rand(), scale = std::rand(), opacity = std::rand();
        const int sign = std::rand(), r = std::rand();
        std::srand(seed);
        InnerParticle p(D3DXVECTOR3(0, 0, 0));
        // With no life routine passed in, the colour routine is the first in the list, which the
        // front() below relies on.
        settings.InitParticle(p, RoutineRef());
        EXPECT_FLOAT_EQ(p.atlasCell[0], 0.5f);
        EXPECT_FLOAT_EQ(p.atlasCell[2], 0.5f * static_cast<float>(column));
        EXPECT_FLOAT_EQ(p.atlasCell[3], 0.5f * static_cast<float>(row));
        auto* colour = dynamic_cast<IPR_Color*>(p.routines.front().Get());
        ASSERT_NE(colour, nullptr);
        EXPECT_FLOAT_EQ(colour->phase, R(phase));
        EXPECT_FLOAT_EQ(p.scale, R(scale));
        EXPECT_FLOAT_EQ(p.opacity, R(opacity));
        // A variation of 0.5 leaves a spin magnitude between 0.5 and 1. Direction 2 then takes the
        // sign from the parity of a draw of its own, even for positive.
        const float m = R(s1) * 0.5f + 0.5f;
        EXPECT_FLOAT_EQ(p.spin, sign % 2 == 0 ? m : -m);
        // The spread reaches 10 degrees to either side of 30, so the turn lies between 20 and 40
        // degrees, negated before it enters the matrix.
        const float angle = -(30.0f + R(r) * 20.0f - 10.0f) * 3.1415927f / 180.0f;
        EXPECT_NEAR(p.orientation._11, std::cos(angle), 1e-5f);
        EXPECT_NEAR(p.orientation._12, std::sin(angle), 1e-5f);
    }
}

// A damaged project's angle of billions of degrees turns the particle as its remainder does (the sine of the huge
// angle itself crashes Wine's C runtime).
TEST(ParticleSettingsTest, AHugeRotationAngleTurnsAsItsRemainder)
{
    ParticleSettings settings;
    settings.rotationAngle.value = 4000000000u; // 40 degrees past a whole number of turns
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    settings.InitParticle(p, RoutineRef());
    const float angle = -40.0f * 3.1415927f / 180.0f;
    EXPECT_NEAR(p.orientation._11, std::cos(angle), 1e-5f);
    EXPECT_NEAR(p.orientation._12, std::sin(angle), 1e-5f);
}

TEST(ParticleSettingsTest, AGridOfZeroColumnsOrRowsCountsAsOne)
{
    ParticleSettings settings;
    settings.textureLink.value.columns = 0;
    settings.textureLink.value.rows = 0;
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    // A count of zero would otherwise be a divisor, both for the cell's size and for the draw that
    // picks a cell. Taken as one, it gives the whole picture: size 1, offset 0.
    settings.DrawAtlasCell(p);
    EXPECT_FLOAT_EQ(p.atlasCell[0], 1.0f);
    EXPECT_FLOAT_EQ(p.atlasCell[1], 1.0f);
    EXPECT_FLOAT_EQ(p.atlasCell[2], 0.0f);
}

TEST(ParticleSettingsTest, GravityAndAirResistanceOnlyWithTheirFlag)
{
    ParticleSettings settings;
    settings.accelerationDirection.value = 2;
    settings.acceleration.SetValue(4);  // 20 px/s^2
    settings.airResistance.SetValue(10);
    InnerParticle off(D3DXVECTOR3(0, 0, 0));
    settings.InitParticle(off, RoutineRef());
    // Acceleration and air resistance are already set at this point, so the missing flag alone
    // keeps them out; the one routine present is the colour.
    EXPECT_EQ(off.acceleration, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(off.routines.size(), 1u);
    settings.flags = ParticleSettings::Accelerate;
    InnerParticle on(D3DXVECTOR3(0, 0, 0));
    settings.InitParticle(on, RoutineRef());
    EXPECT_EQ(on.acceleration, D3DXVECTOR3(0, -20, 0));
    ASSERT_EQ(on.routines.size(), 2u);
    EXPECT_NE(dynamic_cast<IPR_AirResist*>(on.routines.back().Get()), nullptr);
}

TEST(ParticleSettingsTest, EnvelopesOverLifeAreKeptFinite)
{
    ParticleSettings settings;
    settings.sizeEnvelope.fadeInEnd.SetValue(10);
    settings.sizeEnvelope.fadeOutStart.SetValue(90);
    struct Case {
        float age;
        // With a life of 10 s the fade-in ends at 1 s and the fade-out starts at 9 s, so the ages
        // 0.5 and 9.5 both lie halfway, at 0.5. An age past the end stays at 0 and does not turn
        // negative.
        float factor;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {5.0f, 1.0f}, {9.5f, 0.5f}, {10.0f, 0.0f}, {12.0f, 0.0f}};
    for (const Case& c : cases) {
        InnerParticle p(D3DXVECTOR3(0, 0, 0));
        p.SetLifeRoutine(RoutineRef(new IPR_ConstantAge(10.0f)));
        p.age = c.age;
        p.scale = 0.0f;
        EXPECT_NEAR(settings.SizeFactor(p), c.factor, 1e-5f) << c.age;
    }
    // A fade-out starting at 100 %, a particle without a life routine (its age is the life fraction).
    settings.opacityEnvelope.fadeOutStart.SetValue(100);
    InnerParticle free(D3DXVECTOR3(0, 0, 0));
    free.opacity = 0.0f;
    for (float age : {0.0f, 0.5f, 1.0f, 3.0f}) {
        free.age = age;
        const float f = settings.OpacityFactor(free);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_FLOAT_EQ(f, 1.0f);
    }
    // The particle still has age 3 from the loop, where the size envelope would give 0. Getting
    // 0.25 back shows that this flag takes the scale itself and skips the envelope.
    settings.flags = ParticleSettings::ExplicitSize;
    free.scale = 0.25f;
    EXPECT_FLOAT_EQ(settings.SizeFactor(free), 0.25f);
}

TEST(EmitterTest, CountersFollowTheirRates)
{
    ZEL_EvenImitter even;
    std::vector<int> counts;
    for (int i = 0; i < 4; ++i)
        counts.push_back(even.Count(0.016f));
    // At the default rate one particle is due every 0.05 s. Four steps of 0.016 s make 0.064 s, so
    // the fourth call emits one and carries 0.014 s over to the next.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_NEAR(even.accumulator, 0.014f, 1e-5f);

    ZEL_EvenImitter second;
    EXPECT_EQ(second.Count(1.0f), 20);
    EXPECT_NEAR(second.accumulator, 0.0f, 1e-6f);

    ZEL_EvenImitter none;
    none.rate.SetValue(0);
    EXPECT_EQ(none.Count(1.0f), 0);
    // Time does not pile up at rate 0, so raising the rate later releases no burst of overdue
    // particles.
    EXPECT_FLOAT_EQ(none.accumulator, 0.0f);

    ZEL_EvenImitter huge;
    huge.rate.SetValue(4000000000u);
    EXPECT_EQ(huge.Count(0.2f), kMaxEmitCount);
}

TEST(EmitterTest, RandomCounterCountsEveryEmissionDueAndAlwaysEnds)
{
    std::srand(17);
    float next = 0.0f;
    int expected = 0;
    // This is the model for the default gaps of 0.5 to 1.5 s. The first emission is due at time 0,
    // and the loop stops at the first due time that is not before 10, which the counter must keep
    // in next.
    while (10.0f > next) {
        ++expected;
        next += 0.5f + R(std::rand()) * 1.0f;
    }
    std::srand(17);
    ZEL_RndImitter random;
    EXPECT_EQ(random.Count(10.0f), expected);
    EXPECT_FLOAT_EQ(random.next, next);

    ZEL_RndImitter zero;
    zero.shortest.value = 0.0f;
    zero.longest.value = 0.0f;
    // Gaps of zero length would never move the next due time forward. Such a call counts one
    // emission and ends, even for a step of 0.
    EXPECT_EQ(zero.Count(1.0f), 1);
    EXPECT_EQ(zero.Count(0.0f), 1);

    ZEL_RndImitter negative;
    negative.shortest.value = -1.0f;
    negative.longest.value = -2.0f;
    EXPECT_EQ(negative.Count(5.0f), 1);
    // Negative gaps would drive the due time backwards for ever, so it is set to the end of the
    // step instead.
    EXPECT_FLOAT_EQ(negative.next, 5.0f);

    ZEL_RndImitter tiny;
    tiny.shortest.value = 1e-9f;
    tiny.longest.value = 1e-9f;
    // A gap this small asks for about 1e15 emissions, and adding it to a large float changes
    // nothing, so only the cap on the count ends the loop.
    EXPECT_LE(tiny.Count(1e6f), kMaxEmitCount);
}

TEST(EmitterTest, PositionEmittersDrawInTheirOrder)
{
    ZEL_RectImitter rect;
    rect.region.corners[0].value = D3DXVECTOR3(100, 50, 0);
    rect.region.corners[3].value = D3DXVECTOR3(0, 10, 0);  // left of and above corner 0
    std::srand(23);
    // The y draw comes before the x draw; swapping them would exchange the two shares below.
    const float ry = R(std::rand()), rx = R(std::rand());
    std::srand(23);
    InnerParticleList out;
    rect.Emit(out, 1);
    ASSERT_EQ(out.size(), 1u);
    // Corner 3 lies before corner 0, so the extent is negative: y runs from 50 down to 10 without
    // the corners being sorted.
    EXPECT_FLOAT_EQ(out.front()->position.y, ry * (10 - 50) + 50);
    EXPECT_FLOAT_EQ(out.front()->position.x, rx * (0 - 100) + 100);

    ZEL_CircleImitter circle;
    circle.point.value = D3DXVECTOR3(7, 8, 0);
    circle.Emit(out, 3);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out.back()->position, D3DXVECTOR3(7, 8, 0));  // size 0

    out.Clear();
    rect.Emit(out, -5);
    EXPECT_TRUE(out.empty());
}

TEST(EmitterTest, PositionArrayGivesSlotsBackAndOutlivingParticlesLeaveItAlone)
{
    // Declared outside the inner block so that the particles outlive their emitter, which is
    // destroyed at the closing brace.
    InnerParticleList live;
    {
        ZEL_PosArrImitter slots;
        slots.SetPositions({D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(3, 0, 0)});
        slots.Emit(live, 5);
        // Five are asked for but there are three slots, and each live particle holds one; the
        // surplus is dropped. The death below gives one slot back.
        EXPECT_EQ(live.size(), 3u);
        EXPECT_TRUE(slots.free.empty());
        live.front()->SetLifeRoutine(RoutineRef(new IPR_ConstantAge(0.0f)));
        live.Update(0.1f);
        EXPECT_EQ(live.size(), 2u);
        EXPECT_EQ(slots.free.size(), 1u);
    }
    // The emitter is gone: its particles die on their next step and touch nothing.
    live.Update(0.1f);
    EXPECT_TRUE(live.empty());
}

TEST(QuadTest, TextureCoordinatesWithAndWithoutMirrors)
{
    struct Case {
        bool h, v;
        // Vertices 0 and 1 share one u and vertices 2 and 3 the other, while v alternates,
        // starting with the larger. A horizontal mirror swaps the two u values and a vertical one
        // the two v values.
        float expected[8];
    } cases[] = {
        {false, false, {0, 0.5f, 0, 0, 0.25f, 0.5f, 0.25f, 0}},
        {true, false, {0.25f, 0.5f, 0.25f, 0, 0, 0.5f, 0, 0}},
        {false, true, {0, 0, 0, 0.5f, 0.25f, 0, 0.25f, 0.5f}},
        {true, true, {0.25f, 0, 0.25f, 0.5f, 0, 0, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        DX_V::PCT quad[4] = {};
        FillQuadTexCoords(quad, 1, 0.25f, 0.5f, c.h, c.v);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(quad[k].u, c.expected[2 * k]) << c.h << c.v << k;
            EXPECT_FLOAT_EQ(quad[k].v, c.expected[2 * k + 1]) << c.h << c.v << k;
        }
    }
}

TEST(QuadTest, QuadCornersCellAndColourPacking)
{
    ParticleSettings settings;
    settings.colour.opacity.SetValue(50);  // byte 127 or 128
    const int alphaByte = settings.colour.opacity.cached;
    InnerParticle p(D3DXVECTOR3(100, 200, 0));
    // Particle colours keep red in the lowest byte, Direct3D colours keep it in the third. The
    // outer bytes therefore change places, and 0x3366FF is written as 0xFF6633.
    p.colour = 0x3366FF;  // red FF, green 66, blue 33
    p.atlasCell[0] = p.atlasCell[1] = 0.5f;
    p.atlasCell[2] = 0.5f;
    p.atlasCell[3] = 0.0f;
    p.scale = p.opacity = 0.0f;
    DX_V::PCT quad[4] = {};
    FillQuadTexCoords(quad, 1, 1.0f, 1.0f, false, false);
    // The texture coordinates must be filled beforehand, because WriteQuad maps them into the
    // particle's cell: u = 1 becomes 0.5 + 1 * 0.5 = 1 and v = 1 becomes 0 + 1 * 0.5 = 0.5.
    settings.WriteQuad(p, 20.0f, 10.0f, quad);
    const float expected[4][4] = {{90, 205, 0.5f, 0.5f}, {90, 195, 0.5f, 0}, {110, 205, 1, 0.5f}, {110, 195, 1, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(quad[k].x, expected[k][0]);
        EXPECT_FLOAT_EQ(quad[k].y, expected[k][1]);
        EXPECT_FLOAT_EQ(quad[k].u, expected[k][2]);
        EXPECT_FLOAT_EQ(quad[k].v, expected[k][3]);
        EXPECT_EQ(quad[k].color, static_cast<D3DCOLOR>(alphaByte) << 24 | 0xFF6633u);
    }

    // The layer colour: the block's first colour; an empty block writes white.
    settings.colour.colours.value = {0x0000FF};
    FillQuadColor(settings, 0.5f, quad);
    EXPECT_EQ(quad[0].color, static_cast<D3DCOLOR>(std::lround(alphaByte * 0.5f)) << 24 | 0xFF0000u);
    settings.colour.colours.value.clear();
    FillQuadColor(settings, 1.0f, quad);
    EXPECT_EQ(quad[3].color & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(ThroughSpaceTest, ApproachingParticlesReachTheViewerAfterTwoAndAHalfSeconds)
{
    ZEL_ThroughSpaceCtrl layer;
    layer.simulationSpeed.SetValue(100);
    layer.emitter.counter.rate.SetValue(50);  // ten a second: one a frame
    layer.emitter.geometry.region.corners[3].value = D3DXVECTOR3(100, 100, 0);
    // Holding a reference keeps the particle valid after the layer has dropped it, so the last
    // loop can compare against it.
    ParticleRef first;
    int frame = 1;
    for (; frame <= 25; ++frame) {
        layer.Update(0.1f * static_cast<float>(frame));
        if (!first && !layer.particles.empty())
            first = layer.particles.back();
    }
    ASSERT_TRUE(first);
    EXPECT_GE(layer.particles.front()->position.z, 0.95f);  // the newest are put at the front
    EXPECT_NEAR(first->position.z, 1.0f - 0.2f * first->age, 1e-4f);
    EXPECT_NEAR(first->position.z, 0.04f, 1e-3f);  // 24 frames of two steps of 0.1 s
    // Three more frames bring its age to 5.4 s, where the depth would be 1 - 0.2 * 5.4 = -0.08,
    // behind the viewer, so the layer must have removed it.
    for (; frame <= 28; ++frame)
        layer.Update(0.1f * static_cast<float>(frame));
    for (auto& p : layer.particles)
        EXPECT_NE(p, first);
}

TEST(ThroughSpaceTest, PerspectiveScaleAboutTheCentreAndAnInvisibleQuadAtTheViewer)
{
    ZEL_ThroughSpaceCtrl layer;
    layer.centre.value = D3DXVECTOR3(50, 50, 0);
    InnerParticle p(D3DXVECTOR3(60, 50, 0.5f));
    DX_V::PCT quad[4] = {};
    FillQuadTexCoords(quad, 1, 1.0f, 1.0f, false, false);
    layer.WriteQuad(p, 4.0f, 4.0f, quad);
    // Corner 0 at (58, 52) seen from depth 0.5 about (50, 50): (66, 54).
    EXPECT_FLOAT_EQ(quad[0].x, 66.0f);
    EXPECT_FLOAT_EQ(quad[0].y, 54.0f);
    EXPECT_FLOAT_EQ(quad[3].x, 74.0f);
    EXPECT_FLOAT_EQ(quad[3].y, 46.0f);

    // Zero would divide by zero, 0.0005 would enlarge the quad 2000 times, a negative depth would
    // turn it over through the centre, and NaN makes every ordered comparison false. All four must
    // give a quad of no width with alpha 0, overwriting the corners left by the previous call.
    for (float z : {0.0f, 0.0005f, -1.0f, NAN}) {
        p.position.z = z;
        layer.WriteQuad(p, 4.0f, 4.0f, quad);
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(std::isfinite(quad[k].x));
            EXPECT_EQ(quad[k].color >> 24, 0u);
        }
        EXPECT_EQ(quad[0].x, quad[3].x);
    }
}

TEST(ThroughSpaceTest, RotationDirectionTurnsTheFieldTheOtherWay)
{
    for (int direction : {0, 1}) {
        ZEL_ThroughSpaceCtrl layer;
        layer.rotationSpeed.SetValue(10);  // 4 degrees a second
        layer.rotationDirection.value = direction;
        // No particles are needed, since the angle belongs to the layer: ten frames of 0.1 s at 4
        // degrees a second make 4 degrees.
        layer.emitter.counter.rate.SetValue(0);
        for (int frame = 1; frame <= 10; ++frame)
            layer.Update(0.1f * static_cast<float>(frame));
        EXPECT_NEAR(layer.rotationAngle, direction ? -4.0f : 4.0f, 1e-4f);
    }
}

TEST(ParticleAllocationTest, ASteadyFrameOfTenThousandParticlesAllocatesNothing)
{
    ZEL_ThroughSpaceCtrl layer;
    layer.simulationSpeed.SetValue(100);
    layer.emitter.counter.rate.SetValue(20000);  // 4000 a second living 2.5 s (two steps a frame): 10,000
    layer.emitter.geometry.region.corners[3].value = D3DXVECTOR3(800, 600, 0);
    layer.settings.sizeOscillation.mode.value = OscillationParam::Harmonic;
    layer.settings.opacityOscillation.mode.value = OscillationParam::Perlin;
    float t = 0.0f;
    // 400 frames of 0.02 s are 8 s, over three lifetimes, so births and deaths balance before
    // anything is measured. The measured frames go on with the same t, because a clock starting
    // again from 0 would give a step of 0 first.
    for (int frame = 0; frame < 400; ++frame)
        layer.Update(t += 0.02f);
    EXPECT_NEAR(static_cast<double>(layer.particles.size()), 10000.0, 300.0);
    testsupport::ExpectSteadyFramesAllocateNothing([&] { layer.Update(t += 0.02f); }, 0, 50);
}
