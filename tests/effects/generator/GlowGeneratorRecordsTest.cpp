// The glowing generators without a device: falling stars, fireworks and lightning read back through their readers,
// the lightning's older record, and their emission, launch, shape and brightness rules.
#include "GeneratorRecordSupport.h"

#include "effects/generator/KR_FallingStars.h"
#include "effects/generator/KR_Firework.h"
#include "effects/generator/KR_LightningGN.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <cmath>
#include <cstdlib>

namespace
{
using namespace gentest;

// True when no channel and no coordinate is infinite or NaN. The tests with a life or a cycle of 0
// rely on it, because a fade worked out as age over life would be 0 / 0 there and would leave NaN
// in a channel.
bool Finite(const GenParticle& p)
{
    for (float c : p.channels)
        if (!std::isfinite(c))
            return false;
    return std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z);
}

// Every point of the tree, depth first.
void Flatten(const std::vector<BranchPoint>& points, std::vector<const BranchPoint*>& out)
{
    for (const BranchPoint& p : points) {
        // The pointers refer to elements inside the nested vectors, so the tree must outlive the
        // list and must not be rebuilt while the list is in use.
        out.push_back(&p);
        Flatten(p.branch, out);
    }
}

// A list with points counts as one branch, whatever its length, and each point adds the branches
// that fork from it; an empty list adds 0. A main branch of 16 points with one fork therefore
// gives 2.
int CountBranches(const std::vector<BranchPoint>& points)
{
    int n = points.empty() ? 0 : 1;
    for (const BranchPoint& p : points)
        n += CountBranches(p.branch);
    return n;
}

// The bolt runs level along x for 300 pixels, so its y stays 0 unless jaggedness or a branch moves
// a point. The other settings keep their defaults, and each test sets those it depends on.
KR_LightningGN Bolt()
{
    KR_LightningGN bolt;
    bolt.start.value = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    bolt.end.value = D3DXVECTOR3(300.0f, 0.0f, 0.0f);
    bolt.coreWidth.value = 4;
    bolt.glowWidth.value = 12;
    return bolt;
}

