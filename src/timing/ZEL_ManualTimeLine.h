#pragma once
// Shown in fixed intervals of a looping time axis.

#include "params/UINTSclaleTo.h"
#include "timing/ZEL_Timing.h"

class ZEL_ManualTimeLine : public ZEL_Timing
{
public:
    // Starts in its reset state (hidden).
    ZEL_ManualTimeLine();

    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    float Update(float now) override;
    void Reset() override;
    float CycleLength() const override { return phaseLength; }
    void SetLoopLength(unsigned int hundredths) override;

    TimeParam loopLength{1000};
    TimeIntervalSet intervals;
    float phaseLength = 0.0f;   // length of the interval last found, 0 when none
    float position = 0.0f;      // current place on the axis, seconds
};

// The interval list of a record: int count, then start, end, fadeInEnd, fadeOutStart per interval. Reading inserts
// into the set one by one; unusable and overlapping intervals are dropped, a count that cannot fit fails the archive.
void WriteIntervalSet(KR_IOF_Archive& archive, const TimeIntervalSet& set);
void ReadIntervalSet(KR_IOF_Archive& archive, TimeIntervalSet& set);
