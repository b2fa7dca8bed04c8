/*
 * Checks how sprites take their size, colour, rate and place from a swarm. The first two tests
 * call Init, Reset and UpdateColour on single particles; the others go through a SwarmDriver,
 * whose Follow matches the number of sprites to the swarm's count and whose Step moves them to a
 * given time. Expected random values are drawn beforehand from the same seed, so they depend on
 * the order in which the particle code calls rand.
 */
#include "KR_BaseSpritePropTestSwarm.h"

#include "support/AllocationCounter.h"
#include "support/DocumentFixtures.h"
#include "timing/ZEL_Timing.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace scenetest;

TEST(SpriteParticle, HalfSizesFollowThePictureAspectAndTheStrip)
{
    DesignDocument design(800, 600);
    struct Case
    {
        UINT width, height;
        unsigned char strip;
        unsigned int frames;
        unsigned int size;
        float aspect, halfWidth, halfHeight;
    };
    // The aspect is the height of one frame over its width, and the longer side gets half of size.
    // For 400 x 100 in 8 frames a frame is 50 x 100: aspect 2, halfHeight 100 / 2 = 50, halfWidth
    // 50 / 2 = 25.
    const Case cases[] = {
        {200, 100, 0, 1, 100, 0.5f, 50.0f, 25.0f},
        {100, 200, 0, 1, 100, 2.0f, 25.0f, 50.0f},
        {64, 64, 0, 1, 30, 1.0f, 15.0f, 15.0f},
        {400, 100, 1, 4, 100, 1.0f, 50.0f, 50.0f},   // four square frames in a row
        {400, 100, 1, 8, 100, 2.0f, 25.0f, 50.0f},
        {400, 100, 1, 0, 100, 0.25f, 50.0f, 12.5f},  // a stored count of 0 shows the whole strip
        {200, 100, 0, 1, 0, 0.5f, 0.0f, 0.0f},       // size 0: nothing to draw, nothing divided
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", strip " << int(c.strip) << " of "
                                        << c.frames << ", size " << c.size);
        TestSwarm swarm;
        const ResourceKey pictureKey(L"C:\\p\\sprite.png", 1);
        // Each case files its picture under the same key, so the sizes match only if the latest
        // filing is the one found.
        testsupport::FilePicture(nullptr, design.document, pictureKey, c.width, c.height, {});
        swarm.picture = KR_ImageFileLink(pictureKey);
        swarm.stripFlag = c.strip;
        swarm.frameCount = c.frames;
        swarm.spriteSize.SetValue(c.size);
        SpriteParticle sprite;
        // Off the origin, so that the zero position expected below shows that Init writes it.
        sprite.position = D3DXVECTOR3(5, 5, 5);
        sprite.Init(swarm);
        EXPECT_FLOAT_EQ(sprite.aspect, c.aspect);
        EXPECT_FLOAT_EQ(sprite.halfWidth, c.halfWidth);
        EXPECT_FLOAT_EQ(sprite.halfHeight, c.halfHeight);
        EXPECT_EQ(sprite.sizeScale, 1.0f);
        EXPECT_EQ(sprite.position, D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(sprite.widthAxis, D3DXVECTOR3(1, 0, 0));
        EXPECT_EQ(sprite.heightAxis, D3DXVECTOR3(0, 1, 0));
        EXPECT_EQ(sprite.uLeft, 0.0f);
        EXPECT_EQ(sprite.uRight, 1.0f);
        EXPECT_EQ(sprite.vTop, 0.0f);
        EXPECT_EQ(sprite.vBottom, 1.0f);
    }

    // Size scales are drawn between the bounds; without a document the picture counts as square.
    SetCurrentDocument(nullptr);
    TestSwarm swarm;
    swarm.spriteSize.SetValue(40);
    swarm.sizeScaleMinimum = 0.5f;
    swarm.sizeScaleMaximum = 1.5f;
    // Seeding twice gives Init the same first draw as r. The divisor is the largest value rand
    // returns here, so r runs from 0 to 1 and the scale is 0.5 + r * (1.5 - 0.5). Another rand
    // call ahead of this draw in Init would break the match.
    std::srand(3);
    const float r = std::rand() / 32767.0f;
    std::srand(3);
    SpriteParticle sprite;
    sprite.Init(swarm);
    EXPECT_FLOAT_EQ(sprite.sizeScale, 0.5f + r);
    EXPECT_EQ(sprite.aspect, 1.0f);
    EXPECT_FLOAT_EQ(sprite.halfWidth, 20.0f * (0.5f + r));
    EXPECT_FLOAT_EQ(sprite.halfHeight, sprite.halfWidth);
}

