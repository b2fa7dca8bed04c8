#pragma once
// The timeline family: decides frame by frame whether a layer is shown, hidden or fading.

#include "archive/KR_IOF_Item.h"
#include "params/MediaSpeedParam.h"
#include "params/UIntRangeParam.h"
#include "timing/TimeInterval.h"

#include <string>

class KR_IOF_Archive;
class ZEL_SmartTiming;

class ZEL_Timing : public KR_IOF_Item
{
public:
    ZEL_Timing();
    ZEL_Timing(const ZEL_Timing&) = delete;
    ZEL_Timing& operator=(const ZEL_Timing&) = delete;
    ~ZEL_Timing() override = default;

    // Finds partners once every runtime object of a slide exists.
    virtual void Resolve() {}
    // Advances the timeline to the slide time now (seconds); the base only advances its clock.
    virtual float Update(float now);
    virtual void Reset();
    virtual float Visibility() const { return visibility; }
    virtual float PhaseProgress() const { return 0.0f; }
    virtual float CycleLength() const { return 0.0f; }
    virtual int State() const { return state; }
    // Loop length in hundredths of a second, pushed by older slide records.
    virtual void SetLoopLength(unsigned int hundredths) {}
    virtual void InitFromOwner(ZEL_SmartTiming& owner) {}

    // A new default timeline of the registered class, or null for an unknown name.
    static ZEL_Timing* CreateByName(const std::wstring& name);

    int state = TimelineShown;
    float visibility = 1.0f;
    // The timeline's own clock; speed 1.
    MediaSpeedParam speed;

protected:
    // The block that ends every timeline record: tag "ZEL_Timing", version 1, no fields.
    static void SaveBaseBlock(KR_IOF_Archive& archive);
    static void LoadBaseBlock(KR_IOF_Archive& archive);
};

// Always shown.
class ZEL_ContinuesTimeLine : public ZEL_Timing
{
public:
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
};

// A time setting of a record (hundredths of a second) read through the setter and announced once more, so that
// its seconds are recomputed even when the value did not change.
void ReadTimeSetting(KR_IOF_Archive& archive, TimeParam& time);

// Two ranges (low, high each) and a fade-in and fade-out, as the random, dependent and legacy records store them:
// the ranges are read directly, the fades through ReadTimeSetting.
void WriteRangesAndFades(KR_IOF_Archive& archive, const UIntRangeParam& first, const UIntRangeParam& second,
                         const TimeParam& fadeIn, const TimeParam& fadeOut);
void ReadRangesAndFades(KR_IOF_Archive& archive, UIntRangeParam& first, UIntRangeParam& second, TimeParam& fadeIn,
                        TimeParam& fadeOut);
