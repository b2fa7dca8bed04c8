#pragma once
// Intervals of a looping time axis and the shown/hidden/fading maths over them.

#include <set>

// Timeline states.
enum TimelineState : int
{
    TimelineShown = 0,
    TimelineHidden = 1,
    TimelineFadingIn = 2,
    TimelineFadingOut = 3,
};

// One shown interval on the axis, seconds: the layer fades in from start to fadeInEnd, is shown until
// fadeOutStart and fades out until end.
struct TimeInterval
{
    float start = 0.0f;
    float end = 0.0f;
    float fadeInEnd = 0.0f;
    float fadeOutStart = 0.0f;
};

// An interval is less than another when it ends before the other starts: overlapping or touching intervals are
// one key, so a set keeps only disjoint intervals in time order. Valid only for intervals with start < end.
struct TimeIntervalLess
{
    bool operator()(const TimeInterval& a, const TimeInterval& b) const { return a.end < b.start; }
};

using TimeIntervalSet = std::set<TimeInterval, TimeIntervalLess>;

// v limited to 0..1; NaN gives 0.
inline float ClampUnit(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// True when all four values are finite and start < end.
bool IsUsableInterval(const TimeInterval& interval);

// Inserts the interval unless it is unusable or overlaps one already held; answers whether it was inserted.
bool InsertInterval(TimeIntervalSet& set, const TimeInterval& interval);

struct TimelinePhase
{
    int state = TimelineHidden;
    float visibility = 0.0f;
    float phaseLength = 0.0f;   // length of the interval found, 0 when none
};

// State, visibility (always within 0..1) and phase length at a position of the axis: the first interval that does
// not end before the position counts when it starts at most 3 s after it.
TimelinePhase EvaluateIntervals(const TimeIntervalSet& set, float position);

// The next position on a looping axis of loopSeconds: (position + step) mod loopSeconds, in double precision.
// A loop that is not a positive finite length gives position 0.
float AdvanceLoopPosition(float position, float step, float loopSeconds);

// True when a loop of that many seconds gives a defined position.
bool IsUsableLoopLength(float loopSeconds);
