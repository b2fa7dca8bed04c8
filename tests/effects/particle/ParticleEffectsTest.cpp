// The classic-engine particle effects without a device: emission, motion, lifetimes, bounds and legacy values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "effects/particle/FountainEffects.h"
#include "effects/particle/KR_StreamPtclSys.h"
#include "effects/particle/ParticleEffectSupport.h"
#include "effects/particle/SprayEffects.h"
#include "effects/particle/ZEL_FieldPtclSys.h"
#include "effects/particle/ZEL_ParticlePath.h"
#include "effects/particle/ZEL_ParticleTrace.h"
#include "effects/particle/ZEL_VortexPtclSys.h"
#include "timing/ZEL_ManualTimeLine.h"

namespace {

constexpr float kPi = 3.14159265f;

// Writes straight into the current timeline, so a test can choose what the next Emit sees without
// letting any time pass.
void SetTimeline(ZEL_ParticleSystemCtrl& layer, int state, float visibility)
{
    layer.timing.Current()->state = state;
    layer.timing.Current()->visibility = visibility;
}

// The angle of a vector on the screen in degrees, counter-clockwise from the right (y grows downwards).
float ScreenAngle(const D3DXVECTOR3& v)
{
    // Negating y turns the downward screen axis into the usual upward one: (0, -40) gives 90.
    // atan2 returns -180 .. 180, and the next line moves the negative half to 180 .. 360.
    float a = std::atan2(-v.y, v.x) * 180.0f / kPi;
    return a < 0.0f ? a + 360.0f : a;
}

void StraightPath(SplinePath& path, float length)
{
    // Clearing first makes the helper usable on a path that already has points. Resample comes
    // last because it works from the finished list.
    path.points.clear();
    path.AddPoint(D3DXVECTOR3(0.0f, 0.0f, 0.0f), nullptr);
    path.AddPoint(D3DXVECTOR3(length, 0.0f, 0.0f), nullptr);
    path.Resample();
}

// The positions differ from one another, 10 pixels apart on a line, so n is also the number of
// places a field can fill.
std::vector<D3DXVECTOR3> Positions(int n)
{
    std::vector<D3DXVECTOR3> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(static_cast<float>(i) * 10.0f, 0.0f, 0.0f);
    return points;
}

} // namespace

TEST(FieldTest, TargetCountIsThePositionsTimesTheDensityAndNeverMore)
{
    struct Case {
        int positions;
        unsigned density;
        int target;
    };
    // The product is rounded down: 3 at 50 % is 1.5 and gives 1, 10 at 25 % is 2.5 and gives 2.
    // Above 100 % the number of positions is the limit, so 4 at 150 % stays 4.
    for (const Case& c : {Case{3, 50, 1}, Case{3, 100, 3}, Case{10, 25, 2}, Case{0, 100, 0}, Case{4, 150, 4},
                          Case{4, 1000000, 4}}) {
        ZEL_FieldPtclSys field;
        field.emitter.SetPositions(Positions(c.positions));
        field.density.SetValue(c.density);
        field.lifetime.SetValue(20);
        EXPECT_EQ(field.TargetCount(), c.target) << c.positions << " positions at " << c.density << " %";
        // One second is several lifetimes of 0.2 s, so the count must hold through deaths and
        // refills and not just after the first fill.
        for (int step = 0; step < 10; ++step)
            field.Simulate(0.1f);
        EXPECT_EQ(static_cast<int>(field.particles.size()), c.target) << "a density above 100 % fills every position";
    }
}

TEST(FieldTest, FullDensityRefillsThePositionsItsDeadFreedInTheSameStep)
{
    ZEL_FieldPtclSys field;
    field.emitter.SetPositions(Positions(5));
    field.density.SetValue(100);
    // A quarter of a second, so particles die between the steps of 0.1 s and their places have to
    // be taken again within the same call.
    field.lifetime.SetValue(25);
    field.direction.spread.value = 0;
    field.direction.value = 90;
    // The vectors are derived from the angle and the spread, both written directly above, so they
    // have to be rebuilt before the first particle is born.
    field.direction.UpdateVectors();
    field.driftSpeed.SetValue(10);
    for (int step = 0; step < 20; ++step) {
        field.Simulate(0.1f);
        ASSERT_EQ(field.particles.size(), 5u) << step;
        // A free entry would mean that a dead particle gave its position back too late for this
        // step.
        EXPECT_TRUE(field.emitter.free.empty());
    }
    for (const ParticleRef& p : field.particles)
        EXPECT_NEAR(ScreenAngle(p->velocity), 90.0f, 0.01f) << "spread 0: one direction";
}

