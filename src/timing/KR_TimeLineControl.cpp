/*
 * Writes and reads a timing block as a flat run of values without names, so Save and Load must
 * handle them in the same order.
 */
#include "timing/KR_TimeLineControl.h"

#include "archive/KR_IOF_Archive.h"
#include "timing/ZEL_ManualTimeLine.h"

void KR_TimeLineControl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_TimeLineControl", 2);
    archive->WriteULong(static_cast<unsigned long>(mode.value));
    archive->WriteULong(static_cast<unsigned long>(timeScaling.value));
    WriteRangesAndFades(archive, hidden, shown, fadeIn, fadeOut);
    WriteIntervalSet(archive, intervals);
    archive->WriteUInt(loopLength.value);
}

bool KR_TimeLineControl::Load(KR_IOF_Archive& archive, int version)
{
    unsigned long m = 0, scaling = 0;
    archive->ReadULong(m);
    archive->ReadULong(scaling);
    mode.value = static_cast<int>(m);
    timeScaling.value = static_cast<int>(scaling);
    ReadRangesAndFades(archive, hidden, shown, fadeIn, fadeOut);
    ReadIntervalSet(archive, intervals);
    // Version 1 records end with the intervals; loopLength then keeps the value it had, 1000 in a
    // new object.
    if (version >= 2)
        ReadTimeSetting(archive, loopLength);
    return true;
}
