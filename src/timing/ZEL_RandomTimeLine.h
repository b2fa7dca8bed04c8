#pragma once
// Shown and hidden for random durations, with fades.

#include "params/UIntRangeParam.h"
#include "params/UINTSclaleTo.h"
#include "timing/ZEL_Timing.h"

class ZEL_RandomTimeLine : public ZEL_Timing
{
public:
    // Defaults, then reset: the first update starts fading in.
    ZEL_RandomTimeLine();

    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    float Update(float now) override;
    void Reset() override;
    float PhaseProgress() const override;
    float CycleLength() const override;
    void InitFromOwner(ZEL_SmartTiming& owner) override;

    UIntRangeParam hidden{100, 100};   // hundredths of a second
    UIntRangeParam shown{100, 100};
    TimeParam fadeIn{50};
    TimeParam fadeOut{50};

    float nextSwitch = 0.0f;      // timeline time at which the current phase ends
    float fadeRate = 0.0f;        // 1 / duration of the running fade, 0 outside fades
    float shownDuration = 0.0f;   // seconds of the coming or current shown phase
};

// Makes a random timeline of the durations (hundredths of a second; shown for exactly `shown`) the current timeline
// of the timing, as layers convert the timing of their own that older records kept; the timing stays as it was when
// no such timeline can be made.
void UseRandomTimeline(ZEL_SmartTiming& timing, unsigned int hiddenLow, unsigned int hiddenHigh, unsigned int shown,
                       unsigned int fadeIn, unsigned int fadeOut);

// Seconds to hundredths, truncated toward zero; negative or non-finite seconds give 0, huge ones the largest value.
unsigned int SecondsToHundredths(float seconds);
