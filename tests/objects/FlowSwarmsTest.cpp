/*
 * Checks the flow, rain and grass swarms in two ways: as records, by saving and reading them back,
 * and in motion, by stepping sprites through view time. The motion tests mostly go through one
 * path: a copy of the flow is made, a driver fills its sprites, one sprite is put at a known
 * place, and its fields are read after each step. Step takes the view time reached, not a
 * difference, so times must grow within one driver. The expected places are worked out from speed,
 * step length and the sprite's half size.
 */
#include "SwarmRecordTest.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "objects/KR_FlowSwarms.h"
#include "objects/ObjectReaders.h"
#include "scene/SpriteParticle.h"
#include "timing/ZEL_Timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using scenetest::SwarmDriver;
using testsupport::SaveToBytes;

namespace
{
// GoogleTest builds a new fixture for each test, so the driver starts empty and OneSprite has to
// run before Sprite() is used.
class FlowSwarms : public objectstest::SwarmRecordTest
{
protected:
    // The runtime copy of a flow (which has its drift for its direction and speed) with one sprite of size 10
    // (half sizes 5) at the given place, free of every edge.
    template <class T>
    std::unique_ptr<T> OneSprite(const T& flow, float x, float y)
    {
        // The pointer from Clone is owned here. The driver works on this very copy, so the caller
        // has to keep the returned pointer for as long as it steps the driver, even where it reads
        // nothing from it.
        std::unique_ptr<T> copy(static_cast<T*>(flow.Clone()));
        copy->spriteSize.SetValue(10);
        driver = std::make_unique<SwarmDriver>(*copy);
        driver->Follow();
        // Follow has to come first, as the sprite is taken from the list it leaves in the driver.
        // The place and size are then overwritten, so that what was chosen at random no longer
        // matters.
        SpriteParticle& s = driver->sprites[0];
        s.position = D3DXVECTOR3(x, y, 0.0f);
        // Takes the full size, not the half. The edge tests depend on the resulting 5: at y -4 the
        // sprite still reaches down to 1, at y -14 only to -9, which is wholly outside.
        s.SetHalfSizes(10);
        return copy;
    }
    SpriteParticle& Sprite() { return driver->sprites[0]; }

    // Replaced by each call of OneSprite, which ends the life of sprites that earlier Sprite()
    // references named.
    std::unique_ptr<SwarmDriver> driver;
};
}

TEST_F(FlowSwarms, EachKindIsReadUnderItsTagAndRoundTripsItsFields)
{
    KR_FlowConstructor flow;
    flow.direction.SetValue(45);
    flow.wobble.SetValue(7);
    flow.wobbleFrequency.SetValue(3);
    flow.flowSpeed = 123.5f;
    flow.orientation.SetValue(3);
    flow.bounds[KR_BoundControl::Left].mode.SetValue(KR_BoundControl::BounceWithPause);
    flow.bounds[KR_BoundControl::Left].longestPause.SetValue(900);
    flow.bounds[KR_BoundControl::Bottom].fadeInTime.SetValue(250);
    KR_RainConstructor rain;
    rain.bounds[KR_BoundControl::Top].fadeOutTime.SetValue(40);
    KR_GrassConstructor grass;
    grass.swayAmplitude = 7.5f;

    const struct {
        KR_ParticleSystemCtrl* saved;
        const wchar_t* tag;
        int version;
    } cases[] = {
        {&flow, L"KR_FlowConstructor", 4},
        {&rain, L"KR_RainConstructor", 1},
        {&grass, L"KR_GrassConstructor", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.tag)));
        const std::vector<unsigned char> bytes = SaveToBytes(*c.saved);
        EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, c.tag, c.version));
        bool clean = false;
        // Read through the common base class, so the tag in the bytes alone decides which type is
        // built; the typeid check below compares the dynamic types.
        std::unique_ptr<KR_ABObj_Constructor> back = testsupport::ReadFaulty<KR_ABObj_Constructor>(bytes, &clean);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(clean);
        EXPECT_EQ(typeid(*back), typeid(*c.saved));
        // Saving the copy again and comparing the bytes covers every stored field without naming
        // it.
        EXPECT_EQ(SaveToBytes(*back), bytes);
    }
    std::unique_ptr<KR_FlowConstructor> back = testsupport::ReadBack<KR_FlowConstructor>(flow);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->direction.value, 45u);
    // The cached values are derived from the stored ones: 7 gives 7 * 3 = 21, and a frequency of 3
    // gives 3 / 4 = 0.75. A reader that fills only the stored number fails here.
    EXPECT_FLOAT_EQ(back->wobble.cached, 21.0f);
    EXPECT_FLOAT_EQ(back->wobbleFrequency.cached, 0.75f);
    EXPECT_EQ(back->bounds[KR_BoundControl::Left].mode.value, KR_BoundControl::BounceWithPause);
    EXPECT_EQ(back->bounds[KR_BoundControl::Left].longestPause.value, 900u);
    EXPECT_EQ(back->bounds[KR_BoundControl::Bottom].fadeInTime.value, 250u);
    EXPECT_EQ(back->bounds[KR_BoundControl::Right].edgeKind, KR_BoundControl::Right);
    std::unique_ptr<KR_GrassConstructor> blades = testsupport::ReadBack<KR_GrassConstructor>(grass);
    ASSERT_NE(blades, nullptr);
    EXPECT_EQ(blades->swayAmplitude, 7.5f);
}

