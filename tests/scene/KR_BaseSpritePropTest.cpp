/*
 * Checks the sprite description shared by swarms: its record in versions 1 to 7, the move of
 * legacy pictures into the document, and the frame, fade, clock and export helpers. OldRecord
 * writes a record by hand, and ReadFaulty turns bytes back into a TestSwarm and reports whether
 * the read was clean. The fixture registers TestSwarm under its tag before each record test.
 * Pictures embedded in a version 1 record stay in the swarm until ResolvePictures files them in
 * the current document, so a DesignDocument is created before that call.
 */
#include "KR_BaseSpritePropTestSwarm.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "archive/IOF_Readers.h"
#include "render/VertexFormats.h"
#include "timing/ZEL_Timing.h"

#include <gtest/gtest.h>

#include <memory>

using namespace scenetest;
using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

namespace
{
class SpriteRecord : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so the same tag is registered repeatedly within one
    // process.
    void SetUp() override { RegisterLayerClass<TestSwarm>(L"TestSwarm"); }

    static StoredResource Stored(const wchar_t* name, unsigned char fill)
    {
        StoredResource record(name);
        const unsigned char bytes[6] = {fill, fill, fill, fill, fill, fill};
        record.SetData(bytes, 6);
        return record;
    }

    // A record of an older version written field by field, with distinct values for every field.
    static std::vector<unsigned char> OldRecord(int version, unsigned int spriteCount = 12)
    {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        // Two heads open the record: the concrete class with its own version 1, then the sprite
        // block whose version is under test. TestSwarm::Load reads the second head itself and
        // passes its version on.
        a.WriteBlockHeader(L"TestSwarm", 1);
        a.WriteBlockHeader(L"KR_BaseSpriteProp", version);
        TestSwarm view;
        view.speed.SetValue(60);
        // The qualified call writes the view record alone. A virtual Save would write a complete
        // swarm in the newest version, heads included.
        view.KR_ViewObjCtrl::Save(a);
        a->WriteUInt(spriteCount);
        // Versions 1 and 2 store a speed of their own after the view record. It is 70 against the
        // view's 60, so the reading test can tell which of the two won.
        if (version < 3)
            a->WriteUInt(70);   // the view speed of old records
        a->WriteUInt(48);       // size
        a->WriteUInt(40);       // transparency
        a->WriteInt(1);         // blend mode
        a->WriteULong(0x00332211ul);
        // In record order: rate, minimum and maximum life, minimum and maximum size scale.
        for (float f : {0.5f, 0.2f, 0.9f, 0.75f, 1.5f})
            a->WriteFloat(f);
        // From version 2 on the pictures are links; version 1 embeds the frames as a list and the
        // second picture as a single resource.
        if (version > 1) {
            WriteFileKey(a, ResourceKey(L"C:\\pics\\spark.png", 77));
            WriteFileKey(a, ResourceKey(L"C:\\pics\\glow.png", 78));
        } else {
            a.WriteStoredResources({Stored(L"frame0.png", 1), Stored(L"frame1.png", 2)});
            a->WriteStoredResource(Stored(L"glow.png", 3));
        }
        a->WriteUInt(5);
        a->WriteFloat(2.5f);
        a->WriteUInt(4);        // frame count
        a->WriteFloat(12.0f);   // strip frame rate
        a->WriteByte(1);
        // Version 1 closes with one delay per embedded frame, here two for two, and has none of
        // the fields below.
        if (version == 1) {
            a.WriteFloatVector({0.1f, 0.25f});
            return writer.Bytes();
        }
        if (version > 3)
            a->WriteInt(2);
        // Version 5 brings both mirror flags at once. Both are 1 here, so this record doesn't show
        // which comes first.
        if (version > 4) {
            a->WriteInt(1);
            a->WriteInt(1);
        }
        if (version > 5)
            a->WriteInt(1);
        // The frame speed is stored in percent: 250 is read back as the factor 2.5.
        if (version > 6)
            a->WriteUInt(250);
        return writer.Bytes();
    }
};
}

