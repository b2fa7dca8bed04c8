// Rain on glass without a device: its record, the landing, the slide, the merge, the edge and the population.
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "effects/particle/KR_RainOnGlass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using testsupport::ArchiveWriter;

namespace {

// A rain layer whose drops are 10 design pixels across, falling down the screen, over a 200 x 100 pane.
struct Rain {
    // By default the drops stand still: gravity 0 gives no slide, and 270 degrees points the rain
    // straight down the screen. The emission rate is 0, so the layer holds just the drops a test
    // places itself. The pane's corners are set before the edge routine is made.
    explicit Rain(unsigned gravity = 0, unsigned degrees = 270)
    {
        layer.settings.size.value = 10;
        layer.gravity.SetValue(gravity);
        layer.direction.SetValue(degrees);
        MediaQuad& q = layer.emitter.geometry.region;
        q.corners[0].value = D3DXVECTOR3(0, 0, 0);
        q.corners[1].value = D3DXVECTOR3(0, 100, 0);
        q.corners[2].value = D3DXVECTOR3(200, 0, 0);
        q.corners[3].value = D3DXVECTOR3(200, 100, 0);
        layer.emitter.counter.rate.SetValue(0);
        layer.MakeEdgeRoutine();
    }
    // A drop landing at the point, of the given kind's size class (large or small).
    ParticleRef& Land(const D3DXVECTOR3& at, bool large)
    {
        // InitDrop settles the size class itself, so a drop of the wrong class is thrown away and
        // another made until one fits. The list is cleared each time round and holds a single drop
        // on return. The reference points into that list, so it is good only until the next Land
        // or Clear.
        for (;;) {
            layer.particles.Clear();
            ParticleRef& drop = layer.particles.AddNew(at);
            layer.InitDrop(*drop);
            if (((drop->flags & DropLarge) != 0) == large)
                return drop;
        }
    }
    // A drop that has landed already.
    ParticleRef Landed(const D3DXVECTOR3& at, bool large)
    {
        // The handle is returned by value and shares the particle, so the drop outlives the next
        // Land, which clears the list. One step of the whole landing time puts it on its point.
        ParticleRef drop = Land(at, large);
        drop->Step(IPR_RainFall::kDuration);
        return drop;
    }
    KR_RainOnGlass layer;
};

} // namespace

TEST(RainOnGlassTest, RecordIsRateQuadGravityDirectionThenTheParticleBlock)
{
    KR_RainOnGlass layer;
    layer.emitter.counter.rate.SetValue(250);
    // Corner and coordinate values differ from one another, so a swapped pair would change the
    // bytes: corner 3 is (3 x 10, 3 x 20 + 1, 0.5) = (30, 61, 0.5).
    for (int i = 0; i < 4; ++i)
        layer.emitter.geometry.region.corners[i].value = D3DXVECTOR3(i * 10.0f, i * 20.0f + 1, 0.5f);
    layer.gravity.SetValue(40);
    layer.direction.SetValue(300);
    layer.settings.size.value = 12;

    ArchiveWriter expected;
    KR_IOF_Archive& a = expected.Archive();
    a.WriteBlockHeader(L"KR_RainOnGlass", 1);
    a->WriteUInt(250);
    for (int i = 0; i < 4; ++i)
        for (float f : {i * 10.0f, i * 20.0f + 1, 0.5f})
            a->WriteFloat(f);
    a->WriteUInt(40);
    a->WriteUInt(300);
    // The layer's own values are spelled out above by hand; the particle block comes from the base
    // class's Save, so here only its place in the record is tested, not its contents.
    layer.ZEL_ParticleSystemCtrl::Save(a);
    EXPECT_EQ(testsupport::SaveToBytes(layer), expected.Bytes());

    auto back = testsupport::ReadBack<KR_RainOnGlass>(expected.Bytes());
    ASSERT_NE(back, nullptr) << "registered under its tag";
    EXPECT_FLOAT_EQ(back->emitter.counter.rate.cached, 50.0f) << "drops per second = stored x 0.2";
    EXPECT_EQ(back->emitter.geometry.region.corners[3].value, D3DXVECTOR3(30, 61, 0.5f));
    EXPECT_FLOAT_EQ(back->gravity.cached, 40.0f);
    // The cosine of 300 degrees is 0.5 and its sine -0.866; y grows downwards on the screen, so
    // the sine changes sign and the axis is (0.5, 0.866).
    const D3DXVECTOR3 axis = back->Axis();
    EXPECT_NEAR(axis.x, 0.5f, 1e-5f) << "the direction's vectors follow the stored degrees";
    EXPECT_NEAR(axis.y, std::sqrt(3.0f) / 2.0f, 1e-5f) << "300 degrees points down and right on the screen";
    EXPECT_EQ(back->settings.size.value, 12u);
    EXPECT_EQ(back->PrewarmSeconds(), 15.0f);
    EXPECT_EQ(testsupport::SaveToBytes(*back), expected.Bytes());
}

