/*
 * Checks the discharge without a device: its record, the choice of its sprite picture, and the
 * bolts from which its sprites are placed. The description keeps two bolts, A and B, as lists of
 * segments; spawning makes them, and the sprites are drawn at a mix of the two that moves from A
 * to B with time. When the mix has gone far enough, B becomes the new A and a fresh B is drawn, so
 * the shape changes without a jump. Fixture and tests share one description, so a test that starts
 * over calls Reset before making the swarm again.
 */
#include "SwarmRecordTest.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "objects/KR_DischargeFX.h"
#include "objects/ObjectReaders.h"
#include "scene/SpriteParticle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using scenetest::SwarmDriver;
using testsupport::SaveToBytes;
using Segment = KR_DischargeFXConstructor::Segment;

namespace
{
class DischargeFX : public objectstest::SwarmRecordTest
{
protected:
    // A bolt of count sprites from (10, 20) to (110, 20), made as the glowing runtime object makes it.
    void Make(unsigned int count)
    {
        discharge.start.value = D3DXVECTOR3(10.0f, 20.0f, 0.0f);
        discharge.end.value = D3DXVECTOR3(110.0f, 20.0f, 0.0f);
        discharge.spriteCount.SetValue(count);
        // The driver is built after the settings, because following the description makes the
        // sprites and with them the bolts.
        driver = std::make_unique<SwarmDriver>(discharge);
        driver->Follow();
    }
    // One update of the glowing runtime object: the bolt timer, the clocks, the sprites.
    void Update(float now)
    {
        // Runs before the clocks move, so the bolt timer sees the time of the previous update. An
        // update to 0.18 that follows one to 0.12 therefore starts a new bolt at 0.12, not at
        // 0.18.
        discharge.UpdateGlow();
        driver->Step(now);
    }

    // Declared ahead of the driver, which is built on it, so that it is destroyed after the
    // driver.
    KR_DischargeFXConstructor discharge;
    std::unique_ptr<SwarmDriver> driver;
};

// Expects the sprite at the mix of both segments, where t = 0 is a and t = 1 is b. Centre,
// direction and length are mixed linearly and on their own; the direction is not brought back to
// length 1, and half the mixed length is the half width.
void ExpectSegmentsNear(const SpriteParticle& s, const Segment& a, const Segment& b, float t)
{
    const D3DXVECTOR3 centre = a.centre + (b.centre - a.centre) * t;
    EXPECT_NEAR(s.position.x, centre.x, 1e-3f);
    EXPECT_NEAR(s.position.y, centre.y, 1e-3f);
    EXPECT_NEAR(s.widthAxis.x, a.direction.x + (b.direction.x - a.direction.x) * t, 1e-5f);
    EXPECT_NEAR(s.halfWidth, (a.length + (b.length - a.length) * t) * 0.5f, 1e-3f);
}
}