TEST_F(SpriteRecord, NewestRecordRoundTripsEveryField)
{
    TestSwarm swarm;
    swarm.rightFraction = 0.5f;
    swarm.speed.SetValue(75);
    swarm.spriteCount.SetValue(300);
    swarm.spriteSize.SetValue(64);
    swarm.transparency.SetValue(20);
    swarm.blendMode.SetValue(1);
    swarm.colour.SetValue(0x00C08040ul);
    swarm.rate = 0.3f;
    swarm.lifeMinimum = 0.1f;
    swarm.lifeMaximum = 0.8f;
    swarm.sizeScaleMinimum = 0.5f;
    swarm.sizeScaleMaximum = 2.0f;
    // The stamp is larger than 32 bits can hold, so a shortened read or write would show in the
    // comparison.
    swarm.picture = KR_ImageFileLink(ResourceKey(L"C:\\a\\flake.png", 1234567890123ll));
    swarm.secondPicture = KR_ImageFileLink(ResourceKey(L"common_res.dll", 62));
    swarm.storedUInt = 3;
    swarm.storedFloat = 1.25f;
    swarm.frameCount = 8;
    swarm.stripFrameRate = 24.0f;
    swarm.stripFlag = 1;
    swarm.pictureSource = 1;
    swarm.verticalMirror.SetValue(1);
    swarm.horizontalMirror.SetValue(1);
    swarm.staticSprites.SetValue(1);
    swarm.frameSpeed.SetValue(150);
    swarm.name = L"Snow";

    const std::vector<unsigned char> bytes = SaveToBytes(swarm);
    // Starts false, so the check below passes only if the read itself reports success.
    bool clean = false;
    auto back = testsupport::ReadFaulty<TestSwarm>(bytes, &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->rightFraction, 0.5f);
    EXPECT_EQ(back->speed.value, 75u);
    EXPECT_EQ(back->spriteCount.value, 300u);
    EXPECT_EQ(back->spriteSize.value, 64u);
    // A transparency of 20 percent is cached as alpha: 80 percent of 255 is 204. In the same way
    // the 40 of the old records gives 153.
    EXPECT_EQ(back->transparency.cached, 204);   // read through its setter
    EXPECT_EQ(back->blendMode.value, 1);
    EXPECT_EQ(back->colour.value, 0x00C08040ul);
    EXPECT_EQ(back->sizeScaleMaximum, 2.0f);
    EXPECT_EQ(back->picture.key.name, L"C:\\a\\flake.png");
    EXPECT_EQ(back->picture.key.stamp, 1234567890123ll);
    EXPECT_EQ(back->secondPicture.key.stamp, 62);
    EXPECT_EQ(back->frameCount, 8u);
    EXPECT_EQ(back->stripFlag, 1);
    EXPECT_EQ(back->pictureSource, 1);
    EXPECT_EQ(back->staticSprites.value, 1);
    EXPECT_FLOAT_EQ(back->frameSpeed.cached, 1.5f);
    EXPECT_EQ(back->name, L"Snow");
    EXPECT_EQ(SaveToBytes(*back), bytes);

    // The sprite block's head, then the whole view record, then the sprite fields.
    ArchiveReader reader(bytes);
    // Skips the head of TestSwarm itself; the two heads checked next are nested inside it.
    testsupport::ReadRecordHead(reader.Archive());
    EXPECT_TRUE(testsupport::ReadsRecordHead(reader.Archive(), L"KR_BaseSpriteProp", 7));
    EXPECT_TRUE(testsupport::ReadsRecordHead(reader.Archive(), L"KR_ViewObjCtrl", 2));
}

TEST_F(SpriteRecord, EveryOlderVersionReadsItsFieldsAndDefaultsTheRest)
{
    for (int version = 1; version <= 7; ++version) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        bool clean = false;
        auto back = testsupport::ReadFaulty<TestSwarm>(OldRecord(version), &clean);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(clean);
        EXPECT_EQ(back->spriteCount.value, 12u);
        EXPECT_EQ(back->speed.value, version < 3 ? 70u : 60u);
        EXPECT_EQ(back->spriteSize.value, 48u);
        EXPECT_EQ(back->transparency.cached, 153);
        EXPECT_EQ(back->colour.value, 0x00332211ul);
        EXPECT_EQ(back->rate, 0.5f);
        EXPECT_EQ(back->lifeMaximum, 0.9f);
        EXPECT_EQ(back->sizeScaleMaximum, 1.5f);
        EXPECT_EQ(back->storedUInt, 5u);
        EXPECT_EQ(back->frameCount, 4u);
        EXPECT_EQ(back->stripFrameRate, 12.0f);
        EXPECT_EQ(back->picture.key.name, version > 1 ? L"C:\\pics\\spark.png" : L"");
        EXPECT_EQ(back->secondPicture.key.stamp, version > 1 ? 78 : 0);
        EXPECT_EQ(back->legacyPictures.size(), version == 1 ? 2u : 0u);
        EXPECT_EQ(back->legacyDelays.size(), version == 1 ? 2u : 0u);
        EXPECT_EQ(back->legacyPicture.Size(), version == 1 ? 6 : 0);
        EXPECT_EQ(back->pictureSource, version > 3 ? 2 : 0);
        EXPECT_EQ(back->horizontalMirror.value, version > 4 ? 1 : 0);
        EXPECT_EQ(back->staticSprites.value, version > 5 ? 1 : 0);
        EXPECT_FLOAT_EQ(back->frameSpeed.cached, version > 6 ? 2.5f : 1.0f);
    }
}