TEST_F(FlowSwarms, OlderFlowRecordsKeepTheDefaultsOfWhatTheyLack)
{
    // In a version 2 record a 5 comes back as AlongDirection and 0 as Upright; in version 3 the 2
    // comes back as MirroredByVx. Version 1 stores none, so Upright is the default.
    const struct {
        int version;
        int orientation;   // stored from version 2
        int expected;
    } cases[] = {
        {1, 0, KR_FlowConstructor::Upright},
        {2, 5, KR_FlowConstructor::AlongDirection},
        {2, 0, KR_FlowConstructor::Upright},
        {3, 2, KR_FlowConstructor::MirroredByVx},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        KR_FlowConstructor stored;
        stored.spriteCount.SetValue(6);
        // The record is written by hand in the old field order, because saving a flow writes the
        // current version 4.
        testsupport::ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"KR_FlowConstructor", c.version);
        a->WriteUInt(180);
        a->WriteUInt(4);
        a->WriteUInt(2);
        a->WriteFloat(55.0f);
        // A version 1 reader does not expect this number; writing it anyway would shift all that
        // follows.
        if (c.version > 1)
            a->WriteInt(c.orientation);
        // The qualified name bypasses the override and writes only the base part. Its sprite count
        // of 6, checked below, shows that the reader reached this part at the right place.
        stored.KR_BaseSpriteProp::Save(a);

        bool clean = false;
        std::unique_ptr<KR_FlowConstructor> back = testsupport::ReadFaulty<KR_FlowConstructor>(writer.Bytes(), &clean);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(clean);
        EXPECT_EQ(back->direction.value, 180u);
        EXPECT_EQ(back->flowSpeed, 55.0f);
        EXPECT_EQ(back->orientation.value, c.expected);
        EXPECT_EQ(back->spriteCount.value, 6u);
        // None of these versions carries edge settings, so all four edges must show their defaults
        // and still know which edge they are.
        for (int edge = 0; edge < 4; ++edge) {
            EXPECT_EQ(back->bounds[edge].mode.value, KR_BoundControl::Wrap);
            EXPECT_EQ(back->bounds[edge].fadeOutTime.value, 0u);
            EXPECT_EQ(back->bounds[edge].edgeKind, edge);
        }
    }
}