TEST(SpriteParticle, ResetGivesLifeOneTheSignedRateAndTheColourOfTheTransparency)
{
    struct Case
    {
        unsigned int transparency;
        unsigned long colour;   // COLORREF: red in the low byte
        DWORD argb;
    };
    // The byte order turns round between the two formats: 0x00332211 holds red 0x11, green 0x22
    // and blue 0x33, which ARGB keeps as 112233. At 250 % the alpha would be 255 - 637.5, so it
    // has to stop at 0 instead of wrapping.
    const Case cases[] = {
        {0, 0x00FFFFFFul, 0xFFFFFFFFu},
        {100, 0x00FFFFFFul, 0x00FFFFFFu},
        {50, 0x00332211ul, 0x7F112233u},   // 255 - 127.5 truncated
        {250, 0x000000FFul, 0x00FF0000u},  // past 100 %: still transparent
    };
    for (const Case& c : cases) {
        TestSwarm swarm;
        swarm.transparency.SetValue(c.transparency);
        swarm.colour.SetValue(c.colour);
        swarm.rate = 0.75f;
        SpriteParticle sprite;
        // Every field starts away from its value after Reset, so one that is left alone shows up
        // below.
        sprite.life = 0.2f;
        sprite.frame = 3;
        sprite.timer = sprite.delay = sprite.pauseEnd = sprite.pauseTimer = 9.0f;
        sprite.reentry = 1;
        sprite.hold = 1;
        // The sign hangs on the low bit of the first draw, odd meaning negative; the second
        // seeding hands Reset that same draw.
        std::srand(11);
        const bool odd = std::rand() & 1;
        std::srand(11);
        sprite.Reset(swarm);
        // The colour has to be that of life 1. With the former life of 0.2 an alpha of 255 would
        // come out as 51.
        EXPECT_EQ(sprite.colour, c.argb) << std::hex << c.colour << std::dec << " at " << c.transparency << " %";
        EXPECT_EQ(sprite.rate, odd ? -0.75f : 0.75f);
        EXPECT_EQ(sprite.life, 1.0f);
        EXPECT_EQ(sprite.frame, -1);
        EXPECT_EQ(sprite.timer + sprite.delay + sprite.pauseEnd + sprite.pauseTimer, 0.0f);
        EXPECT_EQ(sprite.reentry, 0);
        EXPECT_EQ(sprite.hold, 0);
    }
    // Both signs come up.
    TestSwarm swarm;
    swarm.rate = 1.0f;
    int negative = 0;
    // No new seed is set here, so the draws follow on from the last case and repeat from run to
    // run.
    for (int i = 0; i < 64; ++i) {
        SpriteParticle sprite;
        sprite.Reset(swarm);
        negative += sprite.rate < 0.0f;
    }
    EXPECT_GT(negative, 0);
    EXPECT_LT(negative, 64);

    // Life scales the alpha; a restart clears the timers and the pause pair only.
    swarm.transparency.SetValue(0);
    SpriteParticle sprite;
    sprite.life = 0.5f;
    sprite.UpdateColour(swarm);
    // 255 * 0.5 is 127.5, cut to 127. The shift leaves the alpha alone, so the swarm's colour
    // plays no part.
    EXPECT_EQ(sprite.colour >> 24, 127u);
    sprite.timer = sprite.delay = sprite.pauseEnd = sprite.pauseTimer = 2.0f;
    sprite.frame = 2;
    sprite.ClearTimers();
    EXPECT_EQ(sprite.timer + sprite.delay + sprite.pauseEnd + sprite.pauseTimer, 0.0f);
    EXPECT_EQ(sprite.frame, 2);
    EXPECT_EQ(sprite.life, 0.5f);
}

TEST(SpriteSwarm, SpritesAreMadeInTurnAndSpawnInsideThePlacement)
{
    DesignDocument design(800, 600);
    TestSwarm swarm;
    const ResourceKey pictureKey(L"C:\\p\\wide.png", 1);
    testsupport::FilePicture(nullptr, design.document, pictureKey, 200, 100, {});
    swarm.picture = KR_ImageFileLink(pictureKey);
    swarm.spriteSize.SetValue(40);
    swarm.leftFraction = 0.5f;
    swarm.topFraction = 0.25f;
    SwarmDriver driver(swarm);

    struct Step
    {
        unsigned int count;
        std::size_t sprites;
        int spawns;
    };
    // spawns is a running total. Going from 0 to 5 spawns five, an unchanged count none, the drop
    // to 2 only removes sprites, and the rise to 4 spawns just the two new ones: 5 + 2 = 7.
    for (const Step& step : {Step{0, 0, 0}, Step{5, 5, 5}, Step{5, 5, 5}, Step{2, 2, 5}, Step{4, 4, 7}}) {
        swarm.spriteCount.SetValue(step.count);
        driver.Follow();
        EXPECT_EQ(driver.sprites.size(), step.sprites) << "count " << step.count;
        EXPECT_EQ(swarm.spawns, step.spawns) << "count " << step.count;
    }
    for (const SpriteParticle& sprite : driver.sprites) {
        EXPECT_FLOAT_EQ(sprite.halfWidth, 20.0f);
        EXPECT_FLOAT_EQ(sprite.halfHeight, 10.0f);
        // The placement begins at 0.5 * 800 = 400 and 0.25 * 600 = 150. Centres stay half a sprite
        // inside it, so that no sprite sticks out: x from 420 to 780, y from 160 to 590.
        EXPECT_GE(sprite.position.x, 400.0f + 20.0f);
        EXPECT_LE(sprite.position.x, 800.0f - 20.0f);
        EXPECT_GE(sprite.position.y, 150.0f + 10.0f);
        EXPECT_LE(sprite.position.y, 600.0f - 10.0f);
        EXPECT_EQ(sprite.life, 1.0f);
        EXPECT_EQ(sprite.colour, 0xFFFFFFFFu);
    }
}