TEST(FieldTest, ContinuousResetStartsFullWithAgesOverTheWholeLifetime)
{
    ZEL_FieldPtclSys field;
    field.emitter.SetPositions(Positions(60));
    field.density.SetValue(100);
    field.lifetime.SetValue(200);
    field.Reset();
    ASSERT_EQ(field.particles.size(), 60u);
    // Start values outside the possible ages of 0 .. 2 s, so the first particle replaces both.
    float least = 10.0f, most = -1.0f;
    for (const ParticleRef& p : field.particles) {
        least = std::min(least, p->age);
        most = std::max(most, p->age);
    }
    EXPECT_GE(least, 0.0f);
    EXPECT_LE(most, 2.0f);
    // Ages spread over 2 s should span far more than 1.2 s among 60 particles. Equal ages would
    // make the whole field vanish and return together.
    EXPECT_GT(most - least, 1.2f) << "the particles do not all die at once";

    // Only a continuous timeline starts full. On a manual one the same Reset leaves the layer
    // empty, waiting to be shown.
    field.timing.SetValue(TimelineManual);
    field.Reset();
    EXPECT_TRUE(field.particles.empty());
    EXPECT_EQ(field.emitter.free.size(), 60u) << "the cleared particles gave their positions back";
}

TEST(ParticlePathTest, SpeedFactorIsTwoMinusTheDrawScaledByTheVariation)
{
    for (unsigned variation : {0u, 50u, 100u}) {
        ZEL_ParticlePath layer;
        StraightPath(layer.path, 100.0f);
        layer.speedVariation.SetValue(variation);
        // m is the lower end of the draw. At 0 % it is 1 and the factor is exactly 1; at 50 % the
        // factor lies in 1 .. 1.5; at 100 % m is 0 and the factor is 2 - r, between 1 and 2. No
        // particle is slower than the set speed.
        const float m = 1.0f - static_cast<float>(variation) / 100.0f;
        for (unsigned seed : {1u, 5u, 99u}) {
            // The test replays the random numbers of InitNewParticle: it seeds, skips the first
            // three draws and takes the fourth as r. Changing the number or order of draws in the
            // layer breaks this check, even if the formula stays right.
            std::srand(seed);
            for (int i = 0; i < 3; ++i)  // sideways factor, sign, phase
                std::rand();
            const float r = static_cast<float>(std::rand()) / 32767.0f;
            // The same seed again, so the layer draws exactly the numbers read above.
            std::srand(seed);
            InnerParticle p(D3DXVECTOR3(0, 0, 0));
            layer.InitNewParticle(p);
            // The tracker sits in the particle's life routine and not among its ordinary routines,
            // so it is looked up there.
            auto* tracker = dynamic_cast<IPR_PathTracker*>(p.lifeRoutine.Get());
            ASSERT_NE(tracker, nullptr);
            EXPECT_FLOAT_EQ(tracker->speedFactor, 2.0f - (r * (1.0f - m) + m)) << variation << " %";
            if (variation == 0) {
                EXPECT_EQ(tracker->speedFactor, 1.0f);
            }
        }
    }
}

TEST(ParticlePathTest, RampsOnlyWhenTheRampOutStartsAfterTheRampIn)
{
    struct Case {
        unsigned rampIn, rampOut;
        float start, end;
    };
    // Only the first case has a ramp-out that starts after the ramp-in ends. Equal or reversed
    // limits give 0 at both ends instead of the amplitudes 50 % and 25 %.
    for (const Case& c : {Case{20, 80, 0.5f, 0.25f}, Case{80, 80, 0.0f, 0.0f}, Case{90, 10, 0.0f, 0.0f}}) {
        ZEL_ParticlePath layer;
        StraightPath(layer.path, 200.0f);
        layer.startAmplitude.SetValue(50);
        layer.endAmplitude.SetValue(25);
        layer.rampInEnd.SetValue(c.rampIn);
        layer.rampOutStart.SetValue(c.rampOut);
        InnerParticle p(D3DXVECTOR3(0, 0, 0));
        layer.InitNewParticle(p);
        std::vector<IPR_IncrementM*> ramps;
        // Other routines share this list, so only the ramps are picked. The order in which they
        // were added counts: the ramp-in is expected first, the ramp-out second.
        for (const RoutineRef& r : p.routines)
            if (auto* ramp = dynamic_cast<IPR_IncrementM*>(r.Get()))
                ramps.push_back(ramp);
        ASSERT_EQ(ramps.size(), 2u);
        EXPECT_FLOAT_EQ(ramps[0]->Value(0.0f), c.start);
        // The ramps run over the distance on the path, not over seconds: 20 % of a length of 200
        // is 40. The limits are stored even when the amplitudes are dropped.
        EXPECT_FLOAT_EQ(ramps[0]->endTime, static_cast<float>(c.rampIn) * 2.0f);
        EXPECT_FLOAT_EQ(ramps[1]->Value(200.0f), c.end);
        EXPECT_FLOAT_EQ(ramps[1]->startTime, static_cast<float>(c.rampOut) * 2.0f);
    }
}

