/*
 * Exercises the timing of a layer, which holds one timeline slot per kind and plays the one of the
 * current kind. Choosing a kind fills its slot on first use and returns to the same object later,
 * so edited settings survive switching back and forth. Ticking advances the current timeline and
 * yields the layer's own time, which may be slowed by the visibility. Copies and assignments share
 * the timeline objects, so advancing one timing is seen through the other. The last test converts
 * the older settings block into a timeline of the matching kind.
 */
#include "timing/KR_TimeLineControl.h"
#include "timing/ZEL_DependedTimeLine.h"
#include "timing/ZEL_ManualTimeLine.h"
#include "timing/ZEL_RandomTimeLine.h"
#include "timing/ZEL_SmartTiming.h"

#include <gtest/gtest.h>

namespace
{
// Counts notifications. An instance must be removed from what it watches, or outlive it, since the
// watched value keeps a pointer to it.
struct CountingControl : MediaControl
{
    int changes = 0;
    void OnChanged(MediaControl*) override { ++changes; }
};

// A timeline shown at a fixed visibility.
class FixedVisibility : public ZEL_Timing
{
public:
    // The base class leaves this value alone during updates, so it holds over the ten frames of a
    // test.
    explicit FixedVisibility(float v) { visibility = v; }
    void Save(KR_IOF_Archive&) override {}
};

// Null when the current timeline is of another type. The timing keeps ownership of the result.
template <class T>
T* CurrentAs(const ZEL_SmartTiming& timing)
{
    return dynamic_cast<T*>(timing.Current());
}
}

TEST(SmartTiming, NewTimingHoldsAShownContinuousTimeline)
{
    ZEL_SmartTiming timing;
    EXPECT_EQ(timing.Kind(), TimelineContinuous);
    ASSERT_NE(CurrentAs<ZEL_ContinuesTimeLine>(timing), nullptr);
    EXPECT_EQ(timing.Current()->State(), TimelineShown);
    EXPECT_EQ(timing.Current()->Visibility(), 1.0f);
    // The current timeline is the object in its kind's slot and not a second one.
    EXPECT_EQ(timing.perKind[TimelineContinuous].Get(), timing.Current());
}

TEST(SmartTiming, KindChangeCreatesOnceAndRestoresTheSameTimeline)
{
    // Declared before the timing, so it is still alive when the timing that points to it is
    // destroyed.
    CountingControl counter;
    ZEL_SmartTiming timing;
    timing.AddControl(&counter);

    timing.SetValue(TimelineRandom);
    auto* random = CurrentAs<ZEL_RandomTimeLine>(timing);
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(counter.changes, 1);
    // Lengths are stored in hundredths of a second and cached in seconds: 50 becomes 0.5.
    EXPECT_FLOAT_EQ(random->fadeIn.cached, 0.5f);
    EXPECT_EQ(random->shown.low.value, 100u);
    EXPECT_EQ(random->shown.high.value, 100u);
    EXPECT_FLOAT_EQ(random->fadeOut.cached, 0.5f);

    // An edited value marks this timeline, so that a fresh one with default values would be
    // noticed after switching back.
    random->hidden.low.SetValue(300);
    timing.SetValue(TimelineContinuous);
    EXPECT_NE(CurrentAs<ZEL_ContinuesTimeLine>(timing), nullptr);
    timing.SetValue(TimelineRandom);
    EXPECT_EQ(timing.Current(), random);
    EXPECT_EQ(random->hidden.low.value, 300u);

    // The same kind again: nothing happens, nobody is told.
    const int before = counter.changes;
    timing.SetValue(TimelineRandom);
    EXPECT_EQ(counter.changes, before);
    EXPECT_EQ(timing.Current(), random);
}

TEST(SmartTiming, NewRandomTimelineTakesTheOwnersDefaults)
{
    ZEL_SmartTiming timing;
    timing.defaultFadeIn = 1.25f;
    // 3.999 s is 399.9 hundredths, which tells cutting off (399) from rounding (400).
    timing.defaultShown = 3.999f;
    // The stored length is unsigned, so a negative number of seconds has to be caught before the
    // conversion.
    timing.defaultFadeOut = -2.0f;
    timing.SetValue(TimelineRandom);
    auto* random = CurrentAs<ZEL_RandomTimeLine>(timing);
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->fadeIn.value, 125u);
    EXPECT_EQ(random->shown.low.value, 399u);   // truncated
    EXPECT_EQ(random->shown.high.value, 399u);
    EXPECT_EQ(random->fadeOut.value, 0u);       // negative seconds give no fade
}

TEST(SmartTiming, KindOutsideTheFourKindsGivesAContinuousTimeline)
{
    for (int kind : {4, 7, -1, 1000})
    {
        ZEL_SmartTiming timing;
        // Starts from the manual kind, because a new timing is continuous already and the fallback
        // would not show.
        timing.SetValue(TimelineManual);
        timing.SetValue(kind);
        EXPECT_EQ(timing.Kind(), TimelineContinuous) << kind;
        ASSERT_NE(CurrentAs<ZEL_ContinuesTimeLine>(timing), nullptr) << kind;
    }
}

