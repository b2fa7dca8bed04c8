// The generator particles without a device: the processes and their gates, stepping a list, the rate counters,
// trail emission and the archive form of a particle list.
#include "support/MemoryWriteStream.h"

#include "effects/generator/GenParticle.h"
#include "effects/generator/KR_Bling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// Tests hand over a new process and never delete it; they reach it later through `processes`, in
// the order of adding, and cast it to its type.
GenParticle WithProcess(PProcess* process)
{
    GenParticle p;
    p.AddProcess(process);
    return p;
}

TEST(GenParticle, StartsWithTheDefaultChannelsAndCopiesCloneTheProcesses)
{
    const GenParticle at(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    const float expected[kGenChannels] = {0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < kGenChannels; ++i)
        EXPECT_EQ(at.channels[i], expected[i]) << "channel " << i;
    // The constructor starts `previous` at the given position, so a new particle has no path
    // behind it yet.
    EXPECT_EQ(at.previous, at.position);

    // The age is set by hand and the step is 0 long, so only the fade acts: at age 0.5 it has
    // added -0.5 of its -1.0. `amount` holds what is still to be added, which is the -0.5 the copy
    // must carry.
    GenParticle original = WithProcess(new PFade(ChannelAlpha, 0.0f, 1.0f, -1.0f));
    original.channels[ChannelAge] = 0.5f;
    original.ApplyProcesses(0.0f);   // half the ramp consumed
    GenParticle copy(original);
    ASSERT_EQ(copy.processes.size(), 1u);
    EXPECT_NE(copy.processes[0], original.processes[0]);
    EXPECT_FLOAT_EQ(static_cast<PFade*>(copy.processes[0])->amount, -0.5f) << "the running state is cloned";
}

TEST(GenParticle, AgeConstDiesInTheStepThatReachesItsLife)
{
    GenParticleList list;
    list.push_back(WithProcess(new PAgeConst(2.0f)));
    int steps = 0;
    // 0.25 is exact in binary, so the age reaches 2.0 in step 8 without rounding. The limit of 20
    // keeps a particle that never dies from hanging the test.
    while (!list.empty() && steps < 20) {
        StepParticleList(list, 0.25f);
        ++steps;
    }
    EXPECT_EQ(steps, 8);
}

TEST(GenParticle, FadeAddsItsWholeAmountAcrossItsWindow)
{
    // The channel starts at 1. In the second case the ages are 0.5, 1.0, 1.5, 2.0 and 2.5: nothing
    // is added up to the window's start at 1.0, then 0.5 in each of two steps, and nothing past
    // its end. With equal ends the whole 0.25 comes in the step that reaches age 0.5.
    const struct {
        const char* name;
        float t0, t1, amount, dt;
        std::vector<float> expected;   // the channel after each step
    } cases[] = {
        {"ramp over uneven steps", 0.0f, 1.0f, -1.0f, 0.25f, {0.75f, 0.5f, 0.25f, 0.0f, 0.0f}},
        {"window not begun", 1.0f, 2.0f, 1.0f, 0.5f, {1.0f, 1.0f, 1.5f, 2.0f, 2.0f}},
        {"equal ends add at once", 0.5f, 0.5f, 0.25f, 0.25f, {1.0f, 1.25f, 1.25f}},
        {"no amount", 0.0f, 1.0f, 0.0f, 0.5f, {1.0f, 1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The age process is added first because processes run in order: the fade must see the age
        // already advanced, or each expected value would come a step later. A life of 100 outlasts
        // every case.
        GenParticle p = WithProcess(new PAgeConst(100.0f));
        p.AddProcess(new PFade(ChannelAlpha, c.t0, c.t1, c.amount));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            p.ApplyProcesses(c.dt);
            EXPECT_NEAR(p.channels[ChannelAlpha], c.expected[i], 1e-5f) << "step " << i;
        }
    }
}

TEST(GenParticle, SteadyRunsOnlyStrictlyInsideItsLifeWindow)
{
    // The steady process stands before the life process, so it sees the life left by the step
    // before. Inside the window it adds 2.0 per second: 2.0 x 0.25 = 0.5, from 1.0 to 1.5.
    GenParticle p = WithProcess(new PSteady(5, 0.0f, 0.5f, 2.0f));
    p.AddProcess(new PLifeConst(1.0f));
    p.ApplyProcesses(0.25f);   // life 0 when the steady looks: not inside (0, 0.5)
    EXPECT_FLOAT_EQ(p.channels[5], 1.0f);
    p.ApplyProcesses(0.25f);   // life 0.25
    EXPECT_FLOAT_EQ(p.channels[5], 1.5f);
    p.ApplyProcesses(0.25f);   // life 0.5: the window is open
    EXPECT_FLOAT_EQ(p.channels[5], 1.5f);
}

TEST(GenParticle, KineticSpinAndLifeConst)
{
    GenParticle p = WithProcess(new PKinetic(D3DXVECTOR3(10.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 4.0f, 0.0f)));
    p.AddProcess(new PSpin(2.0f));
    p.AddProcess(new PLifeConst(0.5f));
    EXPECT_TRUE(p.ApplyProcesses(1.0f));
    EXPECT_FLOAT_EQ(p.position.x, 10.0f);
    // The acceleration counts within the step: 0.5 x 4 x 1 x 1 = 2, while the velocity ends at 4.
    // Moving by the final velocity would give 4 instead.
    EXPECT_FLOAT_EQ(p.position.y, 2.0f);
    EXPECT_FLOAT_EQ(static_cast<PKinetic*>(p.processes[0])->velocity.y, 4.0f);
    EXPECT_FLOAT_EQ(p.channels[ChannelAngle], 2.0f);
    // The argument of PLifeConst is life gained per second, so two steps of 1 s at 0.5 reach
    // exactly 1.0, and false reports the particle dead.
    EXPECT_FALSE(p.ApplyProcesses(1.0f)) << "life 1.0 is not below 1";
    EXPECT_FLOAT_EQ(p.position.x, 20.0f) << "every process runs even after one answered false";
}

TEST(GenParticle, StepRemovesTheDeadAtOnceKeepingTheOrder)
{
    GenParticleList list;
    for (float life : {1.0f, 0.1f, 2.0f, 0.1f}) {
        GenParticle p = WithProcess(new PAgeConst(life));
        // The x position carries the life as a label, so the checks below can tell which particles
        // survived and in what order.
        p.position.x = life;
        list.push_back(std::move(p));
    }
    list.emplace_back(D3DXVECTOR3(9.0f, 0.0f, 0.0f));   // no processes: never dies
    StepParticleList(list, 0.5f);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].position.x, 1.0f);
    EXPECT_EQ(list[1].position.x, 2.0f);
    EXPECT_EQ(list[2].position.x, 9.0f);
}

