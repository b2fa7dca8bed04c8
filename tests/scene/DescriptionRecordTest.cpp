/*
 * Pins down how a layer description is stored and copied, by writing records in memory and reading
 * them back. Current records come from saving a TestLayer, while older versions are put together
 * by hand from a shared head plus whatever that version appended. Each is then read through the
 * archive and its name, depth, GUID and timeline are compared with what was written or with the
 * defaults. The last tests cover assignment between descriptions and the export of a runtime
 * layer, where the current document, a global pointer, has to be set while the layer is saved.
 */
#include "TestLayer.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "archive/IOF_Readers.h"
#include "archive/document/KR_DocResManager.h"
#include "scene/FileNameSource.h"
#include "scene/RenderObjectMap.h"
#include "timing/KR_TimeLineControl.h"
#include "timing/ZEL_ManualTimeLine.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <gtest/gtest.h>

#include <memory>

using namespace scenetest;
using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

namespace
{
class DescriptionRecord : public ::testing::Test
{
protected:
    // ReadLayer finds a class by its record tag, so the class has to be registered before a test
    // reads a record back.
    void SetUp() override { RegisterLayerClass<TestLayer>(L"TestLayer"); }

    // The head of an older record: the test layer's block, then the base block's tag and version.
    static void WriteHead(KR_IOF_Archive& a, int baseVersion, const wchar_t* name)
    {
        // The derived class's block comes first and the base block follows its fields. The head
        // stops after the name, which completes a version 1 record; callers append the rest for
        // versions 2 and 3.
        a.WriteBlockHeader(L"TestLayer", 1);
        a->WriteInt(7);
        a.WriteBlockHeader(L"KR_ABObj_Constructor", baseVersion);
        a->WriteWString(name);
    }
};
}

TEST_F(DescriptionRecord, CurrentRecordRoundTripsAndTheRuntimeCloneKeepsTheGuid)
{
    TestLayer layer;
    layer.payload = 42;
    layer.name = L"Snow \u00e9";
    layer.depth.SetValue(60);
    layer.guid = MakeGuid(0x41);
    // The kind has to be set before the cast below, because Current() must already be a
    // ZEL_ManualTimeLine for the static_cast to be valid.
    layer.timing.SetValue(TimelineManual);
    layer.timing.timeScaling.SetValue(2);
    ASSERT_TRUE(InsertInterval(static_cast<ZEL_ManualTimeLine*>(layer.timing.Current())->intervals,
                               {1.0f, 2.0f, 1.5f, 1.5f}));

    bool clean = false;
    auto back = testsupport::ReadFaulty<TestLayer>(SaveToBytes(layer), &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->payload, 42);
    EXPECT_EQ(back->name, layer.name);
    EXPECT_EQ(back->depth.value, 60u);
    EXPECT_EQ(std::memcmp(&back->guid, &layer.guid, sizeof(GUID)), 0);
    EXPECT_EQ(back->timing.Kind(), TimelineManual);
    EXPECT_EQ(back->timing.timeScaling.value, 2);
    auto* manual = dynamic_cast<ZEL_ManualTimeLine*>(back->timing.Current());
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->intervals.size(), 1u);

    // The runtime object works on its own description, yet that copy keeps the GUID, and the
    // object can be looked up by it.
    std::unique_ptr<KR_ABObj> object(back->CreateObject());
    EXPECT_EQ(std::memcmp(&object->Description()->guid, &layer.guid, sizeof(GUID)), 0);
    EXPECT_EQ(RenderObjectMap::Find(layer.guid), object.get());
}

