#pragma once
// The timing block of older projects: read only, then converted into a timeline (ZEL_SmartTiming::SetFromLegacy).

#include "archive/KR_IOF_Item.h"
#include "params/MediaParamT.h"
#include "params/UIntRangeParam.h"
#include "params/UINTSclaleTo.h"
#include "timing/TimeInterval.h"

class KR_TimeLineControl : public KR_IOF_Item
{
public:
    void Save(KR_IOF_Archive& archive) override;
    // After the caller has read tag and version.
    bool Load(KR_IOF_Archive& archive, int version);

    MediaParamT<int> mode{0};          // 0 continuous, 1 random, 2 manual
    MediaParamT<int> timeScaling{0};
    UIntRangeParam hidden{100, 100};   // hundredths of a second
    UIntRangeParam shown{100, 100};
    TimeParam fadeIn{50};
    TimeParam fadeOut{50};
    TimeIntervalSet intervals;
    TimeParam loopLength{1000};
};
