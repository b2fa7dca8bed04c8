/*
 * Exercises how timelines and timings are stored and read. Records come either from saving an
 * object or from writing the fields one by one, which allows older versions and damaged contents.
 * They are read back through the archive's timeline registry or by calling Load with a version.
 * Besides the values, the tests look at the bytes left over and the archive's failure flag, since
 * a reader that stops early or runs on would misread whatever follows. A timing must end up with a
 * timeline even when the stored one cannot be used.
 */
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "timing/KR_TimeLineControl.h"
#include "timing/ZEL_DependedTimeLine.h"
#include "timing/ZEL_ManualTimeLine.h"
#include "timing/ZEL_RandomTimeLine.h"
#include "timing/ZEL_SmartTiming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

namespace {
// The bytes run from 0x10 upwards and differ from one another, so a lost or swapped byte shows in
// the comparison.
GUID SampleGuid()
{
    GUID guid;
    for (unsigned i = 0; i < sizeof(guid); ++i)
        reinterpret_cast<unsigned char*>(&guid)[i] = static_cast<unsigned char>(0x10 + i);
    return guid;
}

// Writes the four floats in record order without any check, so a test can store intervals that
// InsertInterval would refuse.
void WriteInterval(KR_IOF_Archive& a, float s, float e, float in, float out)
{
    a->WriteFloat(s);
    a->WriteFloat(e);
    a->WriteFloat(in);
    a->WriteFloat(out);
}
} // namespace