TEST(ParticlePathTest, NoiseModeGivesEverySideFactorOneAndTheWaveStartsOnItsCosine)
{
    ZEL_ParticlePath layer;
    StraightPath(layer.path, 100.0f);
    layer.frequency.SetValue(100);
    // Both passes use the same layer, so switching the mode must take effect on the next particle
    // without a rebuild.
    for (int noise : {0, 1}) {
        layer.noiseMode.value = noise;
        std::srand(3);
        InnerParticle p(D3DXVECTOR3(0, 0, 0));
        layer.InitNewParticle(p);
        // The random sideways factor does not apply in this mode, so there is no draw to replay
        // and the rest of the pass is skipped.
        if (noise) {
            EXPECT_EQ(p.lateral, 1.0f);
            continue;
        }
        std::srand(3);
        // The first draw, shifted to -0.5 .. 0.5. The second decides the sign and is thrown away,
        // and the third becomes an angle over the full circle.
        const float lateral = static_cast<float>(std::rand()) / 32767.0f - 0.5f;
        std::rand();
        const float phase = static_cast<float>(std::rand()) / 32767.0f * 6.2831855f;
        EXPECT_FLOAT_EQ(p.lateral, lateral);
        // The factor already holds the cosine before any step, so a new particle appears at its
        // place on the wave and does not jump there later.
        EXPECT_NEAR(p.factors[FactorSideways], std::cos(phase), 1e-5f) << "multiplied once at birth";
    }
}

TEST(ParticlePathTest, PrewarmIsOneJourneyCappedAndSkippedWithoutSpeed)
{
    struct Case {
        unsigned speed;
        float seconds;
    };
    // 300 pixels at 100 a second take 3 s. At 5 a second they would take 60 s, which is capped at
    // 30. At speed 0 there is no journey to divide by, and the answer is 0.
    for (const Case& c : {Case{100, 3.0f}, Case{5, 30.0f}, Case{0, 0.0f}}) {
        ZEL_ParticlePath layer;
        StraightPath(layer.path, 300.0f);
        layer.travelSpeed.SetValue(c.speed);
        EXPECT_FLOAT_EQ(layer.PrewarmSeconds(), c.seconds) << c.speed;
        // Reset runs the pre-warming, so speed 0 must not turn it into an endless loop.
        layer.Reset();  // ends, also at speed 0
    }
}

TEST(ParticlePathTest, ParticlesWalkThePathAndDieAtItsEnd)
{
    ZEL_ParticlePath layer;
    StraightPath(layer.path, 100.0f);
    layer.travelSpeed.SetValue(50);
    layer.rate.rate.SetValue(50);  // 10 a second
    // Four seconds are two journeys of 100 / 50 = 2 s, so the first particles have reached the end
    // and the count has levelled off near 20.
    for (int step = 0; step < 40; ++step)
        layer.Simulate(0.1f);
    ASSERT_FALSE(layer.particles.empty());
    EXPECT_LE(layer.particles.size(), 22u) << "2 s on the path at 10 a second, speed factors 1 .. 2 - m = 1";
    for (const ParticleRef& p : layer.particles) {
        EXPECT_GE(p->position.x, 0.0f);
        EXPECT_LE(p->position.x, 100.0f);
    }

    // One point has no length and no direction to walk along.
    ZEL_ParticlePath single;
    single.path.AddPoint(D3DXVECTOR3(5, 5, 0), nullptr);
    single.path.Resample();
    single.Simulate(1.0f);
    EXPECT_TRUE(single.particles.empty()) << "a path of one point emits nothing";
}

namespace {

// A trace on a manual timeline whose current phase is shown and lasts cycle seconds.
void ShownPhase(ZEL_ParticleTrace& trace, float cycle)
{
    // The switch to the manual timeline has to come first: Current() then returns the manual
    // object that the cast on the next line relies on.
    trace.timing.SetValue(TimelineManual);
    auto* manual = static_cast<ZEL_ManualTimeLine*>(trace.timing.Current());
    manual->phaseLength = cycle;
    manual->state = TimelineShown;
}

} // namespace

TEST(ParticleTraceTest, DropsCountParticlesSpacedByLengthOverCountMinusOnePerCycle)
{
    ZEL_ParticleTrace trace;
    // Five particles over 100 pixels are 100 / 4 = 25 apart, so they fall at 0, 25, 50, 75 and
    // 100, both ends included.
    StraightPath(trace.path, 100.0f);
    trace.count.value = 5;
    trace.lifetime.SetValue(1000);
    trace.Attach(nullptr);
    ShownPhase(trace, 1.0f);
    InnerParticleList born;
    // 1.1 s is slightly more than the cycle of 1 s, so rounding in the sum of the steps cannot
    // keep the pen from reaching the last drop.
    for (int step = 0; step < 11; ++step)
        trace.Emit(0.1f, born);
    // The trace puts its particles into its own list and leaves the list passed in untouched, so
    // the positions are read from the layer.
    EXPECT_TRUE(born.empty());
    std::vector<float> xs;
    for (const ParticleRef& p : trace.particles)
        xs.push_back(p->position.x);
    ASSERT_EQ(xs.size(), 5u);
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], 25.0f * static_cast<float>(i), 0.01f);

    // Hiding the layer has to clear both the carried distance and the walker, otherwise the next
    // showing would start somewhere along the path.
    trace.timing.Current()->state = TimelineHidden;
    trace.Emit(0.1f, born);
    EXPECT_EQ(trace.carry, 0.0f);
    EXPECT_EQ(trace.walker->segment, 0) << "the pen restarts at the next shown phase";
    EXPECT_EQ(trace.walker->distance, 0.0f);
}

