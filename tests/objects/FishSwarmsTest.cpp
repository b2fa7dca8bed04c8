/*
 * Checks three related swarms, fish, ghosts and birds, of which the latter two build on the fish
 * description. The tests cover their records, their random start, and how their sprites move, turn
 * and fade. A driver spawns the sprites by following a description and then steps them to given
 * times; a step covers the time since the one before, so times are passed in rising order where
 * movement matters. Many tests set the speed limits to 0, which rules out random speed changes and
 * leaves one cause for whatever moves.
 */
#include "SwarmRecordTest.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "objects/KR_FishSwarms.h"
#include "objects/ObjectReaders.h"
#include "scene/SpriteParticle.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using scenetest::SwarmDriver;
using testsupport::SaveToBytes;

namespace
{
class FishSwarms : public objectstest::SwarmRecordTest
{
protected:
    // One sprite of size 10 (half sizes 5) at the given place with the given velocity.
    SpriteParticle& OneSprite(KR_FishConstructor& fish, float x, float y, float vx, float vy)
    {
        // The size is set before the driver spawns the sprite. Place and velocity are overwritten
        // afterwards, since spawning draws them at random.
        fish.spriteSize.SetValue(10);
        driver = std::make_unique<SwarmDriver>(fish);
        driver->Follow();
        SpriteParticle& s = driver->sprites[0];
        s.position = D3DXVECTOR3(x, y, 0.0f);
        s.velocity = D3DXVECTOR3(vx, vy, 0.0f);
        s.SetHalfSizes(10);
        // A negative half width mirrors the picture, which is how a fish swimming left is shown;
        // setting the velocity by hand has to keep to the same rule.
        if (vx < 0.0f)
            s.halfWidth = -s.halfWidth;
        // Puts the clock at 0, so the first step of a test covers exactly the time it names. The
        // returned reference ends with the driver, which the next call replaces.
        driver->Step(0.0f);
        return s;
    }

    std::unique_ptr<SwarmDriver> driver;
};
}

TEST_F(FishSwarms, EachKindIsReadUnderItsTagAndRoundTripsItsFields)
{
    KR_FishConstructor fish;
    fish.horizontalSpeed = 12.0f;
    fish.verticalSpeed = 3.5f;
    KR_GhostConstructor ghost;
    ghost.horizontalSpeed = 7.0f;
    KR_BirdConstructor birds;
    birds.verticalSpeed = 99.0f;
    const struct {
        // Held through the base class, so saving has to reach the derived class's own code for the
        // tag and version to be right.
        KR_FishConstructor* saved;
        const wchar_t* tag;
        int version;
    } cases[] = {
        {&fish, L"KR_FishConstructor", 1},
        {&ghost, L"KR_GhostConstructor", 2},
        {&birds, L"KR_BirdConstructor", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.tag)));
        const std::vector<unsigned char> bytes = SaveToBytes(*c.saved);
        EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, c.tag, c.version));
        bool clean = false;
        std::unique_ptr<KR_FishConstructor> back = testsupport::ReadFaulty<KR_FishConstructor>(bytes, &clean);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(clean);
        // Compares the real classes of the objects: a ghost read back as a plain fish would pass
        // the checks of the two speeds.
        EXPECT_EQ(typeid(*back), typeid(*c.saved));
        EXPECT_EQ(back->horizontalSpeed, c.saved->horizontalSpeed);
        EXPECT_EQ(back->verticalSpeed, c.saved->verticalSpeed);
        EXPECT_EQ(SaveToBytes(*back), bytes);
    }
}