TEST_F(SpriteRecord, ProjectCountsStayWithinOneQuadBufferAndTheBytesRead)
{
    struct Case
    {
        unsigned int stored;
        unsigned int read;
    };
    // The stored count is cut to 16383 on reading. That many quads have 65532 vertices, which
    // 16-bit indices can address. The row 0xFFFFFFFF would show a count taken as signed, as it
    // would turn into -1.
    for (const Case& c : {Case{0, 0}, Case{16383, 16383}, Case{16384, 16383}, Case{0xFFFFFFFFu, 16383}}) {
        bool clean = false;
        auto back = testsupport::ReadFaulty<TestSwarm>(OldRecord(7, c.stored), &clean);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(clean);
        EXPECT_EQ(back->spriteCount.value, c.read) << c.stored;
        EXPECT_EQ(back->SpriteCount(), c.read) << c.stored;
    }
    static_assert(kMaxQuadsPerBuffer == 16383, "one quad buffer");

    // A legacy picture list whose count runs past the record fails the read instead of allocating for it.
    ArchiveWriter writer;
    // Written by hand because OldRecord adds the pictures that belong to its list, while this
    // record has to end right after the count.
    writer.Archive().WriteBlockHeader(L"TestSwarm", 1);
    writer.Archive().WriteBlockHeader(L"KR_BaseSpriteProp", 1);
    TestSwarm().KR_ViewObjCtrl::Save(writer.Archive());
    KR_IOF_Archive& a = writer.Archive();
    a->WriteUInt(1);
    a->WriteUInt(70);
    a->WriteUInt(48);
    a->WriteUInt(0);
    a->WriteInt(0);
    a->WriteULong(0);
    for (int i = 0; i < 5; ++i)
        a->WriteFloat(0.0f);
    a->WriteInt(0x7FFFFFFF);   // legacy picture count
    // Starts true, so the failure has to be reported by the read.
    bool clean = true;
    auto back = testsupport::ReadFaulty<TestSwarm>(writer.Bytes(), &clean);
    EXPECT_FALSE(clean);
    // A failed read may give null or a partly filled swarm; both are accepted as long as no legacy
    // picture is left in it.
    if (back) {
        EXPECT_TRUE(back->legacyPictures.empty());
    }
}

TEST_F(SpriteRecord, LegacyPicturesAreFiledOnceIntoTheDocument)
{
    // The constructor makes this document current. ResolvePictures files into it and Save marks
    // pictures in it, so it outlives both calls.
    DesignDocument design(800, 600);
    bool clean = false;
    auto old = testsupport::ReadFaulty<TestSwarm>(OldRecord(1), &clean);
    ASSERT_NE(old, nullptr);
    ASSERT_TRUE(clean);
    // The first frame names the link, and all frames are filed together under it with their
    // delays. The swarm's own lists are emptied, which keeps a second call from filing them again.
    old->ResolvePictures();
    EXPECT_EQ(old->picture.key.name, L"frame0.png");
    EXPECT_EQ(old->secondPicture.key.name, L"glow.png");
    EXPECT_TRUE(old->legacyPictures.empty());
    EXPECT_TRUE(old->legacyDelays.empty());
    const auto& stored = design.document.storedResources[old->picture];
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].name, L"frame1.png");
    EXPECT_EQ(design.document.pictureRecords[old->picture].delays, (std::vector<float>{0.1f, 0.25f}));
    EXPECT_EQ(design.document.storedResources[old->secondPicture].size(), 1u);

    // A second resolve keeps the links; a record without legacy pictures keeps an empty picture.
    const ResourceKey first = old->picture;
    old->ResolvePictures();
    EXPECT_EQ(old->picture.key.name, first.name);
    EXPECT_EQ(old->picture.key.stamp, first.stamp);
    TestSwarm empty;
    empty.ResolvePictures();
    EXPECT_TRUE(empty.picture.key.name.empty());
    EXPECT_TRUE(empty.secondPicture.key.name.empty());

    // Saving marks both pictures as used, so that the project keeps their bytes.
    SaveToBytes(*old);
    EXPECT_EQ(design.document.savedImages.count(old->picture), 1u);
    EXPECT_EQ(design.document.savedImages.count(old->secondPicture), 1u);
}