TEST_F(FlowSwarms, DefaultDescriptionsSetTheirBaseSettings)
{
    KR_FlowConstructor flow;
    EXPECT_EQ(flow.timing.flags & 1, 1);
    EXPECT_EQ(flow.trailingValue, 1);
    EXPECT_EQ(flow.orientation.value, 0);
    KR_RainConstructor rain;
    EXPECT_EQ(rain.direction.value, 270u);
    EXPECT_EQ(rain.flowSpeed, 2000.0f);
    EXPECT_EQ(rain.sizeScaleMinimum, 0.5f);
    EXPECT_EQ(rain.sizeScaleMaximum, 1.0f);
    EXPECT_EQ(rain.orientation.value, KR_FlowConstructor::AlongDirection);
    EXPECT_EQ(rain.trailingValue, 1);
    KR_GrassConstructor grass;
    EXPECT_EQ(grass.swayAmplitude, 3.0f);
    EXPECT_EQ(grass.trailingValue, 6);
    EXPECT_EQ(grass.timing.timeScaling.value, 2);
    EXPECT_EQ(grass.timing.flags & 1, 1);
}

TEST_F(FlowSwarms, TheDirectionSetsWhereTheSpritesDrift)
{
    // Angles run anticlockwise from the right while y grows downwards, hence the minus for 90
    // degrees. At 45 degrees the 10 pixels split into 10 * 0.7071 on each axis.
    const struct {
        unsigned int direction;
        float dx, dy;   // after 0.1 units of view time at speed 100
    } cases[] = {
        {0, 10, 0}, {90, 0, -10}, {180, -10, 0}, {270, 0, 10}, {45, 7.0710678f, -7.0710678f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        KR_FlowConstructor flow;
        flow.flowSpeed = 100.0f;
        flow.direction.value = c.direction;   // stored as a reader stores it: the copy computes the drift
        auto copy = OneSprite(flow, 320.0f, 240.0f);
        // The step at 0 sets the starting time; the next one then covers 0.1, which at speed 100
        // is 10 pixels.
        driver->Step(0.0f);
        driver->Step(0.1f);
        EXPECT_NEAR(Sprite().position.x, 320.0f + c.dx, 1e-3f);
        EXPECT_NEAR(Sprite().position.y, 240.0f + c.dy, 1e-3f);
    }
}

TEST_F(FlowSwarms, WithoutSpeedAndWobbleSpritesStayAndWithoutFrequencyTheirWobbleStays)
{
    KR_FlowConstructor still;
    auto copy = OneSprite(still, 100.0f, 50.0f);
    for (int i = 0; i < 20; ++i)
        driver->Step(0.1f * static_cast<float>(i));
    EXPECT_EQ(Sprite().position, D3DXVECTOR3(100.0f, 50.0f, 0.0f));

    KR_FlowConstructor wobbling;
    wobbling.wobble.SetValue(10);
    auto other = OneSprite(wobbling, 320.0f, 240.0f);
    // The sprite's share of the wobble, drawn at random, is kept in velocity.z. With no frequency
    // set it must not be drawn again.
    const float coefficient = Sprite().velocity.z;
    EXPECT_GE(coefficient, -1.0f);
    EXPECT_LE(coefficient, 1.0f);
    // Twenty steps end at 0.19. A wobble of 10 is a speed of 30, so a coefficient of 0.5 moves the
    // sprite by 0.5 * 30 * 0.19 = 2.85 pixels.
    for (int i = 0; i < 20; ++i)
        driver->Step(0.01f * static_cast<float>(i));
    EXPECT_EQ(Sprite().velocity.z, coefficient);
    // Direction 0: the wobble runs across, along y.
    EXPECT_NEAR(Sprite().position.y, 240.0f + coefficient * 30.0f * 0.19f, 1e-3f);
    EXPECT_NEAR(Sprite().position.x, 320.0f, 1e-4f);
}

// Wrap with no fades and no pauses: the sprite leaving through the top is engaged once fully outside, vanishes on
// the next update, is held, reappears 1 pixel inside the bottom at a random x and is at full life on the next.
TEST_F(FlowSwarms, WrapTakesASpriteOutThroughTheTopAndBackInThroughTheBottom)
{
    KR_FlowConstructor flow;
    flow.flowSpeed = 100.0f;
    flow.direction.SetValue(90);
    auto copy = OneSprite(flow, 200.0f, -4.0f);
    driver->Step(0.0f);
    // Each step of 0.1 moves the sprite 10 pixels up until it is moved. The return place is 480 +
    // 5 - 1 = 484, where one pixel of the sprite shows. It stands there for one more update before
    // it drifts again.
    const struct {
        float y;
        float life;
        int hold, engaged, reentry;
    } updates[] = {
        {-14, 1, 0, KR_BoundControl::Top, 0},   // wholly outside: engaged, still shown
        {-24, 0, 0, KR_BoundControl::Top, 0},   // faded out at once
        {-34, 0, 1, KR_BoundControl::None, 0},  // held for the pause
        {484, 0, 1, KR_BoundControl::Top, 1},   // moved to the bottom edge
        {484, 1, 0, KR_BoundControl::None, 0},  // the pause is over: full life
        {474, 1, 0, KR_BoundControl::None, 0},  // drifting again
    };
    int update = 0;
    for (const auto& u : updates) {
        SCOPED_TRACE(update);
        driver->Step(0.1f * static_cast<float>(++update));
        const SpriteParticle& s = Sprite();
        EXPECT_NEAR(s.position.y, u.y, 1e-3f);
        EXPECT_EQ(s.life, u.life);
        EXPECT_EQ(s.hold, u.hold);
        // For these swarms frame holds the edge the sprite is engaged with, not a picture number.
        EXPECT_EQ(s.frame, u.engaged);
        EXPECT_EQ(s.reentry, u.reentry);
        // The fourth update moves the sprite to a random x, so only the first three can expect the
        // old one.
        if (update < 4) {
            EXPECT_EQ(s.position.x, 200.0f);
        }
        EXPECT_GE(s.position.x, 0.0f);
        EXPECT_LE(s.position.x, 640.0f);
    }
}

TEST_F(FlowSwarms, WrapFadesOutAndInOverItsTimes)
{
    KR_FlowConstructor flow;
    flow.flowSpeed = 100.0f;
    flow.direction.SetValue(90);
    flow.bounds[KR_BoundControl::Top].fadeOutTime.SetValue(500);   // 2 per unit of view time
    // The edge the sprite left through also governs its return: this time is set on the top, yet
    // applies when the sprite comes in at the bottom.
    flow.bounds[KR_BoundControl::Top].fadeInTime.SetValue(250);    // 4
    auto copy = OneSprite(flow, 200.0f, -4.0f);
    driver->Step(0.0f);
    // Steps of 0.125: engaged, four fading steps, held, moved, two fading-in steps.
    const float lives[] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f};
    // A step of 0.125 takes 2 * 0.125 = 0.25 off the life on the way out and adds 4 * 0.125 = 0.5
    // on the way in.
    int update = 0;
    for (float life : lives) {
        driver->Step(0.125f * static_cast<float>(++update));
        EXPECT_NEAR(Sprite().life, life, 1e-5f) << update;
    }
    EXPECT_EQ(Sprite().frame, KR_BoundControl::None);
    EXPECT_NEAR(Sprite().position.y, 484.0f - 12.5f, 1e-3f) << "moving again while it fades in";
}