TEST(ParticleTraceTest, ContinuousTimelinesNeverEmitAndHugeCountsStayBounded)
{
    ZEL_ParticleTrace trace;
    StraightPath(trace.path, 100.0f);
    trace.count.value = 5;
    trace.Attach(nullptr);
    InnerParticleList born;
    // The default timeline is continuous and has no cycle to spread the path over, so there is no
    // pen speed and nothing may be dropped.
    trace.Emit(0.1f, born);
    EXPECT_TRUE(trace.particles.empty()) << "cycle length 0";

    trace.count.value = 0xFFFFFFFFu;
    // The step of 0.2 s is 2000 times the phase, and the spacing is next to nothing. Uncapped,
    // this one call would try to drop billions of particles.
    ShownPhase(trace, 0.0001f);
    trace.lifetime.SetValue(1000);
    trace.Emit(0.2f, born);
    EXPECT_LE(trace.particles.size(), static_cast<std::size_t>(particlefx::kMaxBirths) + 1);
}

TEST(BurstTest, SpeedIsStoredTimesFourAndLifetimeIsTheDistanceOverIt)
{
    struct Case {
        unsigned distance, speed;
        float lifetime;
    };
    // 100 pixels at 25 x 4 = 100 a second last 1 s. Without speed the division has no answer, so a
    // particle with a distance lives 60 s. Without a distance the lifetime is 0 at any speed.
    for (const Case& c : {Case{100, 25, 1.0f}, Case{100, 0, 60.0f}, Case{0, 0, 0.0f}, Case{0, 25, 0.0f}}) {
        ZEL_BurstPtclSys burst;
        burst.launchSpeed.SetValue(c.speed);
        burst.distance.value = c.distance;
        InnerParticle p(D3DXVECTOR3(0, 0, 0));
        burst.InitNewParticle(p);
        EXPECT_FLOAT_EQ(p.LifeSpan(), c.lifetime) << c.distance << " / " << c.speed;
        EXPECT_NEAR(D3DXVec3Length(&p.velocity), static_cast<float>(c.speed) * 4.0f, 1e-3f);
        // A newborn is transparent until its first step works out the real opacity.
        EXPECT_EQ(p.opacity, 0.0f);
    }
}

TEST(BurstTest, StillParticlesDieAfterAMinuteInsteadOfPilingUp)
{
    ZEL_FontainPtclSys fountain;
    fountain.distance.value = 100;  // speed 0
    // 100 s exceed the lifetime of 60 s, so births and deaths balance at 20 a second x 60 s =
    // 1200. Without the limit there would be 2000.
    for (int step = 0; step < 1000; ++step)
        fountain.Simulate(0.1f);
    EXPECT_NEAR(static_cast<double>(fountain.particles.size()), 20.0 * 60.0, 25.0);

    // Lifetime 0: the 2 births of each step of 0.1 s must be gone soon after, so the count stays
    // at about one step's worth.
    ZEL_FontainPtclSys instant;  // distance and speed 0
    for (int step = 0; step < 50; ++step)
        instant.Simulate(0.1f);
    EXPECT_LE(instant.particles.size(), 3u);
}

TEST(BurstTest, FiresItsCountOncePerShowingAndProgressivelyWhileFadingIn)
{
    ZEL_BurstPtclSys burst;
    burst.count.value = 10;
    InnerParticleList born;
    SetTimeline(burst, TimelineShown, 1.0f);
    burst.Emit(0.1f, born);
    EXPECT_EQ(born.size(), 10u);
    burst.Emit(0.1f, born);
    EXPECT_EQ(burst.particles.size(), 10u) << "none after";

    // Being hidden sets the count of fired particles back to 0, which arms the burst for its next
    // showing.
    SetTimeline(burst, TimelineHidden, 0.0f);
    burst.Emit(0.1f, born);
    EXPECT_EQ(burst.emitted, 0);
    // Particles already in flight survive the hiding, so the new ones are counted as a difference.
    const std::size_t before = burst.particles.size();
    struct Fade {
        float visibility;
        int emitted;
    };
    // emitted is a running total: the visibilities fire 3, then 4 more, then the last 3. At 0.5
    // the target falls back to 5, but the total never goes down and nothing is fired.
    for (const Fade& f : {Fade{0.35f, 3}, Fade{0.71f, 7}, Fade{1.0f, 10}, Fade{0.5f, 10}}) {
        SetTimeline(burst, TimelineShown, f.visibility);
        burst.Emit(0.1f, born);
        EXPECT_EQ(burst.emitted, f.emitted) << "floor(visibility x 10) in total at " << f.visibility;
    }
    EXPECT_EQ(burst.particles.size() - before, 10u) << "fading out fires nothing more";

    burst.Reset();
    EXPECT_TRUE(burst.particles.empty());
    EXPECT_EQ(burst.emitted, 0);
}

