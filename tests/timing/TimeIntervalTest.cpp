/*
 * Exercises the interval arithmetic behind the manual timeline. Insertion accepts only finite,
 * non-empty intervals that stay clear of those already present, so the evaluation can rely on an
 * ordered, disjoint set. Evaluation turns a position into a state, a visibility and a phase
 * length, and a separate function advances the position within a loop.
 */
#include "timing/TimeInterval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The expectation reports a refused interval, which would otherwise leave the caller testing an
// empty set. Values are given as start, end, end of the fade-in, start of the fade-out.
TimeIntervalSet OneInterval(TimeInterval i)
{
    TimeIntervalSet set;
    EXPECT_TRUE(InsertInterval(set, i));
    return set;
}
}

TEST(TimeInterval, StatesAndVisibilitiesAcrossAnIntervalWithFades)
{
    // Fades in from 2 to 3 and out from 4 to 5: at 2.5 the visibility is 0.5 / 1, at 4.5 it is (5
    // - 4.5) / 1. A mark belongs to the phase it begins, and the end itself still counts as fading
    // out.
    const TimeIntervalSet set = OneInterval({2.0f, 5.0f, 3.0f, 4.0f});
    struct Case { float position; int state; float visibility; };
    const Case cases[] = {
        {0.0f, TimelineHidden, 0.0f},     // starts 2 s later: counts, still hidden
        {2.0f, TimelineFadingIn, 0.0f},
        {2.5f, TimelineFadingIn, 0.5f},
        {3.0f, TimelineShown, 1.0f},
        {3.5f, TimelineShown, 1.0f},
        {4.0f, TimelineFadingOut, 1.0f},
        {4.5f, TimelineFadingOut, 0.5f},
        {5.0f, TimelineFadingOut, 0.0f},
        {6.0f, TimelineHidden, 0.0f},
    };
    for (const Case& c : cases)
    {
        const TimelinePhase p = EvaluateIntervals(set, c.position);
        EXPECT_EQ(p.state, c.state) << "at " << c.position;
        EXPECT_FLOAT_EQ(p.visibility, c.visibility) << "at " << c.position;
    }
}

TEST(TimeInterval, PhaseLengthOnlyForAnIntervalWithinThreeSeconds)
{
    const TimeIntervalSet set = OneInterval({6.0f, 7.5f, 6.5f, 7.0f});
    // The length is that of the whole interval, fades included: 7.5 - 6.0 = 1.5.
    EXPECT_FLOAT_EQ(EvaluateIntervals(set, 4.0f).phaseLength, 1.5f);   // 2 s ahead
    EXPECT_FLOAT_EQ(EvaluateIntervals(set, 2.0f).phaseLength, 0.0f);   // 4 s ahead: none
    EXPECT_FLOAT_EQ(EvaluateIntervals(set, 6.7f).phaseLength, 1.5f);
    EXPECT_FLOAT_EQ(EvaluateIntervals(set, 8.0f).phaseLength, 0.0f);   // after the last one
    EXPECT_FLOAT_EQ(EvaluateIntervals(TimeIntervalSet{}, 1.0f).phaseLength, 0.0f);
}

TEST(TimeInterval, IntervalsWithoutFadesStayFiniteAndWithinRange)
{
    // No fade-in and no fade-out, and fade marks outside the interval.
    const TimeInterval intervals[] = {
        {1.0f, 2.0f, 1.0f, 2.0f},
        {1.0f, 2.0f, 0.0f, 3.0f},
        {1.0f, 2.0f, 2.5f, 0.5f},
        {1.0f, 2.0f, 1.8f, 1.2f},
    };
    for (const TimeInterval& i : intervals)
    {
        const TimeIntervalSet set = OneInterval(i);
        // Runs from before the interval to past its end, so the misplaced marks are tried in every
        // phase.
        for (float x = 0.0f; x <= 2.5f; x += 0.05f)
        {
            const TimelinePhase p = EvaluateIntervals(set, x);
            EXPECT_TRUE(std::isfinite(p.visibility)) << x;
            EXPECT_GE(p.visibility, 0.0f) << x;
            EXPECT_LE(p.visibility, 1.0f) << x;
        }
    }
    // The interval without fade-out at its very end: 0, not 0 / 0.
    const TimelinePhase atEnd = EvaluateIntervals(OneInterval({1.0f, 2.0f, 1.0f, 2.0f}), 2.0f);
    // The fade-out starts where the interval ends, so its length is 2 - 2 = 0 and cannot serve as
    // a divisor.
    EXPECT_EQ(atEnd.state, TimelineFadingOut);
    EXPECT_EQ(atEnd.visibility, 0.0f);
}

TEST(TimeInterval, SetKeepsDisjointIntervalsInOrderAndDropsOverlaps)
{
    TimeIntervalSet set;
    EXPECT_TRUE(InsertInterval(set, {1.0f, 3.0f, 1.5f, 2.5f}));
    EXPECT_FALSE(InsertInterval(set, {2.0f, 4.0f, 2.5f, 3.5f}));   // overlaps: the first stays
    EXPECT_FALSE(InsertInterval(set, {3.0f, 4.0f, 3.0f, 4.0f}));   // touching counts as overlapping
    EXPECT_TRUE(InsertInterval(set, {7.0f, 8.0f, 7.0f, 8.0f}));
    EXPECT_TRUE(InsertInterval(set, {4.0f, 5.0f, 4.0f, 5.0f}));
    EXPECT_FALSE(InsertInterval(set, {0.0f, 9.0f, 0.0f, 9.0f}));   // spans several
    ASSERT_EQ(set.size(), 3u);
    float last = -1.0f;
    for (const TimeInterval& i : set)
    {
        // Comparing with the previous end checks order and disjointness at once.
        EXPECT_GT(i.start, last);
        last = i.end;
    }
    EXPECT_FLOAT_EQ(set.begin()->end, 3.0f);
}

TEST(TimeInterval, InvertedEmptyOrNonFiniteIntervalsAreDropped)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One non-finite value is enough for refusal, in a fade mark as well as in start or end.
    const TimeInterval bad[] = {
        {3.0f, 1.0f, 2.0f, 2.0f},   // inverted
        {2.0f, 2.0f, 2.0f, 2.0f},   // empty
        {nan, 2.0f, 1.0f, 1.5f},
        {1.0f, inf, 1.0f, 1.5f},
        {1.0f, 2.0f, nan, 1.5f},
        {1.0f, 2.0f, 1.2f, -inf},
    };
    TimeIntervalSet set;
    for (const TimeInterval& i : bad)
        EXPECT_FALSE(InsertInterval(set, i));
    EXPECT_TRUE(set.empty());
    // A NaN interval must not block a usable one.
    EXPECT_TRUE(InsertInterval(set, {1.0f, 2.0f, 1.2f, 1.8f}));
}

TEST(TimeInterval, LoopPositionWrapsAndAnUnusableLoopGivesZero)
{
    EXPECT_FLOAT_EQ(AdvanceLoopPosition(9.5f, 0.2f, 10.0f), 9.7f);
    // 9.9 + 0.2 = 10.1, less one loop of 10 leaves 0.1; the subtraction costs float digits, hence
    // the tolerance.
    EXPECT_NEAR(AdvanceLoopPosition(9.9f, 0.2f, 10.0f), 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(AdvanceLoopPosition(3.0f, 0.1f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(AdvanceLoopPosition(3.0f, 0.1f, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(AdvanceLoopPosition(3.0f, 0.1f, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_FLOAT_EQ(AdvanceLoopPosition(3.0f, 0.1f, std::numeric_limits<float>::infinity()), 0.0f);
}