TEST(SmartTiming, SetTimeLineReplacesTheCurrentKindsTimelineOnly)
{
    ZEL_SmartTiming timing;
    timing.SetValue(TimelineManual);
    // Handed over to the timing, which from then on owns it; the test does not delete it.
    auto* manual = new ZEL_ManualTimeLine;
    timing.SetTimeLine(manual);
    // The kind stays as it was: the new object goes into the slot of the current kind, whatever
    // its own type is.
    EXPECT_EQ(timing.Kind(), TimelineManual);
    EXPECT_EQ(timing.Current(), manual);
    EXPECT_EQ(timing.perKind[TimelineManual].Get(), manual);
    // Null is ignored, so a timing is not left without a timeline.
    timing.SetTimeLine(nullptr);
    EXPECT_EQ(timing.Current(), manual);
}

TEST(SmartTiming, TickScalesTheLayerTimeByVisibilityWhenAsked)
{
    struct Case { int timeScaling; int flags; float visibility; float expected; };
    // Only timeScaling 2 slows the layer, and the flag overrides it. Ten steps of 0.1 s at
    // visibility 0.5 add up to 10 * 0.1 * 0.5 = 0.5.
    const Case cases[] = {
        {2, 0, 0.0f, 0.0f},                                  // hidden: stands still
        {2, 0, 0.5f, 0.5f},                                  // half speed
        {2, ZEL_SmartTiming::FlagNoTimeScaling, 0.0f, 1.0f}, // never scaled
        {0, 0, 0.0f, 1.0f},
        {1, 0, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
    {
        ZEL_SmartTiming timing;
        timing.timeScaling.SetValue(c.timeScaling);
        timing.flags = c.flags;
        // Lands in the slot of the continuous kind, which a new timing starts with.
        timing.SetTimeLine(new FixedVisibility(c.visibility));
        float objectTime = 0.0f;
        for (int frame = 1; frame <= 10; ++frame)
            objectTime = timing.Tick(0.1f * frame);
        EXPECT_NEAR(objectTime, c.expected, 1e-5f) << c.timeScaling << " " << c.flags << " " << c.visibility;
        // The time of the last tick is kept unscaled; otherwise the next step would be measured
        // from the wrong point.
        EXPECT_FLOAT_EQ(timing.lastTickTime, 1.0f);
    }

    // A hidden manual timeline (no intervals) under scaling keeps the layer still.
    ZEL_SmartTiming manual;
    manual.SetValue(TimelineManual);
    manual.timeScaling.SetValue(2);
    for (int frame = 1; frame <= 10; ++frame)
        EXPECT_EQ(manual.Tick(0.1f * frame), 0.0f);

    // Time running backwards is added unchanged.
    ZEL_SmartTiming plain;
    plain.Tick(1.0f);
    // The step is 0.5 - 1.0 = -0.5, and 1.0 - 0.5 gives 0.5; it is not cut off at zero.
    EXPECT_FLOAT_EQ(plain.Tick(0.5f), 0.5f);
}

TEST(SmartTiming, CopySharesTheTimelineObjects)
{
    ZEL_SmartTiming source;
    // Passing through the random kind fills a second slot, so the copy is checked for more than
    // the current timeline.
    source.SetValue(TimelineRandom);
    source.SetValue(TimelineManual);
    source.flags = 0x40;
    source.timeScaling.SetValue(2);
    source.objectTime = 3.0f;

    ZEL_SmartTiming copy(source);
    EXPECT_EQ(copy.Kind(), TimelineManual);
    EXPECT_EQ(copy.timeScaling.value, 2);
    EXPECT_EQ(copy.flags, 0x40);
    EXPECT_FLOAT_EQ(copy.objectTime, 3.0f);
    EXPECT_EQ(copy.Current(), source.Current());
    // The loop also covers the slot of the depended kind, which the source never switched to.
    for (int k = 0; k < TimelineKindCount; ++k)
        EXPECT_TRUE(copy.perKind[k].SharesBoxWith(source.perKind[k])) << k;

    // Advancing the copy's timeline advances the object the source also holds.
    auto* manual = CurrentAs<ZEL_ManualTimeLine>(source);
    ASSERT_NE(manual, nullptr);
    copy.Tick(0.1f);
    copy.Tick(0.2f);
    // The timeline moved by the full 0.2 s although it is hidden and timeScaling is 2: scaling
    // slows the layer's time, not the timeline.
    EXPECT_NEAR(manual->position, 0.2f, 1e-6f);

    // Switching the copy's kind leaves the source's current timeline alone.
    copy.SetValue(TimelineRandom);
    EXPECT_EQ(source.Current(), manual);
    // The copy finds a random timeline in the shared slot and creates none.
    EXPECT_EQ(copy.Current(), source.perKind[TimelineRandom].Get());
}

// As an embedded description takes the settings of one read from a record: the observers of kind and timeScaling
// are told, and both timings then drive the same timeline objects.
TEST(SmartTiming, AssignmentSharesTheTimelinesAndSetsKindAndScalingThroughTheSetters)
{
    ZEL_SmartTiming source;
    source.SetValue(TimelineRandom);
    source.SetValue(TimelineManual);
    source.timeScaling.SetValue(2);
    source.flags = 0x21;
    source.defaultFadeIn = 2.0f;
    source.defaultShown = 3.0f;
    source.defaultFadeOut = 4.0f;

    ZEL_SmartTiming target;
    // Kept for comparing addresses only. The assignment releases this timeline, so the pointer
    // must not be followed afterwards.
    ZEL_Timing* ownContinuous = target.Current();
    // Kind and scaling notify separately, hence two counters.
    CountingControl kindWatcher, scalingWatcher;
    target.AddControl(&kindWatcher);
    target.timeScaling.AddControl(&scalingWatcher);
    target = source;
    EXPECT_EQ(target.Kind(), TimelineManual);
    EXPECT_EQ(kindWatcher.changes, 1);
    EXPECT_EQ(target.timeScaling.value, 2);
    EXPECT_EQ(scalingWatcher.changes, 1);
    EXPECT_EQ(target.flags, 0x21);
    EXPECT_FLOAT_EQ(target.defaultFadeIn, 2.0f);
    EXPECT_FLOAT_EQ(target.defaultShown, 3.0f);
    EXPECT_FLOAT_EQ(target.defaultFadeOut, 4.0f);
    EXPECT_EQ(target.Current(), source.Current());
    for (int k = 0; k < TimelineKindCount; ++k)
        EXPECT_TRUE(target.perKind[k].SharesBoxWith(source.perKind[k])) << k;
    EXPECT_NE(target.perKind[TimelineContinuous].Get(), ownContinuous) << "its own timelines are given up";

    target = source;   // nothing differs: nobody is told
    EXPECT_EQ(kindWatcher.changes, 1);
    EXPECT_EQ(scalingWatcher.changes, 1);
    // The watchers were declared after target and are destroyed before it, so they have to be
    // taken off first.
    target.RemoveControl(&kindWatcher);
    target.timeScaling.RemoveControl(&scalingWatcher);
}

TEST(SmartTiming, LegacyBlocksBecomeTheTimelineOfTheirMode)
{
    KR_TimeLineControl manualBlock;
    // In the older block, mode 2 stands for manual and mode 1 for random.
    manualBlock.mode.value = 2;
    manualBlock.timeScaling.value = 2;
    // SetValue keeps the cached seconds in step with the stored hundredths, here 7.0 for 700; a
    // plain write to value would leave them behind.
    manualBlock.loopLength.SetValue(700);
    ASSERT_TRUE(InsertInterval(manualBlock.intervals, {1.0f, 2.0f, 1.5f, 1.5f}));
    ASSERT_TRUE(InsertInterval(manualBlock.intervals, {4.0f, 6.0f, 4.5f, 5.0f}));
    ZEL_SmartTiming manualTiming;
    manualTiming.SetFromLegacy(manualBlock);
    EXPECT_EQ(manualTiming.Kind(), TimelineManual);
    EXPECT_EQ(manualTiming.timeScaling.value, 2);
    auto* manual = CurrentAs<ZEL_ManualTimeLine>(manualTiming);
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->intervals.size(), 2u);
    EXPECT_FLOAT_EQ(manual->loopLength.cached, 7.0f);
    // The converted timeline also fills its kind's slot, so switching away and back finds it
    // again.
    EXPECT_EQ(manualTiming.perKind[TimelineManual].Get(), manual);

    KR_TimeLineControl randomBlock;
    randomBlock.mode.value = 1;
    randomBlock.hidden.low.value = 200;
    randomBlock.hidden.high.value = 400;
    randomBlock.shown.low.value = 300;
    randomBlock.shown.high.value = 300;
    randomBlock.fadeIn.SetValue(25);
    randomBlock.fadeOut.SetValue(75);
    ZEL_SmartTiming randomTiming;
    randomTiming.SetFromLegacy(randomBlock);
    EXPECT_EQ(randomTiming.Kind(), TimelineRandom);
    auto* random = CurrentAs<ZEL_RandomTimeLine>(randomTiming);
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->hidden.low.value, 200u);
    EXPECT_EQ(random->hidden.high.value, 400u);
    EXPECT_EQ(random->shown.low.value, 300u);
    EXPECT_FLOAT_EQ(random->fadeIn.cached, 0.25f);
    EXPECT_FLOAT_EQ(random->fadeOut.cached, 0.75f);

    // A mode the block cannot have is taken as continuous.
    for (int mode : {0, 3, 9, -2})
    {
        KR_TimeLineControl block;
        block.mode.value = mode;
        ZEL_SmartTiming timing;
        // A manual timeline is in place first, so the continuous one must come from the
        // conversion.
        timing.SetValue(TimelineManual);
        timing.SetFromLegacy(block);
        EXPECT_EQ(timing.Kind(), TimelineContinuous) << mode;
        EXPECT_NE(CurrentAs<ZEL_ContinuesTimeLine>(timing), nullptr) << mode;
    }
}