TEST(RainOnGlassTest, ADropLandsWithinPointOneFiveSecondsFromTenSizesUpTheRain)
{
    Rain rain;
    ParticleRef& drop = rain.Land(D3DXVECTOR3(50, 40, 0), true);
    // The size is 10, so the drop starts 100 pixels up the rain: 40 - 100 = -60, outside the pane.
    EXPECT_EQ(drop->position, D3DXVECTOR3(50, -60, 0)) << "moved back against the rain by size x 10";
    EXPECT_EQ(drop->opacity, 0.0f);
    EXPECT_TRUE(drop->flags & DropFallingIn);
    // Half of the 0.15 s covers half of the 100 pixels, from -60 to -10, and the opacity rises in
    // step with it.
    ASSERT_TRUE(drop->Step(0.075f));
    EXPECT_TRUE(drop->flags & DropFallingIn) << "still landing after 0.075 s";
    EXPECT_NEAR(drop->position.y, -10.0f, 1e-3f) << "half way";
    EXPECT_NEAR(drop->opacity, 0.5f, 1e-5f);
    ASSERT_TRUE(drop->Step(0.075f));
    EXPECT_FALSE(drop->flags & DropFallingIn) << "landed after 0.15 s";
    EXPECT_EQ(drop->position, D3DXVECTOR3(50, 40, 0));
    EXPECT_EQ(drop->opacity, 1.0f);
}

TEST(RainOnGlassTest, ALandingEndedByOneLongStepEndsOnTheLandingPoint)
{
    // With 0.1 the second step runs past the 0.15 s, with 0.2 the first one does. Unclamped, 0.2 s
    // would carry the drop 133 pixels, from -96 to about 37 instead of 4. The drop is small and
    // without gravity, so a step after the landing must leave it where it is.
    for (float dt : {0.1f, 0.2f}) {
        Rain rain;
        ParticleRef& drop = rain.Land(D3DXVECTOR3(50, 4, 0), false);
        bool alive = true;
        // The short circuit keeps a drop that has died from being stepped again.
        for (int i = 0; i < 2; ++i)
            alive = alive && drop->Step(dt);
        ASSERT_TRUE(alive) << "a drop landing near the pane's upper edge lives: " << dt;
        EXPECT_FALSE(drop->flags & DropFallingIn);
        EXPECT_EQ(drop->position, D3DXVECTOR3(50, 4, 0)) << dt;
    }
}

TEST(RainOnGlassTest, TwoStepsPerFrameLandADropInHalfTheFrames)
{
    Rain rain;
    rain.layer.emitter.counter.rate.SetValue(5000);  // 1000 a second: about 75 in the first step
    rain.layer.settings.size.value = 0;             // no merging
    rain.layer.Simulate(0.075f);
    // With the rate back at 0 the second frame only moves the drops already there; new ones would
    // still be falling in and fail the loop below.
    rain.layer.emitter.counter.rate.SetValue(0);
    ASSERT_GT(rain.layer.particles.size(), 50u);
    for (const ParticleRef& drop : rain.layer.particles)
        EXPECT_TRUE(drop->flags & DropFallingIn) << "new drops are not stepped in the step that makes them";
    rain.layer.Simulate(0.075f);  // 0.15 s of particle time in one frame
    for (const ParticleRef& drop : rain.layer.particles)
        EXPECT_FALSE(drop->flags & DropFallingIn);
}