TEST(BurstTest, SpreadZeroFliesAlongTheAxisAndADiscAimsAtTheFocalPoint)
{
    ZEL_BurstPtclSys burst;
    burst.emitter.point.value = D3DXVECTOR3(100, 100, 0);
    burst.launchSpeed.SetValue(10);
    burst.startRadius.value = 50;
    burst.direction.value = 90;
    burst.direction.UpdateVectors();
    // The start position is random, so twenty particles are checked and not just one.
    for (int i = 0; i < 20; ++i) {
        InnerParticle p(burst.emitter.point.value);
        burst.InitNewParticle(p);
        EXPECT_NEAR(p.velocity.x, 0.0f, 1e-3f);
        EXPECT_NEAR(p.velocity.y, -40.0f, 1e-3f) << "90 degrees points up";
        EXPECT_NEAR(p.position.x, 100.0f, 1e-3f);
        EXPECT_LE(p.position.y, 100.0f);
        // The start is moved along the axis by up to 50 pixels. Up means smaller y, which gives 50
        // .. 100.
        EXPECT_GE(p.position.y, 50.0f) << "up to the start radius in front of the emitter";
    }

    burst.discStart.value = 1;
    burst.direction.value = 0;
    burst.direction.spread.value = 90;
    burst.direction.UpdateVectors();
    // The focal point lies on the axis at the radius over the sine of half the spread: 50 / sin 45
    // = 70.7 pixels to the right of the emitter. A disc start turns the spread into this distance,
    // and each particle flies from its random place towards the point.
    const D3DXVECTOR3 focal(100.0f + 50.0f / std::sin(45.0f * kPi / 180.0f), 100.0f, 0.0f);
    EXPECT_NEAR(focal.x - 100.0f, 70.7f, 0.05f);
    for (int i = 0; i < 20; ++i) {
        InnerParticle p(burst.emitter.point.value);
        burst.InitNewParticle(p);
        const D3DXVECTOR3 offset = p.position - burst.emitter.point.value;
        EXPECT_LE(D3DXVec3Length(&offset), 50.0f + 1e-3f);
        // Velocity is compared with the unit direction times 10 x 4 = 40, so both the aim and the
        // speed are checked.
        D3DXVECTOR3 towards = focal - p.position;
        D3DXVec3Normalize(&towards, &towards);
        EXPECT_NEAR(p.velocity.x, towards.x * 40.0f, 1e-2f);
        EXPECT_NEAR(p.velocity.y, towards.y * 40.0f, 1e-2f);
    }
}

TEST(FountainTest, EmitsTheRateTimesTheVisibilityCarryingFractions)
{
    ZEL_FontainPtclSys fountain;
    SetTimeline(fountain, TimelineShown, 0.5f);
    InnerParticleList born;
    int total = 0;
    for (int step = 0; step < 30; ++step) {
        // Emit adds to the list, so it is emptied first and each birth is counted once.
        born.Clear();
        fountain.Emit(0.1f, born);
        total += static_cast<int>(born.size());
    }
    // Each step is due 20 x 0.5 x 0.1 = 1 particle. The tolerance of 1 covers a fraction still
    // carried at the end.
    EXPECT_NEAR(total, 30, 1) << "20 a second at half visibility for 3 s";
}

TEST(FountainEffectsTest, SmokeWindIsStoredTimesTenMinusFiveHundredThroughTheAirResistance)
{
    struct Case {
        unsigned stored;
        float wind;
    };
    // 50 is the calm middle: 50 x 10 - 500 = 0. Lower values blow to the left, higher ones to the
    // right.
    for (const Case& c : {Case{50, 0.0f}, Case{0, -500.0f}, Case{100, 500.0f}}) {
        KR_PtclSmoke smoke;
        smoke.wind.SetValue(c.stored);
        EXPECT_FLOAT_EQ(smoke.wind.cached, c.wind);
    }
    for (unsigned resistance : {0u, 10u}) {
        KR_PtclSmoke smoke;
        smoke.wind.SetValue(100);
        smoke.distance.value = 100;  // speed 0: a still particle for a minute
        // The settings ask for a downward acceleration so that the test can see the smoke override
        // it.
        smoke.settings.flags |= ParticleSettings::Accelerate;
        smoke.settings.accelerationDirection.value = 1;
        smoke.settings.acceleration.SetValue(10);
        smoke.settings.airResistance.SetValue(resistance);
        InnerParticle p(D3DXVECTOR3(0, 0, 0));
        smoke.InitNewParticle(p);
        // Creating a particle clears the flag in the layer's own settings, not only for that
        // particle.
        EXPECT_EQ(smoke.settings.flags & ParticleSettings::Accelerate, 0) << "switched off for good";
        EXPECT_EQ(p.acceleration, D3DXVECTOR3(0, 0, 0));
        p.Step(0.1f);
        // The wind acts only through the resistance: 500 x 0.1 x 0.1 s = 5 pixels per second for a
        // stored 10, and no push at all for 0.
        EXPECT_NEAR(p.velocity.x, resistance ? 500.0f * 0.1f * 0.1f : 0.0f, 1e-3f);
    }
}

TEST(FountainEffectsTest, FireAcceleratesAlongItsDirectionWhateverTheSettingsSay)
{
    KR_PtclFire fire;
    fire.direction.value = 90;
    fire.direction.UpdateVectors();
    fire.settings.flags |= ParticleSettings::Accelerate;
    fire.settings.accelerationDirection.value = 1;  // down
    fire.settings.acceleration.SetValue(10);        // 50
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    fire.InitNewParticle(p);
    EXPECT_NEAR(p.acceleration.x, 0.0f, 1e-3f);
    // The size 50 still comes from the settings, but the direction is the fire's own 90 degrees,
    // so it points up (negative y) and not down.
    EXPECT_NEAR(p.acceleration.y, -50.0f, 1e-3f);
}