// A round trip would still pass if Save and the reader changed together. Building the expected
// bytes field by field catches a change of order, width, version or default, such as the depth of
// 100 or the continuous timeline.
TEST_F(DescriptionRecord, BaseBlockLayout)
{
    TestLayer layer;
    layer.name = L"ab";
    layer.guid = MakeGuid(0x42);
    ArchiveWriter expected;
    KR_IOF_Archive& a = expected.Archive();
    a.WriteBlockHeader(L"TestLayer", 1);
    a->WriteInt(0);
    a.WriteBlockHeader(L"KR_ABObj_Constructor", 4);
    a->WriteWString(L"ab");
    a->WriteUInt(100);
    a.WriteBlockHeader(L"ZEL_RenderObjData", 1);
    a.WriteGuid(layer.guid);
    a.WriteBlockHeader(L"ZEL_SmartTiming", 1);
    a->WriteULong(0);
    a->WriteULong(0);
    a->WriteInt(0);
    a.WriteBlockHeader(L"ZEL_ContinuesTimeLine", 1);
    a.WriteBlockHeader(L"ZEL_Timing", 1);
    EXPECT_EQ(SaveToBytes(layer), expected.Bytes());
}

// Whatever a version 1 record lacks keeps its default: depth 100, a continuous timeline and a null
// GUID.
TEST_F(DescriptionRecord, VersionOneReadsOnlyTheNameAndGetsAContinuousTimeline)
{
    ArchiveWriter writer;
    WriteHead(writer.Archive(), 1, L"old");
    bool clean = false;
    auto back = testsupport::ReadFaulty<TestLayer>(writer.Bytes(), &clean);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(back->name, L"old");
    EXPECT_EQ(back->depth.value, 100u);
    EXPECT_EQ(back->timing.Kind(), TimelineContinuous);
    EXPECT_NE(dynamic_cast<ZEL_ContinuesTimeLine*>(back->timing.Current()), nullptr);
    EXPECT_TRUE(IsNullGuid(back->guid));
}

TEST_F(DescriptionRecord, VersionsTwoAndThreeConvertTheLegacyBlock)
{
    KR_TimeLineControl random;
    // The legacy control selects its timeline by number: mode 1 turns into TimelineRandom on
    // reading, and mode 2 further down into a manual timeline.
    random.mode.value = 1;
    random.timeScaling.value = 2;
    random.hidden.low.value = 500;
    random.hidden.high.value = 500;
    random.fadeIn.SetValue(20);

    ArchiveWriter v2;
    WriteHead(v2.Archive(), 2, L"two");
    random.Save(v2.Archive());
    bool clean = false;
    auto two = testsupport::ReadFaulty<TestLayer>(v2.Bytes(), &clean);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(two->depth.value, 100u);   // no depth before version 3
    EXPECT_EQ(two->timing.Kind(), TimelineRandom);
    EXPECT_EQ(two->timing.timeScaling.value, 2);
    auto* r = dynamic_cast<ZEL_RandomTimeLine*>(two->timing.Current());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->hidden.low.value, 500u);
    // The stored value is a percentage and the cached one a fraction, so 20 becomes 0.2. Plain
    // fields such as hidden.low carry over unscaled, 500 staying 500.
    EXPECT_FLOAT_EQ(r->fadeIn.cached, 0.2f);

    KR_TimeLineControl manual;
    manual.mode.value = 2;
    manual.loopLength.SetValue(1500);
    ASSERT_TRUE(InsertInterval(manual.intervals, {1.0f, 2.0f, 1.5f, 1.5f}));
    ASSERT_TRUE(InsertInterval(manual.intervals, {5.0f, 8.0f, 6.0f, 7.0f}));
    ArchiveWriter v3;
    WriteHead(v3.Archive(), 3, L"three");
    // Version 3 puts the depth between the name and the legacy timing block, so it must be written
    // before manual.Save.
    v3.Archive()->WriteUInt(40);
    manual.Save(v3.Archive());
    auto three = testsupport::ReadFaulty<TestLayer>(v3.Bytes(), &clean);
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(clean);
    EXPECT_EQ(three->depth.value, 40u);
    auto* m = dynamic_cast<ZEL_ManualTimeLine*>(three->timing.Current());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->intervals.size(), 2u);
    // Loop length is stored in hundredths: 1500 is cached as 15.0.
    EXPECT_FLOAT_EQ(m->loopLength.cached, 15.0f);
}

