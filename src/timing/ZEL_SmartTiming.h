#pragma once
// The timing of one layer: the timeline kind, the timelines of each kind, and the layer's own running time.

#include "archive/KR_IOF_Item.h"
#include "archive/KR_SafePtr.h"
#include "params/MediaParamT.h"
#include "timing/ZEL_Timing.h"

class KR_TimeLineControl;

// Timeline kinds, the value of the kind parameter.
enum TimelineKind : int
{
    TimelineContinuous = 0,
    TimelineRandom = 1,
    TimelineManual = 2,
    TimelineDepended = 3,
    TimelineKindCount = 4,
};

// The kind is the value of this parameter; setting it to another kind switches to that kind's timeline, creating it
// on first use. The current timeline is never null.
class ZEL_SmartTiming : public KR_IOF_Item, public MediaParamT<int>
{
public:
    // flags bit: the layer's time is never scaled by the visibility.
    static constexpr int FlagNoTimeScaling = 0x20;
    // timeScaling value: the layer's time advances by the step times the visibility.
    static constexpr int ScaleTimeByVisibility = 2;

    // Kind 0 with a continuous timeline.
    ZEL_SmartTiming();
    // Copies values and shares the timeline objects with the source.
    ZEL_SmartTiming(const ZEL_SmartTiming& other);
    // Shares the source's timeline objects, then takes kind and timeScaling through their setters (so that their
    // observers are told of a change), the flags, the defaults and the running times.
    ZEL_SmartTiming& operator=(const ZEL_SmartTiming& other);
    ~ZEL_SmartTiming() override = default;

    // Kind change: the kind's timeline becomes current (created when the kind has none yet), then the controls are
    // told. A kind outside 0..3 is taken as continuous.
    void NotifyChanged(MediaControl* source) override;

    void Save(KR_IOF_Archive& archive) override;
    // After the containing reader has read tag and version.
    bool Load(KR_IOF_Archive& archive, int version);

    // Makes the timeline current for the present kind (ignored when null); the kind is not changed.
    void SetTimeLine(ZEL_Timing* timeline);
    // Converts an older project's timing block into the timeline of its mode.
    void SetFromLegacy(const KR_TimeLineControl& legacy);

    // One frame at slide time now: advances the current timeline and answers the layer's accumulated time.
    float Tick(float now);

    ZEL_Timing* Current() const { return current.Get(); }
    int Kind() const { return value; }

    MediaParamT<int> timeScaling{0};
    KR_SafePtr<ZEL_Timing> current;
    KR_SafePtr<ZEL_Timing> perKind[TimelineKindCount];
    int flags = 0;
    // Seconds handed to a new random timeline.
    float defaultFadeIn = 0.5f;
    float defaultShown = 1.0f;
    float defaultFadeOut = 0.5f;
    float lastTickTime = 0.0f;   // slide time of the last tick
    float objectTime = 0.0f;     // the layer's own accumulated time

private:
    // Stores the kind directly, taking anything outside 0..3 as continuous; answers the kind kept.
    int StoreKind(long long kind);
    void MakeCurrent(ZEL_Timing* timeline);
};
