/*
 * Checks the god rays, fog, sparkles and lighting without drawing: their records, their defaults
 * and the movement of their sprites. Some tests call SpawnSprite or MoveSprite directly on a
 * hand-made sprite; others let a SwarmDriver follow the description and step it through time.
 * Random values are handled by seeding rand twice with the same number, by setting equal bounds,
 * or by checking ranges. The expected positions rest on a design area of 640 x 480.
 */
#include "SwarmRecordTest.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "archive/IOF_Readers.h"
#include "objects/KR_PulseSwarms.h"
#include "objects/ObjectReaders.h"
#include "objects/SwarmTerms.h"
#include "scene/SpriteParticle.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

using scenetest::SwarmDriver;
using testsupport::SaveToBytes;

namespace
{
float Rnd(int value)
{
    // Maps the range of rand, 0 to 32767, onto 0 to 1 with both ends included, as the spawn code
    // does.
    return static_cast<float>(value) / 32767.0f;
}

using PulseSwarms = objectstest::SwarmRecordTest;
}

TEST_F(PulseSwarms, EachKindIsReadUnderItsTagAndRoundTripsItsFields)
{
    KR_GodRayConstructor rays;
    rays.rayAngle.SetValue(123);
    rays.spriteCount.SetValue(7);
    KR_FogConstructor fog;
    fog.horizontalSpeed = 12.5f;
    fog.verticalSpeed = -3.0f;
    KR_LightingConstructor lighting;
    lighting.pause.low.SetValue(20);
    lighting.pause.high.SetValue(4000);
    lighting.timing.SetValue(TimelineRandom);   // as every read lighting plays
    KR_SparkleConstructor sparkles;
    sparkles.spriteSize.SetValue(33);

    const struct {
        KR_ParticleSystemCtrl* saved;
        const wchar_t* tag;
        int version;
        // The reader answers with the base type, so each check first proves the kind by a cast. A
        // failed ASSERT leaves only the lambda, and the loop still goes on to compare the bytes.
        std::function<void(KR_ABObj_Constructor*)> check;
    } cases[] = {
        {&rays, L"KR_GodRayConstructor", 1,
         [](KR_ABObj_Constructor* l) {
             auto* r = dynamic_cast<KR_GodRayConstructor*>(l);
             ASSERT_NE(r, nullptr);
             EXPECT_EQ(r->rayAngle.value, 123u);
             EXPECT_EQ(r->spriteCount.value, 7u);
         }},
        {&fog, L"KR_FogConstructor", 1,
         [](KR_ABObj_Constructor* l) {
             auto* f = dynamic_cast<KR_FogConstructor*>(l);
             ASSERT_NE(f, nullptr);
             EXPECT_EQ(f->horizontalSpeed, 12.5f);
             EXPECT_EQ(f->verticalSpeed, -3.0f);
         }},
        {&lighting, L"KR_LightingConstructor", 2,
         [](KR_ABObj_Constructor* l) {
             auto* g = dynamic_cast<KR_LightingConstructor*>(l);
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(g->pause.low.value, 20u);
             EXPECT_EQ(g->pause.high.value, 4000u);
         }},
        {&sparkles, L"KR_SparkleConstructor", 1,
         [](KR_ABObj_Constructor* l) {
             auto* s = dynamic_cast<KR_SparkleConstructor*>(l);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->spriteSize.value, 33u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.tag)));
        const std::vector<unsigned char> bytes = SaveToBytes(*c.saved);
        EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, c.tag, c.version));
        bool clean = false;
        std::unique_ptr<KR_ABObj_Constructor> back = testsupport::ReadFaulty<KR_ABObj_Constructor>(bytes, &clean);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(clean);
        c.check(back.get());
        // The bytes of the second save must equal the first, which covers the fields that the
        // checks do not name.
        EXPECT_EQ(SaveToBytes(*back), bytes);
    }
}