TEST_F(FishSwarms, DefaultDescriptionsSetTheirBaseSettings)
{
    KR_FishConstructor fish;
    EXPECT_EQ(fish.horizontalSpeed, 80.0f);
    EXPECT_EQ(fish.verticalSpeed, 50.0f);
    KR_BirdConstructor birds;
    EXPECT_EQ(birds.horizontalSpeed, 80.0f);
    EXPECT_EQ(birds.verticalSpeed, 50.0f);
    // Ghosts depart from the shared settings: they are slower sideways, 50 instead of 80, and
    // start about half transparent, 127 of 255.
    KR_GhostConstructor ghost;
    EXPECT_EQ(ghost.horizontalSpeed, 50.0f);
    EXPECT_EQ(ghost.verticalSpeed, 50.0f);
    EXPECT_EQ(ghost.rate, 0.66f);
    EXPECT_EQ(ghost.transparency.cached, 127);
    EXPECT_EQ(ghost.wasHidden, 0);
    EXPECT_EQ(ghost.timing.flags & 1, 1);
    EXPECT_EQ(ghost.trailingValue, 2);
    EXPECT_EQ(ghost.timing.timeScaling.value, 1);
}

TEST_F(FishSwarms, AVersionOneGhostRecordPlaysOnARandomTimelineWithFadesOf150)
{
    KR_GhostConstructor stored;
    stored.horizontalSpeed = 20.0f;
    testsupport::ArchiveWriter writer;
    writer.Archive().WriteBlockHeader(L"KR_GhostConstructor", 1);
    // The qualified call writes the fish part alone, without the ghost's own fields, so the record
    // holds nothing about timing and the reader has to supply it.
    stored.KR_FishConstructor::Save(writer.Archive());

    bool clean = false;
    std::unique_ptr<KR_GhostConstructor> back = testsupport::ReadFaulty<KR_GhostConstructor>(writer.Bytes(), &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->horizontalSpeed, 20.0f);
    EXPECT_EQ(back->timing.Kind(), TimelineRandom);
    auto* random = dynamic_cast<ZEL_RandomTimeLine*>(back->timing.Current());
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->hidden.low.value, 0u);
    EXPECT_EQ(random->hidden.high.value, 0u);
    EXPECT_EQ(random->shown.low.value, 0u);
    EXPECT_EQ(random->shown.high.value, 0u);
    EXPECT_EQ(random->fadeIn.value, 150u);
    EXPECT_EQ(random->fadeOut.value, 150u);

    // The counterpart: a record written by the current Save carries its timing, which must not be
    // replaced by the random timeline.
    std::unique_ptr<KR_GhostConstructor> current = testsupport::ReadBack<KR_GhostConstructor>(stored);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->timing.Kind(), stored.timing.Kind()) << "a version 2 record keeps its timing";
}

TEST_F(FishSwarms, SpawnDrawsTheVelocityFirstAndMirrorsFishSwimmingLeft)
{
    KR_FishConstructor fish;
    fish.spriteSize.SetValue(10);
    for (int seed = 1; seed < 30; ++seed) {
        std::srand(static_cast<unsigned int>(seed));
        // The three declarators are initialised from left to right, so these are the first, second
        // and third draws. The divisor is RAND_MAX of the Microsoft runtime and brings them into 0
        // to 1.
        const float rx = std::rand() / 32767.0f, ry = std::rand() / 32767.0f, px = std::rand() / 32767.0f;
        std::srand(static_cast<unsigned int>(seed));
        SpriteParticle s;
        s.Init(fish);
        // Seeded again after Init, so that whatever Init may draw does not shift the sequence
        // SpawnSprite sees.
        std::srand(static_cast<unsigned int>(seed));
        fish.SpawnSprite(s);
        // Maps 0 to 1 onto the limits -80 to 80: a draw of 0.25 gives 0.25 * 160 - 80 = -40, a
        // fish swimming left and therefore mirrored.
        EXPECT_FLOAT_EQ(s.velocity.x, rx * 160.0f - 80.0f);
        EXPECT_FLOAT_EQ(s.velocity.y, ry * 100.0f - 50.0f);
        EXPECT_FLOAT_EQ(s.position.x, px * 640.0f);
        EXPECT_EQ(s.halfWidth, s.velocity.x < 0.0f ? -5.0f : 5.0f);
    }
}