TEST(RainOnGlassTest, LargeDropsSlideDownTheRainAndShrinkWhileSmallOnesStay)
{
    struct Case {
        const char* what;
        unsigned gravity;
        unsigned degrees;
        bool large;
        bool slides;
    };
    // Sliding takes both a large drop and gravity; the second and third case each take one of them
    // away.
    const Case cases[] = {
        {"large drop, gravity 300 down", 300, 270, true, true},
        {"large drop without gravity", 0, 270, true, false},
        {"small drop, gravity 300", 300, 270, false, false},
    };
    for (const Case& c : cases) {
        Rain rain(c.gravity, c.degrees);
        ParticleRef drop = rain.Landed(D3DXVECTOR3(100, 10, 0), c.large);
        // Position and size are noted after the landing, so the second of steps below (20 x 0.05
        // s) shows the slide alone. The rain falls straight down, so x must hold.
        const D3DXVECTOR3 start = drop->position;
        const float size = drop->scale;
        for (int i = 0; i < 20; ++i)
            drop->Step(0.05f);
        if (c.slides) {
            EXPECT_GT(drop->position.y, start.y + 1.0f) << c.what;
            EXPECT_NEAR(drop->position.x, start.x, 1e-3f) << c.what;
            EXPECT_LT(drop->scale, size) << c.what << ": shrinks as it slides";
        } else {
            EXPECT_EQ(drop->position, start) << c.what;
            EXPECT_EQ(drop->velocity, D3DXVECTOR3(0, 0, 0)) << c.what;
            EXPECT_EQ(drop->scale, size) << c.what;
        }
    }
}

TEST(RainOnGlassTest, TheMergeAnswersFollowTheTwoDropsFlags)
{
    struct Case {
        int upper;
        int lower;
        bool answer;
        bool merges;
    };
    // Two drops merge only when neither is merging or falling in already. When they don't, the
    // answer tells which one was busy: true for the lower, false for the upper. It is false for a
    // merge too, so the answer alone doesn't show that one began.
    const Case cases[] = {
        {0, 0, false, true},
        {DropMerging, 0, false, false},
        {DropFallingIn, 0, false, false},
        {0, DropMerging, true, false},
        {0, DropFallingIn, true, false},
        {DropLarge, DropLarge, false, true},
    };
    for (const Case& c : cases) {
        InnerParticleList list;
        ParticleRef& a = list.AddNew(D3DXVECTOR3(0, 0, 0));
        ParticleRef& b = list.AddNew(D3DXVECTOR3(0, 1, 0));
        a->flags = c.upper;
        b->flags = c.lower;
        a->velocity = D3DXVECTOR3(1, 2, 0);
        EXPECT_EQ(PRA_RainMerge::Shared()->Do(*a, b), c.answer) << c.upper << " " << c.lower;
        // An upper drop that came in with DropMerging still carries the flag, so only a newly set
        // one counts as a merge. A merge also gives the upper drop one routine and stops it.
        EXPECT_EQ((a->flags & DropMerging) != 0 && !(c.upper & DropMerging), c.merges);
        EXPECT_EQ(a->routines.size(), c.merges ? 1u : 0u);
        if (c.merges) {
            EXPECT_EQ(a->velocity, D3DXVECTOR3(0, 0, 0));
        }
    }
}

TEST(RainOnGlassTest, AMergedDropGlidesIntoTheLowerOneWhichGrowsToTheCubeRootOfTheSummedCubes)
{
    struct Case {
        float upper;
        float lower;
        float merged;
    };
    // Volumes add up: 0.216 + 0.343 = 0.559, whose cube root is about 0.824. The last case would
    // come to about 1.397 but is held at the limit of 1.3.
    const Case cases[] = {{0.6f, 0.7f, std::cbrt(0.6f * 0.6f * 0.6f + 0.7f * 0.7f * 0.7f)},
                          {1.0f, 1.0f, std::cbrt(2.0f)},
                          {1.2f, 1.0f, 1.3f}};
    for (const Case& c : cases) {
        Rain rain;
        ParticleRef b = rain.Landed(D3DXVECTOR3(100, 54, 0), false);
        ParticleRef a = rain.Landed(D3DXVECTOR3(100, 50, 0), false);
        // The second Landed cleared the first drop out of the list, so both are put back by hand,
        // the lower one first. They lie 4 pixels apart at a size of 10, near enough to merge.
        rain.layer.particles.Clear();
        rain.layer.particles.PushBack(b);
        rain.layer.particles.PushBack(a);
        a->scale = c.upper;
        b->scale = c.lower;
        // A skewed orientation to start with, so that the upright one expected after the merge is
        // seen to be set.
        b->orientation._12 = 0.5f;
        rain.layer.Emit(0.0f, rain.layer.particles);  // the neighbour pass, no new drops
        ASSERT_TRUE(a->flags & DropMerging) << "the upper drop is swallowed";
        EXPECT_FALSE(b->flags & DropMerging);
        // Three steps make 0.09 s of the 0.1 s glide, nine tenths of the 4 pixels: y is 53.6. Each
        // step scales the opacity by the time left after it over the time left before it, which
        // leaves 0.1 in the end.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(a->Step(0.03f)) << "still gliding at " << (i + 1) * 0.03f << " s";
        EXPECT_NEAR(a->opacity, 0.1f, 1e-3f) << "faded as it glides: 0.7 x 0.4 / 0.7 x 0.1 / 0.4";
        EXPECT_NEAR(a->position.y, 54.0f - 4.0f * 0.1f, 1e-3f);
        EXPECT_FALSE(a->Step(0.03f)) << "gone after 0.1 s";
        EXPECT_NEAR(b->scale, c.merged, 1e-5f);
        EXPECT_TRUE(b->flags & DropLarge) << "the lower drop now slides";
        EXPECT_EQ(b->atlasCell[2], 0.0f);
        EXPECT_EQ(b->atlasCell[3], 0.0f);
        EXPECT_EQ(b->orientation._12, 0.0f) << "upright";
    }
}

