// Smoke, the explosion and the static, wandering and path animations without a device: records of every version
// read back through their readers, the explosion's legacy timing, its seeded noise replay and fade, the smoke's
// wind, pre-run and puffs, the picture frame clock, the wandering sprites' count and bounds, and path travel.
#include "GeneratorRecordSupport.h"

#include "effects/generator/KR_BrownAnimation.h"
#include "effects/generator/KR_ExplosionConstructor.h"
#include "effects/generator/KR_PathAnimtion.h"
#include "effects/generator/KR_Smoke.h"
#include "effects/generator/KR_StaticAnimation.h"
#include "params/Random01.h"
#include "scene/SpriteParticle.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
// The fixture adds nothing of its own; it gives these tests a suite name over the shared generator
// record support.
class SpriteGeneratorRecords : public gentest::GeneratorRecords
{
};

// Builds a version 1 explosion record by hand, since Save is only used here for the base part. The
// write order is the format: header, five look values, five timing values, seed, pattern flag,
// colour, then the base class's fields. A value added or moved here shifts everything the reader
// takes after it.
std::vector<unsigned char> ExplosionV1(const std::array<unsigned int, 5>& timing)
{
    testsupport::ArchiveWriter writer;
    KR_IOF_Archive& a = writer.Archive();
    a.WriteBlockHeader(L"KR_ExplosionConstructor", 1);
    for (unsigned int v : {30u, 20u, 10u, 90u, 60u})   // noise 1 to 3, drift direction and speed
        a->WriteUInt(v);
    for (unsigned int u : timing)
        a->WriteUInt(u);
    a->WriteUInt(7);      // seed
    a->WriteInt(1);       // new pattern
    a->WriteInt(0x00FF00);
    // The call names the base class's Save, so only the base part follows the hand-written fields
    // and no second set of explosion fields is written. Size 120 differs from the default 250, so
    // reading it back shows that the reader reached the base part at the right place.
    KR_ExplosionConstructor base;
    base.spriteSize.SetValue(120);
    base.KR_StatBaseFXCtrl::Save(a);
    return writer.Bytes();
}

