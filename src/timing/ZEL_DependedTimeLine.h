#pragma once
// Follows another layer's timeline (mirror) or runs its own sequence when that layer appears (trigger).

#include "params/MediaControlT.h"
#include "params/UIntRangeParam.h"
#include "params/UINTSclaleTo.h"
#include "timing/ZEL_Timing.h"

#include <windows.h>

class ZEL_DependedTimeLine : public ZEL_Timing
{
public:
    enum Mode : int
    {
        Mirror = 0,
        Trigger = 1,
    };

    ZEL_DependedTimeLine();

    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Looks the partner's GUID up among the runtime objects of the current unit. A partner whose mirror chain
    // leads back to this timeline is refused.
    void Resolve() override;
    float Update(float now) override;
    // Also ends a running sequence, so a restarted slide does not replay a sequence of its previous run.
    void Reset() override;
    float Visibility() const override;
    int State() const override;

    MediaParamT<GUID> partnerGuid;
    MediaParamT<int> mode{Mirror};
    UIntRangeParam delay{0, 0};   // hundredths of a second
    UIntRangeParam shown{100, 100};
    TimeParam fadeIn{50};
    TimeParam fadeOut{50};

    unsigned char running = 0;   // a triggered sequence is in progress
    float t0 = 0.0f;             // starts fading in
    float t1 = 0.0f;             // fully shown
    float t2 = 0.0f;             // starts fading out
    float t3 = 0.0f;             // ends
    float lastNow = 0.0f;
    ZEL_SmartTiming* partner = nullptr;   // not owned
    int partnerState = TimelineHidden;

private:
    bool LeadsBackHere(const ZEL_SmartTiming* candidate) const;
    void ClearSequence();

    SmartCalbackCtrl<ZEL_DependedTimeLine> m_guidCallback;
    // Set while a mirror query runs, so that a ring formed after resolving answers hidden instead of recursing.
    mutable bool m_querying = false;
};
