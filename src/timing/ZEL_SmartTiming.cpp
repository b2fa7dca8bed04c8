/*
 * Keeps a layer's timeline kind, one timeline slot per kind and the layer's own running time. The
 * parameter's value selects the slot, and current holds the same timeline as that slot. Changing
 * the kind, loading and converting an older block each set the kind first and then fill current,
 * creating a timeline where needed. Save and Tick depend on this and use current without a null
 * check.
 */
#include "timing/ZEL_SmartTiming.h"

#include "archive/KR_IOF_Archive.h"
#include "timing/KR_TimeLineControl.h"
#include "timing/ZEL_DependedTimeLine.h"
#include "timing/ZEL_ManualTimeLine.h"
#include "timing/ZEL_RandomTimeLine.h"

namespace
{
// Indexed by TimelineKind, so the order must follow that enum and not the order of registration.
const wchar_t* const kTimelineNames[TimelineKindCount] = {
    L"ZEL_ContinuesTimeLine",
    L"ZEL_RandomTimeLine",
    L"ZEL_ManualTimeLine",
    L"ZEL_DependedTimeLine",
};

// A default timeline of class T made by the registered name of its kind; made directly when the registry cannot.
template <class T>
T* MakeTimeline(int kind)
{
    if (T* typed = CastMemberOrDestroy<T>(ZEL_Timing::CreateByName(kTimelineNames[kind])))
        return typed;
    return new T();
}

ZEL_Timing* MakeTimelineOfKind(int kind)
{
    switch (kind)
    {
    case TimelineRandom:
        return MakeTimeline<ZEL_RandomTimeLine>(kind);
    case TimelineManual:
        return MakeTimeline<ZEL_ManualTimeLine>(kind);
    case TimelineDepended:
        return MakeTimeline<ZEL_DependedTimeLine>(kind);
    default:
        // Passes the continuous kind instead of the one given, which may lie outside the name
        // table.
        return MakeTimeline<ZEL_ContinuesTimeLine>(TimelineContinuous);
    }
}

// Copies a time setting with its scale, then recomputes its seconds.
void CopyTime(TimeParam& to, const TimeParam& from)
{
    to.value = from.value;
    to.scale = from.scale;
    to.offset = from.offset;
    // The three fields are written directly, so the cached seconds fit them only after this call.
    to.NotifyChanged(nullptr);
}

void CopyRange(UIntRangeParam& to, const UIntRangeParam& from)
{
    // Only the bounds are copied; unlike CopyTime, this leaves scale and offset alone.
    to.low.Assign(from.low.value);
    to.high.Assign(from.high.value);
}
}

ZEL_SmartTiming::ZEL_SmartTiming() : MediaParamT<int>(TimelineContinuous)
{
    // All slots are still empty, so this creates the continuous timeline and current is set from
    // the start.
    NotifyChanged(nullptr);
}

ZEL_SmartTiming::ZEL_SmartTiming(const ZEL_SmartTiming& other)
    : KR_IOF_Item(other),
      MediaParamT<int>(other),
      timeScaling(other.timeScaling),
      current(other.current),
      flags(other.flags),
      defaultFadeIn(other.defaultFadeIn),
      defaultShown(other.defaultShown),
      defaultFadeOut(other.defaultFadeOut),
      lastTickTime(other.lastTickTime),
      objectTime(other.objectTime)
{
    // Both objects now refer to the same timelines, so a Tick on either one advances the timeline
    // of both.
    for (int k = 0; k < TimelineKindCount; ++k)
        perKind[k] = other.perKind[k];
}

ZEL_SmartTiming& ZEL_SmartTiming::operator=(const ZEL_SmartTiming& other)
{
    if (this == &other)
        return *this;
    // The timelines first, so that the kind change finds the source's timeline instead of making one.
    for (int k = 0; k < TimelineKindCount; ++k)
        perKind[k] = other.perKind[k];
    SetValue(other.value);
    // Set explicitly as well, since the source may have a different timeline under the same kind.
    current = other.current;
    timeScaling.SetValue(other.timeScaling.value);
    flags = other.flags;
    defaultFadeIn = other.defaultFadeIn;
    defaultShown = other.defaultShown;
    defaultFadeOut = other.defaultFadeOut;
    lastTickTime = other.lastTickTime;
    objectTime = other.objectTime;
    return *this;
}

int ZEL_SmartTiming::StoreKind(long long kind)
{
    // The wide parameter lets Load pass an unsigned value without it turning negative. Kind 7 is
    // kept as 0.
    value = (kind >= 0 && kind < TimelineKindCount) ? static_cast<int>(kind) : TimelineContinuous;
    return value;
}