TEST(GenParticle, TwinkleFollowsTheRandomSequence)
{
    GenParticle p = WithProcess(new PTwinkle(ChannelScale, 0.0f, 2.0f, 0.0f));
    // The same seed gives the same numbers, so the test draws the two values first, seeds again
    // and predicts the step. This holds only while the process draws exactly in this order: first
    // the choice, then the amount.
    std::srand(7);
    const int r = std::rand();
    const int second = std::rand();
    std::srand(7);
    p.ApplyProcesses(0.1f);
    const PTwinkle& twinkle = *static_cast<PTwinkle*>(p.processes[0]);
    // Two in three draws leave the scale at its base 2.0 and pick a period between 0.2 and 2.5 s.
    // The others enlarge the scale by up to half and last 0.2 s.
    if (r % 3 != 0) {
        EXPECT_FLOAT_EQ(p.channels[ChannelScale], 2.0f);
        EXPECT_FLOAT_EQ(twinkle.period, static_cast<float>(second) / 32767.0f * 2.3f + 0.2f);
    } else {
        EXPECT_FLOAT_EQ(p.channels[ChannelScale], 2.0f * (1.0f + static_cast<float>(second) / 32767.0f * 0.5f));
        EXPECT_FLOAT_EQ(twinkle.period, 0.2f);
    }
    EXPECT_EQ(twinkle.elapsed, 0.0f);
    // Over many flickers the scale stays between the base and 1.5 x the base.
    for (int i = 0; i < 500; ++i) {
        p.ApplyProcesses(0.1f);
        EXPECT_GE(p.channels[ChannelScale], 2.0f);
        EXPECT_LE(p.channels[ChannelScale], 3.0f);
    }
}