TEST_F(SpriteGeneratorRecords, ExplosionRecordsOfEveryVersion)
{
    KR_ExplosionConstructor defaults;
    EXPECT_FLOAT_EQ(defaults.noise1.cached, 0.79f);
    EXPECT_FLOAT_EQ(defaults.noise2.cached, 0.15f);
    EXPECT_FLOAT_EQ(defaults.noise3.cached, 0.42f);
    EXPECT_FLOAT_EQ(defaults.driftSpeed.cached, 0.25f);
    EXPECT_EQ(defaults.spriteSize.value, 250u);
    // The first call gives the clock its starting time, and the second is a step of 0.1 s, which
    // at 2 per second adds 0.2.
    defaults.AdvanceViewClock(0.0f);
    defaults.AdvanceViewClock(0.1f);
    EXPECT_NEAR(defaults.clockTotal, 0.2f, 1e-6f) << "the sprite clock runs at 2 per second";

    KR_ExplosionConstructor e;
    e.noise1.SetValue(30);
    e.noise2.SetValue(20);
    e.noise3.SetValue(10);
    e.driftDirection.SetValue(90);
    e.driftSpeed.SetValue(60);
    e.seed.value = 1234;
    e.newPattern.value = 1;
    e.colour2.value = 0x00FF00;
    e.centre.SetValue(D3DXVECTOR3(11.0f, 22.0f, 0.0f));
    e.name = L"boom";
    auto back = testsupport::ReadBack<KR_ExplosionConstructor>(e);
    ASSERT_NE(back, nullptr);
    // The cached values are worked out from the stored ones. Noise 1 is inverted, 30 giving 1 -
    // 0.3 = 0.7, while noise 2 and 3 are plain hundredths. A drift speed of 60 gives 0.3, a
    // two-hundredth per unit.
    EXPECT_FLOAT_EQ(back->noise1.cached, 0.7f);
    EXPECT_FLOAT_EQ(back->noise2.cached, 0.2f);
    EXPECT_FLOAT_EQ(back->noise3.cached, 0.1f);
    EXPECT_EQ(back->driftDirection.value, 90u);
    EXPECT_NEAR(back->driftDirection.axisX.y, 1.0f, 1e-6f) << "the vectors follow the degrees";
    EXPECT_FLOAT_EQ(back->driftSpeed.cached, 0.3f);
    EXPECT_EQ(back->seed.value, 1234u);
    EXPECT_EQ(back->newPattern.value, 1);
    EXPECT_EQ(back->colour2.value, 0x00FF00ul);
    EXPECT_EQ(back->centre.value, D3DXVECTOR3(11.0f, 22.0f, 0.0f));
    EXPECT_EQ(back->name, L"boom");
    EXPECT_EQ(back->timing.value, 0) << "a new record keeps its own timeline";

    // Version 1: the five old timing values (milliseconds) become a random timeline in hundredths.
    bool clean = false;
    // The five timing values are, in order, fade in, shown, fade out and two parts of the hidden
    // time.
    auto old = testsupport::ReadFaulty<KR_ExplosionConstructor>(ExplosionV1({500, 2000, 300, 1000, 1500}), &clean);
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(old->seed.value, 7u);
    EXPECT_EQ(old->spriteSize.value, 120u);
    EXPECT_EQ(old->timing.value, TimelineRandom);
    auto* random = dynamic_cast<ZEL_RandomTimeLine*>(old->timing.Current());
    ASSERT_NE(random, nullptr);
    // Milliseconds are divided by 10, and the two hidden parts are added first: (1000 + 1500) / 10
    // = 250. Shown is 2000 / 10 = 200, fade in 500 / 10 = 50 and fade out 300 / 10 = 30. Low and
    // high are equal, so the random timeline has no spread and keeps the old fixed periods.
    EXPECT_EQ(random->hidden.low.value, 250u);
    EXPECT_EQ(random->hidden.high.value, 250u);
    EXPECT_EQ(random->shown.low.value, 200u);
    EXPECT_EQ(random->shown.high.value, 200u);
    EXPECT_EQ(random->fadeIn.value, 50u);
    EXPECT_EQ(random->fadeOut.value, 30u);

    // The hidden sum never wraps.
    old = testsupport::ReadFaulty<KR_ExplosionConstructor>(ExplosionV1({0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}), &clean);
    ASSERT_NE(old, nullptr);
    random = dynamic_cast<ZEL_RandomTimeLine*>(old->timing.Current());
    ASSERT_NE(random, nullptr);
    // Twice 4294967295 is 8589934590, and a tenth of that is 858993459. A sum in 32 bits would
    // wrap to 4294967294 and give 429496729.
    EXPECT_EQ(random->hidden.low.value, 858993459u);
}

TEST_F(SpriteGeneratorRecords, ExplosionReplaysItsSeededNoiseAfterEveryHiddenPeriod)
{
    KR_ExplosionConstructor e;
    e.seed.value = 99;
    // The expected offsets are drawn here from the same seed. Separate declarators are evaluated
    // from left to right, so x comes before y in each pair; as two arguments of one call their
    // order would be unspecified.
    std::srand(99);
    const float x1 = Random01(), y1 = Random01(), x2 = Random01(), y2 = Random01();
    std::vector<D3DXVECTOR2> runs[2];
    for (auto& run : runs) {
        // Reset has to start the seeded sequence again, otherwise the second run would go on with
        // the fifth pair instead of repeating the first.
        e.Reset();
        for (int i = 0; i < 4; ++i) {
            e.DrawNextOffsets();
            run.push_back(e.nextOffsets);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0][0], D3DXVECTOR2(x1, y1));
    EXPECT_EQ(runs[0][1], D3DXVECTOR2(x2, y2));

    // Each whole second of the sprite clock the previous offsets take the next ones' values.
    e.Reset();
    e.DrawNextOffsets();
    const D3DXVECTOR2 first = e.nextOffsets;
    // At 1.5 the clock has passed whole second 1, so FrameVariables does more than read: it moves
    // the next offsets into the previous ones, draws the second pair and remembers second 1. The
    // shader time is the fraction left, 0.5. Calling it again within the same second should
    // therefore not be confused with this first call.
    e.clockTotal = 1.5f;
    const ExplosionVariables v = e.FrameVariables();
    EXPECT_FLOAT_EQ(v.time[0], 0.5f);
    EXPECT_FLOAT_EQ(v.noiseParams[0], 0.79f);
    EXPECT_EQ(e.previousOffsets, first);
    EXPECT_EQ(e.nextOffsets, D3DXVECTOR2(x2, y2));
    EXPECT_EQ(e.lastWholeSecond, 1.0f);
}