TEST(SplashTest, LegacyDurationsBecomeLifetimeAndEnvelopes)
{
    struct Case {
        unsigned t1, t2, t3;
        int flag;
        unsigned lifetime, a, b;
    };
    // 100 + 200 + 100 = 400, and the limits are 100 / 400 = 25 % and 300 / 400 = 75 %. Three zeros
    // give the full range 0 .. 100 without a division by 0. In the last case the lifetime stops at
    // the largest unsigned value, while the percentages come from the true sum and are rounded
    // down: 49.99 to 49, 99.99 to 99.
    for (const Case& c : {Case{100, 200, 100, 0, 400, 25, 75}, Case{100, 200, 100, 1, 400, 25, 75},
                          Case{0, 0, 0, 0, 0, 0, 100}, Case{0xFFFFFFFFu, 0xFFFFFFFFu, 2, 0, 0xFFFFFFFFu, 49, 99}}) {
        ZEL_SprayPtclSys spray;
        // A value other than 0, so the check at the end proves that the conversion resets the
        // speed.
        spray.flightSpeed.SetValue(7);
        ConvertPhaseDurations(spray, c.t1, c.t2, c.t3, c.flag);
        EXPECT_EQ(spray.lifetime.value, c.lifetime);
        // The flag chooses which envelope gets the phases: size when set, opacity when not. The
        // other one must stay flat over the whole life.
        const EnvelopeParams& phased = c.flag ? spray.settings.sizeEnvelope : spray.settings.opacityEnvelope;
        const EnvelopeParams& flat = c.flag ? spray.settings.opacityEnvelope : spray.settings.sizeEnvelope;
        EXPECT_EQ(phased.fadeInEnd.value, c.a);
        EXPECT_EQ(phased.fadeOutStart.value, c.b);
        EXPECT_EQ(flat.fadeInEnd.value, 0u);
        EXPECT_EQ(flat.fadeOutStart.value, 100u);
        EXPECT_EQ(spray.flight.spread.value, 360u);
        EXPECT_EQ(spray.flightSpeed.value, 0u);
    }
}

TEST(SplashTest, FlightSpreadIsAHalfWidthAndTheSectorEmittersAFullWidth)
{
    ZEL_SplashPtclSys splash;
    splash.count.value = 200;
    splash.flightSpeed.SetValue(10);
    splash.flight.value = 90;
    splash.flight.spread.value = 30;
    splash.flight.UpdateVectors();
    splash.useSectorEmitter.value = 1;
    splash.sectorEmitter.point.value = D3DXVECTOR3(50, 50, 0);
    splash.sectorEmitter.direction.value = 90;
    splash.sectorEmitter.spread.value = 30;
    splash.sectorEmitter.radius.value = 10;
    InnerParticleList born;
    splash.Emit(0.1f, born);
    ASSERT_EQ(born.size(), 200u);
    for (const ParticleRef& p : born) {
        // 30 degrees to each side of 90 for the flight. The sector below takes the same 30 as its
        // whole width, 15 to each side, hence 75 .. 105.
        EXPECT_GE(ScreenAngle(p->velocity), 60.0f - 0.01f);
        EXPECT_LE(ScreenAngle(p->velocity), 120.0f + 0.01f);
        const D3DXVECTOR3 offset = p->position - splash.sectorEmitter.point.value;
        // An offset of almost no length has no usable angle, so such particles are only checked
        // against the radius.
        if (D3DXVec3Length(&offset) > 0.01f) {
            EXPECT_GE(ScreenAngle(offset), 75.0f - 0.05f);
            EXPECT_LE(ScreenAngle(offset), 105.0f + 0.05f);
        }
        EXPECT_LE(D3DXVec3Length(&offset), 10.0f + 1e-3f);
    }
    splash.Emit(0.1f, born);
    EXPECT_EQ(splash.particles.size(), 200u) << "none more until the layer has been hidden";

    ZEL_SplashPtclSys box;
    box.count.value = 100;
    // Corners 0 and 3 are opposite and span the box x 10 .. 30, y 20 .. 40. Corner 1 lies far
    // outside, so a particle placed with its help would fail the checks.
    box.rectEmitter.region.corners[0].value = D3DXVECTOR3(10, 20, 0);
    box.rectEmitter.region.corners[1].value = D3DXVECTOR3(-100, 500, 0);  // plays no part
    box.rectEmitter.region.corners[3].value = D3DXVECTOR3(30, 40, 0);
    box.Emit(0.1f, born);
    for (const ParticleRef& p : box.particles) {
        EXPECT_GE(p->position.x, 10.0f);
        EXPECT_LE(p->position.x, 30.0f);
        EXPECT_GE(p->position.y, 20.0f);
        EXPECT_LE(p->position.y, 40.0f);
    }
}