TEST(GenParticle, BrownianSteersHomeOnceWhileOutside)
{
    MediaQuad region;
    region.SetRect(100.0f, 100.0f, D3DXVECTOR3(50.0f, 50.0f, 0.0f));
    UINTSclaleTo<float> scale(1), period(100), tau(1);   // no retarget within the test
    // The parameters hold addresses of the locals above, so those are declared before the particle
    // and outlive it.
    const BrownianOwnerParams owner{&region, &scale, &period, &tau};
    std::srand(3);
    GenParticle p(D3DXVECTOR3(500.0f, 50.0f, 0.0f));
    auto* brownian = new PBrownian(&owner);
    p.AddProcess(brownian);
    brownian->retargetTimer = 100.0f;
    p.ApplyProcesses(0.125f);
    const D3DXVECTOR3 firstSteer = brownian->steering;
    EXPECT_LT(firstSteer.x, 0.0f) << "towards the region's centre";
    EXPECT_EQ(brownian->inside, 0);
    p.ApplyProcesses(0.125f);
    EXPECT_EQ(brownian->steering, firstSteer) << "not restarted while it runs";
    // Step 1 began the steering and step 2 left it alone. These seven make eight steps after the
    // first, 8 x 0.125 = 1 s, which is the steering time.
    for (int i = 0; i < 7; ++i)
        p.ApplyProcesses(0.125f);
    EXPECT_EQ(brownian->steering, D3DXVECTOR3(0.0f, 0.0f, 0.0f)) << "ended after the steering time";
    p.ApplyProcesses(0.125f);
    EXPECT_NE(brownian->steering, D3DXVECTOR3(0.0f, 0.0f, 0.0f)) << "still outside: steering home again";
}

// The fraction is kept only until something is due, then dropped. Rate 2 at 0.25 s gathers 0.5 a
// frame, giving 0, 1, 0, 1. Rate 3 at 0.5 s gathers 1.5, gives 1 and loses the 0.5, so it never
// reaches 2.
TEST(GenParticle, PerSecondCounterKeepsTheFractionUntilAWholeOneIsDue)
{
    const struct {
        unsigned int rate;
        float step;
        std::vector<int> expected;
    } cases[] = {
        {2, 0.25f, {0, 1, 0, 1, 0, 1}},
        {3, 0.5f, {1, 1, 1, 1}},
        {0, 0.5f, {0, 0}},
    };
    for (const auto& c : cases) {
        PerSecondCounter counter(c.rate);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(counter.CountDue(c.step * static_cast<float>(i + 1)), c.expected[i])
                << "rate " << c.rate << " frame " << i;
    }
}

TEST(GenParticle, CountersStayBoundedForHugeRatesAndTimes)
{
    // The rate fits an unsigned int but not an int, and its product with the time is far beyond
    // both, so the count must be limited before it becomes an int.
    PerSecondCounter counter(4000000000u, 1000.0f);
    EXPECT_EQ(counter.CountDue(1.0e6f), kMaxParticlesPerStep);
    PerSecondCounterRnd random(4000000000u, 1000.0f);
    for (int i = 0; i < 20; ++i) {
        const int n = random.CountDueRandom(1.0e6f * static_cast<float>(i + 1));
        EXPECT_GE(n, 0);
        EXPECT_LE(n, kMaxParticlesPerStep);
    }
    PerSecondCounterRnd none(0u);
    // Finds the second number of the sequence, then seeds again. If the counter draws once even at
    // rate 0, the next std::rand() gives that second number.
    std::srand(5);
    std::rand();
    const int second = std::rand();
    std::srand(5);
    EXPECT_EQ(none.CountDueRandom(1.0f), 0);
    EXPECT_EQ(std::rand(), second) << "a value is drawn also for m = 0";
}

// Copies one channel and adds no processes, so whatever else the trail particles hold comes from
// EmitTrails itself.
class TrailsGenerator : public KR_Bling {
public:
    void InitParticle(GenParticle& p, const GenParticle& parent) override { p.channels[7] = parent.channels[7]; }
};