TEST_F(SpriteGeneratorRecords, ExplosionGrowsInAndRestartsWhileHidden)
{
    KR_ExplosionConstructor e;
    e.centre.SetValue(D3DXVECTOR3(40.0f, 30.0f, 0.0f));
    // The test sets state and visibility on the timeline directly instead of running it, so each
    // case is independent of the timeline's periods.
    ZEL_Timing& timeline = *e.timing.Current();
    SpriteParticle sprite;
    // The full half size is the default 250 / 2 = 125. While fading in it starts at a quarter and
    // grows with visibility, so 0.2 gives 125 x (0.15 + 0.25) = 50. Life is 5 x visibility, held
    // at 1. The hidden case must stay last, because the checks after the loop read the state it
    // leaves.
    const struct {
        int state;
        float visibility;
        float half;
        float life;
    } cases[] = {
        {TimelineShown, 1.0f, 125.0f, 0.5f},     // life left as it was
        {TimelineFadingIn, 0.1f, 40.625f, 0.5f}, // 125 x (0.1 x 0.75 + 0.25), life 5 x 0.1
        {TimelineFadingIn, 0.2f, 50.0f, 1.0f},   // life already full
        {TimelineFadingIn, 1.0f, 125.0f, 1.0f},
        {TimelineHidden, 0.0f, 0.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.half);
        // Life is set back for each case, so 0.5 afterwards in the shown and hidden cases means
        // that MoveSprite left it alone.
        sprite.life = 0.5f;
        timeline.state = c.state;
        timeline.visibility = c.visibility;
        e.AdvanceViewClock(e.clockLast + 0.1f);
        e.MoveSprite(sprite);
        EXPECT_EQ(sprite.position, D3DXVECTOR3(40.0f, 30.0f, 0.0f));
        EXPECT_FLOAT_EQ(sprite.halfWidth, c.half);
        EXPECT_FLOAT_EQ(sprite.halfHeight, c.half);
        EXPECT_FLOAT_EQ(sprite.life, c.life);
    }
    // The earlier cases moved the clock on by 0.1 s each, so a total of 0 shows that hiding put it
    // back.
    EXPECT_EQ(e.driftSpeed.total, 0.0f) << "the explosion clock stays at 0 while hidden";
    EXPECT_EQ(e.replayIndex, 1);

    // Fading out burns it away through phase_3rd; fading in holds it back through phase_1st.
    timeline.state = TimelineFadingOut;
    // At visibility 0.25 the burnt part is 1 - 0.25 = 0.75 and the rest 0.25. The same visibility
    // while fading in gives a phase_1st of 2 x 0.75 = 1.5. Only one of the two phases is in use at
    // a time, and the other must be 0.
    timeline.visibility = 0.25f;
    ExplosionVariables v = e.FrameVariables();
    EXPECT_FLOAT_EQ(v.phase3rd[0], 0.75f);
    EXPECT_FLOAT_EQ(v.phase3rd[1], 0.25f);
    EXPECT_EQ(v.phase1st, 0.0f);
    timeline.state = TimelineFadingIn;
    v = e.FrameVariables();
    EXPECT_FLOAT_EQ(v.phase1st, 1.5f);
    EXPECT_EQ(v.phase3rd[0], 0.0f);
}