TEST_F(DischargeFX, TheRecordRoundTripsAndTheDefaultsAreSet)
{
    EXPECT_EQ(discharge.effectLink.Key(), ResourceKey(L"common_res.dll", 97));
    EXPECT_EQ(discharge.spriteSize.value, 50u);
    EXPECT_EQ(discharge.blendMode.value, 1);
    EXPECT_EQ(discharge.colour.value, 0xFFFFCCul);
    EXPECT_EQ(discharge.glowColour.value, 0xFF9900ul);
    EXPECT_FLOAT_EQ(discharge.intensity.cached, 1.0f);
    EXPECT_FLOAT_EQ(discharge.jaggedness.cached, 0.5f);
    EXPECT_EQ(discharge.glowKind.value, 1);
    EXPECT_NEAR(discharge.FlickerInterval(), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(discharge.morphSpeed.cached, 5.0f);

    discharge.start.value = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
    discharge.end.value = D3DXVECTOR3(-4.0f, 5.5f, 6.0f);
    // The setters take user units and the loaded copy must arrive at the same derived values:
    // jaggedness 20 becomes 0.2, morph speed 100 becomes 10, and flicker rate 0 becomes the
    // longest interval tested, 0.1.
    discharge.jaggedness.SetValue(20);
    discharge.glowKind.SetValue(0);
    discharge.flickerRate.SetValue(0);
    discharge.morphSpeed.SetValue(100);
    discharge.glowColour.SetValue(0x123456);
    const std::vector<unsigned char> bytes = SaveToBytes(discharge);
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"KR_DischargeFXConstructor", 1));
    bool clean = false;
    std::unique_ptr<KR_DischargeFXConstructor> back = testsupport::ReadFaulty<KR_DischargeFXConstructor>(bytes, &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->start.value, discharge.start.value);
    EXPECT_EQ(back->end.value, discharge.end.value);
    EXPECT_FLOAT_EQ(back->jaggedness.cached, 0.2f);
    EXPECT_EQ(back->glowKind.value, 0);
    EXPECT_NEAR(back->FlickerInterval(), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(back->morphSpeed.cached, 10.0f);
    EXPECT_EQ(back->glowColour.value, 0x123456ul);
    EXPECT_EQ(back->effectLink.Key(), ResourceKey(L"common_res.dll", 97));
    // Saving the loaded copy again also covers the fields that are not compared one by one above.
    EXPECT_EQ(SaveToBytes(*back), bytes);
}

TEST_F(DischargeFX, TheGlowKindChoosesTheSpritePicture)
{
    // Any kind other than 0 is meant to select picture 95, hence the 7. The 0 comes last, so the
    // key has to change from the one already set.
    for (int kind : {1, 7, 0}) {
        discharge.glowKind.SetValue(kind);
        discharge.LoadEffect();
        EXPECT_EQ(discharge.picture.key, ResourceKey(L"common_res.dll", kind != 0 ? 95 : 98)) << kind;
        EXPECT_EQ(discharge.effect, nullptr) << "no device";
    }
}

TEST_F(DischargeFX, OneSpriteIsOneStraightSegmentDrawnWithTheWholePicture)
{
    Make(1);
    Update(0.0f);
    const SpriteParticle& s = driver->sprites[0];
    EXPECT_NEAR(s.position.x, 60.0f, 1e-4f);
    EXPECT_NEAR(s.position.y, 20.0f, 1e-4f);
    // The one segment spans the whole distance of 100 and is centred at 60, halfway from 10 to
    // 110. The half height of 25 comes from the default sprite size of 50.
    EXPECT_NEAR(s.halfWidth, 50.0f, 1e-4f);
    EXPECT_EQ(s.halfHeight, 25.0f);
    EXPECT_NEAR(s.widthAxis.x, 1.0f, 1e-6f);
    EXPECT_NEAR(s.widthAxis.y, 0.0f, 1e-6f);
    // The direction (1, 0, 0) crossed with (0, 0, 1) gives (0, -1, 0).
    EXPECT_NEAR(s.heightAxis.y, -1.0f, 1e-6f) << "(E - S) x z";
    EXPECT_EQ(s.uLeft, 0.0f);
    EXPECT_EQ(s.uRight, 1.0f);
}

TEST_F(DischargeFX, WithoutJaggednessTheSegmentsLieOnTheLineInEqualLengths)
{
    discharge.jaggedness.SetValue(0);
    Make(4);
    Update(0.0f);
    // Where two segments meet, the picture is cut at 0.195 or 0.805; the outer ends of the first
    // and last sprites keep the picture's own ends, 0 and 1.
    const float us[4][2] = {{0.0f, 0.805f}, {0.195f, 0.805f}, {0.195f, 0.805f}, {0.195f, 1.0f}};
    for (int k = 0; k < 4; ++k) {
        const SpriteParticle& s = driver->sprites[k];
        // Four segments share the distance of 100, so each is 25 long and the first is centred
        // 12.5 from the start, at 22.5.
        EXPECT_NEAR(s.position.x, 10.0f + 12.5f + 25.0f * static_cast<float>(k), 1e-3f) << k;
        EXPECT_NEAR(s.position.y, 20.0f, 1e-4f) << k;
        EXPECT_NEAR(s.halfWidth, 12.5f, 1e-4f) << k;
        EXPECT_EQ(s.uLeft, us[k][0]) << k;
        EXPECT_EQ(s.uRight, us[k][1]) << k;
    }
}

