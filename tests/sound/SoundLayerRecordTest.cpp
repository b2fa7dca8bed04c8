// Sound layer records: every version read, the newest written and read back; timeline fitting; the runtime sound.
#include "SoundTestSupport.h"

#include "archive/document/KR_DocResManager.h"
#include "scene/RenderObjectMap.h"
#include "sound/KR_MP3_Constructor.h"
#include "sound/KR_WAV_Constructor.h"
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

namespace {

// A sound kind that counts what its runtime object asks of it.
class CountingSound : public KR_Sound_Ctrl {
public:
    void Open() override { ++opens; }
    void Stop() override { ++stops; }
    void Update(float t) override
    {
        ++updates;
        lastTime = t;
    }
    // Copies the counters too, so a clone starts at zero only while its source is untouched.
    KR_Sound_Ctrl* Clone() const override { return new CountingSound(*this); }
    int opens = 0, stops = 0, updates = 0;
    float lastTime = -1.0f;
};

} // namespace

TEST(SoundLayerRecord, Mp3RecordRoundTrips)
{
    KR_MP3_Constructor layer;
    // Volume, balance and depth get different values (70, 20, 40), so a record that mixed them up
    // would not pass.
    layer.volume.SetValue(70);
    layer.balance.SetValue(20);
    layer.name = L"Rain";
    layer.depth.SetValue(40);
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    layer.data.name = L"C:\\music\\rain.mp3";
    layer.data.SetData(bytes, 5);
    layer.timing.SetValue(TimelineRandom);

    bool clean = false;
    auto back = testsupport::ReadFaulty<KR_MP3_Constructor>(SaveToBytes(layer), &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->volume.value, 70u);
    EXPECT_EQ(back->balance.value, 20u);
    EXPECT_EQ(back->name, L"Rain");
    EXPECT_EQ(back->depth.value, 40u);
    EXPECT_EQ(back->data.name, L"C:\\music\\rain.mp3");
    ASSERT_EQ(back->data.Size(), 5);
    EXPECT_EQ(std::memcmp(back->data.Data(), bytes, 5), 0);
    EXPECT_EQ(back->timing.Kind(), TimelineRandom);
    // The kind number alone would not show that a timeline object of that kind exists, so its
    // class is checked too.
    EXPECT_NE(dynamic_cast<ZEL_RandomTimeLine*>(back->timing.Current()), nullptr);
    // Reading a record does not measure the sound; Open does, as with the tone in
    // SoundFileTypesTest.cpp, whose length becomes 100.
    EXPECT_EQ(back->length, 0);
    EXPECT_EQ(back->GetKind(), 3);
}

TEST(SoundLayerRecord, WavRecordRoundTripsMarksItsWaveUsedAndIsMarkedByItsReader)
{
    KR_DocResManager document;
    // The layer holds only a key, so the document must be current before the save for the mark to
    // land in its savedEffects.
    SetCurrentDocument(&document);
    const ResourceKey key(L"C:\\sounds\\bell.wav", 1234567890123LL);
    document.GetStoredResources(key).emplace_back(key.name);
    document.GetStoredResources(key).back().SetData("RIFF", 4);

    KR_WAV_Constructor layer;
    layer.link = KR_FileLink3(key);
    layer.volume.SetValue(10);
    layer.balance.SetValue(90);
    const std::vector<unsigned char> saved = SaveToBytes(layer);
    EXPECT_EQ(document.savedEffects.count(key), 1u) << "the wave's bytes would be missing from a saved project";

    bool clean = false;
    auto back = testsupport::ReadFaulty<KR_WAV_Constructor>(saved, &clean);
    // Cleared before the first ASSERT, which returns from the test on failure and would leave the
    // current document pointing at a destroyed local.
    SetCurrentDocument(nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->link.key, key);
    EXPECT_EQ(back->volume.value, 10u);
    EXPECT_EQ(back->balance.value, 90u);
    EXPECT_EQ(back->trailingValue, 1);
    EXPECT_EQ(back->buffer, nullptr);
}