TEST_F(SpriteGeneratorRecords, SmokeRecordWindAndPuffs)
{
    KR_Smoke smoke;
    // Stored wind runs around 50, two units of acceleration per step: 80 gives (80 - 50) x 2 = 60,
    // and the default -100 lies at the far negative end.
    EXPECT_FLOAT_EQ(smoke.wind.cached, -100.0f);
    smoke.wind.SetValue(50);
    EXPECT_FLOAT_EQ(smoke.wind.cached, 0.0f) << "50 is no wind";
    smoke.wind.SetValue(80);
    smoke.originLife.SetValue(25);   // 1 s
    smoke.originRate.value = 10;
    smoke.originSize.value = 40;
    smoke.direction.SetValue(90);
    smoke.direction.spread.value = 20;
    smoke.origin.value = D3DXVECTOR3(5.0f, 6.0f, 0.0f);
    smoke.images = {KR_ImageFileLink(ResourceKey(L"C:\\puff.png", 3))};
    auto back = testsupport::ReadBack<KR_Smoke>(smoke);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->wind.cached, 60.0f);
    EXPECT_FLOAT_EQ(back->originLife.cached, 1.0f);
    EXPECT_EQ(back->originRate.value, 10u);
    EXPECT_EQ(back->direction.spread.value, 20u);
    EXPECT_EQ(back->origin.value, D3DXVECTOR3(5.0f, 6.0f, 0.0f));
    ASSERT_EQ(back->images.size(), 1u);

    // A puff: wind as acceleration, growing from 0.5 by 1 / L, fading in at 5 x visibility during the first fifth
    // of its life and out at 1 per second; the spin is drawn before the turn of its axes.
    std::srand(3);
    std::unique_ptr<OriginParticle> puff = back->NewOriginParticle();
    // The seed is set again to repeat the draws NewOriginParticle made. The direction takes the
    // first number, which is dropped here, and the spin takes the second, mapped to -50 to 50.
    // Adding a draw before the spin in the generator breaks this check.
    std::srand(3);
    std::rand();   // the direction
    const float spin = Random01() * 100.0f - 50.0f;
    // The order of the callbacks is fixed: motion, growth, fade in, fade out, spin. With a life of
    // 1 s, growth is 1 / 1 = 1, and the fade in hands over when 0.8 of the life is left.
    ASSERT_EQ(puff->callbacks.size(), 5u);
    EXPECT_EQ(puff->acceleration.x, 60.0f);
    EXPECT_EQ(puff->size, 0.5f);
    EXPECT_EQ(puff->alpha, 0.0f);
    EXPECT_EQ(puff->callbacks[0].step, &OriginKinematic);
    EXPECT_FLOAT_EQ(puff->callbacks[1].params[0], 1.0f);
    EXPECT_FLOAT_EQ(puff->callbacks[2].params[0], 5.0f);
    EXPECT_FLOAT_EQ(puff->callbacks[2].params[1], 0.8f);
    EXPECT_FLOAT_EQ(puff->callbacks[3].params[1], 1.0f);
    EXPECT_FLOAT_EQ(puff->callbacks[4].params[0], spin);
    // The random turn has to keep the two axes perpendicular and of unit length, otherwise the
    // puff would be drawn skewed or scaled.
    EXPECT_NEAR(D3DXVec3Length(&puff->axis1), 1.0f, 1e-5f);
    EXPECT_NEAR(D3DXVec3Dot(&puff->axis1, &puff->axis2), 0.0f, 1e-5f);

    // Its alpha peaks at L x (1 - 0.2) after a fifth of its life and ends at 0.
    back->origins.clear();
    // The list takes over ownership, so puff is null from here on.
    back->origins.push_back(std::move(puff));
    float peak = 0.0f;
    for (int i = 0; i < 100 && !back->origins.empty(); ++i) {
        back->StepOrigins(0.01f);
        // A step can remove the last puff, so the list is checked again before its first element
        // is read.
        if (!back->origins.empty())
            peak = std::max(peak, back->origins[0]->alpha);
    }
    EXPECT_NEAR(peak, 0.8f, 0.02f);
}

TEST_F(SpriteGeneratorRecords, SmokePreRunsFiveSecondsAndReusesItsPuffs)
{
    // In a steady state the number alive is rate x life, so with 1 s of life 10 per second gives
    // about 10. Five seconds of pre-run is several lives, long enough to settle, and one puff
    // either way allows for births and deaths at the edge of a step.
    const struct {
        unsigned int rate;
        std::size_t low, high;
    } cases[] = {{0, 0, 0}, {10, 9, 11}, {40, 39, 41}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        KR_Smoke smoke;
        smoke.originLife.SetValue(25);   // 1 s
        smoke.originRate.value = c.rate;
        smoke.direction.SetValue(90);   // up
        smoke.wind.SetValue(50);
        KR_SafePtr<KR_ABObj> object(smoke.CreateObject());
        // CreateObject works on a clone of the generator, so the puffs are in the clone and not in
        // smoke.
        auto& clone = static_cast<KR_Smoke&>(*static_cast<KR_ParticlesObj&>(*object).generator);
        EXPECT_GE(clone.origins.size(), c.low);
        EXPECT_LE(clone.origins.size(), c.high);
        // 100 steps of 0.05 s: the oldest puff rose for about its whole life.
        if (c.rate > 0) {
            float highest = 0.0f;
            // Y points down the screen, so the highest puff has the smallest y, and the bounds
            // below are negative.
            for (const auto& o : clone.origins)
                highest = std::min(highest, o->position.y);
            EXPECT_LE(highest, -85.0f);
            EXPECT_GE(highest, -101.0f);
        }
        // With rate 0 neither list may hold a puff, so nothing is made in advance for smoke that
        // never emits.
        EXPECT_EQ(clone.spareOrigins.size() + clone.origins.size() > 0, c.rate > 0);
    }
}

