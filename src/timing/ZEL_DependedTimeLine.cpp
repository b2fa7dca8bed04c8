/*
 * Derives a layer's visibility from the timing of a partner layer, which Resolve finds by GUID. In
 * mirror mode Visibility and State pass the question to the partner's current timeline and Update
 * keeps no state. In trigger mode Update watches the partner and fixes the times t0 to t3 when it
 * appears; the queries compare these with the time of the last Update. Without a partner the layer
 * is hidden.
 */
#include "timing/ZEL_DependedTimeLine.h"

#include "archive/KR_IOF_Archive.h"
#include "timing/LayerTimingLookup.h"
#include "timing/ZEL_SmartTiming.h"

namespace
{
// Longest mirror chain followed when checking a partner; a longer one is refused.
constexpr int kMaxMirrorChain = 256;

// Marks a query in progress for its lifetime.
class QueryGuard
{
public:
    explicit QueryGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~QueryGuard() { m_flag = false; }

private:
    bool& m_flag;
};
}

ZEL_DependedTimeLine::ZEL_DependedTimeLine()
{
    // Ties the look-up to the GUID parameter, so that a changed GUID also replaces the partner.
    m_guidCallback.Attach(this, &partnerGuid, &ZEL_DependedTimeLine::Resolve);
}

void ZEL_DependedTimeLine::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_DependedTimeLine", 2);
    archive.WriteGuid(partnerGuid.value);
    archive->WriteULong(static_cast<unsigned long>(mode.value));
    WriteRangesAndFades(archive, delay, shown, fadeIn, fadeOut);
    SaveBaseBlock(archive);
}

bool ZEL_DependedTimeLine::Load(KR_IOF_Archive& archive, int version)
{
    // Load only stores the GUID; partner stays as it was until Resolve runs.
    archive.ReadGuid(partnerGuid.value);
    if (version >= 2)
    {
        unsigned long m = 0;
        archive->ReadULong(m);
        mode.value = static_cast<int>(m);
        ReadRangesAndFades(archive, delay, shown, fadeIn, fadeOut);
    }
    else
    {
        // Version 1 records hold neither mode nor durations, so the durations keep their present
        // values.
        mode.value = Mirror;
    }
    LoadBaseBlock(archive);
    return true;
}

// Follows partners for as long as they mirror. If this timeline is about to mirror B and B already
// mirrors this layer, the second hop finds this timeline and the answer is true.
bool ZEL_DependedTimeLine::LeadsBackHere(const ZEL_SmartTiming* candidate) const
{
    const ZEL_SmartTiming* timing = candidate;
    for (int hops = 0; timing != nullptr; ++hops)
    {
        // A ring further along that does not contain this timeline would otherwise be followed
        // forever.
        if (hops == kMaxMirrorChain)
            return true;
        const ZEL_Timing* timeline = timing->Current();
        if (timeline == this)
            return true;
        const auto* mirror = dynamic_cast<const ZEL_DependedTimeLine*>(timeline);
        // Only mirrors pass queries on; a trigger answers from its own times, so the chain ends
        // there.
        if (mirror == nullptr || mirror->mode.value != Mirror)
            return false;
        timing = mirror->partner;
    }
    return false;
}

void ZEL_DependedTimeLine::Resolve()
{
    partner = nullptr;
    ZEL_SmartTiming* candidate = FindLayerTiming(partnerGuid.value);
    if (candidate && !LeadsBackHere(candidate))
        partner = candidate;
    // With the remembered state back at hidden, a partner that is already visible starts a
    // sequence at the next trigger Update.
    running = 0;
    partnerState = TimelineHidden;
}

void ZEL_DependedTimeLine::ClearSequence()
{
    running = 0;
    // With all times and lastNow at 0, the strict comparisons in Visibility and State all fail,
    // which leaves the layer hidden.
    t0 = t1 = t2 = t3 = 0.0f;
    lastNow = 0.0f;
    partnerState = TimelineHidden;
}

void ZEL_DependedTimeLine::Reset()
{
    ZEL_Timing::Reset();
    ClearSequence();
}

float ZEL_DependedTimeLine::Update(float now)
{
    if (mode.value != Trigger || partner == nullptr)
        return now;
    lastNow = now;
    const ZEL_Timing* partnerTimeline = partner->Current();
    const int stateNow = partnerTimeline ? partnerTimeline->State() : TimelineHidden;
    if (!running)
    {
        // Only the change from hidden starts a sequence, so a partner that simply stays visible
        // does not start it again.
        if (stateNow != TimelineHidden && partnerState == TimelineHidden)
        {
            running = 1;
            // Each time builds on the one before. At now = 10 with no delay, fades of 0.5 s and 1
            // s shown, they are 10, 10.5, 11.5 and 12.
            t0 = now + delay.RandomSeconds();
            t1 = t0 + fadeIn.cached;
            t2 = t1 + shown.RandomSeconds();
            t3 = t2 + fadeOut.cached;
        }
    }
    else if (now > t3)
    {
        running = 0;
    }
    // Remembered during a running sequence too: a partner appearing then starts nothing, neither
    // now nor once the sequence has ended.
    partnerState = stateNow;
    return now;
}

float ZEL_DependedTimeLine::Visibility() const
{
    if (partner == nullptr || m_querying)
        return 0.0f;
    if (mode.value == Mirror)
    {
        QueryGuard guard(m_querying);
        const ZEL_Timing* partnerTimeline = partner->Current();
        return partnerTimeline ? ClampUnit(partnerTimeline->Visibility()) : 0.0f;
    }
    if (mode.value != Trigger)
        return 0.0f;
    const float x = lastNow;
    if (x > t3)
        return 0.0f;
    // Here t2 < x <= t3, so the divisor is above zero even though fades may have no length. With
    // the times 10 to 12 above, x = 11.75 gives 0.5.
    if (x > t2)
        return ClampUnit(1.0f - (x - t2) / (t3 - t2));
    if (x > t1)
        return 1.0f;
    if (x > t0)
        return ClampUnit((x - t0) / (t1 - t0));
    return 0.0f;
}

int ZEL_DependedTimeLine::State() const
{
    if (partner == nullptr || m_querying)
        return TimelineHidden;
    if (mode.value == Mirror)
    {
        QueryGuard guard(m_querying);
        const ZEL_Timing* partnerTimeline = partner->Current();
        return partnerTimeline ? partnerTimeline->State() : TimelineHidden;
    }
    if (mode.value != Trigger)
        return TimelineHidden;
    // These bounds must stay the same as in Visibility, or state and visibility would disagree.
    const float x = lastNow;
    if (x > t3)
        return TimelineHidden;
    if (x > t2)
        return TimelineFadingOut;
    if (x > t1)
        return TimelineShown;
    if (x > t0)
        return TimelineFadingIn;
    return TimelineHidden;
}
