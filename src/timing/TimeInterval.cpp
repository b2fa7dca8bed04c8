/*
 * Finds the place on a looping time axis and works out how visible a layer is there.
 * InsertInterval keeps unusable intervals out of the set, because the set's ordering only holds
 * for start before end. EvaluateIntervals then relies on that order to find one candidate interval
 * with a single search.
 */
#include "timing/TimeInterval.h"

#include <cmath>

namespace
{
constexpr float LookAheadSeconds = 3.0f;
}

bool IsUsableInterval(const TimeInterval& interval)
{
    return std::isfinite(interval.start) && std::isfinite(interval.end) && std::isfinite(interval.fadeInEnd) &&
           std::isfinite(interval.fadeOutStart) && interval.start < interval.end;
}

bool InsertInterval(TimeIntervalSet& set, const TimeInterval& interval)
{
    if (!IsUsableInterval(interval))
        return false;
    return set.insert(interval).second;
}

TimelinePhase EvaluateIntervals(const TimeIntervalSet& set, float position)
{
    TimelinePhase phase;
    const TimeInterval probe{position, position, position, position};
    // Finds the first interval with end >= position. With intervals 0 to 1 and 5 to 6, position
    // 1.5 gives no phase (5 > 4.5), while 2.5 gives hidden with phaseLength 1.
    auto it = set.lower_bound(probe);
    if (it == set.end() || it->start > position + LookAheadSeconds)
        return phase;

    const float a = it->start, b = it->end, c = it->fadeInEnd, d = it->fadeOutStart;
    phase.phaseLength = b - a;
    if (position < a || position > b)
    {
        phase.state = TimelineHidden;
        phase.visibility = 0.0f;
    }
    else if (position < c)
    {
        phase.state = TimelineFadingIn;
        phase.visibility = ClampUnit((position - a) / (c - a));   // c > position >= a
    }
    else if (position < d)
    {
        phase.state = TimelineShown;
        phase.visibility = 1.0f;
    }
    else
    {
        phase.state = TimelineFadingOut;
        // An interval without fade-out reaches its end at full length: 0 there, never 0 / 0.
        phase.visibility = b > d ? ClampUnit(1.0f - (position - d) / (b - d)) : 0.0f;
    }
    return phase;
}

bool IsUsableLoopLength(float loopSeconds)
{
    return std::isfinite(loopSeconds) && loopSeconds > 0.0f;
}

float AdvanceLoopPosition(float position, float step, float loopSeconds)
{
    if (!IsUsableLoopLength(loopSeconds))
        return 0.0f;
    // The remainder also covers steps longer than the loop: position 9, step 25 and loop 10 give
    // 4.
    const double next = std::fmod(static_cast<double>(position) + static_cast<double>(step),
                                  static_cast<double>(loopSeconds));
    if (!std::isfinite(next))
        return 0.0f;
    return static_cast<float>(next);
}