TEST_F(FishSwarms, AFishSwimsWhollyOutOfTheSideBeforeItTurnsAndBouncesAtTheBottomAtOnce)
{
    KR_FishConstructor fish;
    fish.horizontalSpeed = 0.0f;   // no speed changes
    fish.verticalSpeed = 0.0f;
    SpriteParticle& s = OneSprite(fish, 625.0f, 240.0f, 100.0f, 0.0f);
    const struct {
        float x, vx, hw;
    } steps[] = {
        {635, 100, 5}, {645, 100, 5}, {655, -100, -5}, {645, -100, -5},   // out from 650 on the third
    };
    int i = 0;
    for (const auto& c : steps) {
        driver->Step(0.1f * static_cast<float>(++i));
        EXPECT_NEAR(s.position.x, c.x, 1e-3f) << i;
        EXPECT_EQ(s.velocity.x, c.vx) << i;
        EXPECT_EQ(s.halfWidth, c.hw) << i;
    }

    // This call replaces the driver and its sprites, so the earlier reference s must not be used
    // from here on.
    SpriteParticle& low = OneSprite(fish, 300.0f, 470.0f, 0.0f, 60.0f);
    driver->Step(0.1f);   // 476: its lower half reaches over the bottom
    // 476 plus the half height of 5 is 481, past the height of 480. The velocity turns in the same
    // step, and the next one leads back by 6 to 470.
    EXPECT_EQ(low.velocity.y, -60.0f);
    EXPECT_EQ(fish.frameEvent, 1);
    driver->Step(0.2f);
    EXPECT_NEAR(low.position.y, 470.0f, 1e-3f);
}

TEST_F(FishSwarms, FishWithoutSpeedStandStillAndSpeedChangesKeepTheirFacing)
{
    KR_FishConstructor still;
    still.horizontalSpeed = 0.0f;
    still.verticalSpeed = 0.0f;
    still.spriteCount.SetValue(5);
    SwarmDriver standing(still);
    standing.Follow();
    // Copied after the sprites were spawned, so the comparison starts from their random places.
    std::vector<SpriteParticle> before = standing.sprites;
    for (int i = 0; i < 60; ++i)
        standing.Step(0.1f * static_cast<float>(i));
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_EQ(standing.sprites[k].position, before[k].position);
        EXPECT_EQ(standing.sprites[k].halfWidth, before[k].halfWidth);
    }

    KR_FishConstructor fish;
    fish.horizontalSpeed = 2.0f;   // slow enough to stay inside for the whole run
    fish.verticalSpeed = 0.0f;
    fish.spriteCount.SetValue(20);
    fish.spriteSize.SetValue(10);
    fish.leftFraction = 0.25f;
    fish.rightFraction = 0.75f;
    SwarmDriver school(fish);
    school.Follow();
    // From the middle, a speed of at most 2 over 9.8 seconds covers less than 20 pixels. The sides
    // stay out of reach, so a change of facing could come only from the speed changes.
    for (SpriteParticle& s : school.sprites)
        s.position.x = 320.0f;
    std::vector<bool> left;
    for (const SpriteParticle& s : school.sprites)
        left.push_back(s.velocity.x < 0.0f);
    int changes = 0;
    for (int i = 0; i < 50; ++i) {
        const std::vector<SpriteParticle> was = school.sprites;
        school.Step(0.2f * static_cast<float>(i));
        for (std::size_t k = 0; k < school.sprites.size(); ++k) {
            changes += school.sprites[k].velocity.x != was[k].velocity.x;
            EXPECT_EQ(school.sprites[k].velocity.x < 0.0f, left[k]) << k;
            EXPECT_EQ(school.sprites[k].halfWidth < 0.0f, left[k]) << k;
        }
    }
    // At one change in two seconds, 20 fish make about 100 changes in this run; asking for more
    // than 10 leaves wide room for chance.
    EXPECT_GT(changes, 10) << "speeds change about every other second";
}