// The setters take the whole numbers of the record, while the cached members hold the converted
// values. Checking the cached ones after reading shows that the reader also redid the conversion
// and did not only restore the number.
TEST_F(GeneratorRecords, GlowClassesReadBackThroughTheirReaders)
{
    KR_FallingStars stars;
    FillTextured(stars);
    // The cached speed is 8 times the stored one: 10 becomes 80 pixels per second.
    stars.starSpeed.SetValue(10);
    stars.starRate.SetValue(50);
    stars.direction.SetValue(90);
    stars.starSize.value = 12;
    // Here 25 is expected as 2, and further down the firework's 50 as 3; both fit 1 + value / 25.
    stars.glowScale.SetValue(25);
    stars.shineTime.SetValue(30);
    stars.fadeInTime.SetValue(40);
    stars.fadeOutTime.SetValue(50);
    stars.region.SetRect(100.0f, 50.0f, D3DXVECTOR3(60.0f, 45.0f, 0.0f));
    auto s = testsupport::ReadBack<KR_FallingStars>(stars);
    ASSERT_TRUE(s);
    ExpectTextured(*s);
    EXPECT_FLOAT_EQ(s->starSpeed.cached, 80.0f);
    EXPECT_FLOAT_EQ(s->starRate.cached, 1.0f) << "0.02 stars per second per unit";
    EXPECT_EQ(s->direction.value, 90u);
    EXPECT_NEAR(s->direction.axisX.y, 1.0f, 1e-6f) << "the direction's vectors follow the degrees read";
    EXPECT_EQ(s->starSize.value, 12u);
    EXPECT_FLOAT_EQ(s->glowScale.cached, 2.0f);
    EXPECT_FLOAT_EQ(s->shineTime.cached, 0.3f);
    EXPECT_FLOAT_EQ(s->fadeInTime.cached, 0.4f);
    EXPECT_FLOAT_EQ(s->fadeOutTime.cached, 0.5f);
    // The region was given by its size and centre: 60 - 100 / 2 = 10 and 45 - 50 / 2 = 20 for the
    // first corner, and 60 + 50 = 110 and 45 + 25 = 70 for the opposite one.
    EXPECT_EQ(s->region.corners[0].value, D3DXVECTOR3(10.0f, 20.0f, 0.0f));
    EXPECT_EQ(s->region.corners[3].value, D3DXVECTOR3(110.0f, 70.0f, 0.0f));
    EXPECT_FLOAT_EQ(s->life.cached, 0.04f) << "life in hundredths";
    EXPECT_FLOAT_EQ(s->sizeFactor.cached, 0.06f) << "size factor a percentage";

    KR_FireworkSimple firework;
    FillTextured(firework);
    firework.rocketsPerLaunch.value = 6;
    firework.rocketSize.value = 8;
    // The rocket speed has a factor of 4, unlike the 8 of the stars: 25 becomes 100 pixels per
    // second.
    firework.rocketSpeed.SetValue(25);
    firework.glowScale.SetValue(50);
    firework.origin.value = D3DXVECTOR3(40.0f, 30.0f, 0.0f);
    firework.originRate.value = 3;
    auto f = testsupport::ReadBack<KR_FireworkSimple>(firework);
    ASSERT_TRUE(f);
    ExpectTextured(*f);
    EXPECT_EQ(f->rocketsPerLaunch.value, 6u);
    EXPECT_EQ(f->rocketSize.value, 8u);
    EXPECT_FLOAT_EQ(f->rocketSpeed.cached, 100.0f);
    EXPECT_FLOAT_EQ(f->glowScale.cached, 3.0f);
    EXPECT_EQ(f->origin.value, D3DXVECTOR3(40.0f, 30.0f, 0.0f));
    EXPECT_EQ(f->originRate.value, 3u);
    EXPECT_FLOAT_EQ(f->rate.cached, 11.0f) << "trail rate 2 x value + 1";
    EXPECT_FLOAT_EQ(f->gravity.cached, 0.0f) << "not stored";

    KR_LightningGN bolt = Bolt();
    FillTextured(bolt);
    bolt.subdivisions.value = 5;
    bolt.jaggedness.SetValue(50);
    bolt.seed.value = 77;
    bolt.branchLength.SetValue(40);
    bolt.branchAngle.SetValue(50);
    bolt.endWidth.SetValue(80);
    // Three different counts, so that a reader taking the levels in the wrong order fails the
    // checks below.
    bolt.firstLevelBranches.value = 3;
    bolt.secondLevelBranches.value = 2;
    bolt.thirdLevelBranches.value = 1;
    bolt.flicker.SetValue(30);
    bolt.newShapeEachTime.value = 1;
    auto l = testsupport::ReadBack<KR_LightningGN>(bolt);
    ASSERT_TRUE(l);
    ExpectTextured(*l);
    EXPECT_EQ(l->coreWidth.value, 4u);
    EXPECT_EQ(l->subdivisions.value, 5u);
    // Jaggedness is scaled by 1 / 250, not as a percentage: 50 becomes 0.2.
    EXPECT_FLOAT_EQ(l->jaggedness.cached, 0.2f);
    EXPECT_EQ(l->seed.value, 77u);
    EXPECT_FLOAT_EQ(l->branchLength.cached, 0.4f);
    EXPECT_FLOAT_EQ(l->branchAngle.cached, 3.1415927f / 4.0f) << "half a right angle";
    // The stored number is how much of the width is lost towards the end: 80 leaves 1 - 80 / 100 =
    // 0.2 of it.
    EXPECT_FLOAT_EQ(l->endWidth.cached, 0.2f);
    EXPECT_EQ(l->firstLevelBranches.value, 3u);
    EXPECT_EQ(l->secondLevelBranches.value, 2u);
    EXPECT_EQ(l->thirdLevelBranches.value, 1u);
    EXPECT_FLOAT_EQ(l->flicker.cached, 0.3f);
    EXPECT_EQ(l->glowWidth.value, 12u);
    EXPECT_EQ(l->newShapeEachTime.value, 1);
    EXPECT_EQ(l->end.value, D3DXVECTOR3(300.0f, 0.0f, 0.0f));
    EXPECT_EQ(l->timing.Kind(), TimelineContinuous);
}