TEST_F(PulseSwarms, DefaultDescriptionsSetTheirBaseSettings)
{
    KR_FogConstructor fog;
    EXPECT_EQ(fog.lifeMinimum, 0.2f);
    EXPECT_EQ(fog.lifeMaximum, 1.0f);
    EXPECT_EQ(fog.transparency.cached, 127);
    EXPECT_EQ(fog.timing.flags & 1, 1);
    EXPECT_EQ(fog.timing.timeScaling.value, 1);
    EXPECT_EQ(fog.trailingValue, 2);
    KR_SparkleConstructor sparkles;
    EXPECT_EQ(sparkles.flag, 1);
    EXPECT_EQ(sparkles.timing.flags & 1, 1);
    EXPECT_EQ(sparkles.trailingValue, 1);
    KR_LightingConstructor lighting;
    EXPECT_EQ(lighting.blendMode.value, 1);
    EXPECT_EQ(lighting.flag, 1);
    // Pauses count in hundredths of a second: 100 to 500 means 1 to 5 s between flashes.
    EXPECT_EQ(lighting.pause.low.value, 100u);
    EXPECT_EQ(lighting.pause.high.value, 500u);
    EXPECT_EQ(KR_GodRayConstructor().rayAngle.value, 80u);
}

TEST_F(PulseSwarms, AVersionOneLightingRecordKeepsItsPausesAndPlaysOnARandomTimeline)
{
    KR_LightingConstructor stored;
    // The bit is set in the stored record so that the reader has to clear it; the random timeline
    // must not depend on what was saved.
    stored.timing.flags |= 1;
    stored.spriteCount.SetValue(4);
    testsupport::ArchiveWriter writer;
    writer.Archive().WriteBlockHeader(L"KR_LightingConstructor", 1);
    // The qualified call skips the lighting's own Save and writes the base fields alone. The
    // pauses are thus absent, and the reader has to leave them at 100 and 500.
    stored.KR_BaseSpriteProp::Save(writer.Archive());

    bool clean = false;
    std::unique_ptr<KR_LightingConstructor> back =
        testsupport::ReadFaulty<KR_LightingConstructor>(writer.Bytes(), &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->pause.low.value, 100u);
    EXPECT_EQ(back->pause.high.value, 500u);
    EXPECT_EQ(back->spriteCount.value, 4u);
    EXPECT_EQ(back->timing.flags & 1, 0);
    EXPECT_EQ(back->timing.Kind(), TimelineRandom);
}

TEST_F(PulseSwarms, RayAnglesLeanTheRaysAndMultiplesOf180StayFinite)
{
    // The lean is 1 / tan(180 - angle): 80 leans by about -0.176 and 100 by the same amount the
    // other way. At multiples of 180 the tangent is 0, so the angle is held 1 degree away, which
    // gives 1 / tan(1 degree) = 57.29.
    const struct {
        unsigned int angle;
        float lean;   // x of the height axis
    } cases[] = {
        {90, 0.0f},
        {80, -0.17632698f},   // 1 / tan(100 degrees)
        {100, 0.17632698f},
        {270, 0.0f},
        {0, 57.289962f},      // clamped at 1 degree
        {180, 57.289962f},
        {360, 57.289962f},
    };
    for (const auto& c : cases) {
        KR_GodRayConstructor rays;
        rays.rayAngle.SetValue(c.angle);
        rays.spriteSize.SetValue(30);
        rays.topFraction = 0.25f;
        SpriteParticle sprite;
        rays.SpawnSprite(sprite);
        // Only the size of the lean is compared here, which leaves open the side to which a
        // clamped ray falls. The sign is checked for 80 and 100 below.
        EXPECT_NEAR(std::fabs(sprite.heightAxis.x), std::fabs(c.lean), 0.01f) << c.angle;
        if (c.angle == 80 || c.angle == 100) {
            EXPECT_NEAR(sprite.heightAxis.x, c.lean, 1e-4f) << c.angle;
        }
        EXPECT_EQ(sprite.heightAxis.y, 1.0f);
        EXPECT_EQ(sprite.halfWidth, 15.0f);
        // A ray is as high as the design area, 480 / 2 = 240, whatever its placement. Its centre
        // lies at half the placement's height: 480 x 0.75 x 0.5 = 180.
        EXPECT_EQ(sprite.halfHeight, 240.0f);
        EXPECT_EQ(sprite.position.y, 480.0f * 0.75f * 0.5f);
    }
}

