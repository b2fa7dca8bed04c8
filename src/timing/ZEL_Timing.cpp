/*
 * Gives the timelines their shared clock, their archive records and the helpers that store time
 * settings. Update and Reset only drive the clock and leave state and visibility alone. A derived
 * record is its own block header followed by the base block, and nothing else in between for the
 * plain timeline here. Load starts at the base block, so the derived header must already be
 * consumed when it runs.
 */
#include "timing/ZEL_Timing.h"

#include "archive/KR_IOF_Archive.h"

void ReadTimeSetting(KR_IOF_Archive& archive, TimeParam& time)
{
    unsigned int hundredths = 0;
    archive->ReadUInt(hundredths);
    time.SetValue(hundredths);
    time.NotifyChanged(nullptr);
}

void WriteRangesAndFades(KR_IOF_Archive& archive, const UIntRangeParam& first, const UIntRangeParam& second,
                         const TimeParam& fadeIn, const TimeParam& fadeOut)
{
    archive->WriteUInt(first.low.value);
    archive->WriteUInt(first.high.value);
    archive->WriteUInt(second.low.value);
    archive->WriteUInt(second.high.value);
    archive->WriteUInt(fadeIn.value);
    archive->WriteUInt(fadeOut.value);
}

void ReadRangesAndFades(KR_IOF_Archive& archive, UIntRangeParam& first, UIntRangeParam& second, TimeParam& fadeIn,
                        TimeParam& fadeOut)
{
    // The values carry no tags here, so they must be read in exactly the order WriteRangesAndFades
    // wrote them; a swap would exchange settings unnoticed.
    archive->ReadUInt(first.low.value);
    archive->ReadUInt(first.high.value);
    archive->ReadUInt(second.low.value);
    archive->ReadUInt(second.high.value);
    ReadTimeSetting(archive, fadeIn);
    ReadTimeSetting(archive, fadeOut);
}

ZEL_Timing::ZEL_Timing() : speed(1, 1.0f) {}

float ZEL_Timing::Update(float now)
{
    speed.Advance(now);
    return now;
}

void ZEL_Timing::Reset()
{
    speed.ResetClock();
}

ZEL_Timing* ZEL_Timing::CreateByName(const std::wstring& name)
{
    return CreateDefaultByName(TimingReaderRegistry(), name);
}

void ZEL_Timing::SaveBaseBlock(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_Timing", 1);
}

void ZEL_Timing::LoadBaseBlock(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
}

void ZEL_ContinuesTimeLine::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_ContinuesTimeLine", 1);
    SaveBaseBlock(archive);
}

bool ZEL_ContinuesTimeLine::Load(KR_IOF_Archive& archive, int version)
{
    LoadBaseBlock(archive);
    return true;
}
