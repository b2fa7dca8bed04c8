/*
 * Drives the random and the manual timeline through simulated slide time and checks the state,
 * visibility and cycle length they report. Neither reads a clock: Update receives the absolute
 * slide time, and the getters reflect the last Update or Reset. The random timeline runs through
 * durations given in hundredths of a second, while the manual one moves a position along a looping
 * axis and compares it with inserted intervals. Each test keeps its own frame counter, which has
 * to move forward together with the timeline it drives.
 */
#include "timing/ZEL_ManualTimeLine.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Advances a timeline in frames of 0.1 s up to frame n (slide time n / 10).
void RunFrames(ZEL_Timing& timeline, int& frame, int untilFrame)
{
    // The time is computed from the frame number, not summed, so rounding errors do not build up.
    // A target at or below the current frame makes no Update at all.
    for (; frame < untilFrame; )
        timeline.Update(static_cast<float>(++frame) * 0.1f);
}
}

TEST(RandomTimeLine, DefaultsCycleThroughFadesShownAndHidden)
{
    ZEL_RandomTimeLine timeline;
    // Fading in 0..0.5 s, shown 0.5..1.5, fading out 1.5..2.0, hidden 2.0..3.0, fading in again from 3.0.
    struct Expect { int frame; int state; float visibility; };
    // Visibility is linear within a fade: frame 17 is 0.2 s into the 0.5 s fade-out, so 1 - 0.2 /
    // 0.5 = 0.6. The frames avoid the phase boundaries, where rounding could decide the state, and
    // must ascend.
    const Expect expected[] = {
        {1, TimelineFadingIn, 0.2f},  {3, TimelineFadingIn, 0.6f},  {4, TimelineFadingIn, 0.8f},
        {7, TimelineShown, 1.0f},     {14, TimelineShown, 1.0f},    {17, TimelineFadingOut, 0.6f},
        {19, TimelineFadingOut, 0.2f}, {22, TimelineHidden, 0.0f},  {29, TimelineHidden, 0.0f},
        {32, TimelineFadingIn, 0.4f}, {37, TimelineShown, 1.0f},
    };
    int frame = 0;
    for (const Expect& e : expected)
    {
        RunFrames(timeline, frame, e.frame);
        EXPECT_EQ(timeline.State(), e.state) << "frame " << e.frame;
        EXPECT_NEAR(timeline.Visibility(), e.visibility, 1e-4f) << "frame " << e.frame;
    }
    // Fade-in, shown and fade-out add up to 0.5 + 1.0 + 0.5; the hidden second is not counted.
    EXPECT_FLOAT_EQ(timeline.CycleLength(), 2.0f);
}

TEST(RandomTimeLine, ResetIsHiddenButKeepsVisibilityUntilTimePasses)
{
    ZEL_RandomTimeLine timeline;
    EXPECT_EQ(timeline.State(), TimelineHidden);
    EXPECT_FLOAT_EQ(timeline.Visibility(), 1.0f);
    timeline.Update(0.0f);
    EXPECT_EQ(timeline.State(), TimelineHidden);
    EXPECT_FLOAT_EQ(timeline.Visibility(), 1.0f);
    timeline.Update(0.05f);
    EXPECT_EQ(timeline.State(), TimelineFadingIn);
    EXPECT_NEAR(timeline.Visibility(), 0.1f, 1e-5f);

    // A reset in the middle of a cycle starts over with a fade-in.
    int frame = 0;
    // Slide time 1.0 s lies in the shown phase, so the reset interrupts a running cycle.
    RunFrames(timeline, frame, 10);
    timeline.Reset();
    EXPECT_EQ(timeline.State(), TimelineHidden);
    timeline.Update(0.1f);
    EXPECT_EQ(timeline.State(), TimelineFadingIn);
}

TEST(RandomTimeLine, LateFramePassesSeveralPhasesWithinTheClamp)
{
    ZEL_RandomTimeLine timeline;
    timeline.fadeIn.SetValue(10);    // 0.1 s
    timeline.shown.low.SetValue(5);  // 0.05 s
    // Equal low and high bounds leave the random duration only one possible value.
    timeline.shown.high.SetValue(5);
    timeline.Reset();
    timeline.Update(0.05f);
    ASSERT_EQ(timeline.State(), TimelineFadingIn);
    // A jump of 10 s counts as 0.2 s: fading in ends at 0.1, shown ends at 0.15, fading out runs to 0.65.
    const float t = timeline.Update(10.0f);
    EXPECT_NEAR(t, 0.25f, 1e-6f);
    EXPECT_EQ(timeline.State(), TimelineFadingOut);
    // At 0.25 s the fade-out has run 0.1 of its 0.5 s, which leaves 1 - 0.2.
    EXPECT_NEAR(timeline.Visibility(), 0.8f, 1e-5f);
}

TEST(RandomTimeLine, NoFadeOutGivesOneFrameOfZeroThenHidden)
{
    ZEL_RandomTimeLine timeline;
    timeline.fadeOut.SetValue(0);
    int frame = 0;
    RunFrames(timeline, frame, 14);
    ASSERT_EQ(timeline.State(), TimelineShown);
    // Shown ends at 1.5 s, right on a frame, so rounding may delay the change by one; the limit of
    // 20 stops the loop if it never comes.
    while (timeline.State() == TimelineShown && frame < 20)
        RunFrames(timeline, frame, frame + 1);
    EXPECT_EQ(timeline.State(), TimelineFadingOut);
    EXPECT_EQ(timeline.Visibility(), 0.0f);
    RunFrames(timeline, frame, frame + 1);
    EXPECT_EQ(timeline.State(), TimelineHidden);
    EXPECT_EQ(timeline.Visibility(), 0.0f);
}