TEST_F(PulseSwarms, GodRaySpawnDrawsPlaceSpeedAndLifeInOrder)
{
    KR_GodRayConstructor rays;
    rays.leftFraction = 0.5f;
    std::srand(21);
    // Three separate declarators are evaluated from left to right, so these are the first three
    // draws of the seed. After seeding again SpawnSprite must use them in the same order; another
    // draw in between would shift them.
    const int x = std::rand(), v = std::rand(), l = std::rand();
    std::srand(21);
    SpriteParticle sprite;
    rays.SpawnSprite(sprite);
    // The placement starts at 0.5 x 640 = 320 and is 320 wide, so x lies between 320 and 640. The
    // speed lies between -10 and 10.
    EXPECT_FLOAT_EQ(sprite.position.x, Rnd(x) * 320.0f + 320.0f);
    EXPECT_FLOAT_EQ(sprite.velocity.x, Rnd(v) * 20.0f - 10.0f);
    EXPECT_FLOAT_EQ(sprite.life, Rnd(l));
}

TEST_F(PulseSwarms, SparklesGrowWithTheirLife)
{
    KR_SparkleConstructor sparkles;
    sparkles.spriteSize.SetValue(100);
    // Equal bounds pin the life at 0.5, so the size can be computed despite the random start.
    sparkles.lifeMinimum = 0.5f;
    sparkles.lifeMaximum = 0.5f;
    sparkles.rate = 1.0f;
    SwarmDriver driver(sparkles);
    // The count changes after the driver is built, and Follow brings the driver's sprites into
    // line before the step.
    sparkles.spriteCount.SetValue(3);
    driver.Follow();
    driver.Step(0.1f);
    for (const SpriteParticle& s : driver.sprites) {
        EXPECT_EQ(s.life, 0.5f);
        EXPECT_FLOAT_EQ(s.halfWidth, 37.5f);
        // The height grows more slowly than the width: 37.5 x 0.25 + 25 = 34.375.
        EXPECT_FLOAT_EQ(s.halfHeight, 37.5f * 0.25f + 25.0f);
        // The top byte is the alpha, which follows the life: 0.5 x 255 = 127.5, cut to 127.
        EXPECT_EQ(s.colour >> 24, 127u);
    }
}

TEST_F(PulseSwarms, EqualPulseBoundsHoldTheLifeAndTurnTheRateEveryUpdate)
{
    KR_GodRayConstructor rays;
    rays.lifeMinimum = 0.6f;
    rays.lifeMaximum = 0.6f;
    rays.rate = 0.5f;
    SwarmDriver driver(rays);
    driver.Follow();
    float rate = driver.sprites[0].rate;
    for (int i = 1; i <= 4; ++i) {
        driver.Step(0.05f * static_cast<float>(i));
        EXPECT_EQ(driver.sprites[0].life, 0.6f);
        // With no room between the bounds each step meets one of them, so the sign turns while the
        // amount stays the same. A rate that grew or vanished here would spoil the pulse once the
        // bounds are opened.
        EXPECT_EQ(driver.sprites[0].rate, -rate);
        rate = driver.sprites[0].rate;
    }
}

TEST_F(PulseSwarms, GodRaysAndSparklesRespawnBelowThePulseMinimumAndFogDoesNot)
{
    KR_GodRayConstructor rays;
    KR_FogConstructor fog;
    for (KR_ParticleSystemCtrl* swarm : {static_cast<KR_ParticleSystemCtrl*>(&rays),
                                         static_cast<KR_ParticleSystemCtrl*>(&fog)}) {
        swarm->lifeMinimum = 0.5f;
        swarm->lifeMaximum = 1.0f;
        swarm->clockStep = 0.1f;
        SpriteParticle sprite;
        sprite.position = D3DXVECTOR3(-5000.0f, 7.0f, 0.0f);   // a place no spawn gives
        // The life starts just above the minimum and is falling, so this single update takes it
        // below 0.5. It is then set to the bound and the rate turned upwards, for both kinds.
        sprite.life = 0.55f;
        sprite.rate = -1.0f;
        swarm->MoveSprite(sprite);
        EXPECT_EQ(sprite.life, 0.5f);
        EXPECT_EQ(sprite.rate, 1.0f);
        // Only the respawn writes a new place. The fog sprite has to keep its x, as a jump while
        // it is still visible would show.
        EXPECT_EQ(sprite.position.x != -5000.0f, swarm == &rays);
    }
}