TEST(SprayEffectsTest, FogReadsFinerScalesAndPrewarmsEightSeconds)
{
    KR_PtclFog fog;
    fog.flightSpeed.SetValue(100);
    fog.rate.rate.SetValue(100);
    fog.settings.spinSpeed.SetValue(100);
    // The cached values depend on the fog's own scales, so a clone that fell back to the general
    // ones would read the same stored numbers differently.
    const std::unique_ptr<ZEL_ParticleSystemCtrl> clone(fog.Clone());
    for (const KR_PtclFog* f : {static_cast<const KR_PtclFog*>(&fog), static_cast<const KR_PtclFog*>(clone.get())}) {
        EXPECT_FLOAT_EQ(f->flightSpeed.cached, 1.0f) << "1 pixel per second";
        EXPECT_FLOAT_EQ(f->rate.rate.cached, 1.0f) << "1 particle per second";
        EXPECT_FLOAT_EQ(f->settings.spinSpeed.cached, 0.05f);
        EXPECT_FLOAT_EQ(f->PrewarmSeconds(), 8.0f);
    }
    KR_Shimmer shimmer;
    EXPECT_FLOAT_EQ(shimmer.PrewarmSeconds(), 5.0f);
    EXPECT_FLOAT_EQ(shimmer.rate.rate.scale, 0.2f);
}

TEST(StreamTest, ParticlesHeadForTheSameFractionOfTheBottomEdgeGiveOrTakeTheSpread)
{
    KR_StreamPtclSys stream;
    stream.spread.SetValue(250);
    EXPECT_FLOAT_EQ(stream.spread.cached, 0.5f);

    KR_StreamPtclSys straight;
    MediaQuad& q = straight.quad;
    // The corners run down the left side first and then down the right: 0 and 2 are the top edge,
    // 1 and 3 the bottom edge.
    q.corners[0].value = D3DXVECTOR3(0, 0, 0);
    q.corners[1].value = D3DXVECTOR3(0, 100, 0);
    q.corners[2].value = D3DXVECTOR3(100, 0, 0);
    q.corners[3].value = D3DXVECTOR3(100, 100, 0);
    straight.flowSpeed.SetValue(10);  // 20 pixels per second, no jitter
    straight.lifetime.SetValue(1000);
    // 100 a second, so the step of 0.1 s makes the 10 particles expected below.
    straight.rate.rate.SetValue(500);
    InnerParticleList born;
    straight.Emit(0.1f, born);
    // The stream adds its particles directly to the layer, unlike the fountain, which hands them
    // over in this list.
    EXPECT_TRUE(born.empty());
    ASSERT_EQ(straight.particles.size(), 10u);
    for (const ParticleRef& p : straight.particles) {
        // In a rectangle the same fraction of the top and the bottom edge have the same x, so the
        // path is vertical.
        EXPECT_NEAR(p->velocity.x, 0.0f, 1e-3f);
        EXPECT_NEAR(p->velocity.y, 20.0f, 1e-3f);
    }

    straight.flowSpeed.jitter.SetValue(100);
    // The particles born without jitter go first, so that only the new speeds are checked.
    straight.particles.Clear();
    straight.Emit(0.5f, born);
    for (const ParticleRef& p : straight.particles) {
        EXPECT_GE(p->velocity.y, 0.0f);
        EXPECT_LE(p->velocity.y, 20.0f) << "jitter 100: speeds between 0 and the speed";
    }
}

TEST(VortexTest, ArmsAreSpacedEvenlyAndNoArmsCountAsOne)
{
    for (unsigned arms : {4u, 0u}) {
        ZEL_VortexPtclSys vortex;
        vortex.armCount.value = arms;
        vortex.arms.value = 30;
        vortex.arms.UpdateVectors();
        for (int i = 0; i < 40; ++i) {
            InnerParticle p(D3DXVECTOR3(0, 0, 0));
            vortex.InitNewParticle(p);
            const float a = ScreenAngle(p.velocity);
            // With four arms from 30 degrees the angles are 30, 120, 210 and 300, which all leave
            // 0 after the division by 90. Adding 360 keeps the value positive, and the extra 0.01
            // stops an angle of 29.999 from wrapping round to almost 90.
            const float k = std::fmod(a - 30.0f + 360.0f + 0.01f, 90.0f);
            EXPECT_NEAR(k, 0.01f, 0.02f) << a;
            // Without arms the remainder alone would let three wrong directions pass, so the angle
            // itself is checked.
            if (arms == 0) {
                EXPECT_NEAR(a, 30.0f, 0.01f);
            }
            // At birth the velocity only carries the direction of the arm. The radial speed and
            // the swirl are put in by IPR_VortexVel when the particle steps.
            EXPECT_NEAR(D3DXVec3Length(&p.velocity), 1.0f, 1e-4f) << "a unit vector";
        }
    }
}