TEST_F(FishSwarms, GhostsShownAllTheTimeStayAndFollowTheVisibility)
{
    KR_GhostConstructor ghost;
    ghost.horizontalSpeed = 0.0f;
    ghost.verticalSpeed = 0.0f;
    ghost.spriteCount.SetValue(3);
    ghost.transparency.SetValue(0);
    ZEL_Timing* timeline = ghost.timing.Current();
    ASSERT_NE(timeline, nullptr);
    SwarmDriver driver(ghost);
    driver.Follow();
    const std::vector<SpriteParticle> before = driver.sprites;
    for (float visibility : {1.0f, 0.5f, 0.25f}) {
        // Written straight into the timeline that the ghosts read. All three steps name the time
        // 0.1, so no time passes between them and the visibility is all that changes.
        timeline->visibility = visibility;
        driver.Step(0.1f);
        for (std::size_t k = 0; k < before.size(); ++k) {
            EXPECT_EQ(driver.sprites[k].position, before[k].position);
            EXPECT_EQ(driver.sprites[k].life, visibility);
            // With transparency 0 the alpha depends on the visibility alone, and the fraction is
            // cut off: 255 * 0.5 = 127.5 gives 127, and 255 * 0.25 = 63.75 gives 63.
            EXPECT_EQ(driver.sprites[k].colour >> 24, static_cast<DWORD>(255.0f * visibility));
        }
    }
}

TEST_F(FishSwarms, AfterAHiddenSpellOnlyTheFirstGhostMovedIsPlacedAnew)
{
    KR_GhostConstructor ghost;
    ghost.horizontalSpeed = 0.0f;
    ghost.verticalSpeed = 0.0f;
    ghost.spriteCount.SetValue(3);
    ZEL_Timing* timeline = ghost.timing.Current();
    ASSERT_NE(timeline, nullptr);
    SwarmDriver driver(ghost);
    driver.Follow();
    const std::vector<SpriteParticle> before = driver.sprites;
    timeline->state = 1;
    // A step while the timeline is hidden sets the flag; the ghosts are not placed anew until they
    // are shown again.
    driver.Step(0.1f);
    EXPECT_EQ(ghost.wasHidden, 1);
    timeline->state = 0;
    driver.Step(0.2f);
    // The flag belongs to the whole swarm, not to a single ghost. The first ghost moved finds it
    // set and is placed anew, and by then it is cleared for the other two. With both speeds 0, a
    // changed place can have no other cause.
    EXPECT_EQ(ghost.wasHidden, 0);
    EXPECT_EQ(ghost.frameEvent, 1);
    EXPECT_NE(driver.sprites[0].position, before[0].position);
    EXPECT_EQ(driver.sprites[1].position, before[1].position);
    EXPECT_EQ(driver.sprites[2].position, before[2].position);
}

TEST_F(FishSwarms, BirdsKeepToSevenTenthsOfTheirSpeedLimits)
{
    // The limits are the defaults, 80 across and 50 down, so seven tenths are 56 and 35. A speed
    // of 8 is below 56 and must end between 56 and 80 with its sign kept; 17.5 is below 35 and
    // becomes 42.5. In the last case 70 and 40 are above both marks and stay.
    const struct {
        float vx, vy;
        float vxLow, vxHigh, vy2;
    } cases[] = {
        {8.0f, -17.5f, 56.0f, 80.0f, -42.5f},    // |vx| = 0.1 a, vy = -0.35 b
        {-8.0f, 17.5f, -80.0f, -56.0f, 42.5f},
        {-70.0f, 40.0f, -70.0f, -70.0f, 40.0f},  // fast enough: kept
    };
    for (const auto& c : cases) {
        KR_BirdConstructor birds;
        for (int seed = 1; seed < 10; ++seed) {
            std::srand(static_cast<unsigned int>(seed));
            SpriteParticle& s = OneSprite(birds, 320.0f, 240.0f, c.vx, c.vy);
            s.timer = 100.0f;   // no speed change in this update
            // The step is short enough to keep the bird near the middle, less than 1 pixel away at
            // speed 80, so no edge can turn it.
            driver->Step(0.01f);
            EXPECT_GE(s.velocity.x, c.vxLow) << c.vx;
            EXPECT_LE(s.velocity.x, c.vxHigh) << c.vx;
            EXPECT_NEAR(s.velocity.y, c.vy2, 1e-4f) << c.vy;
        }
    }
}