TEST(RandomTimeLine, PhaseProgressOnlyWhileShownAndAlwaysFinite)
{
    ZEL_RandomTimeLine timeline;
    int frame = 0;
    RunFrames(timeline, frame, 3);
    EXPECT_EQ(timeline.PhaseProgress(), 0.0f);
    RunFrames(timeline, frame, 10);   // 0.5 s into the shown phase of 1.0 s
    ASSERT_EQ(timeline.State(), TimelineShown);
    EXPECT_NEAR(timeline.PhaseProgress(), 0.5f, 1e-4f);

    // Zero-length phases would expose a division by the duration as infinity or NaN.
    ZEL_RandomTimeLine instant;
    instant.shown.low.SetValue(0);
    instant.shown.high.SetValue(0);
    instant.fadeIn.SetValue(0);
    instant.Reset();
    for (int i = 0; i < 5; ++i)
    {
        instant.Update(0.2f + 0.1f * i);
        EXPECT_TRUE(std::isfinite(instant.PhaseProgress()));
        EXPECT_TRUE(std::isfinite(instant.Visibility()));
    }
}

TEST(ManualTimeLine, StatesAcrossAnIntervalAndTheAxisWraps)
{
    ZEL_ManualTimeLine timeline;
    EXPECT_EQ(timeline.State(), TimelineHidden);
    EXPECT_EQ(timeline.Visibility(), 0.0f);
    // The values are start, end, fully shown from and fully shown until: fading in takes 2 to 3 s,
    // fading out 4 to 5 s.
    ASSERT_TRUE(InsertInterval(timeline.intervals, {2.0f, 5.0f, 3.0f, 4.0f}));

    struct Expect { int frame; int state; float visibility; };
    const Expect expected[] = {
        {25, TimelineFadingIn, 0.5f}, {35, TimelineShown, 1.0f}, {45, TimelineFadingOut, 0.5f},
        {60, TimelineHidden, 0.0f},   {125, TimelineFadingIn, 0.5f},   // 12.5 s wraps to 2.5
    };
    int frame = 0;
    for (const Expect& e : expected)
    {
        RunFrames(timeline, frame, e.frame);
        EXPECT_EQ(timeline.State(), e.state) << "frame " << e.frame;
        EXPECT_NEAR(timeline.Visibility(), e.visibility, 1e-3f) << "frame " << e.frame;
    }
    EXPECT_NEAR(timeline.position, 2.5f, 1e-3f);
    EXPECT_FLOAT_EQ(timeline.CycleLength(), 3.0f);

    timeline.Reset();
    EXPECT_EQ(timeline.position, 0.0f);
    EXPECT_EQ(timeline.State(), TimelineHidden);
    // The length is 0 directly after Reset, before another Update, although the inserted interval
    // starts only 2 s from position 0.
    EXPECT_EQ(timeline.CycleLength(), 0.0f);
}

TEST(ManualTimeLine, CycleLengthOfAnIntervalAtMostThreeSecondsAhead)
{
    ZEL_ManualTimeLine soon;
    ASSERT_TRUE(InsertInterval(soon.intervals, {4.0f, 5.5f, 4.5f, 5.0f}));
    int frame = 0;
    RunFrames(soon, frame, 20);   // position 2: starts 2 s later
    EXPECT_EQ(soon.State(), TimelineHidden);
    EXPECT_FLOAT_EQ(soon.CycleLength(), 1.5f);

    ZEL_ManualTimeLine later;
    ASSERT_TRUE(InsertInterval(later.intervals, {6.0f, 7.5f, 6.5f, 7.0f}));
    // The second timeline is new, so the counter restarts; left at 20, RunFrames would do nothing.
    frame = 0;
    RunFrames(later, frame, 20);    // starts 4 s later
    EXPECT_EQ(later.CycleLength(), 0.0f);
}

TEST(ManualTimeLine, LoopLengthZeroStaysHiddenAtPositionZero)
{
    ZEL_ManualTimeLine timeline;
    // This interval has no fades and covers position 0, so only the loop length can keep the
    // timeline hidden.
    ASSERT_TRUE(InsertInterval(timeline.intervals, {0.0f, 5.0f, 0.0f, 5.0f}));
    timeline.SetLoopLength(0);
    int frame = 0;
    RunFrames(timeline, frame, 10);
    EXPECT_EQ(timeline.position, 0.0f);
    EXPECT_EQ(timeline.State(), TimelineHidden);
    EXPECT_EQ(timeline.Visibility(), 0.0f);
    EXPECT_EQ(timeline.CycleLength(), 0.0f);

    // A usable loop length brings it back.
    timeline.SetLoopLength(1000);
    // The position moves only by the ten frames since the loop length was restored, reaching 1.0
    // at slide time 2.0.
    RunFrames(timeline, frame, 20);
    EXPECT_EQ(timeline.State(), TimelineShown);
    EXPECT_NEAR(timeline.position, 1.0f, 1e-4f);
}