TEST(VortexTest, VelocityIsRadialSpeedMinusTheSwirlAboutTheCentre)
{
    ZEL_VortexPtclSys vortex;
    vortex.centre.point.value = D3DXVECTOR3(100, 100, 0);
    vortex.radialSpeed.SetValue(10);  // 20 pixels per second
    vortex.swirl.SetValue(50);        // 0.5 radians per second
    // The routine follows the layer's members: reverseSwirl changes after this line, and the same
    // routine must react to it in the second pass.
    IPR_VortexVel routine(vortex.centre.point, vortex.radialSpeed, vortex.swirl, vortex.reverseSwirl);
    for (int reverse : {0, 1}) {
        vortex.reverseSwirl.value = reverse;
        InnerParticle p(D3DXVECTOR3(110, 100, 0));
        EXPECT_TRUE(routine.Apply(0.1f, p));
        EXPECT_NEAR(p.velocity.x, 20.0f, 1e-4f);
        // The particle is 10 pixels to the right of the centre, so 0.5 radians per second add 10 x
        // 0.5 = 5 across the radius, downwards or, reversed, upwards.
        EXPECT_NEAR(p.velocity.y, reverse ? -5.0f : 5.0f, 1e-4f);
    }
    // On the centre there is no outward direction, so the velocity it came with has to stay.
    InnerParticle still(vortex.centre.point.value);
    still.velocity = D3DXVECTOR3(1, 0, 0);
    routine.Apply(0.1f, still);
    EXPECT_EQ(still.velocity, D3DXVECTOR3(1, 0, 0)) << "at the centre nothing changes";

    const std::unique_ptr<ZEL_ParticleSystemCtrl> clone(vortex.Clone());
    auto& copy = static_cast<ZEL_VortexPtclSys&>(*clone);
    copy.centre.point.value = D3DXVECTOR3(0, 0, 0);
    InnerParticle q(D3DXVECTOR3(10, 0, 0));
    copy.InitNewParticle(q);
    // A step of no length runs the routines without moving the particle. Steered by the original
    // centre at (100, 100), it would fly to the left and x would be negative.
    q.Step(0.0f);
    EXPECT_NEAR(q.velocity.x, 20.0f, 1e-3f) << "the copy steers by its own centre";
}

TEST(VortexTest, TurningArmsFollowTheClockAndSpeedZeroLivesAMinute)
{
    ZEL_VortexPtclSys vortex;
    vortex.armCount.value = 1;
    vortex.armRotation.SetValue(45);  // 90 degrees a second
    // No births, so the Emit below does nothing but turn the arms: 90 degrees x 0.5 s = 45.
    vortex.rate.rate.SetValue(0);
    InnerParticleList born;
    vortex.Emit(0.5f, born);
    EXPECT_FLOAT_EQ(vortex.armRotation.total, 45.0f);
    for (int reverse : {0, 1}) {
        vortex.reverseArmRotation.value = reverse;
        InnerParticle p(D3DXVECTOR3(0, 0, 0));
        vortex.InitNewParticle(p);
        // The turn is clockwise by default, which makes 45 degrees read as 360 - 45 = 315.
        // Reversing applies to the angle already collected and not only to later turning.
        EXPECT_NEAR(ScreenAngle(p.velocity), reverse ? 45.0f : 315.0f, 0.01f);
    }
    vortex.distance.value = 50;
    InnerParticle p(D3DXVECTOR3(0, 0, 0));
    vortex.InitNewParticle(p);
    EXPECT_FLOAT_EQ(p.LifeSpan(), 60.0f);
}

TEST(EmissionBoundsTest, AHugeRateMakesAtMostOneBatchPerStep)
{
    const unsigned huge = 0xFFFFFFFFu;
    // One maker per kind of layer, as each has its own type and its own way to ask for too much.
    // The burst is driven by its count and not by a rate.
    std::vector<std::function<std::unique_ptr<ZEL_ParticleSystemCtrl>()>> makers = {
        [&] {
            auto f = std::make_unique<ZEL_FontainPtclSys>();
            f->rate.rate.SetValue(huge);
            return std::unique_ptr<ZEL_ParticleSystemCtrl>(std::move(f));
        },
        [&] {
            auto s = std::make_unique<ZEL_SprayPtclSys>();
            s->rate.rate.SetValue(huge);
            return std::unique_ptr<ZEL_ParticleSystemCtrl>(std::move(s));
        },
        [&] {
            auto s = std::make_unique<KR_StreamPtclSys>();
            s->rate.rate.SetValue(huge);
            s->lifetime.SetValue(100);
            return std::unique_ptr<ZEL_ParticleSystemCtrl>(std::move(s));
        },
        [&] {
            auto v = std::make_unique<ZEL_VortexPtclSys>();
            v->rate.rate.SetValue(huge);
            return std::unique_ptr<ZEL_ParticleSystemCtrl>(std::move(v));
        },
        [&] {
            auto p = std::make_unique<ZEL_ParticlePath>();
            // A path without points emits nothing, so this layer needs one before its rate can
            // matter.
            StraightPath(p->path, 100.0f);
            p->rate.rate.SetValue(huge);
            return std::unique_ptr<ZEL_ParticleSystemCtrl>(std::move(p));
        },
        [&] {
            auto b = std::make_unique<ZEL_BurstPtclSys>();
            b->count.value = huge;
            return std::unique_ptr<ZEL_ParticleSystemCtrl>(std::move(b));
        },
    };
    for (std::size_t i = 0; i < makers.size(); ++i) {
        const auto layer = makers[i]();
        layer->Simulate(0.2f);
        EXPECT_LE(layer->particles.size(), static_cast<std::size_t>(particlefx::kMaxBirths)) << i;
        // The lower limit shows that a huge request still makes a large batch and does not
        // overflow into few particles or none.
        EXPECT_GT(layer->particles.size(), 10000u) << i;
    }
}