TEST(RainOnGlassTest, DropsDieOnLeavingThePaneButNotWhileLanding)
{
    // The drop slides by itself from 5 pixels above the bottom edge and has up to 5 s to leave the
    // pane.
    Rain rain(300);
    ParticleRef large = rain.Landed(D3DXVECTOR3(100, 95, 0), true);
    bool died = false;
    for (int i = 0; i < 100 && !died; ++i)
        died = !large->Step(0.05f);
    EXPECT_TRUE(died) << "slid out of the pane's bottom edge";
    EXPECT_GT(large->position.y, 98.0f);

    // Landing on y = 5 begins at -95. After 0.05 s the drop is a third of the way, near -62, still
    // outside the pane and yet alive.
    ParticleRef landing = rain.Land(D3DXVECTOR3(100, 5, 0), false);
    ASSERT_LT(landing->position.y, 0.0f) << "starts above the pane";
    EXPECT_TRUE(landing->Step(0.05f)) << "a drop still landing is not killed outside";
}

TEST(RainOnGlassTest, PrewarmsFifteenSecondsAndKeepsTheDropsToOneBatch)
{
    Rain rain;
    rain.layer.settings.size.value = 0;
    rain.layer.emitter.counter.rate.SetValue(50);  // 10 a second
    rain.layer.Reset();
    // A stored 50 is 10 drops a second, so the 15 s run by Reset make 150; the tolerance leaves
    // room for rounding in the emission.
    EXPECT_NEAR(static_cast<double>(rain.layer.particles.size()), 150.0, 5.0) << "15 s of drops";

    // This asks for over 200 million drops a second, some 43 million in a single step, so the
    // population must stop at the cap and stay there through the later steps.
    rain.layer.emitter.counter.rate.SetValue(1u << 30);
    for (int i = 0; i < 4; ++i)
        rain.layer.Simulate(0.2f);
    EXPECT_EQ(rain.layer.particles.size(), static_cast<std::size_t>(KR_RainOnGlass::kMaxDrops));
}

TEST(RainOnGlassTest, AnyStoredRotationSpreadGivesAFiniteAngle)
{
    for (unsigned spread : {0u, 30u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Rain rain;
        rain.layer.settings.rotationAngle.value = 10;
        rain.layer.settings.rotationSpread.value = spread;
        ParticleRef drop = rain.Land(D3DXVECTOR3(10, 10, 0), false);
        // The angle is read back from the matrix's first row. atan2 answers within -180 to 180
        // degrees, so it can be compared only for small spreads: 10 +/- 30 stays between -20 and
        // 40. The huge spreads are checked just for a finite result.
        const float angle = std::atan2(drop->orientation._12, drop->orientation._11) * 180.0f / 3.1415927f;
        EXPECT_TRUE(std::isfinite(drop->orientation._11)) << spread;
        if (spread <= 30u) {
            EXPECT_LE(std::fabs(angle - 10.0f), static_cast<float>(spread) + 1e-3f) << spread;
        }
    }
}