TEST_F(GeneratorRecords, OlderLightningTimingBecomesARandomTimeline)
{
    KR_LightningGN bolt = Bolt();
    bolt.subdivisions.value = 3;
    bolt.flicker.SetValue(20);
    bolt.newShapeEachTime.value = 1;
    auto v1 = testsupport::ReadBack<KR_LightningGN>(
        ReplaceBlock(bolt, L"KR_LightningGN", L"KR_StringGenerator", [](KR_IOF_Archive& a) {
            // The version 1 block is written by hand, value by value, so the order of these writes
            // is the format being tested. The second of the ten numbers is the subdivision count,
            // expected back as 3.
            a.WriteBlockHeader(L"KR_LightningGN", 1);
            for (unsigned int v : {4u, 3u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
                a->WriteUInt(v);
            // The timing is seven plain numbers, and those that are kept are divided by 10 without
            // rounding. 1000 gives a fade-in of 100, 505 a fade-out of 50, 3000 both ends of the
            // shown range as 300, and 2000 and 4009 the hidden range from 200 to 400. No check
            // below expects 77 or 88 anywhere.
            for (unsigned int t : {1000u, 505u, 3000u, 2000u, 4009u, 77u, 88u})
                a->WriteUInt(t);
            // Flicker, glow width and the new-shape flag follow the timing directly. Were the
            // reader to take only six timing numbers, the flicker would come out of the 88, so the
            // checks on these three show that all seven were consumed.
            a->WriteUInt(20);
            a->WriteUInt(12);
            a->WriteInt(1);
        }));
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->subdivisions.value, 3u);
    EXPECT_FLOAT_EQ(v1->flicker.cached, 0.2f) << "the fields after the timing are in place";
    EXPECT_EQ(v1->glowWidth.value, 12u);
    EXPECT_EQ(v1->newShapeEachTime.value, 1);
    ASSERT_EQ(v1->timing.Kind(), TimelineRandom);
    auto* random = dynamic_cast<ZEL_RandomTimeLine*>(v1->timing.Current());
    // The cast gives null for another kind of timeline, and the assertion ends the test before the
    // pointer is used.
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->fadeIn.value, 100u);
    EXPECT_EQ(random->fadeOut.value, 50u) << "hundredths, truncated";
    EXPECT_EQ(random->shown.low.value, 300u);
    EXPECT_EQ(random->shown.high.value, 300u);
    EXPECT_EQ(random->hidden.low.value, 200u);
    EXPECT_EQ(random->hidden.high.value, 400u);

    // Saved again it is a version-2 record with the timeline in the layer's timing.
    auto v2 = testsupport::ReadBack<KR_LightningGN>(*v1);
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->timing.Kind(), TimelineRandom);
    EXPECT_FLOAT_EQ(v2->flicker.cached, 0.2f);
}