TEST_F(SpriteGeneratorRecords, FrameClockStepsOneFrameAtATime)
{
    // One delay per frame is all the clock needs, so the number of delays stands for the number of
    // frames and no texture has to be loaded.
    const auto picture = [](int frames) {
        PictureTextures p;
        p.delays.assign(static_cast<std::size_t>(frames), 0.1f);
        return p;
    };
    // The delay must be exceeded, not just reached: at exactly 0.1 the picture stays on frame 0,
    // at 0.11 it steps. A late update still moves one frame only, so after a long pause the
    // picture goes on instead of skipping ahead.
    const struct {
        const char* name;
        int frames;
        bool reverse;
        float t;
        std::uint32_t expected;
    } cases[] = {
        {"before the delay", 3, false, 0.1f, 0},
        {"after it", 3, false, 0.11f, 1},
        {"reverse from frame 0 to the last", 3, true, 0.11f, 2},
        {"one frame forwards", 1, false, 5.0f, 0},
        {"one frame backwards", 1, true, 5.0f, 0},
        {"a far jump is one step", 3, false, 100.0f, 1},
        {"no delays never step", 0, false, 100.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureTextures p = picture(c.frames);
        StepPictureFrames(p, c.t, c.reverse);
        EXPECT_EQ(p.current, c.expected);
    }
    // A clock gone back restarts the wait.
    PictureTextures p = picture(3);
    // The last switch lies 4 s ahead of the time passed in. Without the restart the picture would
    // stand still until the clock had caught up.
    p.lastSwitch = 5.0f;
    StepPictureFrames(p, 1.0f, false);
    EXPECT_EQ(p.lastSwitch, 1.0f);
    EXPECT_EQ(p.current, 0u);

    // Frame clock 100 plays at the picture's delays, 200 about twice as fast (one step per update at most).
    int counted[2] = {};
    for (unsigned int speed : {100u, 200u}) {
        KR_StaticAnimation animation;
        animation.frameClock.SetValue(speed);
        KR_SafePtr<KR_ABObj> object(animation.CreateObject());
        auto& clone = static_cast<KR_StaticAnimation&>(*static_cast<KR_ParticlesObj&>(*object).generator);
        // The picture goes into the clone, which is the one the object updates. It has ten frames,
        // so every step changes the index and can be counted.
        clone.textures = {picture(10)};
        int switches = 0;
        // This is one second in steps of 0.01. Because a delay must be exceeded, a frame takes
        // about 11 steps at speed 100, which gives 9 switches rather than 10. The tolerances below
        // allow for rounding at that edge.
        for (int i = 1; i <= 100; ++i) {
            const std::uint32_t before = clone.textures[0].current;
            object->Update(0.01f * static_cast<float>(i));
            switches += clone.textures[0].current != before;
        }
        // The integer division picks the slot: 100 / 200 is 0 and 200 / 200 is 1.
        counted[speed / 200] = switches;
    }
    EXPECT_NEAR(counted[0], 9, 1);
    EXPECT_NEAR(counted[1], 2 * counted[0], 2);
}

TEST_F(SpriteGeneratorRecords, AnimationRecordsOfEveryVersion)
{
    KR_StaticAnimation animation;
    EXPECT_FLOAT_EQ(animation.frameClock.cached, 0.01f);
    animation.frameClock.SetValue(150);
    animation.reverse.value = 1;
    animation.rect.SetRect(10.0f, 20.0f, D3DXVECTOR3(30.0f, 40.0f, 0.0f));
    auto still = testsupport::ReadBack<KR_StaticAnimation>(animation);
    ASSERT_NE(still, nullptr);
    EXPECT_FLOAT_EQ(still->frameClock.cached, 1.5f);
    EXPECT_EQ(still->reverse.value, 1);
    // Corner 3 is the centre plus half the size: 30 + 10 / 2 = 35 and 40 + 20 / 2 = 50.
    EXPECT_EQ(still->rect.corners[3].value, D3DXVECTOR3(35.0f, 50.0f, 0.0f));
    EXPECT_EQ(still->effectLink.key.stamp, 116);

    KR_BrownAnimation brown;
    EXPECT_FLOAT_EQ(brown.steeringTime.cached, 0.02f) << "never steers over no time";
    EXPECT_FLOAT_EQ(brown.retargetPeriod.cached, 0.25f);
    brown.spriteCount.value = 7;
    brown.spriteSize.SetValue(30);
    brown.motionScale.SetValue(25);
    brown.retargetPeriod.SetValue(10);
    brown.steeringTime.SetValue(4);
    brown.frameClock.SetValue(50);
    brown.region.SetRect(100.0f, 50.0f, D3DXVECTOR3(60.0f, 40.0f, 0.0f));
    auto wandering = testsupport::ReadBack<KR_BrownAnimation>(brown);
    ASSERT_NE(wandering, nullptr);
    EXPECT_EQ(wandering->spriteCount.value, 7u);
    EXPECT_FLOAT_EQ(wandering->spriteSize.cached, 0.3f);
    EXPECT_FLOAT_EQ(wandering->motionScale.cached, 1.0f);
    EXPECT_FLOAT_EQ(wandering->retargetPeriod.cached, 1.05f);
    EXPECT_FLOAT_EQ(wandering->steeringTime.cached, 0.1f);
    EXPECT_FLOAT_EQ(wandering->frameClock.cached, 0.5f);
    // Corner 0 is the centre minus half the size: 60 - 50 = 10 and 40 - 25 = 15.
    EXPECT_EQ(wandering->region.corners[0].value, D3DXVECTOR3(10.0f, 15.0f, 0.0f));
    // The sprites reach their bounds through this pointer, so it must lead to the region of the
    // object that was read, not to that of another generator.
    EXPECT_EQ(wandering->ownerParams.region, &wandering->region);

    KR_PathAnimtion path;
    EXPECT_FLOAT_EQ(path.moveClock.cached, 3.0f);
    path.moveClock.SetValue(10);
    path.spriteSize.SetValue(50);
    path.orientation.value = KR_PathAnimtion::kMirrorHorizontally;
    path.flipVert.value = 1;
    path.flipHorz.value = 1;
    path.frameClock.SetValue(300);
    path.path.AddPoint(D3DXVECTOR3(1.0f, 2.0f, 3.0f), nullptr);
    path.path.AddPoint(D3DXVECTOR3(4.0f, 5.0f, 6.0f), nullptr);
    auto travelling = testsupport::ReadBack<KR_PathAnimtion>(path);
    ASSERT_NE(travelling, nullptr);
    // The travel clock has a factor of 3, so a stored 10 moves at 30.
    EXPECT_FLOAT_EQ(travelling->moveClock.cached, 30.0f);
    EXPECT_FLOAT_EQ(travelling->spriteSize.cached, 0.5f);
    EXPECT_EQ(travelling->orientation.value, KR_PathAnimtion::kMirrorHorizontally);
    EXPECT_EQ(travelling->flipVert.value, 1);
    EXPECT_EQ(travelling->flipHorz.value, 1);
    EXPECT_FLOAT_EQ(travelling->frameClock.cached, 3.0f);
    ASSERT_EQ(travelling->path.points.size(), 2u);
    EXPECT_EQ(travelling->path.points[1]->value, D3DXVECTOR3(4.0f, 5.0f, 6.0f));

    // Version 1 of both has no frame clock: it keeps 100 (1.0).
    for (bool brownian : {true, false}) {
        SCOPED_TRACE(brownian ? "brownian" : "path");
        testsupport::ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(brownian ? L"KR_BrownAnimation" : L"KR_PathAnimtion", 1);
        // The values 3 to 7 are all different, so a field read out of order shows up: the first is
        // the sprite count, the third the orientation, and the last the steering time or the
        // horizontal flip.
        for (unsigned int v : {3u, 4u, 5u})
            a->WriteUInt(v);
        // The last two fields are unsigned for the wandering sprites and signed flags for the
        // path, and each is written with the call of its type.
        for (int v : {6, 7})
            brownian ? a->WriteUInt(static_cast<unsigned int>(v)) : a->WriteInt(v);
        // Only the base part is saved from the objects set up above. Their own frame clocks of 50
        // and 300 are not written, so the 1.0 checked below comes from the reader.
        if (brownian)
            brown.KR_ParticleRctRgnGenerator::Save(a);
        else
            path.KR_PathGenerator::Save(a);
        bool clean = false;
        // The name in the block header decides which class is made, so both records are read
        // through the common base and told apart by a cast.
        auto read = testsupport::ReadFaulty<KR_TexParticleGenerator>(writer.Bytes(), &clean);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(clean);
        if (auto* b = dynamic_cast<KR_BrownAnimation*>(read.get())) {
            EXPECT_EQ(b->spriteCount.value, 3u);
            EXPECT_EQ(b->steeringTime.value, 7u);
            EXPECT_FLOAT_EQ(b->frameClock.cached, 1.0f);
        } else {
            auto* p = dynamic_cast<KR_PathAnimtion*>(read.get());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->orientation.value, 5);
            EXPECT_EQ(p->flipHorz.value, 7);
            EXPECT_FLOAT_EQ(p->frameClock.cached, 1.0f);
        }
    }
}

