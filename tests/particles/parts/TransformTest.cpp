/*
 * Tests the particle transforms one by one against values worked out by hand. Some tests attach a
 * transform with AddTransform and call Step, which also advances the age; others call Apply
 * directly, and then must set the fields that a step would have filled, such as the direction.
 * Parameter objects are passed by address and can be changed between calls, which several tests
 * use to switch a mode on a transform that already exists. Degenerate input such as NaN, zero
 * lengths and zero sizes must give finite results.
 */
#include "PartsTestSupport.h"

#include "geometry/SplinePath.h"
#include "params/ColorRampParam.h"
#include "params/EnvelopeParams.h"
#include "particles/parts/PtclTransforms.h"

#include <cstdlib>
#include <limits>

namespace {

// Stands for a broken lifetime and a broken relative age in the tables below.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(PtclTransforms, MaxAgeKillsOnTheStepPastItsLifetime)
{
    TreeParticle p;
    AddTransform<PtclTr_MaxAge>(p, 2.0f);
    // Four steps of 0.5 give an age of exactly 2.0, as both numbers are exact in binary, and 2.0 /
    // 2.0 is a relative age of 1. Only the fifth step, at 2.5, goes past the lifetime.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(p.Step(0.5f)) << "a step that lands exactly on 2 keeps it alive";
    EXPECT_FLOAT_EQ(p.f[TreeParticle::RelativeAge], 1.0f);
    EXPECT_FALSE(p.Step(0.5f));

    // A lifetime of 0 or less from a project dies at its first step without inf or NaN.
    for (float lifetime : {0.0f, -1.0f, kNaN}) {
        TreeParticle q;
        AddTransform<PtclTr_MaxAge>(q, lifetime);
        // Each lifetime needs its own care: 0.05 / 0 is infinite, and any ordered comparison with
        // NaN is false, so a plain test of age > lifetime would never kill the particle with the
        // NaN lifetime.
        EXPECT_FALSE(q.Step(0.05f)) << lifetime;
        EXPECT_TRUE(std::isfinite(q.f[TreeParticle::RelativeAge])) << lifetime;
    }
}

TEST(PtclTransforms, JitterGivesTheValueAtNoJitterAndTheFactorAtFull)
{
    // The percentage blends between a multiplier of 1 and the particle's own factor: at 50 it is
    // 0.5 x 1 + 0.5 x 0.25 = 0.625, and 3 x 0.625 = 1.875.
    const struct {
        unsigned int percent;
        float expected;  // with v = 3 and the particle's factor 0.25
    } cases[] = {{0, 3.0f}, {100, 0.75f}, {50, 1.875f}};
    for (const auto& c : cases) {
        ZEL_JitterParam param(3, c.percent);
        // Both transform classes must give the same value for the same parameter.
        for (int kind = 0; kind < 2; ++kind) {
            TreeParticle p;
            // Creating the particle draws a random factor, so it is overwritten with a known one
            // before the step.
            p.JitterFactor(TreeParticle::Scale) = 0.25f;
            if (kind == 0)
                AddTransform<PtclTr_JitterCtrl>(p, TreeParticle::Scale, &param);
            else
                AddTransform<PtclTr_JitterUpdater>(p, TreeParticle::Scale, &param);
            p.Step(0.1f);
            EXPECT_FLOAT_EQ(p.f[TreeParticle::Scale], c.expected) << c.percent << "% kind " << kind;
        }
    }
}

TEST(PtclTransforms, ColourModesPickBlendOrKeep)
{
    // The low byte is red and ends up in x, green in y and blue in z, as the expected vectors
    // show. Components run from 0 to 255.
    const unsigned long red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    // The colour a new particle starts with, so an unchanged particle compares equal to it.
    const D3DXVECTOR3 keep(1, 1, 1);
    const struct {
        // Mode 0 takes the first colour whatever the age, mode 1 blends between neighbours, and
        // mode 2 picks one colour without blending. In the blended row a quarter of the way from
        // red to blue gives 255 x 0.75 = 191.25 and 255 x 0.25 = 63.75.
        int mode;
        std::vector<unsigned long> colours;
        float rel;
        D3DXVECTOR3 expected;
    } cases[] = {
        {2, {red, green, blue}, 0.5f, {0, 255, 0}},
        {2, {red, green, blue}, 1.0f, {0, 0, 255}},
        {2, {red, green, blue}, 0.0f, {255, 0, 0}},
        {2, {red, green, blue}, 7.0f, {0, 0, 255}},   // t clamped to 1
        {2, {red, green, blue}, kNaN, {255, 0, 0}},   // NaN counts as 0
        {1, {red, blue}, 0.25f, {191.25f, 0, 63.75f}},
        {1, {green}, 0.5f, {0, 255, 0}},               // one colour: that colour
        {0, {blue, red}, 0.9f, {0, 0, 255}},
        {0, {}, 0.5f, keep},                           // no colour: left as it was
        {1, {}, 0.5f, keep},
        {2, {}, 0.5f, keep},
    };
    for (const auto& c : cases) {
        ColorRampParam ramp;
        ramp.mode.Assign(c.mode);
        ramp.colours.Assign(c.colours);
        TreeParticle p;
        // Puts the wanted relative age in place during the step, ahead of the colour transform
        // attached after it. It also lets the table use values outside 0 to 1, which ageing would
        // not produce.
        AddTransform<LambdaTransform>(p, [rel = c.rel](float, TreeParticle& q) {
            q.f[TreeParticle::RelativeAge] = rel;
            return true;
        });
        AddTransform<PtclTr_Color>(p, &ramp);
        p.Step(0.1f);
        EXPECT_TRUE(VecNear(p.v[TreeParticle::Colour], c.expected, 1e-3f))
            << "mode " << c.mode << ", " << c.colours.size() << " colours, rel " << c.rel;
    }
}

TEST(PtclTransforms, CircularMotionTurnsAboutTheCentre)
{
    const D3DXVECTOR3 centre(50, 50, 0);
    for (int mode : {0, 1, 2}) {
        // 90 degrees per unit of time without jitter, so the single Apply over 1.0 makes exactly a
        // quarter turn.
        ZEL_JitterParam speed(90, 0);
        MediaParamT<int> direction(mode);
        TreeParticle p(centre + D3DXVECTOR3(1, 0, 0));
        PtclTr_Circular circular(0.3f, -1, centre, &speed, &direction);
        circular.Apply(1.0f, p);
        // The particle starts one unit to the right of the centre, so a quarter turn leaves it one
        // unit along +y or -y.
        const float turn = mode == 0 ? 1.0f : -1.0f;  // mode 2 uses the stored sign, -1 here
        EXPECT_TRUE(VecNear(p.Pos(), centre + D3DXVECTOR3(0, turn, 0))) << mode;
        const D3DXVECTOR3 radius = p.Pos() - centre;
        EXPECT_NEAR(D3DXVec3Dot(&radius, &p.Vel()), 0.0f, 1e-4f) << "the velocity is the tangent";
        // The tangent has length 1 here, not the arc speed, which for a quarter turn at radius 1
        // would be about 1.57.
        EXPECT_NEAR(D3DXVec3Length(&p.Vel()), 1.0f, 1e-4f);
    }
}

// Each row adds up the force from zero on a new particle. Gravity 2 gives a force of 10, along +y
// in mode 1 and along -y in mode 2. Linear drag is -0.5 times the velocity, so (4, -2) gives (-2,
// 1).
TEST(PtclTransforms, StandardForcesGravityAndDrag)
{
    const struct {
        int gravityMode, dragMode;
        D3DXVECTOR3 velocity;
        D3DXVECTOR3 force;
    } cases[] = {
        {0, 0, {4, 0, 0}, {0, 0, 0}},
        {1, 0, {4, 0, 0}, {0, 10, 0}},
        {2, 0, {4, 0, 0}, {0, -10, 0}},
        {0, 3, {4, -2, 0}, {-2, 1, 0}},      // linear: against the motion in proportion to the speed
        {0, 2, {0, 3, 0}, {0, -0.09f, 0}},   // quadratic along the direction: 9 x -0.5 x 0.02
    };
    for (const auto& c : cases) {
        ForceParams forces;
        forces.gravityMode.Assign(c.gravityMode);
        forces.gravity.SetValue(2);
        forces.dragMode.Assign(c.dragMode);
        ZEL_JitterParam size(1, 0);
        TreeParticle p;
        p.Vel() = c.velocity;
        // Apply is called without a step, so the direction that a step would derive from the
        // velocity is set by hand; the quadratic drag acts along it.
        p.Dir() = NormalizeOrZero(c.velocity);
        PtclTr_StandardForces(&forces, &size).Apply(0.1f, p);
        EXPECT_TRUE(VecNear(p.v[TreeParticle::Force], c.force)) << c.gravityMode << "/" << c.dragMode;
    }
}

TEST(PtclTransforms, KinematicAndMultiplicatorAndEnvelope)
{
    TreeParticle p;
    p.Vel() = D3DXVECTOR3(1, 0, 0);
    p.v[TreeParticle::Force] = D3DXVECTOR3(0, 2, 0);
    PtclTr_Kinematic().Apply(0.5f, p);
    // Position moves by v x t + F x t x t / 2, so y is 2 x 0.25 / 2 = 0.25. Updating the velocity
    // first and moving with it would give 0.5 instead.
    EXPECT_TRUE(VecNear(p.Pos(), D3DXVECTOR3(0.5f, 0.25f, 0)));
    EXPECT_TRUE(VecNear(p.Vel(), D3DXVECTOR3(1, 1, 0)));

    // The level rises from 20% at birth to 100% at half of the life. At 0.25 it is 0.2 + 0.5 x 0.8
    // = 0.6, and at 0.75 the fade-in is over and the level is 1.
    AgeEnvelopeParams envelope;
    envelope.fadeInEnd.SetValue(50);
    envelope.startLevel.SetValue(20);
    for (float rel : {0.0f, 0.25f, 0.75f}) {
        p.f[TreeParticle::RelativeAge] = rel;
        // Put back to 1 each round, so that no round builds on the alpha left by the one before.
        p.f[TreeParticle::Alpha] = 1.0f;
        PtclTr_AgeTransform(TreeParticle::Alpha, &envelope).Apply(0.1f, p);
        EXPECT_FLOAT_EQ(p.f[TreeParticle::Alpha], rel < 0.5f ? 0.2f + rel / 0.5f * 0.8f : 1.0f) << rel;
    }
    p.f[TreeParticle::Scale] = 3.0f;
    PtclTr_PrmMultiplicator(TreeParticle::Scale, 0.5f).Apply(0.1f, p);
    EXPECT_FLOAT_EQ(p.f[TreeParticle::Scale], 1.5f);
}

TEST(PtclTransforms, InheritTransformsNeedAParent)
{
    TreeParticle orphan;
    orphan.f[TreeParticle::RelativeAge] = 0.3f;
    orphan.Dir() = D3DXVECTOR3(1, 0, 0);
    // Without a parent the transforms must still answer true, since false would kill the particle,
    // and must leave its values alone.
    EXPECT_TRUE(PtclTr_InheritAge().Apply(0.1f, orphan));
    EXPECT_TRUE(PtclTr_InheritVectorPrm(TreeParticle::Direction).Apply(0.1f, orphan));
    EXPECT_FLOAT_EQ(orphan.f[TreeParticle::RelativeAge], 0.3f);
    EXPECT_TRUE(VecNear(orphan.Dir(), D3DXVECTOR3(1, 0, 0), 0));

    TreeParticleHandle parent(new TreeParticle());
    parent->f[TreeParticle::RelativeAge] = 0.7f;
    parent->Dir() = D3DXVECTOR3(0, 0, 1);
    TreeParticleHandle child = NewTreeParticle(parent);
    PtclTr_InheritAge().Apply(0.1f, *child);
    PtclTr_InheritVectorPrm(TreeParticle::Direction).Apply(0.1f, *child);
    EXPECT_FLOAT_EQ(child->f[TreeParticle::RelativeAge], 0.7f);
    // Tolerance 0: the parent's vector is taken over exactly, with no blending or normalising.
    EXPECT_TRUE(VecNear(child->Dir(), D3DXVECTOR3(0, 0, 1), 0));
}

TEST(PtclTransforms, CurvesOfLengthZeroGiveZeroNotNaN)
{
    // Two samples at one place, and a single sample.
    for (int count : {2, 1}) {
        SplinePath path;
        // Leaves just the samples appended below, whatever a new path starts with.
        path.samples.clear();
        for (int i = 0; i < count; ++i)
            AppendCurveSample(path.samples, D3DXVECTOR3(5, 5, 0), D3DXVECTOR3(1, 0, 0));
        ASSERT_EQ(CurveSamplesLength(path.samples), 0.0f);
        ZEL_JitterParam speed(10, 0);
        TreeParticle p;
        PtclTr_PathTracker tracker(path, &speed);
        tracker.Apply(0.1f, p);
        // The tracker covers 10 x 0.1 = 1 unit, and dividing that by a length of 0 would give
        // infinity.
        EXPECT_EQ(p.f[TreeParticle::RelativeAge], 0.0f) << count;
    }

    ZEL_SmartGeom<ZEL_VGeom2D_Curve> curve;
    // Makes the default curve, to which no point is added here.
    curve.SetDefault();
    ASSERT_TRUE(curve.value);
    TrackParams track;
    TreeParticle q;
    PtclTr_FollowCurve follow(&curve, &track);
    follow.Apply(0.5f, q);
    EXPECT_TRUE(std::isfinite(q.Pos().x) && std::isfinite(q.Pos().y));
}

TEST(PtclTransforms, PathTrackerWalksItsPathAndDiesPastTheEnd)
{
    SplinePath path;
    path.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
    path.AddPoint(D3DXVECTOR3(100, 0, 0), nullptr);
    path.Resample();
    ASSERT_GT(CurveSamplesLength(path.samples), 99.0f);
    // The length is read from the samples instead of being taken as 100, because the tracker works
    // on the sampled path.
    const float length = CurveSamplesLength(path.samples);
    ZEL_JitterParam speed(25, 0);
    TreeParticle p;
    AddTransform<PtclTr_PathTracker>(p, path, &speed);
    ASSERT_TRUE(p.Step(1.0f));
    EXPECT_NEAR(p.f[TreeParticle::RelativeAge], 25.0f / length, 0.02f);
    EXPECT_TRUE(p.Step(2.0f));
    EXPECT_NEAR(p.f[TreeParticle::RelativeAge], 75.0f / length, 0.02f);
    // 25 + 50 + 50 = 125 units is past the end of a path about 100 long, so this step kills the
    // particle.
    EXPECT_FALSE(p.Step(2.0f));
}

// The distance travelled folds back at each end of the curve. 1.5 lengths lie half a length back
// from the far end, at 0.5; 1.75 lengths lie at 2 - 1.75 = 0.25; and 2.25 lengths have started the
// next trip out, at 0.25.
TEST(PtclTransforms, FollowCurveGoesOutAndBackAndMirrorsOnTheWayBack)
{
    ZEL_SmartGeom<ZEL_VGeom2D_Curve> curve;
    curve.SetDefault();
    auto* spline = dynamic_cast<ZEL_VGeom2D_BSpline*>(curve.value.Get());
    ASSERT_NE(spline, nullptr);
    spline->spline.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
    spline->spline.AddPoint(D3DXVECTOR3(100, 0, 0), nullptr);
    spline->spline.Resample();
    const float length = curve.value->Length();
    ASSERT_GT(length, 0.0f);
    TrackParams track;
    // With a speed of 0 and a time step of 0, Apply adds nothing to the distance set by hand
    // below.
    track.speed.SetValue(static_cast<unsigned int>(0));
    track.orientationMode.Assign(2);
    // Travelled distances over two lengths: out, then back mirrored.
    const struct {
        float fraction;  // of the curve length travelled
        float expectedAt;
        bool mirrored;
    } cases[] = {{0.5f, 0.5f, false}, {1.5f, 0.5f, true}, {1.75f, 0.25f, true}, {2.25f, 0.25f, false}};
    for (const auto& c : cases) {
        TreeParticle p;
        PtclTr_FollowCurve follow(&curve, &track);
        follow.travelled = c.fraction * length;
        follow.Apply(0.0f, p);
        EXPECT_NEAR(p.Pos().x, c.expectedAt * 100.0f, 1.0f) << c.fraction;
        // The mirroring shows as a sign change of the first matrix element, which flips the local
        // x axis on the way back only.
        EXPECT_EQ(p.local._11, c.mirrored ? -1.0f : 1.0f) << c.fraction;
    }
}

TEST(PtclTransforms, PerspectiveTransformsStayFiniteOnDegenerateSettings)
{
    MediaParamT<D3DXVECTOR3> centre(D3DXVECTOR3(10, 20, 0));
    FieldParams field;
    field.width.Assign(100);
    field.height.Assign(0);  // a field without height divides by nothing
    for (unsigned int tilt : {0u, 50u, 100u, 250u}) {
        field.tilt.SetValue(tilt);
        TreeParticle p;
        // For this transform the velocity holds a place inside the field, as fractions of its
        // width and height.
        p.Vel() = D3DXVECTOR3(0.25f, -0.5f, 0);
        PtclTr_PerspectiveField(&field, &centre).Apply(0.1f, p);
        EXPECT_TRUE(std::isfinite(p.f[TreeParticle::Scale]) && std::isfinite(p.Pos().x)) << tilt;
    }
    field.tilt.SetValue(0u);  // cosine 1: flat, g = 1
    TreeParticle flat;
    flat.Vel() = D3DXVECTOR3(0.25f, -0.5f, 0);
    field.height.Assign(40);
    PtclTr_PerspectiveField(&field, &centre).Apply(0.1f, flat);
    // 10 + 0.25 x 100 = 35 and 20 - 0.5 x 40 = 0, the centre plus the fractions of the 100 by 40
    // field.
    EXPECT_TRUE(VecNear(flat.Pos(), D3DXVECTOR3(35, 0, 0)));
    EXPECT_FLOAT_EQ(flat.f[TreeParticle::Scale], 1.0f);

    StreamParams stream;
    stream.perspective.Assign(1);
    ZEL_JitterParam speed(10, 0);
    // Settings from which no perspective can be worked out.
    const struct {
        D3DXVECTOR3 start, end;
        unsigned int startDegrees;
    } degenerate[] = {
        {{0, 0, 0}, {0, 0, 0}, 90},    // start = end
        {{0, 0, 0}, {100, 0, 0}, 0},   // edge direction along the start-end line
    };
    for (const auto& c : degenerate) {
        stream.start.Assign(c.start);
        stream.end.Assign(c.end);
        stream.startDirection.SetValue(c.startDegrees);
        stream.endDirection.SetValue(c.startDegrees);
        TreeParticle p(D3DXVECTOR3(30, 40, 0));
        p.Dir() = D3DXVECTOR3(1, 0, 0);
        PtclTr_PerspectiveFlow(&stream, &centre, &speed, 0.5f).Apply(0.1f, p);
        EXPECT_FLOAT_EQ(p.f[TreeParticle::Scale], 1.0f);
        // The transform falls back to plain motion at scale 1: the direction (1, 0, 0) times the
        // speed 10.
        EXPECT_TRUE(VecNear(p.Vel(), D3DXVECTOR3(10, 0, 0)));
    }
}

TEST(PtclTransforms, FractalPointWithRateZeroStaysBetweenItsEnds)
{
    std::srand(3);
    FractalParams fractal;
    // A rate of 0 means that no new random offset is drawn as time goes on.
    fractal.speed.step = 0.0f;
    fractal.amplitude.SetValue(0);
    TreeParticleHandle a(new TreeParticle(D3DXVECTOR3(0, 0, 0)));
    TreeParticleHandle b(new TreeParticle(D3DXVECTOR3(1, 0, 2)));
    TreeParticle mid;
    PtclTr_FractalPnt point(&fractal, a, b);
    point.Apply(0.0f, mid);
    // With amplitude 0 the point is the plain middle of (0, 0, 0) and (1, 0, 2).
    EXPECT_TRUE(VecNear(mid.Pos(), D3DXVECTOR3(0.5f, 0, 1)));
    fractal.amplitude.SetValue(250);  // 1.0
    point.Apply(0.0f, mid);
    // The offset itself is random and is not checked; the loop only demands that later calls
    // repeat it exactly.
    const D3DXVECTOR3 first = mid.Pos();
    for (int i = 0; i < 5; ++i) {
        point.Apply(0.0f, mid);
        EXPECT_TRUE(VecNear(mid.Pos(), first, 0)) << "rate 0 keeps the point";
    }
}

// Three knots sit half a unit of x apart, so x = 1.0 is the last one. At 1.25 the sample lies
// halfway between the last knot and the first, (3 + 1) / 2 = 2, and at 2.0 it is four knots on,
// which wraps to the second. A negative x gives the first knot.
TEST(PtclTransforms, PerlinOctaveSampleWrapsBothKnots)
{
    NoisyCurveParams noise;
    PtclTr_PerlinOctave octave(&noise, 3, 1.0f);
    // Replaces the knot values with known ones, so the results do not depend on how the octave was
    // filled.
    for (std::size_t i = 0; i < 3; ++i)
        octave.knots[i].value = static_cast<float>(i + 1);
    const struct {
        float x, expected;
    } cases[] = {{0.0f, 1.0f}, {0.5f, 2.0f}, {1.0f, 3.0f}, {1.25f, 2.0f}, {2.0f, 2.0f}, {-1.0f, 1.0f}, {1e30f, 1.0f}};
    for (const auto& c : cases) {
        const float y = octave.Sample(c.x);
        EXPECT_TRUE(std::isfinite(y)) << c.x;
        // At 1e30 the knot number is far beyond what an integer index can hold, so only a finite
        // result is required and the table's value is not compared.
        if (c.x < 1e20f) {
            EXPECT_FLOAT_EQ(y, c.expected) << c.x;
        }
    }
    PtclTr_PerlinOctave empty(&noise, 0, 1.0f);
    // With no knots there is nothing to wrap around, and a remainder by 0 must not be taken.
    EXPECT_EQ(empty.Sample(0.5f), 0.0f);
}

TEST(PtclTransforms, StandardSpinDrawsAndTurns)
{
    std::srand(1);
    SpinParams spin;
    PtclTr_StandardSpin turn(&spin);
    // The constructor draws in a fixed order: the spread mapped from 0..1 to -1..1, then r, then
    // the sign from whether the third number is odd or even. 6334 is the third number of the
    // Microsoft runtime's rand after srand(1), so the sign check depends on that generator.
    EXPECT_FLOAT_EQ(turn.spreadFactor, SeededDraw(0) * 2 - 1);
    EXPECT_FLOAT_EQ(turn.r, SeededDraw(1));
    EXPECT_EQ(turn.sign, -1) << "6334 is even";
    spin.angle.SetValue(90);
    TreeParticle p;
    turn.Apply(0.1f, p);
    EXPECT_TRUE(VecNear(Transformed(p.local, D3DXVECTOR3(1, 0, 0)), D3DXVECTOR3(0, -1, 0)));
    spin.angle.SetValue(0);
    spin.rotationMode.Assign(2);
    spin.speed.jitter.SetValue(0);  // factor 1: the full speed, 2.5 radians per second
    turn.Apply(0.2f, p);
    // 2.5 radians per second over 0.2 gives 0.5.
    EXPECT_NEAR(turn.spinAngle, 0.5f, 1e-5f);
}

} // namespace