// Version 2 of the sound block carries a timing mode and a hidden range in seconds before the base block.
TEST(SoundLayerRecord, OlderRecordsTakeTheirTimelineFromTheLegacyMode)
{
    struct Case {
        unsigned long mode;
        int kind;
        bool random;
    } cases[] = {{0, TimelineContinuous, false}, {1, TimelineRandom, true}, {2, TimelineManual, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ArchiveWriter w;
        // The record is written by hand from the derived class down to the base, in the order the
        // reader takes it: the file link, the sound's fields, then the name.
        w.Archive().WriteBlockHeader(L"KR_WAV_Constructor", 1);
        w.Archive()->WriteWString(L"a.wav");
        w.Archive()->WriteInt64(5);
        w.Archive().WriteBlockHeader(L"KR_Sound_Ctrl", 2);
        w.Archive()->WriteUInt(80);
        w.Archive()->WriteUInt(30);
        w.Archive()->WriteULong(c.mode);
        // Written in seconds but held by the random timeline in hundredths: 3 becomes 300 and 7
        // becomes 700. Both are written for every mode, as the reader has to get past them to
        // reach the base block.
        w.Archive()->WriteUInt(3);
        w.Archive()->WriteUInt(7);
        w.Archive().WriteBlockHeader(L"KR_ABObj_Constructor", 1);
        w.Archive()->WriteWString(L"old");

        bool clean = false;
        auto back = testsupport::ReadFaulty<KR_WAV_Constructor>(w.Bytes(), &clean);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(clean);
        EXPECT_EQ(back->volume.value, 80u);
        EXPECT_EQ(back->balance.value, 30u);
        EXPECT_EQ(back->name, L"old");
        EXPECT_EQ(back->link.key, ResourceKey(L"a.wav", 5));
        EXPECT_EQ(back->timing.Kind(), c.kind);
        EXPECT_TRUE(back->timing.flags & 0x1);
        auto* random = dynamic_cast<ZEL_RandomTimeLine*>(back->timing.Current());
        EXPECT_EQ(random != nullptr, c.random);
        if (random) {
            EXPECT_EQ(random->hidden.low.value, 300u);
            EXPECT_EQ(random->hidden.high.value, 700u);
        }
    }
}

TEST(SoundLayerRecord, AModeBeyondTheKnownKindsLeavesAUsableTiming)
{
    ArchiveWriter w;
    w.Archive().WriteBlockHeader(L"KR_MP3_Constructor", 1);
    w.Archive()->WriteNamedData(NamedData(L"x.mp3"));
    w.Archive().WriteBlockHeader(L"KR_Sound_Ctrl", 1);
    w.Archive()->WriteUInt(100);
    w.Archive()->WriteUInt(50);
    // As a signed 32-bit number this mode is -16, so a check against the upper bound alone could
    // let it through. Both ends are therefore tested below, without fixing which kind is chosen.
    w.Archive()->WriteULong(0xFFFFFFF0u);
    w.Archive()->WriteUInt(0);
    w.Archive()->WriteUInt(0);
    w.Archive().WriteBlockHeader(L"KR_ABObj_Constructor", 1);
    w.Archive()->WriteWString(L"");
    bool clean = false;
    auto back = testsupport::ReadFaulty<KR_MP3_Constructor>(w.Bytes(), &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_GE(back->timing.Kind(), 0);
    EXPECT_LT(back->timing.Kind(), static_cast<int>(TimelineKindCount));
    back->timing.SetValue(TimelineRandom);
    EXPECT_NE(back->timing.Current(), nullptr);
}

TEST(SoundLayerRecord, ARandomTimelineIsFittedToTheSoundsLength)
{
    KR_MP3_Constructor layer;
    layer.length = 250;
    ZEL_RandomTimeLine random;
    EXPECT_FALSE(layer.InitTimeline(&random, 0));
    // The length is in hundredths of a second. With both ends of the range equal, the random pick
    // has one outcome: 250 / 100 = 2.5 seconds.
    EXPECT_EQ(random.shown.low.value, 250u);
    EXPECT_EQ(random.shown.high.value, 250u);
    EXPECT_EQ(random.fadeIn.value, 0u);
    EXPECT_EQ(random.fadeOut.value, 0u);
    EXPECT_FLOAT_EQ(random.shown.RandomSeconds(), 2.5f);

    ZEL_ContinuesTimeLine continuous;
    // The answer is false here as well as for the random timeline that was changed, so it does not
    // tell whether anything was fitted.
    EXPECT_FALSE(layer.InitTimeline(&continuous, 0));
}

TEST(SoundLayerRecord, TheRuntimeSoundOpensItsCloneAndPlaysOnlyWhileEnabled)
{
    CountingSound layer;
    std::unique_ptr<KR_ABObj> object(layer.CreateObject());
    auto* sound = dynamic_cast<KR_Sound*>(object.get());
    ASSERT_NE(sound, nullptr);
    // The object plays a copy made by CountingSound::Clone, which is what makes this static_cast
    // valid. The calls are counted on that copy, while the layer's own counters stay at zero.
    auto* clone = static_cast<CountingSound*>(sound->Sound());
    EXPECT_NE(clone, &layer);
    EXPECT_EQ(clone->opens, 1);
    EXPECT_EQ(layer.opens, 0);
    EXPECT_EQ(sound->GetKind(), 1);
    EXPECT_EQ(RenderObjectMap::Find(clone->guid), object.get());

    sound->Tick(0.5f);
    EXPECT_EQ(clone->updates, 1);
    EXPECT_FLOAT_EQ(clone->lastTime, 0.5f);
    sound->SetEnabled(0);
    EXPECT_EQ(clone->stops, 1);
    EXPECT_EQ(sound->visible, 1) << "the visible flag is not the sound's";
    sound->Tick(0.6f);
    EXPECT_EQ(clone->updates, 1);
    // Enabling neither stops nor updates the sound by itself: updates stays at 1 through the
    // disabled Tick at 0.6 and reaches 2 only with the Tick at 0.7.
    sound->SetEnabled(1);
    EXPECT_EQ(clone->stops, 1);
    sound->Tick(0.7f);
    EXPECT_EQ(clone->updates, 2);
}

TEST(SoundLayerRecord, VolumeAndBalanceConversions)
{
    struct Case {
        unsigned int setting;
        // The expected values lie on straight lines: DirectSound volume is (setting - 100) * 50
        // and pan (setting - 50) * 100, while DirectShow uses factors 40 and 80. Setting 50 thus
        // gives -2500, 0, -2000 and 0. Both interfaces count volume in hundredths of a decibel, so
        // setting 0 means -50 dB and -40 dB, not their -100 dB floor.
        long dsVolume, dsPan, dshowVolume, dshowBalance;
    } cases[] = {
        {100, 0, 5000, 0, 4000},
        {50, -2500, 0, -2000, 0},
        {0, -5000, -5000, -4000, -4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(KR_WAV_Constructor::DirectSoundVolume(c.setting), c.dsVolume);
        EXPECT_EQ(KR_WAV_Constructor::DirectSoundPan(c.setting), c.dsPan);
        EXPECT_EQ(KR_MP3_Constructor::DirectShowVolume(c.setting), c.dshowVolume);
        EXPECT_EQ(KR_MP3_Constructor::DirectShowBalance(c.setting), c.dshowBalance);
    }
}
