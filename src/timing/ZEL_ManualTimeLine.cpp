/*
 * Places a layer on a looping axis and shows it in stored intervals. Update turns the time step
 * into a position, evaluates the intervals there and keeps the result in state, visibility and
 * phaseLength for later queries. The list functions are shared with the older timing block, so
 * their layout serves both records.
 */
#include "timing/ZEL_ManualTimeLine.h"

#include "archive/KR_IOF_Archive.h"

void WriteIntervalSet(KR_IOF_Archive& archive, const TimeIntervalSet& set)
{
    archive->WriteInt(static_cast<int>(set.size()));
    for (const TimeInterval& i : set)
    {
        archive->WriteFloat(i.start);
        archive->WriteFloat(i.end);
        archive->WriteFloat(i.fadeInEnd);
        archive->WriteFloat(i.fadeOutStart);
    }
}

void ReadIntervalSet(KR_IOF_Archive& archive, TimeIntervalSet& set)
{
    // The size of one stored interval, four floats, lets the count be checked before the loop.
    const int count = archive.ReadCount(4 * sizeof(float));
    for (int n = 0; n < count && !archive.Failed(); ++n)
    {
        TimeInterval i;
        archive->ReadFloat(i.start);
        archive->ReadFloat(i.end);
        archive->ReadFloat(i.fadeInEnd);
        archive->ReadFloat(i.fadeOutStart);
        // A failed read may leave an interval half filled, so it is not inserted. Intervals
        // already in the set stay and win over overlapping new ones.
        if (!archive.Failed())
            InsertInterval(set, i);
    }
}

ZEL_ManualTimeLine::ZEL_ManualTimeLine()
{
    state = TimelineHidden;
    visibility = 0.0f;
}

void ZEL_ManualTimeLine::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_ManualTimeLine", 1);
    archive->WriteUInt(loopLength.value);
    WriteIntervalSet(archive, intervals);
    SaveBaseBlock(archive);
}

bool ZEL_ManualTimeLine::Load(KR_IOF_Archive& archive, int version)
{
    ReadTimeSetting(archive, loopLength);
    ReadIntervalSet(archive, intervals);
    LoadBaseBlock(archive);
    return true;
}

float ZEL_ManualTimeLine::Update(float now)
{
    // Must come before the position is moved, which uses speed.step and not now itself.
    speed.Advance(now);
    const float loop = loopLength.cached;
    if (!IsUsableLoopLength(loop))
    {
        // No defined place on an axis of no length: stay hidden.
        position = 0.0f;
        state = TimelineHidden;
        visibility = 0.0f;
        phaseLength = 0.0f;
        return position;
    }
    // Near the end of a 10 s loop, position 9.9 and step 0.3 continue at 0.2.
    position = AdvanceLoopPosition(position, speed.step, loop);
    const TimelinePhase phase = EvaluateIntervals(intervals, position);
    state = phase.state;
    visibility = phase.visibility;
    phaseLength = phase.phaseLength;
    return position;
}

void ZEL_ManualTimeLine::Reset()
{
    ZEL_Timing::Reset();
    // The layer stays hidden until the next Update, even when an interval starts at 0.
    state = TimelineHidden;
    visibility = 0.0f;
    phaseLength = 0.0f;
    position = 0.0f;
}

void ZEL_ManualTimeLine::SetLoopLength(unsigned int hundredths)
{
    loopLength.SetValue(hundredths);
}