TEST_F(DischargeFX, EveryJaggedBoltEndsOnTheEndPoint)
{
    discharge.jaggedness.SetValue(100);
    for (int seed = 1; seed < 10; ++seed) {
        // Seeded before Make, as the random bolts are drawn there; a failure can then be repeated
        // from its seed.
        std::srand(static_cast<unsigned int>(seed));
        Make(6);
        const Segment& last = discharge.boltB.back();
        // The far end of the last segment lies half its length from its centre. This holds because
        // the directions have length 1, which the loop below checks.
        const D3DXVECTOR3 tip = last.centre + last.direction * (last.length * 0.5f);
        EXPECT_NEAR(tip.x, 110.0f, 1e-3f);
        EXPECT_NEAR(tip.y, 20.0f, 1e-3f);
        for (const Segment& segment : discharge.boltB)
            EXPECT_NEAR(D3DXVec3Length(&segment.direction), 1.0f, 1e-5f);
    }
}

TEST_F(DischargeFX, TheDrawnBoltMorphsFromBoltATowardsBoltBByTheMorphSpeed)
{
    // Morph speed 100 (M = 10): the drawn bolt is bolt B after 0.1.
    discharge.morphSpeed.SetValue(100);
    Make(3);
    Update(0.0f);
    // Copies, because the description replaces its own bolts once a morph has run its course.
    const std::vector<Segment> a = discharge.boltA, b = discharge.boltB;
    Update(0.05f);
    for (int k = 0; k < 3; ++k)
        ExpectSegmentsNear(driver->sprites[k], a[k], b[k], 0.5f);
    Update(0.1f);
    for (int k = 0; k < 3; ++k)
        ExpectSegmentsNear(driver->sprites[k], a[k], b[k], 1.0f);

    // The default 5: 0.6 of the way after 0.12, then a new bolt starts from the old bolt B.
    discharge.morphSpeed.SetValue(50);
    discharge.Reset();
    // The new swarm starts its clock from 0 again, and so do the times passed to Update below.
    Make(3);
    Update(0.0f);
    const std::vector<Segment> a2 = discharge.boltA, b2 = discharge.boltB;
    Update(0.06f);
    // At speed 5 the share is 0.12 * 5 = 0.6. No new bolt starts yet, as the bolt timer still sees
    // 0.06 in this update.
    Update(0.12f);
    for (int k = 0; k < 3; ++k)
        ExpectSegmentsNear(driver->sprites[k], a2[k], b2[k], 0.6f);
    Update(0.18f);
    EXPECT_NEAR(discharge.lastBoltTime, 0.12f, 1e-5f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(discharge.boltA[k].centre, b2[k].centre);
        // The new morph began at 0.12, so at 0.18 its share is 0.06 * 5 = 0.3, now from the old
        // bolt B.
        ExpectSegmentsNear(driver->sprites[k], b2[k], discharge.boltB[k], 0.3f);
    }
}