// One step of the test follows each star through its whole life: 0.1 s of fade-in, 0.2 s of shine
// and 0.3 s of fade-out, 0.6 s in all. The seed makes the random count and positions repeatable.
TEST(GlowGeneratorTerms, FallingStarsAppearInTheRegionAndDriftTurningBothWays)
{
    KR_FallingStars stars;
    stars.starSpeed.SetValue(10);         // 80 pixels per second
    stars.direction.SetValue(90);         // up the screen
    // At 0.02 stars per second for each unit, 50 x 100 gives 100 per second.
    stars.starRate.SetValue(50 * 100);    // 100 per second
    stars.fadeInTime.SetValue(10);
    stars.shineTime.SetValue(20);
    stars.fadeOutTime.SetValue(30);
    stars.region.SetRect(100.0f, 50.0f, D3DXVECTOR3(60.0f, 45.0f, 0.0f));
    std::srand(1);
    stars.EmitStars(1.0f);
    ASSERT_GT(stars.live.size(), 0u) << "0 to 200 stars after 1 s, 100 on average";
    ASSERT_LE(stars.live.size(), 200u);
    int negative = 0;
    for (GenParticle& star : stars.live) {
        EXPECT_GE(star.position.x, 10.0f);
        EXPECT_LE(star.position.x, 110.0f);
        EXPECT_GE(star.position.y, 20.0f);
        EXPECT_LE(star.position.y, 70.0f);
        EXPECT_EQ(star.channels[ChannelAlpha], 0.0f);
        // Position and angle are copied first, because ApplyProcesses changes the star in place.
        const D3DXVECTOR3 at = star.position;
        const float angle = star.channels[ChannelAngle];
        EXPECT_TRUE(star.ApplyProcesses(0.1f));
        // Screen y grows downwards, so a star going up at 80 pixels per second loses 8 in 0.1 s,
        // while x stays as it was.
        EXPECT_NEAR(star.position.y, at.y - 8.0f, 1e-3f);
        EXPECT_NEAR(star.position.x, at.x, 1e-3f);
        // A star turns by 0.002 for each pixel it travels: 8 pixels make 0.016. Only the size is
        // compared, since the sign differs from star to star.
        EXPECT_NEAR(std::fabs(star.channels[ChannelAngle] - angle), 0.1f * 80.0f * 0.002f, 1e-5f);
        negative += star.channels[ChannelAngle] < angle;
        EXPECT_NEAR(star.channels[ChannelAlpha], 1.0f, 1e-5f) << "faded in after 0.1 s";
        star.ApplyProcesses(0.3f);
        // The age is now 0.4 s. Fade-in and shine took 0.3 s, so 0.1 s of the 0.3 s fade-out has
        // passed and two thirds of the alpha are left.
        EXPECT_NEAR(star.channels[ChannelAlpha], 2.0f / 3.0f, 1e-5f) << "a third faded out at 0.4 s";
        // The last step brings the age to 0.65 s, past the 0.6 s the star lives.
        EXPECT_FALSE(star.ApplyProcesses(0.25f)) << "gone after 0.6 s";
    }
    // With at least one star turning each way, neither none nor all of them may be counted as
    // negative.
    EXPECT_GT(negative, 0);
    EXPECT_LT(negative, static_cast<int>(stars.live.size()));

    // A rate of 0 never emits but still draws once; a region of no size emits at its first corner.
    stars.live.clear();
    stars.starRate.SetValue(0);
    std::srand(5);
    stars.EmitStars(2.0f);
    // This is the number that follows whatever EmitStars drew. Seeding again and skipping exactly
    // one number must lead to the same value; had the emission drawn none or two, the sequences
    // would be out of step.
    const int next = std::rand();
    std::srand(5);
    std::rand();
    EXPECT_EQ(std::rand(), next);
    EXPECT_TRUE(stars.live.empty());
    stars.starRate.SetValue(50 * 100);
    stars.region.SetRect(0.0f, 0.0f, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
    stars.EmitStars(3.0f);
    ASSERT_FALSE(stars.live.empty());
    EXPECT_EQ(stars.live[0].position, D3DXVECTOR3(5.0f, 6.0f, 0.0f));

    // Fade-in, shine and fade-out of 0: written once with alpha 0, gone at the next step.
    KR_FallingStars flash(stars);
    // Cleared so that the star examined below is one emitted with the zero times, not one carried
    // over from the object it was copied from.
    flash.live.clear();
    flash.fadeInTime.SetValue(0);
    flash.shineTime.SetValue(0);
    flash.fadeOutTime.SetValue(0);
    flash.EmitStars(5.0f);
    ASSERT_FALSE(flash.live.empty());
    EXPECT_EQ(flash.live[0].channels[ChannelAlpha], 0.0f);
    EXPECT_FALSE(flash.live[0].ApplyProcesses(0.02f));
}

TEST(GlowGeneratorTerms, FallingStarsWithoutTheirFourImagesAskForNoComposedPicture)
{
    KR_FallingStars stars;
    EXPECT_FALSE(stars.HasPictures());
    EXPECT_FALSE(stars.NeedsComposedPicture()) << "no effect, no target, no images: nothing to draw";
}

// Launch is called with rising times, and the state of the timeline is set by hand, so no layer or
// clock is needed. The four objects cover the steady launch, the count of 0, the bursts and the
// cycle without length.
TEST(GlowGeneratorTerms, FireworkLaunchesByTheTimelineKind)
{
    // Continuous: one rocket when the time passes the next launch, the next 0.5 / rockets per launch later.
    KR_FireworkSimple firework;
    firework.rocketsPerLaunch.value = 4;
    firework.rocketSpeed.SetValue(25);
    firework.origin.value = D3DXVECTOR3(10.0f, 20.0f, 0.0f);
    firework.Launch(0.0f);
    EXPECT_TRUE(firework.live.empty()) << "not before the time passes 0";
    firework.Launch(0.05f);
    ASSERT_EQ(firework.live.size(), 1u);
    // The delay is 0.5 / 4 = 0.125 s, counted from the time of the launch and not from the time
    // that was due: 0.05 + 0.125 = 0.175. The call at 0.1 s is therefore too early and the one at
    // 0.2 s launches again.
    EXPECT_FLOAT_EQ(firework.nextLaunch, 0.175f);
    firework.Launch(0.1f);
    EXPECT_EQ(firework.live.size(), 1u);
    firework.Launch(0.2f);
    EXPECT_EQ(firework.live.size(), 2u);
    GenParticle& rocket = firework.live[0];
    EXPECT_EQ(rocket.position, D3DXVECTOR3(10.0f, 20.0f, 0.0f));
    EXPECT_TRUE(rocket.ApplyProcesses(0.25f));
    // Only the distance is checked, as the test sets no direction for the rocket.
    const D3DXVECTOR3 moved = rocket.position - D3DXVECTOR3(10.0f, 20.0f, 0.0f);
    EXPECT_NEAR(D3DXVec3Length(&moved), 25.0f, 1e-3f) << "100 pixels per second for 0.25 s";
    // The two steps add up to exactly 0.5 s, so reaching the life is enough to end the rocket; it
    // need not be exceeded.
    EXPECT_FALSE(rocket.ApplyProcesses(0.25f)) << "a continuous rocket lives 0.5 s";

    // No rockets per launch: one rocket, then never again.
    KR_FireworkSimple none;
    none.Launch(0.05f);
    EXPECT_EQ(none.live.size(), 1u);
    EXPECT_TRUE(std::isinf(none.nextLaunch));
    none.Launch(1000.0f);
    EXPECT_EQ(none.live.size(), 1u);

    // Another kind: a burst each time the layer comes out of hiding, living one cycle.
    KR_FireworkSimple burst;
    burst.rocketsPerLaunch.value = 5;
    burst.timing.SetValue(TimelineRandom);
    ZEL_Timing* timeline = burst.timing.Current();
    ASSERT_NE(timeline, nullptr);
    // A new generator counts as hidden before, so the first Launch that finds the layer shown
    // sends a burst at once.
    timeline->state = TimelineShown;
    burst.Launch(0.1f);
    EXPECT_EQ(burst.live.size(), 5u);
    burst.Launch(0.2f);
    EXPECT_EQ(burst.live.size(), 5u) << "one burst per showing";
    timeline->state = TimelineHidden;
    // This call launches nothing but is needed: Launch learns of the hiding only when it is called
    // during it, and that readies the next burst.
    burst.Launch(0.3f);
    EXPECT_EQ(burst.live.size(), 5u);
    // Fading in already counts as out of hiding, so the second burst of 5 comes here and does not
    // wait for the shown state.
    timeline->state = TimelineFadingIn;
    burst.Launch(0.4f);
    EXPECT_EQ(burst.live.size(), 10u);

    // A cycle of 0 (a depended timeline's, or a random one without durations): the rockets end at their first
    // step, every channel finite.
    KR_FireworkSimple depended;
    depended.rocketsPerLaunch.value = 3;
    depended.timing.SetValue(TimelineRandom);
    auto* cycle = dynamic_cast<ZEL_RandomTimeLine*>(depended.timing.Current());
    ASSERT_NE(cycle, nullptr);
    cycle->fadeIn.SetValue(0);
    cycle->fadeOut.SetValue(0);
    cycle->shownDuration = 0.0f;
    cycle->state = TimelineShown;
    // The checks below mean something only if the cycle really is 0, so this is asserted before
    // the launch.
    ASSERT_EQ(cycle->CycleLength(), 0.0f);
    depended.Launch(0.1f);
    ASSERT_EQ(depended.live.size(), 3u);
    for (GenParticle& r : depended.live) {
        // Even a step of no time ends the rocket, because its age of 0 has already reached its
        // life of 0.
        EXPECT_FALSE(r.ApplyProcesses(0.0f));
        EXPECT_TRUE(Finite(r));
    }
    // Stepping the list also removes the particles whose processes have ended, which leaves it
    // empty.
    StepParticleList(depended.live, 0.02f);
    EXPECT_TRUE(depended.live.empty());
}

TEST(GlowGeneratorTerms, SparksFadeAndGrowOverTheirLife)
{
    KR_FireworkSimple firework;
    firework.life.SetValue(50);         // 0.5 s
    firework.sizeFactor.SetValue(20);   // grows by 2 over its life
    firework.speed.SetValue(0);
    GenParticle parent(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    GenParticle spark(D3DXVECTOR3(1.0f, 2.0f, 0.0f));
    firework.InitParticle(spark, parent);
    EXPECT_EQ(spark.channels[ChannelAlpha], 1.0f) << "the visibility at its birth";
    // Ten steps of 0.025 s are 0.25 s, half of the life.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(spark.ApplyProcesses(0.025f));
    // Half way, the alpha has gone from 1 to 0.5 and the scale from 1 to 1 + 2 x 0.5 = 2. One step
    // is a twentieth of the life, worth 0.05 of alpha and 0.1 of scale, so the tolerances allow a
    // result one step early or late.
    EXPECT_NEAR(spark.channels[ChannelAlpha], 0.5f, 0.06f);
    EXPECT_NEAR(spark.channels[ChannelScale], 2.0f, 0.11f);
    EXPECT_EQ(spark.position, D3DXVECTOR3(1.0f, 2.0f, 0.0f));

    firework.life.SetValue(0);
    GenParticle instant;
    firework.InitParticle(instant, parent);
    EXPECT_FALSE(instant.ApplyProcesses(0.0f)) << "a life of 0 ends at the first step";
    EXPECT_TRUE(Finite(instant));
}

TEST(GlowGeneratorTerms, LightningWithoutSubdivisionsIsOneSmoothedSegment)
{
    KR_LightningGN bolt = Bolt();
    // The largest jaggedness on purpose: without a subdivision there is no middle point to
    // displace, so the bolt must stay straight all the same.
    bolt.jaggedness.SetValue(100);
    bolt.MakeShape();
    ASSERT_EQ(bolt.mainBranch.size(), 2u);
    EXPECT_EQ(bolt.mainBranch[0].position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // Smoothing leaves two points but pulls the last one back to 0.67 of the way, x = 201; the
    // drawn bolt stops short of its end point.
    EXPECT_NEAR(bolt.mainBranch[1].position.x, 0.67f * 300.0f, 1e-3f);
    EXPECT_EQ(bolt.mainBranch[1].position.y, 0.0f);
    EXPECT_FLOAT_EQ(bolt.mainBranch[0].intensity, 1.0f);
    EXPECT_FLOAT_EQ(bolt.mainBranch[1].intensity, 0.0f);
    EXPECT_FLOAT_EQ(bolt.mainBranch[0].width, 1.0f) << "end width 0: no taper";
    EXPECT_FLOAT_EQ(bolt.mainBranch[1].width, 1.0f);

    // n passes: 2^n + 1 points, smoothed into 2 x (2^n + 1) - 2; jaggedness 0 keeps every point on the line.
    bolt.jaggedness.SetValue(0);
    bolt.subdivisions.value = 3;
    bolt.endWidth.SetValue(50);
    bolt.MakeShape();
    // Three passes give 2^3 + 1 = 9 points, and smoothing makes 2 x 9 - 2 = 16 of them.
    ASSERT_EQ(bolt.mainBranch.size(), 16u);
    for (const BranchPoint& p : bolt.mainBranch)
        EXPECT_EQ(p.position.y, 0.0f);
    EXPECT_FLOAT_EQ(bolt.mainBranch.back().width, 0.5f) << "the end at half the start's width";
    EXPECT_GT(bolt.mainBranch.front().width, bolt.mainBranch.back().width);
}

TEST(GlowGeneratorTerms, LightningBranchesByLevel)
{
    const struct {
        unsigned int first, second, third;
        // The counts of the second and third level are totals for the whole bolt, not per parent:
        // 2, 3 and 4 give at most 1 + 2 + 3 + 4 = 10 branches.
        int most;   // branches, the main one included; repeated fork indices make fewer
        int least;
    } cases[] = {
        {0, 5, 5, 1, 1},   // no first level: no branches at all
        {3, 0, 4, 4, 2},   // no second level: no second or third level
        {2, 3, 4, 10, 2},
    };
    for (const auto& c : cases) {
        // The three counts become the digits of one number in a failure message, such as 234 for
        // 2, 3 and 4.
        SCOPED_TRACE(c.first * 100 + c.second * 10 + c.third);
        KR_LightningGN bolt = Bolt();
        bolt.subdivisions.value = 5;
        bolt.jaggedness.SetValue(50);
        bolt.branchLength.SetValue(50);
        bolt.branchAngle.SetValue(50);
        bolt.firstLevelBranches.value = c.first;
        bolt.secondLevelBranches.value = c.second;
        bolt.thirdLevelBranches.value = c.third;
        std::srand(3);
        bolt.MakeShape();
        const int branches = CountBranches(bolt.mainBranch);
        EXPECT_LE(branches, c.most);
        EXPECT_GE(branches, c.least);
        std::vector<const BranchPoint*> all;
        Flatten(bolt.mainBranch, all);
        for (const BranchPoint* p : all) {
            EXPECT_TRUE(std::isfinite(p->position.x) && std::isfinite(p->position.y));
            EXPECT_GE(p->intensity, 0.0f);
            EXPECT_LE(p->intensity, 1.0f);
        }
    }
}

TEST(GlowGeneratorTerms, LightningShapesAreCappedAndSafe)
{
    // Counts far beyond any bolt: ten passes (2048 points on the main branch) and capped branch records.
    KR_LightningGN huge = Bolt();
    // The number is above the largest signed 32-bit value, so it would turn negative if it passed
    // through an int before being capped.
    huge.subdivisions.value = 4000000000u;
    huge.firstLevelBranches.value = 4000000000u;
    huge.secondLevelBranches.value = 4000000000u;
    huge.thirdLevelBranches.value = 4000000000u;
    huge.jaggedness.SetValue(50);
    huge.branchLength.SetValue(50);
    huge.MakeShape();
    // Ten passes give 2^10 + 1 = 1025 points, and smoothing makes 2 x 1025 - 2 = 2048.
    EXPECT_EQ(huge.mainBranch.size(), 2048u);
    // The bound is the main branch and, for each of the three levels, kMaxBranches at the most.
    EXPECT_LE(CountBranches(huge.mainBranch), 1 + 3 * static_cast<int>(KR_LightningGN::kMaxBranches));

    // A bolt of no length, and no core width or image: no division by 0.
    KR_LightningGN still = Bolt();
    // With both ends at one point the bolt has no direction, so dividing by its length would give
    // NaN that spreads to the points and branches.
    still.end.value = still.start.value;
    still.coreWidth.value = 0;
    still.subdivisions.value = 4;
    still.jaggedness.SetValue(100);
    still.firstLevelBranches.value = 2;
    still.branchAngle.SetValue(50);
    still.branchLength.SetValue(50);
    still.MakeShape();
    std::vector<const BranchPoint*> all;
    Flatten(still.mainBranch, all);
    ASSERT_FALSE(all.empty());
    for (const BranchPoint* p : all)
        EXPECT_TRUE(std::isfinite(p->position.x) && std::isfinite(p->position.y) && std::isfinite(p->width));
}

TEST(GlowGeneratorTerms, LightningReplaysItsSeed)
{
    KR_LightningGN bolt = Bolt();
    bolt.subdivisions.value = 4;
    bolt.jaggedness.SetValue(100);
    bolt.firstLevelBranches.value = 2;
    bolt.secondLevelBranches.value = 2;
    bolt.branchLength.SetValue(50);
    bolt.branchAngle.SetValue(30);
    bolt.seed.value = 1234;
    // Builds the shape and flattens it into plain numbers, so that two shapes can be compared
    // exactly.
    auto shape = [&] {
        bolt.MakeShape();
        std::vector<const BranchPoint*> all;
        Flatten(bolt.mainBranch, all);
        std::vector<float> values;
        for (const BranchPoint* p : all)
            values.insert(values.end(), {p->position.x, p->position.y, p->width});
        // One more random number is taken after the shape. It can match only if the shape also
        // left the shared sequence at the same place.
        values.push_back(static_cast<float>(std::rand()));   // the shared sequence goes on from the seed
        return values;
    };
    std::srand(7);
    const std::vector<float> first = shape();
    // A different outside seed must make no difference, since MakeShape applies the bolt's own
    // seed before it draws.
    std::srand(99);
    EXPECT_EQ(shape(), first) << "new shape each time 0: the seed is applied first";
    // Now the seed is not applied and the sequence simply runs on, so the next shape differs.
    bolt.newShapeEachTime.value = 1;
    EXPECT_NE(shape(), first);
}

TEST(GlowGeneratorTerms, LightningBrightnessByTheTimelineState)
{
    KR_LightningGN bolt = Bolt();
    bolt.timing.SetValue(TimelineRandom);
    ZEL_Timing* timeline = bolt.timing.Current();
    const struct {
        int state;
        float visibility;
        float intensity;
        float expected;
    } cases[] = {
        {TimelineFadingOut, 0.5f, 1.0f, 0.25f},
        {TimelineFadingIn, 0.1f, 1.0f, 1.0f},                     // the start is lit at once
        {TimelineFadingIn, 0.5f, 0.0f, (0.5f - 0.666f) * 3.0f},   // the ends wait
        {TimelineFadingIn, 0.95f, 0.1f, 1.0f},
        {TimelineHidden, 0.3f, 1.0f, 0.3f},
        {TimelineShown, 1.0f, 0.5f, 1.0f},                        // no flicker
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state * 100 + static_cast<int>(c.visibility * 100));
        timeline->state = c.state;
        timeline->visibility = c.visibility;
        EXPECT_NEAR(bolt.Brightness(c.intensity), c.expected, 1e-5f);
    }
    timeline->state = TimelineShown;
    bolt.flicker.SetValue(100);
    // Starting from the opposite extremes, both take the value of the first reading as long as it
    // lies between 0 and 1. A brightness that never changed would leave them equal and fail the
    // check below.
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 200; ++i) {
        // Each reading gets its own time, 0.05 s after the one before, from 0 to 9.95 s. The
        // visibility is still the 1 of the last case, so any change comes from the flicker.
        bolt.lastTime = static_cast<float>(i) * 0.05f;
        const float b = bolt.Brightness(1.0f);
        low = std::min(low, b);
        high = std::max(high, b);
    }
    EXPECT_LT(low + 0.1f, high) << "it flickers";
}
} // namespace