TEST_F(FlowSwarms, BounceTurnsOnceAndKeepsTheSpriteOnePixelInside)
{
    KR_FlowConstructor flow;
    flow.flowSpeed = 100.0f;
    flow.bounds[KR_BoundControl::Right].mode.SetValue(KR_BoundControl::Bounce);
    auto copy = OneSprite(flow, 633.5f, 240.0f);
    driver->Step(0.0f);
    driver->Step(0.05f);   // 638.5: the right half crosses
    // The turn flips the heading and leaves the direction of the flow alone.
    EXPECT_EQ(Sprite().heading.x, -1.0f);
    // The engaged edge is what stops a second turn: on the next update the sprite is at 637.5 and
    // reaches 642.5, still past 640, and turning again would send it outwards.
    EXPECT_EQ(Sprite().frame, KR_BoundControl::Right);
    EXPECT_NEAR(Sprite().position.x, 638.5f, 1e-3f);
    driver->Step(0.06f);   // back to 637.5, still crossing: kept at 640 - 5 - 1, and free again
    EXPECT_NEAR(Sprite().position.x, 634.0f, 1e-3f);
    EXPECT_EQ(Sprite().frame, KR_BoundControl::None);
    driver->Step(0.07f);
    EXPECT_NEAR(Sprite().position.x, 633.0f, 1e-3f);
    EXPECT_EQ(Sprite().heading.x, -1.0f) << "turned once";
}