TEST_F(PulseSwarms, FogTurnsOnlyOncePastThePlacementEdge)
{
    KR_FogConstructor fog;
    // In pixels the placement runs from 160 to 480 across and from 240 to 480 down. The cases lie
    // exactly on an edge or one pixel beyond it.
    fog.leftFraction = 0.25f;
    fog.rightFraction = 0.75f;
    fog.topFraction = 0.5f;
    fog.lifeMinimum = 0.0f;
    const struct {
        D3DXVECTOR3 at;
        D3DXVECTOR2 before, after;
    } cases[] = {
        {{480, 300, 0}, {10, 10}, {10, 10}},     // on the right edge: kept
        {{160, 240, 0}, {-10, -10}, {-10, -10}}, // on the left and top edges: kept
        {{300, 480, 0}, {10, 10}, {10, 10}},     // on the bottom edge: kept
        {{481, 300, 0}, {10, -10}, {-10, -10}},
        {{159, 300, 0}, {-10, 10}, {10, 10}},
        {{300, 239, 0}, {10, -10}, {10, 10}},
        {{300, 481, 0}, {-10, 10}, {-10, -10}},
    };
    for (const auto& c : cases) {
        SpriteParticle sprite;
        sprite.position = c.at;
        sprite.velocity = D3DXVECTOR3(c.before.x, c.before.y, 0.0f);
        fog.MoveSprite(sprite);
        // Only the component that crossed an edge is turned: at x = 481 a velocity of (10, -10)
        // becomes (-10, -10).
        EXPECT_EQ(sprite.velocity.x, c.after.x) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(sprite.velocity.y, c.after.y) << c.at.x << ", " << c.at.y;
    }
}

TEST_F(PulseSwarms, FogTurnsItsAxesByItsOwnSmallRotationEveryUpdate)
{
    KR_FogConstructor fog;
    SwarmDriver driver(fog);
    driver.Follow();
    const SpriteParticle& s = driver.sprites[0];
    // The sprite's own rotation is read back from the first row of its matrix, which holds the
    // cosine and the sine.
    const float angle = std::atan2(s.turn._12, s.turn._11);
    EXPECT_LE(std::fabs(angle), 0.0041f);
    // Both steps take no time, yet the axes turn twice: the rotation belongs to the update and is
    // not scaled by the clock.
    driver.Step(0.0f);
    driver.Step(0.0f);
    EXPECT_NEAR(std::atan2(s.widthAxis.y, s.widthAxis.x), 2.0f * angle, 1e-5f);
    // The height axis starts at (0, 1), and a turn by a makes it (-sin a, cos a), hence the
    // negated x.
    EXPECT_NEAR(std::atan2(-s.heightAxis.x, s.heightAxis.y), 2.0f * angle, 1e-5f);
    EXPECT_LE(std::fabs(s.velocity.x), 40.0f);
    EXPECT_LE(std::fabs(s.velocity.y), 40.0f);
}

namespace
{
// Steps a one-sprite lighting swarm by 0.05 s until its flash has died out and it waits; answers the raw time at
// which the next flash starts (or -1 after 30 s).
float NextFlashAfterPause(KR_LightingConstructor& lighting, float& pauseStart)
{
    SwarmDriver driver(lighting);
    driver.Follow();
    SpriteParticle& s = driver.sprites[0];
    EXPECT_EQ(s.life, 0.0f) << "a new flash waits";
    bool waiting = false;
    for (int i = 1; i < 600; ++i) {
        const float now = 0.05f * static_cast<float>(i);
        const float before = s.life;
        driver.Step(now);
        // The end of a flash is the step in which the life drops from above 0 to exactly 0. The
        // first flash only serves to reach this point, and the sprite's timer then holds the start
        // of the pause.
        if (!waiting && before > 0.0f && s.life == 0.0f) {
            waiting = true;
            pauseStart = s.timer;
        } else if (waiting && s.life == 1.0f) {
            return now;
        }
    }
    return -1.0f;
}
}