TEST(BaseSpriteProp, FramesFadesClocksAndPictureInfo)
{
    TestSwarm swarm;
    // Strip frames wrap; a frame count of 0 counts as one frame instead of dividing by zero.
    struct FrameCase
    {
        unsigned int count;
        int frame;
        int next;
    };
    // The step is the next frame modulo the count: frame 3 of 4 gives 4 % 4 = 0, and -1, before
    // the first frame, gives 0. With a count of 0 taken as 1, frame 5 gives 6 % 1 = 0.
    for (const FrameCase& c : {FrameCase{4, -1, 0}, FrameCase{4, 0, 1}, FrameCase{4, 3, 0}, FrameCase{1, 0, 0},
                               FrameCase{0, 5, 0}, FrameCase{0, -1, 0}}) {
        swarm.frameCount = c.count;
        EXPECT_EQ(swarm.NextFrame(c.frame), c.next) << c.count << " frames, frame " << c.frame;
    }
    LayerPictureInfo info;
    swarm.picture = KR_ImageFileLink(ResourceKey(L"strip.png", 9));
    swarm.pictureSource = 2;
    swarm.frameCount = 4;
    swarm.GetPictureInfo(info);
    EXPECT_EQ(info.link.key.name, L"strip.png");
    EXPECT_EQ(info.source, 2);
    EXPECT_FALSE(info.flag);
    // The width is one frame's share of the strip: 1 / 4 = 0.25, and the whole strip when the
    // count is 0.
    EXPECT_EQ(info.frameWidth, 0.25f);
    swarm.frameCount = 0;
    swarm.GetPictureInfo(info);
    EXPECT_EQ(info.frameWidth, 1.0f);
    std::vector<LayerPicture> pictures;
    swarm.colour.SetValue(0x123456);
    swarm.CollectPictures(pictures);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].link.key.stamp, 9);
    EXPECT_EQ(pictures[0].colour, 0x123456ul);

    // The fade scales the alpha by the timeline's visibility and keeps the colour.
    struct FadeCase
    {
        float visibility;
        DWORD in, out;
    };
    ASSERT_NE(swarm.timing.Current(), nullptr);
    // The scaled alpha is rounded down: 255 x 0.5 = 127.5 becomes 0x7F, and 1 x 0.999 becomes 0.
    for (const FadeCase& c : {FadeCase{1.0f, 0xFF112233u, 0xFF112233u}, FadeCase{0.5f, 0xFF112233u, 0x7F112233u},
                              FadeCase{0.0f, 0x80FFFFFFu, 0x00FFFFFFu}, FadeCase{0.999f, 0x01000001u, 0x00000001u}}) {
        swarm.timing.Current()->visibility = c.visibility;
        EXPECT_EQ(swarm.ApplyLayerFade(c.in), c.out) << std::hex << c.in << " at " << c.visibility;
    }

    // The view clock takes the absolute difference; the frame clock restarts when time runs backwards.
    struct ClockRow
    {
        float now, viewTotal, frameTotal;
    };
    TestSwarm clocks;
    clocks.frameSpeed.SetValue(200);   // frame speed 2
    // Going from 0.2 back to 0.1 adds 0.1 to the view clock and nothing to the frame clock. The
    // jump from 0.15 to 3.0 counts as a step of 0.2, so the view clock gains 0.2 and the frame
    // clock, at speed 2, gains 0.4.
    for (const ClockRow& row : {ClockRow{0.1f, 0.1f, 0.2f}, ClockRow{0.2f, 0.2f, 0.4f}, ClockRow{0.1f, 0.3f, 0.4f},
                                ClockRow{0.15f, 0.35f, 0.5f}, ClockRow{3.0f, 0.55f, 0.9f}}) {
        clocks.AdvanceClocks(row.now);
        EXPECT_NEAR(clocks.clockTotal, row.viewTotal, 1e-5f) << "at " << row.now;
        EXPECT_NEAR(clocks.frameSpeed.total, row.frameTotal, 1e-5f) << "at " << row.now;
    }

    // Ten frames are still within the run and the eleventh fills it; a null counter is never full.
    int frames = 10;
    EXPECT_FALSE(swarm.ExportRunFull(&frames));
    frames = 11;
    EXPECT_TRUE(swarm.ExportRunFull(&frames));
    EXPECT_FALSE(swarm.ExportRunFull(nullptr));
}