TEST_F(FlowSwarms, BounceWithPauseHoldsTheSpriteJustOutsideForThePause)
{
    KR_FlowConstructor flow;
    flow.flowSpeed = 100.0f;
    flow.direction.SetValue(90);
    KR_BoundControl& top = flow.bounds[KR_BoundControl::Top];
    top.mode.SetValue(KR_BoundControl::BounceWithPause);
    top.shortestPause.SetValue(300);
    top.longestPause.SetValue(500);
    // Several seeds try several random pauses, each repeatable. The times 300 and 500 are
    // thousandths of a unit of view time.
    for (int seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        std::srand(static_cast<unsigned int>(seed));
        auto copy = OneSprite(flow, 200.0f, -4.0f);
        driver->Step(0.0f);
        driver->Step(0.1f);   // y -14: wholly outside
        EXPECT_EQ(Sprite().heading.y, -1.0f);
        EXPECT_EQ(Sprite().hold, 1);
        // pauseEnd is a moment on the copy's own clock, so the clock's present total is taken off
        // to get the length.
        const float pause = Sprite().pauseEnd - copy->clockTotal;
        EXPECT_GE(pause, 0.3f);
        EXPECT_LE(pause, 0.5f);
        int held = 0;
        // The bound of 20 only ends the loop if the hold is not released; a pause of at most 0.5
        // is over long before.
        for (int i = 2; i < 20 && Sprite().hold; ++i) {
            driver->Step(0.1f * static_cast<float>(i));
            ++held;
            EXPECT_EQ(Sprite().position.y, -4.0f) << "held just outside";
        }
        // The pause can end only on an update, so it is rounded up to whole steps: 0.35 takes four
        // updates, 0.4 in all, at most one step too long.
        EXPECT_GE(held * 0.1f, pause - 1e-4f);
        EXPECT_LE(held * 0.1f, pause + 0.1001f);
        EXPECT_EQ(Sprite().frame, KR_BoundControl::None);
        // The jump to 2.0 is much longer than 0.2, but one update counts no more than that: -4 +
        // 100 * 0.2 = 16.
        driver->Step(2.0f);   // a step of 0.2
        EXPECT_NEAR(Sprite().position.y, 16.0f, 1e-3f) << "back in, downwards";
    }
}

TEST_F(FlowSwarms, InVisibilityModeZeroAFlowThinsOutWithItsLayer)
{
    // The visibility is 0.55. Mode 0 thins the count, 10 * 0.55 = 5.5 cut to 5, but keeps at least
    // one sprite and leaves the colour alone. Mode 1 keeps the count and scales the alpha: 0x80 is
    // 128, times 0.55 is 70, or 0x46. Mode 2 changes neither.
    const struct {
        unsigned int count;
        int mode;
        unsigned int drawn;
        DWORD faded;
    } cases[] = {
        {10, 0, 5, 0x80102030u},
        {1, 0, 1, 0x80102030u},
        {10, 1, 10, 0x46102030u},
        {10, 2, 10, 0x80102030u},
    };
    for (const auto& c : cases) {
        KR_FlowConstructor flow;
        flow.spriteCount.SetValue(c.count);
        flow.timing.timeScaling.SetValue(c.mode);
        ASSERT_NE(flow.timing.Current(), nullptr);
        flow.timing.Current()->visibility = 0.55f;
        EXPECT_EQ(flow.SpriteCount(), c.drawn) << c.count << " in mode " << c.mode;
        EXPECT_EQ(flow.ApplyLayerFade(0x80102030u), c.faded) << c.mode;
    }
}