TEST_F(DescriptionRecord, LayerTagWithoutReaderYieldsNoObject)
{
    ArchiveWriter writer;
    // The tag differs from the registered "TestLayer" only in case. The lookup is exact, so no
    // layer comes back and the archive is left in the failed state.
    writer.Archive().WriteBlockHeader(L"testlayer", 1);
    writer.Archive()->WriteInt(0);
    ArchiveReader reader(writer.Bytes());
    std::unique_ptr<KR_ABObj_Constructor> layer(reader.Archive().ReadLayer());
    EXPECT_EQ(layer, nullptr);
    EXPECT_TRUE(reader.Archive().Failed());
}

// An embedded description takes over the settings of one read from a record of its class.
TEST_F(DescriptionRecord, AssignmentTakesTimingGuidDepthNameAndTrailingValue)
{
    TestLayer read;
    // The values set here differ from the defaults, so a member that assignment skipped would show
    // up below.
    read.timing.SetValue(TimelineRandom);
    read.guid = GUID{0x1234, 5, 6, {7}};
    read.keepGuid = 0;
    read.depth.SetValue(150);
    read.name = L"Fire";
    read.trailingValue = 6;
    read.payload = 9;

    TestLayer embedded;
    struct DepthWatcher : MediaControl {
        void OnChanged(MediaControl*) override { ++changes; }
        int changes = 0;
    } watcher;
    embedded.depth.AddControl(&watcher);
    embedded = read;
    EXPECT_EQ(embedded.timing.Kind(), TimelineRandom);
    // Both descriptions now point at the same timeline object. Assignment shares it instead of
    // cloning it, so a change made through one is seen through the other.
    EXPECT_EQ(embedded.timing.Current(), read.timing.Current());
    EXPECT_EQ(std::memcmp(&embedded.guid, &read.guid, sizeof(GUID)), 0);
    EXPECT_EQ(embedded.keepGuid, 0);
    EXPECT_EQ(embedded.depth.value, 150u);
    EXPECT_EQ(watcher.changes, 1) << "the depth is set through its setter";
    EXPECT_EQ(embedded.name, L"Fire");
    EXPECT_EQ(embedded.trailingValue, 6);
    EXPECT_EQ(embedded.payload, 9);
    EXPECT_FALSE(embedded.OnMouseMove(3, 4)) << "a plain layer takes no pointer";
    // The watcher is declared after the layer and so is destroyed first; it has to be detached
    // before the depth is left holding a dangling pointer.
    embedded.depth.RemoveControl(&watcher);
}

namespace {
// The editor's file dialog as a test sees it: it answers as told and writes into memory.
class MemoryFileSource : public FileNameSource {
public:
    explicit MemoryFileSource(int answer) : answer(answer) {}
    int AskPath(const std::wstring& folder_, const std::wstring& name_, const std::wstring& extension_) override
    {
        ++asked;
        folder = folder_;
        name = name_;
        extension = extension_;
        return answer;
    }
    // The archive belongs to this source, so the written bytes can still be read after Export
    // returns.
    KR_IOF_Archive* Archive() override { return &writer.Archive(); }

    int answer;
    int asked = 0;
    std::wstring folder, name, extension;
    ArchiveWriter writer;
};

// A test layer with a picture, which its record marks as used as every layer with pictures does.
class PictureLayer : public TestLayer {
public:
    void Save(KR_IOF_Archive& archive) override
    {
        // Marking happens during the save, so the document block written afterwards knows which
        // pictures to carry. Without a current document nothing is marked.
        if (KR_DocResManager* document = CurrentDocument())
            document->MarkImageUsed(picture);
        TestLayer::Save(archive);
    }
    // Copying as PictureLayer keeps the Save override above in the runtime object. The record
    // still bears the TestLayer tag, since TestLayer::Save writes it, and so reads back as a
    // TestLayer.
    KR_ABObj* CreateObject() override { return new TestObject(new PictureLayer(*this)); }

