/*
 * Tests parameters that keep a second value computed from their own, mostly value * scale + offset
 * in cached, and pins down when it is refreshed: by the setter and by a notification, not by a
 * direct store. A copied or assigned parameter must recompute through its own control, and that
 * control must have left the list by the time outside controls hear of the parameter's death.
 * Further cases cover a clock that adds up clamped time steps multiplied by a speed, random
 * durations from a range, and whole-unit steps on a float.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "params/MediaDirection.h"
#include "params/MediaSpeedParam.h"
#include "params/ZEL_SmartAngle.h"
#include "params/UIntRangeParam.h"
#include "params/UINTSclaleTo.h"
#include "params/ZEL_MediaFloat.h"

namespace {

class Counter : public MediaControlT<MediaParam> {
public:
    void OnChanged(MediaControl*) override { ++calls; }
    int calls = 0;
};

} // namespace

TEST(ScaledParamTest, DerivedValuesByClass)
{
    struct Case {
        unsigned int value;
        float expected;
    };
    // Values are hundredths with no upper limit: 1000 gives 10.
    for (const Case& c : {Case{50, 0.5f}, Case{1000, 10.0f}, Case{0, 0.0f}}) {
        TimeParam t(c.value);
        EXPECT_FLOAT_EQ(t.cached, c.expected) << c.value;
    }
    // Jitter runs the other way, 1 - value / 100, so 0 gives 1 and 100 gives 0.
    for (const Case& c : {Case{25, 0.75f}, Case{0, 1.0f}, Case{100, 0.0f}}) {
        ZEL_JitterMediaPrm j(c.value);
        EXPECT_FLOAT_EQ(j.cached, c.expected) << c.value;
    }
    ZEL_JitterParam jp;
    EXPECT_FLOAT_EQ(jp.cached, 0.0f);
    // The inner jitter is inverted and the outer value is not, so two zeros give 1 and 0.
    EXPECT_FLOAT_EQ(jp.jitter.cached, 1.0f);
    jp.jitter.SetValue(40);
    EXPECT_FLOAT_EQ(jp.jitter.cached, 0.6f);

    MediaFloat<unsigned int> plain(7);
    EXPECT_FLOAT_EQ(plain.cached, 7.0f);
    // Values of 2^31 and above stay positive.
    plain.SetValue(0x80000000u);
    EXPECT_FLOAT_EQ(plain.cached, 2147483648.0f);

    MediaSpeedParam speed;
    EXPECT_EQ(speed.value, 1u);
    EXPECT_FLOAT_EQ(speed.cached, 1.0f);
}

TEST(ScaledParamTest, OpacityByteIsClampedNotWrapped)
{
    struct Case {
        unsigned int percent;
        int alpha;
    };
    // Alpha is 255 - 2.55 * percent, cut towards zero: 50 gives 127.5 and so 127. 101 gives -2.55,
    // which must stop at 0; wrapped into a byte it would turn nearly opaque.
    UINTSclaleTo<unsigned char> opacity(0, -2.55f, 255.0f);
    for (const Case& c : {Case{0, 255}, Case{50, 127}, Case{100, 0}, Case{101, 0}, Case{250, 0},
                          Case{0xFFFFFFFFu, 0}}) {
        opacity.SetValue(c.percent);
        EXPECT_EQ(opacity.cached, c.alpha) << c.percent;
    }
    // A positive scale past 255 saturates as well.
    UINTSclaleTo<unsigned char> bright(300, 1.0f, 0.0f);
    // 300 stops at 255; wrapped it would be 300 - 256 = 44.
    EXPECT_EQ(bright.cached, 255);
}

TEST(ScaledParamTest, CachedFollowsSetterAndNotificationButNotDirectStores)
{
    TimeParam t(100);
    t.value = 300;  // a direct store leaves cached stale
    EXPECT_FLOAT_EQ(t.cached, 1.0f);
    // Repairs a direct store: the controls that refresh cached and the undo snapshot are both on
    // the notification list.
    t.NotifyChanged(nullptr);
    EXPECT_FLOAT_EQ(t.cached, 3.0f);
    EXPECT_EQ(t.undo.snapshot, 300u);
    t.SetValue(20);
    EXPECT_FLOAT_EQ(t.cached, 0.2f);
}

TEST(ScaledParamTest, CopyHasItsOwnScaleControl)
{
    UINTSclaleTo<float> source(10, 0.5f, 1.0f);
    Counter watcher;
    watcher.Attach(&source);

    UINTSclaleTo<float> copy(source);
    // 10 * 0.5 + 1 = 6, and after the set 20 * 0.5 + 1 = 11.
    EXPECT_FLOAT_EQ(copy.cached, 6.0f);
    EXPECT_EQ(copy.ControlCount(), 2u);  // undo and its own scale control
    copy.SetValue(20);
    EXPECT_FLOAT_EQ(copy.cached, 11.0f);
    EXPECT_FLOAT_EQ(source.cached, 6.0f);

    // Assignment takes scale, offset and value and recomputes even when the value is the same.
    UINTSclaleTo<float> other(10, 2.0f, 0.0f);
    watcher.calls = 0;
    source = other;
    // 10 * 2 + 0 = 20. A setter call alone would see an unchanged 10 and leave the old 6.
    EXPECT_FLOAT_EQ(source.cached, 20.0f);
    // cached changed but the value did not, and observers are told about the value.
    EXPECT_EQ(watcher.calls, 0);
    // undo, the scale control and watcher; assignment brings no controls over from other.
    EXPECT_EQ(source.ControlCount(), 3u);
}

namespace {

struct DeathProbe : MediaControlT<MediaParam> {
    void OnParamDestroyed() override
    {
        listed = static_cast<int>(param->ControlCount());
        MediaControlT<MediaParam>::OnParamDestroyed();
    }
    int listed = -1;
};

// The parameter's own controls (undo, scale control, callbacks) leave its list before the base walks it.
template <class P>
int ListedAtDeath()
{
    // Declared outside the block so that it outlives p and can still report the count.
    DeathProbe probe;
    {
        P p;
        probe.Attach(&p);
    }
    EXPECT_EQ(probe.param, nullptr);
    return probe.listed;
}

// Members of a block left to value-initialisation.
struct Block {
    TimeParam time;
    MediaSpeedParam speed;
    ZEL_JitterParam jitter;
    UINTSclaleTo<unsigned char> byte;
    MediaSector sector;
    ZEL_SmartAngle angle;
};

} // namespace

TEST(ScaledParamTest, ParametersDieWithOnlyOutsideControlsListed)
{
    EXPECT_EQ(ListedAtDeath<MediaSpeedParam>(), 1);
    EXPECT_EQ(ListedAtDeath<UINTSclaleTo<unsigned char>>(), 1);
    EXPECT_EQ(ListedAtDeath<ZEL_SmartAngle>(), 1);
    EXPECT_EQ(ListedAtDeath<MediaDirection>(), 1);
    EXPECT_EQ(ListedAtDeath<MediaSector>(), 1);

    // The derived values must be filled in even without arguments: zeroed memory alone would leave
    // the jitter at 0 instead of 1 and axisX without its length.
    Block block{};
    EXPECT_FLOAT_EQ(block.time.cached, 0.0f);
    EXPECT_FLOAT_EQ(block.jitter.jitter.cached, 1.0f);
    EXPECT_EQ(block.byte.cached, 0);
    EXPECT_NEAR(block.sector.axisX.x, 1.0f, 1e-6f);
}

TEST(ScaledParamTest, ClockClampsBackwardTimeAndAccumulates)
{
    struct Step {
        float now;
        float step;
        float total;
        float last;
    };
    // A step is the time since last, held between 0 and 0.2 s, times the speed. last becomes now
    // even when the step was clamped, so time cut off is lost and not made up later.
    MediaSpeedParam speed(200, 0.01f);  // speed 2
    const Step steps[] = {
        {1.0f, 0.4f, 0.4f, 1.0f},   // 1 s since the start clamps to 0.2 s
        {1.1f, 0.2f, 0.6f, 1.1f},
        {0.5f, 0.0f, 0.6f, 0.5f},   // time ran backwards: no step, measured from here
        {0.55f, 0.1f, 0.7f, 0.55f},
        {0.55f, 0.0f, 0.7f, 0.55f},
    };
    for (const Step& s : steps) {
        speed.Advance(s.now);
        EXPECT_NEAR(speed.step, s.step, 1e-5f) << s.now;
        EXPECT_NEAR(speed.total, s.total, 1e-5f) << s.now;
        EXPECT_FLOAT_EQ(speed.last, s.last) << s.now;
    }

    MediaSpeedParam unit(100, 0.01f);
    // Steps of 0.05 s stay below the clamp, so at speed 1 the total equals the elapsed 0.5 s.
    for (int i = 1; i <= 10; ++i)
        unit.Advance(0.05f * static_cast<float>(i));
    EXPECT_NEAR(unit.total, 0.5f, 1e-5f);

    // A copy continues its source's clock and speed.
    MediaSpeedParam copy(speed);
    EXPECT_FLOAT_EQ(copy.step, speed.step);
    EXPECT_FLOAT_EQ(copy.total, speed.total);
    EXPECT_FLOAT_EQ(copy.last, speed.last);
    EXPECT_FLOAT_EQ(copy.cached, 2.0f);
    // 0.65 - 0.55 = 0.1 s at speed 2 adds 0.2 to 0.7. A copy whose clock restarted at 0 would hit
    // the clamp and add 0.4.
    copy.Advance(0.65f);
    EXPECT_NEAR(copy.total, 0.9f, 1e-5f);
    EXPECT_NEAR(speed.total, 0.7f, 1e-5f);
}

TEST(ScaledParamTest, RandomSecondsRangeAndBounds)
{
    // Without a span the result is the first bound, and reversed bounds also fall back to it: 300
    // gives 3 seconds.
    EXPECT_EQ(UIntRangeParam(100, 100).RandomSeconds(), 1.0f);
    EXPECT_EQ(UIntRangeParam(300, 100).RandomSeconds(), 3.0f);

    std::srand(1);
    std::set<float> seen;
    UIntRangeParam small(5, 7);
    for (int i = 0; i < 200; ++i)
        seen.insert(small.RandomSeconds());
    // Both bounds can be drawn. The set compares exactly, so each draw must be the same float as
    // the literal.
    EXPECT_EQ(seen, (std::set<float>{0.05f, 0.06f, 0.07f}));

    // The whole unsigned range: a 32-bit span would be 0.
    UIntRangeParam full(0, 0xFFFFFFFFu);
    for (int i = 0; i < 100; ++i) {
        const float s = full.RandomSeconds();
        EXPECT_GE(s, 0.0f);
        // A draw adds at most 32767 to the lower bound, so this range is reached up to 327.67 s
        // and not to its end.
        EXPECT_LE(s, 32767.0f * 0.01f + 1e-3f);
    }
    UIntRangeParam top(0xFFFFFFF0u, 0xFFFFFFFFu);
    // Adding to a bound this close to 2^32 must not wrap round to small values. The factor 0.999
    // allows for float rounding at about 4.3e7.
    EXPECT_GE(top.RandomSeconds(), 0xFFFFFFF0u * 0.01f * 0.999f);
}

TEST(ScaledParamTest, SteppingAFloatByWholeUnits)
{
    ZEL_MediaFloat f(2.5f);
    Counter watcher;
    watcher.Attach(&f);
    watcher.calls = 0;

    // 0 adds one and 1 subtracts one; 2, further down, is neither and leaves the value alone.
    f.Step(0, nullptr);
    EXPECT_FLOAT_EQ(f.value, 3.5f);
    f.Step(1, nullptr);
    f.Step(1, nullptr);
    EXPECT_FLOAT_EQ(f.value, 1.5f);
    EXPECT_EQ(watcher.calls, 3);
    f.Step(2, nullptr);
    EXPECT_FLOAT_EQ(f.value, 1.5f);
    EXPECT_EQ(watcher.calls, 3);
    f.Step(0, &watcher);  // the source is not told
    EXPECT_EQ(watcher.calls, 3);
    // Only watcher was skipped as the source, so undo still followed the step from 1.5 to 2.5.
    EXPECT_FLOAT_EQ(f.undo.snapshot, 2.5f);

    // A step that cannot change the value notifies nobody.
    f.SetValue(16777216.0f);
    // From 2^24 on float no longer holds every whole number: 16777216 + 1 rounds back to 16777216,
    // so the setter sees equal values.
    watcher.calls = 0;
    f.Step(0, nullptr);
    EXPECT_EQ(watcher.calls, 0);
}