TEST_F(FlowSwarms, RainStandsUprightAlongItsFallAndPulses)
{
    KR_RainConstructor rain;
    rain.rate = 0.5f;
    rain.lifeMinimum = 0.2f;
    auto copy = OneSprite(rain, 320.0f, 100.0f);
    // Spawning sets the axes and the size scale under test. Place, life and rate are fixed only
    // afterwards, so that the spawn cannot overwrite them.
    copy->SpawnSprite(Sprite());
    Sprite().position = D3DXVECTOR3(320.0f, 100.0f, 0.0f);
    Sprite().life = 0.6f;
    Sprite().rate = -0.5f;
    EXPECT_NEAR(Sprite().widthAxis.x, 1.0f, 1e-5f);
    EXPECT_NEAR(Sprite().widthAxis.y, 0.0f, 1e-5f);
    EXPECT_NEAR(Sprite().heightAxis.x, 0.0f, 1e-5f);
    EXPECT_NEAR(Sprite().heightAxis.y, 1.0f, 1e-5f);
    // The random size scale also scales the fall, so smaller drops fall more slowly: at 0.75 the
    // step of 0.01 covers 2000 * 0.75 * 0.01 = 15 pixels.
    const float s = Sprite().sizeScale;
    EXPECT_GE(s, 0.5f);
    EXPECT_LE(s, 1.0f);
    driver->Step(0.0f);
    driver->Step(0.01f);
    EXPECT_NEAR(Sprite().position.y, 100.0f + 2000.0f * s * 0.01f, 1e-2f);
    EXPECT_NEAR(Sprite().position.x, 320.0f, 1e-3f);
    EXPECT_NEAR(Sprite().life, 0.6f - 0.005f, 1e-6f) << "the pulse, not the edge fades";
}

TEST_F(FlowSwarms, GrassSwaysAboutItsRootWithinItsAmplitude)
{
    // The lean is the sideways part of the height axis. At 90 degrees it would grow without limit;
    // the clamp holds it at 1 / tan(1 degree) = 57.29.
    const struct {
        float amplitude;
        float maxLean;   // |x of the height axis|
    } cases[] = {
        {0.0f, 1e-6f},
        {3.0f, 0.0524078f},   // tan 3 degrees
        {90.0f, 57.29f},      // tan 0 clamped to tan 1 degree
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amplitude);
        KR_GrassConstructor grass;
        grass.swayAmplitude = c.amplitude;
        grass.spriteSize.SetValue(40);
        grass.spriteCount.SetValue(8);
        grass.topFraction = 0.5f;
        // The bottom edge lies at 0.75 * 480 = 360, and a blade of size 40 has its centre 20 above
        // it.
        grass.bottomFraction = 0.75f;
        SwarmDriver blades(grass);
        blades.Follow();
        float leftMost = 0.0f, rightMost = 0.0f;
        for (int i = 0; i < 200; ++i) {
            blades.Step(0.05f * static_cast<float>(i));
            for (const SpriteParticle& s : blades.sprites) {
                EXPECT_EQ(s.position.y, 360.0f - 20.0f) << "standing on the bottom edge";
                EXPECT_TRUE(std::isfinite(s.heightAxis.x));
                EXPECT_LE(std::fabs(s.heightAxis.x), c.maxLean + 1e-4f);
                // The middle of the lower side is the centre plus the height axis times the half
                // height. It has to stay at the x kept in velocity.z however far the blade leans.
                EXPECT_NEAR(s.position.x + s.heightAxis.x * s.halfHeight, s.velocity.z, 1e-2f) << "the root";
                leftMost = std::fmin(leftMost, s.heightAxis.x);
                rightMost = std::fmax(rightMost, s.heightAxis.x);
            }
        }
        // The upper limit alone would also pass for grass that stands still, so the blades must
        // come near 3 degrees on both sides within the 200 steps.
        if (c.amplitude == 3.0f) {
            EXPECT_LT(leftMost, -0.04f);
            EXPECT_GT(rightMost, 0.04f);
        }
    }
}