TEST_F(SpriteGeneratorRecords, WanderingSpritesFollowTheirCountWithinOneLayer)
{
    KR_BrownAnimation description;
    description.region.SetRect(100.0f, 50.0f, D3DXVECTOR3(60.0f, 40.0f, 0.0f));
    description.spriteCount.value = 5;
    KR_SafePtr<KR_ABObj> object(description.CreateObject());
    auto& brown = static_cast<KR_BrownAnimation&>(*static_cast<KR_ParticlesObj&>(*object).generator);
    std::srand(1);
    object->Update(0.05f);
    ASSERT_EQ(brown.live.size(), 5u);
    // The bounds are the region's edges: 60 - 50 to 60 + 50 across and 40 - 25 to 40 + 25 down.
    for (const GenParticle& p : brown.live) {
        EXPECT_GE(p.position.x, 10.0f);
        EXPECT_LE(p.position.x, 110.0f);
        EXPECT_GE(p.position.y, 15.0f);
        EXPECT_LE(p.position.y, 65.0f);
    }
    // The position is copied, because the next update moves the sprite and changes the list.
    const D3DXVECTOR3 second = brown.live[1].position;
    brown.spriteCount.value = 2;
    object->Update(0.1f);
    ASSERT_EQ(brown.live.size(), 2u) << "the last ones go";
    // Sprite 1 may only have wandered a little in 0.05 s. Had the count been cut from the front,
    // another sprite would stand at this index, most likely further away.
    EXPECT_NEAR(brown.live[1].position.x, second.x, 10.0f);
    brown.spriteCount.value = 4;
    object->Update(0.15f);
    EXPECT_EQ(brown.live.size(), 4u);

    // Only the drawable count is asked for and no update follows, so the huge number of sprites is
    // never created.
    brown.spriteCount.value = 0xFFFFFFFFu;
    EXPECT_EQ(brown.DrawableCount(), KR_ParticlesObj::kMaxLayerQuads);

    // A copy's sprites wander by the copy's settings.
    brown.spriteCount.value = 2;
    // Each sprite's process holds a pointer to its owner's settings. The copy has to redirect them
    // to its own, otherwise its sprites would follow the source's settings and hold dangling
    // pointers once the source is gone.
    KR_BrownAnimation copy(brown);
    for (const GenParticle& p : copy.live)
        EXPECT_EQ(static_cast<PBrownian*>(p.processes[0])->owner, &copy.ownerParams);
}