TEST_F(PulseSwarms, LightingWaitsItsDrawnPauseBetweenFlashes)
{
    // A pause of 300 lasts 3 s. In the first case the longest lies below the shortest, and the
    // shortest is then used. Bounds of 0 let the next flash follow at once.
    const struct {
        unsigned int shortest, longest;
        float wait;
    } cases[] = {
        {300, 200, 3.0f},
        {300, 300, 3.0f},
        {0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        KR_LightingConstructor lighting;
        lighting.spriteSize.SetValue(20);
        lighting.pause.low.SetValue(c.shortest);
        lighting.pause.high.SetValue(c.longest);
        std::srand(5);
        float pauseStart = 0.0f;
        const float flash = NextFlashAfterPause(lighting, pauseStart);
        ASSERT_GT(flash, 0.0f) << c.shortest << "/" << c.longest;
        // A flash starts only after more than the pause has passed, and is noticed at the next
        // step, up to 0.05 s later; the extra 0.001 covers rounding.
        EXPECT_GT(flash - pauseStart, c.wait);
        EXPECT_LE(flash - pauseStart, c.wait + 0.051f);
    }
}

TEST_F(PulseSwarms, LightingPausesOverTheWholeRangeAreDrawnIn64Bits)
{
    KR_LightingConstructor lighting;
    lighting.pause.low.SetValue(0);
    // The range holds UINT_MAX + 1 values, a count that wraps to 0 in 32 bits. In 64 bits it is
    // larger than any draw, so the draw itself is the pause: 100 would give 1 s.
    lighting.pause.high.SetValue(UINT_MAX);
    SpriteParticle sprite;
    sprite.life = -0.5f;   // a flash just ended
    lighting.clockLast = 2.0f;
    std::srand(9);
    const int r = std::rand();
    std::srand(9);
    lighting.MoveSprite(sprite);
    EXPECT_EQ(sprite.life, 0.0f);
    EXPECT_EQ(sprite.timer, 2.0f);
    EXPECT_FLOAT_EQ(sprite.delay, static_cast<float>(r) * 0.01f);
}

TEST_F(PulseSwarms, LightingFlashesStayInsideThePlacementTurnedAtMostAnEighthAndAreNotFaded)
{
    KR_LightingConstructor lighting;
    lighting.spriteSize.SetValue(100);
    for (int seed = 1; seed < 40; ++seed) {
        std::srand(seed);
        SpriteParticle sprite;
        sprite.Init(lighting);
        lighting.SpawnSprite(sprite);
        EXPECT_EQ(sprite.halfWidth, 50.0f);
        // The centre keeps half the size, 50, away from the edges: 640 - 50 = 590 and 480 - 50 =
        // 430.
        EXPECT_GE(sprite.position.x, 50.0f);
        EXPECT_LE(sprite.position.x, 590.0f);
        EXPECT_GE(sprite.position.y, 50.0f);
        EXPECT_LE(sprite.position.y, 430.0f);
        EXPECT_NEAR(std::fabs(sprite.widthAxis.x), std::cos(std::atan2(sprite.heightAxis.x, sprite.heightAxis.y)),
                    1e-5f);
        // The largest turn to either side is an eighth of pi, 0.3927 radians or 22.5 degrees.
        EXPECT_LE(std::fabs(std::atan2(-sprite.heightAxis.x, sprite.heightAxis.y)), 0.3927f);
        EXPECT_EQ(sprite.life, 0.0f);
    }
    lighting.timing.SetValue(TimelineRandom);
    // The colour has to come back unchanged, its alpha of 0x80 included.
    EXPECT_EQ(lighting.ApplyLayerFade(0x80123456u), 0x80123456u);
}

TEST_F(PulseSwarms, StoredSpriteCountsKeepToOneQuadBuffer)
{
    KR_GodRayConstructor rays;
    // 100000 sprites are more than one quad buffer takes, so after the trip through the record the
    // count must be down to kMaxQuadsPerBuffer.
    rays.spriteCount.value = 100000;
    std::unique_ptr<KR_GodRayConstructor> back = testsupport::ReadBack<KR_GodRayConstructor>(rays);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->spriteCount.value, static_cast<unsigned int>(kMaxQuadsPerBuffer));
}
