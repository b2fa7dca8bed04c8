/*
 * Runs a cycle of hidden, fading in, shown and fading out, with random lengths for hidden and
 * shown. Update moves through the phases whenever the timeline's time passes nextSwitch, then
 * computes the visibility of a running fade from the time left. Reset prepares the first cycle,
 * and PhaseProgress and CycleLength read the values Update leaves behind.
 */
#include "timing/ZEL_RandomTimeLine.h"

#include "archive/KR_IOF_Archive.h"
#include "timing/ZEL_SmartTiming.h"

#include <cmath>
#include <limits>

unsigned int SecondsToHundredths(float seconds)
{
    const double h = static_cast<double>(seconds) * 100.0;
    // Written as a negated test so that NaN also ends here instead of reaching the cast.
    if (!(h > 0.0))
        return 0;
    // Converting a double beyond the range of unsigned int is undefined, so large values stop at
    // the maximum.
    if (h >= static_cast<double>(std::numeric_limits<unsigned int>::max()))
        return std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(h);
}

void UseRandomTimeline(ZEL_SmartTiming& timing, unsigned int hiddenLow, unsigned int hiddenHigh, unsigned int shown,
                       unsigned int fadeIn, unsigned int fadeOut)
{
    auto* random = CastMemberOrDestroy<ZEL_RandomTimeLine>(ZEL_Timing::CreateByName(L"ZEL_RandomTimeLine"));
    if (!random)
        return;
    random->hidden.low.SetValue(hiddenLow);
    random->hidden.high.SetValue(hiddenHigh);
    random->shown.low.SetValue(shown);
    random->shown.high.SetValue(shown);
    random->fadeIn.SetValue(fadeIn);
    random->fadeOut.SetValue(fadeOut);
    // The kind must be set before SetTimeLine, which files the timeline under the present kind.
    // Writing value directly avoids first creating a default timeline for it.
    timing.value = TimelineRandom;
    timing.SetTimeLine(random);
}

ZEL_RandomTimeLine::ZEL_RandomTimeLine()
{
    Reset();
}

void ZEL_RandomTimeLine::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_RandomTimeLine", 1);
    WriteRangesAndFades(archive, hidden, shown, fadeIn, fadeOut);
    SaveBaseBlock(archive);
}

bool ZEL_RandomTimeLine::Load(KR_IOF_Archive& archive, int version)
{
    ReadRangesAndFades(archive, hidden, shown, fadeIn, fadeOut);
    LoadBaseBlock(archive);
    return true;
}

float ZEL_RandomTimeLine::Update(float now)
{
    speed.Advance(now);
    const float t = speed.total;

    // A late frame can pass several phases; each chain stops at the start of a fade.
    if (t > nextSwitch)
    {
        bool again = true;
        while (again)
        {
            again = false;
            switch (state)
            {
            case TimelineFadingIn:
                state = TimelineShown;
                visibility = 1.0f;
                fadeRate = 0.0f;
                // Added to the old switch time and not to t, so late frames do not shift the later
                // phases.
                nextSwitch += shownDuration;
                // With a switch due at 0.5, 1 s shown and t = 1.7, the switch moves to 1.5, which
                // has also passed, so the fade-out starts in the same call.
                again = t >= nextSwitch;
                break;
            case TimelineShown:
                state = TimelineFadingOut;
                visibility = 1.0f;
                nextSwitch += fadeOut.cached;
                // A fade of no length leaves the rate at 0: the formulas below then give 1 at once
                // for a fade-in and 0 for a fade-out.
                if (fadeOut.cached != 0.0f)
                    fadeRate = 1.0f / fadeOut.cached;
                break;
            case TimelineFadingOut:
                state = TimelineHidden;
                visibility = 0.0f;
                fadeRate = 0.0f;
                nextSwitch += hidden.RandomSeconds();
                // Drawn as hiding begins, so CycleLength already covers the coming shown phase.
                shownDuration = shown.RandomSeconds();
                again = t >= nextSwitch;
                break;
            default:   // hidden
                state = TimelineFadingIn;
                visibility = 0.0f;
                nextSwitch += fadeIn.cached;
                if (fadeIn.cached != 0.0f)
                    fadeRate = 1.0f / fadeIn.cached;
                // Not continuing after a fade starts also keeps the loop finite when every
                // duration is zero.
                break;
            }
        }
    }

    // For a 0.5 s fade-in ending at 0.5, the rate is 2 and t = 0.1 gives 1 - 0.4 * 2 = 0.2.
    if (state == TimelineFadingIn)
        visibility = ClampUnit(1.0f - (nextSwitch - t) * fadeRate);
    else if (state == TimelineFadingOut)
        visibility = ClampUnit((nextSwitch - t) * fadeRate);
    return t;
}

void ZEL_RandomTimeLine::Reset()
{
    ZEL_Timing::Reset();
    // A switch time of 0 in the hidden state makes the first update with a time above 0 start the
    // fade-in.
    nextSwitch = 0.0f;
    fadeRate = 0.0f;
    state = TimelineHidden;
    shownDuration = shown.RandomSeconds();
}

float ZEL_RandomTimeLine::PhaseProgress() const
{
    if (state != TimelineShown)
        return 0.0f;
    // Avoids dividing by zero; a shown phase of no length counts as complete.
    if (!(shownDuration > 0.0f))
        return 1.0f;
    return ClampUnit(1.0f - (nextSwitch - speed.total) / shownDuration);
}

float ZEL_RandomTimeLine::CycleLength() const
{
    // The hidden time is not included.
    return fadeIn.cached + fadeOut.cached + shownDuration;
}

void ZEL_RandomTimeLine::InitFromOwner(ZEL_SmartTiming& owner)
{
    fadeIn.SetValue(SecondsToHundredths(owner.defaultFadeIn));
    fadeOut.SetValue(SecondsToHundredths(owner.defaultFadeOut));
    const unsigned int shownHundredths = SecondsToHundredths(owner.defaultShown);
    // Equal bounds give a fixed duration instead of a random one.
    shown.low.Assign(shownHundredths);
    shown.high.Assign(shownHundredths);
}