void ZEL_SmartTiming::NotifyChanged(MediaControl* source)
{
    const int kind = value;
    // The kind was replaced, so undo is told that the value differs from the one that was set.
    if (StoreKind(kind) != kind)
        undo.OnChanged(nullptr);
    // A kind used before gets its earlier timeline back, with its settings.
    current = perKind[value];
    if (!current.Get())
    {
        ZEL_Timing* made = MakeTimelineOfKind(value);
        // The timeline is in place before InitFromOwner receives this object, so the owner is
        // already consistent.
        MakeCurrent(made);
        made->InitFromOwner(*this);
    }
    // Comes last so that observers who are told of the change find the new kind's timeline in
    // current.
    MediaParamT<int>::NotifyChanged(source);
}

void ZEL_SmartTiming::MakeCurrent(ZEL_Timing* timeline)
{
    KR_SafePtr<ZEL_Timing> handle(timeline);
    current = handle;
    // Filed under the present value, so callers must store the kind before they come here.
    perKind[value] = handle;
}

void ZEL_SmartTiming::SetTimeLine(ZEL_Timing* timeline)
{
    if (timeline)
        MakeCurrent(timeline);
}

void ZEL_SmartTiming::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_SmartTiming", 1);
    archive->WriteULong(static_cast<unsigned long>(value));
    archive->WriteULong(static_cast<unsigned long>(timeScaling.value));
    archive->WriteInt(flags);
    // Only the current timeline is written; those kept for other kinds are not part of the record.
    current->Save(archive);
}

bool ZEL_SmartTiming::Load(KR_IOF_Archive& archive, int version)
{
    unsigned long kind = 0, scaling = 0;
    archive->ReadULong(kind);
    archive->ReadULong(scaling);
    // Compares the kind kept with the kind read: 7 is kept as 0, so it counts as unknown.
    const bool knownKind = StoreKind(static_cast<long long>(kind)) == static_cast<long long>(kind);
    timeScaling.value = static_cast<int>(scaling);
    archive->ReadInt(flags);
    ZEL_Timing* timeline = archive.ReadTiming();
    // The timeline of a kind outside the four is read past and dropped: kind 0 gets its continuous timeline.
    if (!knownKind)
    {
        delete timeline;
        timeline = nullptr;
    }
    // A timeline that cannot be read leaves the kind's default one, so the layer still has a timeline.
    MakeCurrent(timeline ? timeline : MakeTimelineOfKind(value));
    // Starts from the loaded settings; a random timeline, for one, drew its shown duration from
    // the defaults when it was constructed.
    current->Reset();
    return true;
}

void ZEL_SmartTiming::SetFromLegacy(const KR_TimeLineControl& legacy)
{
    // Modes beyond manual are taken as continuous.
    StoreKind(legacy.mode.value <= TimelineManual ? legacy.mode.value : TimelineContinuous);
    // A negative mode has become continuous in StoreKind, and the depended kind cannot come from
    // an older block.
    switch (value)
    {
    case TimelineRandom:
    {
        ZEL_RandomTimeLine* random = MakeTimeline<ZEL_RandomTimeLine>(TimelineRandom);
        CopyRange(random->hidden, legacy.hidden);
        CopyRange(random->shown, legacy.shown);
        CopyTime(random->fadeIn, legacy.fadeIn);
        CopyTime(random->fadeOut, legacy.fadeOut);
        // Replaces whatever timeline the random slot held, as the other branches do for theirs.
        SetTimeLine(random);
        break;
    }
    case TimelineManual:
    {
        ZEL_ManualTimeLine* manual = MakeTimeline<ZEL_ManualTimeLine>(TimelineManual);
        manual->intervals = legacy.intervals;
        CopyTime(manual->loopLength, legacy.loopLength);
        SetTimeLine(manual);
        break;
    }
    default:
        SetTimeLine(MakeTimeline<ZEL_ContinuesTimeLine>(TimelineContinuous));
        break;
    }
    timeScaling.Assign(legacy.timeScaling.value);
}

float ZEL_SmartTiming::Tick(float now)
{
    // The first tick of a new object measures from 0, so its step is the whole of now.
    float step = now - lastTickTime;
    lastTickTime = now;
    ZEL_Timing* timeline = current.Get();
    // Must run before the scaling below, which uses the visibility of this frame.
    timeline->Update(now);
    // At visibility 0.5 a step of 0.04 adds 0.02, and a hidden layer's time stands still. Because
    // lastTickTime still moves on in full, the time held back is not made up later.
    if (!(flags & FlagNoTimeScaling) && timeScaling.value == ScaleTimeByVisibility)
        step *= timeline->Visibility();
    objectTime += step;
    return objectTime;
}