// Makes a path that is ready to travel without a device: the sprite starts on the first point, or
// at the origin if there is none, and an 8 x 4 texture with a size but no image gives SpriteQuad
// its proportions.
KR_PathAnimtion PathThrough(std::initializer_list<D3DXVECTOR3> points)
{
    KR_PathAnimtion path;
    for (const D3DXVECTOR3& p : points)
        path.path.AddPoint(p, nullptr);
    path.currentPosition = path.previousPosition = points.size() ? *points.begin() : D3DXVECTOR3(0, 0, 0);
    path.textures.resize(1);
    path.textures[0].width = 8;
    path.textures[0].height = 4;
    path.spriteSize.SetValue(100);
    return path;
}

TEST_F(SpriteGeneratorRecords, PathSpritesTravelBackAndForth)
{
    KR_PathAnimtion path = PathThrough({D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0)});
    // Each row goes on from where the last one ended. From 8 a step of 4 reaches 10 and turns back
    // to 8. The last step of 25 starts at 2: 8 to the end, 10 back to the start, then the
    // remaining 7 forwards.
    const struct {
        float step;
        float x;
        bool backwards;
    } walk[] = {{4, 4, false}, {4, 8, false}, {4, 8, true}, {4, 4, true}, {6, 2, false}, {25, 7, false}};
    for (const auto& w : walk) {
        path.Travel(w.step);
        EXPECT_NEAR(path.currentPosition.x, w.x, 1e-4f);
        EXPECT_EQ(path.backwards, w.backwards) << w.x;
    }
    // At this size a float cannot resolve one lap of 20, so the exact place means nothing and only
    // the bounds are checked.
    path.Travel(1e30f);   // far beyond any number of turns: bounded work
    EXPECT_GE(path.currentPosition.x, 0.0f);
    EXPECT_LE(path.currentPosition.x, 10.0f);

    // Turned along the motion: a half turn at the end.
    path = PathThrough({D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0)});
    path.orientation.value = KR_PathAnimtion::kAlongMotion;
    path.Travel(5.0f);
    const GenQuad out = path.SpriteQuad();
    path.Travel(12.0f);   // to the end and back to 3
    const GenQuad back = path.SpriteQuad();
    // Comparing the difference of two corners leaves out the position, so only the half turn
    // changes its sign.
    EXPECT_NEAR(out.v[2].x - out.v[0].x, -(back.v[2].x - back.v[0].x), 1e-4f);

    // Without motion it keeps the last direction.
    path.moveClock.SetValue(0);
    // With no step the previous and current positions give no direction, and normalising a zero
    // vector would yield NaN. The quad must keep the turn of the last real motion.
    path.Travel(0.0f);
    const GenQuad still = path.SpriteQuad();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(std::isnan(still.v[i].x));
        // Both quads are compared relative to their centres; for the earlier one the centre is the
        // middle of the opposite corners 0 and 3.
        EXPECT_NEAR(still.v[i].x - path.currentPosition.x, back.v[i].x - (back.v[0].x + back.v[3].x) / 2, 1e-4f);
    }

    // Mirrored by the horizontal motion: plain while moving right.
    path = PathThrough({D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0)});
    path.orientation.value = KR_PathAnimtion::kMirrorHorizontally;
    path.Travel(5.0f);
    EXPECT_EQ(path.SpriteQuad().v[0].u, 0.0f);
    path.Travel(12.0f);
    EXPECT_EQ(path.SpriteQuad().v[0].u, 1.0f) << "mirrored while moving left";

    // Paths without length leave the sprite where it is.
    for (KR_PathAnimtion flat : {PathThrough({}), PathThrough({D3DXVECTOR3(3, 4, 0)}),
                                 PathThrough({D3DXVECTOR3(3, 4, 0), D3DXVECTOR3(3, 4, 0), D3DXVECTOR3(3, 4, 0)})}) {
        // No point, one point and three equal points all have a total length of 0. Travel must
        // stop there, as walking on would never use up the 50 units and dividing by the length
        // would give NaN.
        flat.Travel(50.0f);
        EXPECT_FALSE(std::isnan(flat.currentPosition.x));
        EXPECT_EQ(flat.currentPoint, 0);
    }
    // A repeated point on the way is passed without a stop.
    path = PathThrough({D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 0, 0)});
    // The first segment has no length and uses up none of the distance, so all 6 units go into the
    // second one.
    path.Travel(6.0f);
    EXPECT_NEAR(path.currentPosition.x, 6.0f, 1e-4f);
    EXPECT_FALSE(std::isnan(path.currentPosition.y));
}
} // namespace