    ResourceKey picture{L"C:\\shows\\spark.png", 1234};
};
} // namespace

// A runtime layer exports through its file-name source: offered the preset folder, its name and ".zeq_obj", a
// source answering 1 receives the tag, version 1, the layer's record and the document block carrying the picture
// the layer uses; a source answering anything else receives nothing.
TEST_F(DescriptionRecord, ExportWritesTheRecordAndTheStoreBlockWhenTheSourceAnswersOne)
{
    KR_DocResManager document;
    SetCurrentDocument(&document);
    PictureLayer layer;
    layer.name = L"Sparks";
    layer.payload = 41;
    layer.guid = MakeGuid(0x5A);
    // The zero byte in the middle would cut the data short if it were handled as a string; all
    // seven bytes must survive.
    const char pictureBytes[] = {'p', 'i', 'c', 0, 1, 2, 3};
    std::vector<StoredResource>& stored = document.storedResources[layer.picture];
    stored.emplace_back(0, layer.picture.name);
    stored.back().SetData(pictureBytes, static_cast<int>(sizeof(pictureBytes)));
    std::unique_ptr<KR_ABObj> object(layer.CreateObject());

    MemoryFileSource chosen(1);
    object->Export(chosen);
    EXPECT_EQ(chosen.asked, 1);
    EXPECT_EQ(chosen.folder, L"\\Aniamtions Presets\\");
    EXPECT_EQ(chosen.name, L"Sparks");
    EXPECT_EQ(chosen.extension, L".zeq_obj");

    ArchiveReader reader(chosen.writer.Bytes());
    KR_IOF_Archive& archive = reader.Archive();
    EXPECT_TRUE(testsupport::ReadsRecordHead(archive, L"ZEQ_OBJ", 1));
    std::unique_ptr<KR_ABObj_Constructor> read(archive.ReadLayer());
    auto* back = dynamic_cast<TestLayer*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->payload, 41);
    EXPECT_EQ(back->name, L"Sparks");
    EXPECT_EQ(std::memcmp(&back->guid, &layer.guid, sizeof(GUID)), 0);
    // The block is read with no current document, so the picture found in it comes from the
    // exported bytes.
    SetCurrentDocument(nullptr);
    std::unique_ptr<KR_DocResManager> block(KR_DocResManager::ReadBlock(archive));
    ASSERT_NE(block, nullptr) << "the document block follows the record";
    EXPECT_FALSE(archive.Failed());
    EXPECT_EQ(reader.BytesLeft(), 0u);
    const auto found = block->storedResources.find(layer.picture);
    ASSERT_NE(found, block->storedResources.end()) << "the exported file carries the layer's picture";
    ASSERT_EQ(found->second.size(), 1u);
    ASSERT_EQ(found->second[0].Size(), static_cast<int>(sizeof(pictureBytes)));
    EXPECT_EQ(std::memcmp(found->second[0].Data(), pictureBytes, sizeof(pictureBytes)), 0);

    // Restored so that the declined exports run under the same conditions as the accepted one,
    // leaving the answer as the only difference. The values 2 and -1 show that being non-zero is
    // not enough.
    SetCurrentDocument(&document);
    for (int answer : {0, 2, -1}) {
        MemoryFileSource declined(answer);
        object->Export(declined);
        EXPECT_EQ(declined.asked, 1);
        EXPECT_TRUE(declined.writer.Bytes().empty()) << "answer " << answer;
    }
    // The runtime object goes while its document is still current; the global pointer is then
    // cleared so that it does not outlive the local document.
    object.reset();
    SetCurrentDocument(nullptr);
}