TEST(SpriteSwarm, SpritesMoveOnTheViewClockOverTime)
{
    DesignDocument design(800, 600);
    TestSwarm swarm;
    swarm.speed.SetValue(100);   // twice the default
    swarm.rate = 0.5f;
    SwarmDriver driver(swarm);
    swarm.spriteCount.SetValue(1);
    driver.Follow();
    // Taken after Follow, which makes the sprite; no later Follow can drop it while the reference
    // is in use.
    SpriteParticle& sprite = driver.sprites.front();
    const D3DXVECTOR3 start = sprite.position;
    // Read from the sprite because its sign is random: 0.5 or -0.5.
    const float rate = sprite.rate;

    struct Row
    {
        float now;
        float total;   // view clock after the step
    };
    // Speed 2; one step of 0.3 s is clamped to 0.2 s; backwards time moves on.
    const Row rows[] = {{0.05f, 0.1f}, {0.1f, 0.2f}, {0.4f, 0.6f}, {0.35f, 0.7f}, {0.35f, 0.7f}};
    // The clock gains the size of the time difference, at most 0.2 s, times 2. From 0.1 to 0.4
    // that is 0.2 * 2 = 0.4, from 0.4 back to 0.35 it is 0.05 * 2 = 0.1, and a repeated time adds
    // nothing.
    for (const Row& row : rows) {
        driver.Step(row.now);
        SCOPED_TRACE(testing::Message() << "at " << row.now);
        EXPECT_NEAR(swarm.clockTotal, row.total, 1e-5f);
        EXPECT_NEAR(sprite.position.x, start.x + 30.0f * row.total, 1e-3f);
        EXPECT_NEAR(sprite.position.y, start.y - 10.0f * row.total, 1e-3f);
        // Life is not held at 1 here: a rate of 0.5 takes it to 1.35 by the last row.
        EXPECT_NEAR(sprite.life, 1.0f + rate * row.total, 1e-5f);
    }

    // A stopped swarm holds still.
    swarm.speed.SetValue(0);
    const D3DXVECTOR3 held = sprite.position;
    driver.Step(1.0f);
    driver.Step(2.0f);
    EXPECT_EQ(sprite.position, held);
}

TEST(SpriteSwarm, SteppingSpawningAndFadingAllocateNothing)
{
    DesignDocument design(800, 600);
    TestSwarm swarm;
    const ResourceKey pictureKey(L"C:\\p\\flake.png", 1);
    testsupport::FilePicture(nullptr, design.document, pictureKey, 64, 64, {});
    swarm.picture = KR_ImageFileLink(pictureKey);
    swarm.spriteCount.SetValue(200);
    swarm.frameCount = 4;
    SwarmDriver driver(swarm);
    driver.Follow();
    // The sprites are made and stepped once before counting begins, so their setup is not charged
    // to the frames.
    driver.Step(0.0f);

    int frame = -1;
    DWORD sink = 0;
    testsupport::ExpectSteadyFramesAllocateNothing(
        [&](int step) {
            const int i = step + 1;
            driver.Step(i * 0.016f);
            for (SpriteParticle& sprite : driver.sprites) {
                sink ^= swarm.ApplyLayerFade(sprite.colour);
                // Spawning again every tenth frame puts the reuse of existing sprites under the
                // count too.
                if (i % 10 == 0)
                    swarm.SpawnSprite(sprite);
            }
            frame = swarm.NextFrame(frame);
        },
        0, 100);
    // The first step goes from -1 to 0, so the hundredth lands on 99 modulo 4 = 3.
    EXPECT_EQ(frame, 3);   // 100 steps from -1 through four frames
    (void)sink;
}