TEST(TimelineRecord, EveryKindRoundTripsThroughTheTimelineRegistry)
{
    // Starts at a value other than 0, so a later 0 must have been set by the read.
    std::size_t left = 99;
    ZEL_ContinuesTimeLine continues;
    EXPECT_NE(testsupport::ReadBack<ZEL_ContinuesTimeLine>(SaveToBytes(continues), &KR_IOF_Archive::ReadTiming, &left),
              nullptr);
    EXPECT_EQ(left, 0u);

    ZEL_RandomTimeLine random;
    // The six values differ, so fields read in the wrong order are noticed.
    random.hidden.low.SetValue(120);
    random.hidden.high.SetValue(340);
    random.shown.low.SetValue(250);
    random.shown.high.SetValue(260);
    random.fadeIn.SetValue(15);
    random.fadeOut.SetValue(0);
    auto randomBack =
        testsupport::ReadBack<ZEL_RandomTimeLine>(SaveToBytes(random), &KR_IOF_Archive::ReadTiming, &left);
    ASSERT_NE(randomBack, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(randomBack->hidden.low.value, 120u);
    EXPECT_EQ(randomBack->hidden.high.value, 340u);
    EXPECT_EQ(randomBack->shown.low.value, 250u);
    EXPECT_EQ(randomBack->shown.high.value, 260u);
    // The seconds are worked out again on loading: 15 hundredths give 0.15.
    EXPECT_FLOAT_EQ(randomBack->fadeIn.cached, 0.15f);
    EXPECT_EQ(randomBack->fadeOut.cached, 0.0f);
    EXPECT_EQ(randomBack->State(), TimelineHidden);

    ZEL_ManualTimeLine manual;
    manual.SetLoopLength(2500);
    // Inserted later one first; the set sorts by start, so the interval from 1 to 2 comes first
    // after reading.
    ASSERT_TRUE(InsertInterval(manual.intervals, {4.0f, 6.0f, 4.5f, 5.0f}));
    ASSERT_TRUE(InsertInterval(manual.intervals, {1.0f, 2.0f, 1.25f, 1.75f}));
    auto manualBack =
        testsupport::ReadBack<ZEL_ManualTimeLine>(SaveToBytes(manual), &KR_IOF_Archive::ReadTiming, &left);
    ASSERT_NE(manualBack, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_FLOAT_EQ(manualBack->loopLength.cached, 25.0f);
    ASSERT_EQ(manualBack->intervals.size(), 2u);
    EXPECT_FLOAT_EQ(manualBack->intervals.begin()->start, 1.0f);
    EXPECT_FLOAT_EQ(manualBack->intervals.begin()->fadeOutStart, 1.75f);
    EXPECT_FLOAT_EQ(manualBack->intervals.rbegin()->end, 6.0f);

    ZEL_DependedTimeLine depended;
    // Written directly, as only storage is of interest here and no partner needs to be looked up.
    depended.partnerGuid.value = SampleGuid();
    depended.mode.value = ZEL_DependedTimeLine::Trigger;
    depended.delay.low.value = 10;
    depended.delay.high.value = 20;
    depended.shown.low.value = 30;
    depended.shown.high.value = 40;
    depended.fadeIn.SetValue(60);
    depended.fadeOut.SetValue(70);
    auto dependedBack =
        testsupport::ReadBack<ZEL_DependedTimeLine>(SaveToBytes(depended), &KR_IOF_Archive::ReadTiming, &left);
    ASSERT_NE(dependedBack, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(std::memcmp(&dependedBack->partnerGuid.value, &depended.partnerGuid.value, sizeof(GUID)), 0);
    EXPECT_EQ(dependedBack->mode.value, ZEL_DependedTimeLine::Trigger);
    EXPECT_EQ(dependedBack->delay.low.value, 10u);
    EXPECT_EQ(dependedBack->delay.high.value, 20u);
    EXPECT_EQ(dependedBack->shown.low.value, 30u);
    EXPECT_EQ(dependedBack->shown.high.value, 40u);
    EXPECT_FLOAT_EQ(dependedBack->fadeIn.cached, 0.6f);
    EXPECT_FLOAT_EQ(dependedBack->fadeOut.cached, 0.7f);
}

TEST(TimelineRecord, RandomRecordLayout)
{
    ZEL_RandomTimeLine random;
    // Built by hand, so a change to the saved layout fails here even if saving and loading still
    // agree with each other.
    ArchiveWriter expected;
    KR_IOF_Archive& a = expected.Archive();
    a.WriteBlockHeader(L"ZEL_RandomTimeLine", 1);
    // The defaults: four times 100 for the hidden and shown ranges, twice 50 for the fades, in
    // hundredths of a second.
    for (unsigned v : {100u, 100u, 100u, 100u, 50u, 50u})
        a->WriteUInt(v);
    // The base class follows as a block of its own, without fields.
    a.WriteBlockHeader(L"ZEL_Timing", 1);
    EXPECT_EQ(SaveToBytes(random), expected.Bytes());
}

TEST(TimelineRecord, DependedVersionOneHoldsOnlyTheGuid)
{
    ArchiveWriter writer;
    KR_IOF_Archive& a = writer.Archive();
    a.WriteBlockHeader(L"ZEL_DependedTimeLine", 1);
    a.WriteGuid(SampleGuid());
    a.WriteBlockHeader(L"ZEL_Timing", 1);
    std::size_t left = 99;
    auto back = testsupport::ReadBack<ZEL_DependedTimeLine>(writer.Bytes(), &KR_IOF_Archive::ReadTiming, &left);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(left, 0u);
    const GUID guid = SampleGuid();
    EXPECT_EQ(std::memcmp(&back->partnerGuid.value, &guid, sizeof(GUID)), 0);
    // Fields that version 1 lacks keep the values a new timeline has.
    EXPECT_EQ(back->mode.value, ZEL_DependedTimeLine::Mirror);
    EXPECT_EQ(back->shown.low.value, 100u);
}

TEST(TimelineRecord, ManualRecordDropsOverlappingAndUnusableIntervals)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ArchiveWriter writer;
    KR_IOF_Archive& a = writer.Archive();
    a.WriteBlockHeader(L"ZEL_ManualTimeLine", 1);
    a->WriteUInt(1000);
    // Counts the stored intervals, including the four that will be dropped.
    a->WriteInt(6);
    WriteInterval(a, 1.0f, 3.0f, 1.5f, 2.5f);
    WriteInterval(a, 2.0f, 4.0f, 2.5f, 3.5f);   // overlaps the first: dropped
    WriteInterval(a, 6.0f, 5.0f, 5.5f, 5.5f);   // inverted
    WriteInterval(a, 7.0f, 7.0f, 7.0f, 7.0f);   // empty
    WriteInterval(a, nan, 9.0f, 8.5f, 8.7f);    // not a number
    WriteInterval(a, 5.0f, 6.0f, 5.0f, 6.0f);
    a.WriteBlockHeader(L"ZEL_Timing", 1);
    std::size_t left = 99;
    auto back = testsupport::ReadBack<ZEL_ManualTimeLine>(writer.Bytes(), &KR_IOF_Archive::ReadTiming, &left);
    ASSERT_NE(back, nullptr);
    // Dropped intervals are still read in full, otherwise the base block after them would be read
    // from the wrong place.
    EXPECT_EQ(left, 0u);
    ASSERT_EQ(back->intervals.size(), 2u);
    EXPECT_FLOAT_EQ(back->intervals.begin()->end, 3.0f);
    EXPECT_FLOAT_EQ(back->intervals.rbegin()->start, 5.0f);
}

TEST(TimelineRecord, IntervalCountBeyondTheBlockFailsTheArchive)
{
    // Only one interval of 16 bytes follows. The largest int times 16 does not fit in an int, so a
    // byte total computed that way would overflow.
    for (int count : {-1, 1000000, std::numeric_limits<int>::max()})
    {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"ZEL_ManualTimeLine", 1);
        a->WriteUInt(1000);
        a->WriteInt(count);
        WriteInterval(a, 1.0f, 2.0f, 1.0f, 2.0f);
        a.WriteBlockHeader(L"ZEL_Timing", 1);
        ArchiveReader reader(writer.Bytes());
        // A timeline comes back although the archive has failed, and the caller owns it.
        std::unique_ptr<ZEL_Timing> timeline(reader.Archive().ReadTiming());
        EXPECT_TRUE(reader.Archive().Failed()) << count;
        auto* manual = dynamic_cast<ZEL_ManualTimeLine*>(timeline.get());
        ASSERT_NE(manual, nullptr);
        // The one interval that is present is not taken either: a bad count rejects the whole
        // list.
        EXPECT_TRUE(manual->intervals.empty()) << count;
    }
}

TEST(TimelineRecord, SmartTimingRoundTripResetsTheLoadedTimeline)
{
    ZEL_SmartTiming timing;
    timing.SetValue(TimelineManual);
    timing.timeScaling.SetValue(2);
    timing.flags = 0x21;
    auto* manual = dynamic_cast<ZEL_ManualTimeLine*>(timing.Current());
    ASSERT_NE(manual, nullptr);
    // Starts at position 0, where evaluating the interval would give the beginning of a fade-in.
    ASSERT_TRUE(InsertInterval(manual->intervals, {0.0f, 1.0f, 0.5f, 0.5f}));

    const auto back = testsupport::RoundTrip<ZEL_SmartTiming>(timing, L"ZEL_SmartTiming", 1);
    EXPECT_EQ(back->Kind(), TimelineManual);
    EXPECT_EQ(back->timeScaling.value, 2);
    EXPECT_EQ(back->flags, 0x21);
    auto* manualBack = dynamic_cast<ZEL_ManualTimeLine*>(back->Current());
    ASSERT_NE(manualBack, nullptr);
    EXPECT_EQ(back->perKind[TimelineManual].Get(), manualBack);
    EXPECT_EQ(manualBack->intervals.size(), 1u);
    // Hidden, not fading in: loading resets the timeline, and its first state is worked out at the
    // next tick.
    EXPECT_EQ(manualBack->State(), TimelineHidden);
}

namespace
{
// A timing record with the given kind and a timeline block of the given tag (version 1, no fields).
std::vector<unsigned char> TimingRecord(unsigned long kind, const wchar_t* timelineTag)
{
    ArchiveWriter writer;
    KR_IOF_Archive& a = writer.Archive();
    // The fields before the timeline are the kind, the time scaling and the flags, in this order.
    a->WriteULong(kind);
    a->WriteULong(0);
    a->WriteInt(0);
    a.WriteBlockHeader(timelineTag, 1);
    a.WriteBlockHeader(L"ZEL_Timing", 1);
    return writer.Bytes();
}
}

TEST(TimelineRecord, UnreadableTimelineOrKindStillGivesAUsableTimeline)
{
    struct Case { unsigned long kind; const wchar_t* tag; int expectedKind; bool fails; };
    // An unreadable timeline fails the archive, yet the stored kind still decides which fresh
    // timeline takes its place. A kind of 9 alone is no failure and becomes continuous.
    const Case cases[] = {
        {1, L"ZEL_NoSuchTimeLine", TimelineRandom, true},
        {2, L"ZEL_ManualTimeline", TimelineManual, true},   // case differs: unknown
        {9, L"ZEL_ContinuesTimeLine", TimelineContinuous, false},
        {0xFFFFFFFFul, L"ZEL_NoSuchTimeLine", TimelineContinuous, true},
    };
    for (const Case& c : cases)
    {
        ArchiveReader reader(TimingRecord(c.kind, c.tag));
        ZEL_SmartTiming timing;
        // The record holds no header of its own for the timing, so the version is passed by hand.
        timing.Load(reader.Archive(), 1);
        EXPECT_EQ(reader.Archive().Failed(), c.fails) << c.kind;
        EXPECT_EQ(timing.Kind(), c.expectedKind) << c.kind;
        ASSERT_NE(timing.Current(), nullptr) << c.kind;
        // The replacement must sit in its kind's slot too, or switching kinds would lose it.
        EXPECT_EQ(timing.perKind[timing.Kind()].Get(), timing.Current());
        switch (c.expectedKind)
        {
        case TimelineRandom: EXPECT_NE(dynamic_cast<ZEL_RandomTimeLine*>(timing.Current()), nullptr); break;
        case TimelineManual: EXPECT_NE(dynamic_cast<ZEL_ManualTimeLine*>(timing.Current()), nullptr); break;
        default: EXPECT_NE(dynamic_cast<ZEL_ContinuesTimeLine*>(timing.Current()), nullptr); break;
        }
        timing.Tick(0.1f);   // usable
    }
}

// A timeline stored for a kind outside the four is read past and dropped: kind 0 with its continuous timeline.
TEST(TimelineRecord, TimelineOfAnUnknownKindIsDropped)
{
    ZEL_ManualTimeLine manual;
    // Gives the stored block some contents to be read past.
    ASSERT_TRUE(InsertInterval(manual.intervals, {0.0f, 1.0f, 0.5f, 0.5f}));
    for (unsigned long kind : {4ul, 7ul, 0xFFFFFFFFul})
    {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a->WriteULong(kind);
        a->WriteULong(2);
        a->WriteInt(0);
        manual.Save(a);
        const std::vector<unsigned char> bytes = writer.Bytes();
        ArchiveReader reader(bytes);
        ZEL_SmartTiming timing;
        timing.Load(reader.Archive(), 1);
        EXPECT_FALSE(reader.Archive().Failed()) << kind;
        // The unwanted timeline was consumed to its last byte, so data stored after it would still
        // be found.
        EXPECT_EQ(reader.BytesLeft(), 0u) << kind;
        EXPECT_EQ(timing.Kind(), TimelineContinuous) << kind;
        EXPECT_NE(dynamic_cast<ZEL_ContinuesTimeLine*>(timing.Current()), nullptr) << kind;
        EXPECT_EQ(timing.perKind[TimelineContinuous].Get(), timing.Current()) << kind;
        // Only the timeline is dropped; the settings stored beside it are kept.
        EXPECT_EQ(timing.timeScaling.value, 2) << kind;
    }
}

TEST(TimelineRecord, LegacyBlockRecordByVersion)
{
    KR_TimeLineControl block;
    block.mode.value = 2;
    block.timeScaling.value = 2;
    // Six different small values show a mix-up between the ranges and the fades.
    block.hidden.low.value = 1;
    block.hidden.high.value = 2;
    block.shown.low.value = 3;
    block.shown.high.value = 4;
    block.fadeIn.SetValue(5);
    block.fadeOut.SetValue(6);
    block.loopLength.SetValue(700);
    ASSERT_TRUE(InsertInterval(block.intervals, {1.0f, 2.0f, 1.5f, 1.5f}));
    ASSERT_TRUE(InsertInterval(block.intervals, {3.0f, 4.0f, 3.5f, 3.5f}));

    const auto back = testsupport::RoundTrip<KR_TimeLineControl>(block, L"KR_TimeLineControl", 2);
    EXPECT_EQ(back->mode.value, 2);
    EXPECT_EQ(back->timeScaling.value, 2);
    EXPECT_EQ(back->hidden.low.value, 1u);
    EXPECT_EQ(back->shown.high.value, 4u);
    EXPECT_FLOAT_EQ(back->fadeIn.cached, 0.05f);
    EXPECT_FLOAT_EQ(back->fadeOut.cached, 0.06f);
    EXPECT_EQ(back->intervals.size(), 2u);
    EXPECT_FLOAT_EQ(back->loopLength.cached, 7.0f);

    // Version 1 has no loop length: the default 10 s stays.
    ArchiveWriter writer;
    KR_IOF_Archive& w = writer.Archive();
    // Mode and time scaling come first, then the six lengths, the interval count and the
    // intervals; a version 2 record also holds the loop length.
    w->WriteULong(2);
    w->WriteULong(0);
    for (unsigned v : {100u, 100u, 100u, 100u, 50u, 50u})
        w->WriteUInt(v);
    w->WriteInt(1);
    WriteInterval(w, 1.0f, 2.0f, 1.5f, 1.5f);
    ArchiveReader oldReader(writer.Bytes());
    KR_TimeLineControl old;
    // With version 1 the loader must not look for a loop length, as the record ends after the
    // interval.
    old.Load(oldReader.Archive(), 1);
    EXPECT_EQ(oldReader.BytesLeft(), 0u);
    EXPECT_FLOAT_EQ(old.loopLength.cached, 10.0f);
    ZEL_SmartTiming timing;
    timing.SetFromLegacy(old);
    auto* manual = dynamic_cast<ZEL_ManualTimeLine*>(timing.Current());
    ASSERT_NE(manual, nullptr);
    // The default goes through the conversion as well: a block without a stored length still gives
    // a manual timeline that loops, since a length of 0 would hold its position at 0.
    EXPECT_FLOAT_EQ(manual->loopLength.cached, 10.0f);
    EXPECT_EQ(manual->intervals.size(), 1u);
}