TEST_F(DischargeFX, TheFlickerRateSetsHowOftenTheSpritesChangeTheirHalfOfThePicture)
{
    const struct {
        unsigned int rate;
        float interval;
    } cases[] = {{100, 0.0f}, {0, 0.1f}, {50, 0.05f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        discharge.flickerRate.SetValue(c.rate);
        discharge.Reset();
        Make(2);
        int changes = 0;
        for (int i = 1; i <= 40; ++i) {
            const float now = 0.03f * static_cast<float>(i);
            const float before = driver->sprites[0].timer;
            Update(now);
            const SpriteParticle& s = driver->sprites[0];
            const bool flickered = s.timer != before;
            // The sprite's timer holds the time of its last change. With updates 0.03 apart, an
            // interval of 0.05 is passed by the second update after a change (0.06) and an
            // interval of 0.1 by the fourth (0.12).
            EXPECT_EQ(flickered, c.interval < now - before) << now;
            if (flickered) {
                ++changes;
                // Half of the picture's height with one edge on the middle is either the upper or
                // the lower half; the absolute value admits a picture turned upside down.
                EXPECT_EQ(std::fabs(s.vBottom - s.vTop), 0.5f);
                EXPECT_TRUE(s.vTop == 0.5f || s.vBottom == 0.5f);
            }
        }
        EXPECT_NEAR(discharge.FlickerInterval(), c.interval, 1e-6f);
        if (c.interval == 0.0f) {
            EXPECT_EQ(changes, 40) << "every update";
        }
        EXPECT_GT(changes, 0);
    }
}

TEST_F(DischargeFX, NoSpritesMakeNoBolt)
{
    Make(0);
    for (int i = 0; i < 5; ++i)
        Update(0.1f * static_cast<float>(i));
    // The updates run the bolt timer with no segments at all, so it must cope with empty lists and
    // leave them empty.
    EXPECT_TRUE(discharge.boltA.empty());
    EXPECT_TRUE(discharge.boltB.empty());
    EXPECT_TRUE(driver->sprites.empty());
}

TEST_F(DischargeFX, StartAndEndInOnePlaceKeepFiniteAxes)
{
    discharge.start.value = D3DXVECTOR3(50.0f, 50.0f, 0.0f);
    // A distance of 0 has no direction, and normalising it by its length would divide by zero. The
    // sprites must still get a height axis of length 1, and they stay on the start point although
    // the default jaggedness is not 0.
    discharge.end.value = discharge.start.value;
    discharge.spriteCount.SetValue(3);
    driver = std::make_unique<SwarmDriver>(discharge);
    driver->Follow();
    for (int i = 0; i < 4; ++i)
        Update(0.05f * static_cast<float>(i));
    for (const SpriteParticle& s : driver->sprites) {
        for (const D3DXVECTOR3* v : {&s.widthAxis, &s.heightAxis, &s.position}) {
            EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
        }
        EXPECT_NEAR(D3DXVec3Length(&s.heightAxis), 1.0f, 1e-5f);
        EXPECT_EQ(s.halfWidth, 0.0f);
        EXPECT_EQ(s.position, discharge.start.value);
    }
}

TEST_F(DischargeFX, BeyondTheRemadeLengthASpawnKeepsTheBoltsItFinds)
{
    // Up to kMaxRemadeBolts segments every spawn makes the bolt pair anew; a longer bolt is made once for its length,
    // so that a swarm whose count is read as huge is made in n segments' work rather than n squared.
    constexpr unsigned int kMax = KR_DischargeFXConstructor::kMaxRemadeBolts;
    for (unsigned int n : {kMax, kMax + 1}) {
        Make(n);
        ASSERT_EQ(discharge.boltB.size(), n);
        const std::vector<Segment> made = discharge.boltB;
        SpriteParticle sprite;
        discharge.SpawnSprite(sprite);
        // Comparing centres can tell a new bolt from the old one because the default jaggedness of
        // 0.5 displaces the segments at random; with 0 both would be the same straight line. Both
        // sides of the limit are tried, kMax and kMax + 1.
        const bool remade = !std::equal(made.begin(), made.end(), discharge.boltB.begin(),
                                        [](const Segment& a, const Segment& b) { return a.centre == b.centre; });
        EXPECT_EQ(remade, n <= kMax) << n << " segments";
    }
}