TEST(GenParticle, TrailsFillThePathBetweenThePreviousAndTheCurrentPosition)
{
    TrailsGenerator g;
    g.trails.value = 1;
    g.rate.SetValue(3);
    GenParticle parent(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // Only `position` moves; `previous` keeps the origin from the constructor, and the two are the
    // ends of the path to fill.
    parent.position = D3DXVECTOR3(40.0f, 80.0f, 4.0f);
    parent.channels[7] = 0.25f;
    g.live.push_back(parent);
    g.EmitTrails(1.0f);
    ASSERT_EQ(g.trailParticles.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Three particles divide the path into four parts and both ends stay free: (10, 20, 1),
        // (20, 40, 2) and (30, 60, 3). Quarters are exact in binary, so the positions can be
        // compared for equality.
        const float f = static_cast<float>(i + 1) / 4.0f;
        EXPECT_EQ(g.trailParticles[i].position, D3DXVECTOR3(40.0f * f, 80.0f * f, 4.0f * f));
        EXPECT_EQ(g.trailParticles[i].channels[7], 0.25f) << "from the particle that left it";
    }
    // The emission moves `previous` up to the current position, so the next one starts where this
    // one ended and covers no stretch twice.
    EXPECT_EQ(g.live[0].previous, g.live[0].position);

    g.trails.value = 0;
    g.live[0].position.x = 100.0f;
    g.EmitTrails(2.0f);
    EXPECT_EQ(g.trailParticles.size(), 3u);
    EXPECT_EQ(g.live[0].previous.x, 40.0f) << "without trails the previous positions stay";
}

TEST(GenParticle, BaseInitParticleFadesOverItsLifeAtARandomSpeed)
{
    TrailsGenerator g;
    g.life.SetValue(2);
    g.speed.SetValue(0);
    GenParticle parent;
    parent.channels[ChannelAlpha] = 0.5f;
    GenParticle p;
    // The qualified name calls the base version past the override in TrailsGenerator.
    g.KR_ParticleGenerator::InitParticle(p, parent);
    ASSERT_EQ(p.processes.size(), 3u);
    EXPECT_EQ(p.channels[ChannelAlpha], 0.5f);
    // The kinetic process is the third one added, and the cast depends on that order. Speed 0
    // makes the velocity zero whatever direction is drawn.
    EXPECT_EQ(static_cast<PKinetic*>(p.processes[2])->velocity, D3DXVECTOR3(0.0f, 0.0f, 0.0f)) << "speed 0";
    GenParticleList list{p};
    StepParticleList(list, 1.0f);
    ASSERT_EQ(list.size(), 1u);
    // The fade takes 1.0 over the life of 2 s, whatever alpha the parent had, so one second
    // removes 0.5 and a particle that began at 0.5 is already invisible at half its life.
    EXPECT_FLOAT_EQ(list[0].channels[ChannelAlpha], 0.0f) << "half the life fades by half the amount";
    StepParticleList(list, 1.0f);
    EXPECT_TRUE(list.empty());
}

TEST(GenParticle, ListArchiveFormIsPositionsOnly)
{
    GenParticleList list;
    list.push_back(WithProcess(new PSpin(1.0f)));
    list.back().position = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    list.back().channels[ChannelScale] = 7.0f;
    testsupport::ArchiveWriter writer;
    WriteGenParticles(writer.Archive(), list);
    // Four bytes for the count and three floats of four bytes for the position; the scale of 7 and
    // the spin are not written.
    EXPECT_EQ(writer.Bytes().size(), 4u + 12u);

    testsupport::ArchiveReader reader(writer.Bytes());
    // Starts with one particle, so that appending can be told from replacing.
    GenParticleList back(1);
    ReadGenParticles(reader.Archive(), back);
    ASSERT_EQ(back.size(), 2u) << "reading appends";
    EXPECT_EQ(back[1].position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    // Only the position is read into a default particle, so `previous` stays at the origin instead
    // of matching the position as it does after construction from a position.
    EXPECT_EQ(back[1].previous, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(back[1].channels[ChannelScale], 1.0f);
    EXPECT_TRUE(back[1].processes.empty());

    testsupport::ArchiveWriter huge;
    // The archive ends right after this count, so not even one position follows it. The reader has
    // to fail without adding particles or making room for two billion of them.
    huge.Archive()->WriteInt(0x7FFFFFFF);
    testsupport::ArchiveReader hugeReader(huge.Bytes());
    GenParticleList none;
    ReadGenParticles(hugeReader.Archive(), none);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(hugeReader.Archive().Failed()) << "a count beyond the bytes fails the archive";
}
} // namespace
