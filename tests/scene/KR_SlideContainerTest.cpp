#include "SlideTestSupport.h"

#include "support/MemoryWriteStream.h"

#include "archive/KR_IOF_Archive.h"
#include "timing/ZEL_ManualTimeLine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace scenetest;
using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

namespace {

class SlideRecord : public SlideDeviceTest {};

std::vector<int> Payloads(const std::list<KR_ABObj_Constructor*>& descriptions)
{
    std::vector<int> payloads;
    for (KR_ABObj_Constructor* description : descriptions)
        payloads.push_back(static_cast<TestLayer*>(description)->payload);
    return payloads;
}

std::unique_ptr<KR_SlideContainer> ReadBack(const std::vector<unsigned char>& bytes)
{
    ArchiveReader reader(bytes);
    std::unique_ptr<KR_SlideContainer> slide(reader.Archive().ReadSlide());
    EXPECT_FALSE(reader.Archive().Failed()) << ArchiveErrorText(reader.Archive().Error());
    EXPECT_EQ(reader.BytesLeft(), 0u);
    return slide;
}

} // namespace

TEST_F(SlideRecord, RoundTripWritesTheRuntimeObjectsAndNoLayersBeforeTheyExist)
{
    std::unique_ptr<KR_SlideContainer> slide(MakeSlide(0.5f, 3.25f, 2.0f, 1, {11, 12}));
    slide->slideValue = 7;
    slide->name = L"Night";
    auto* sound = new TestLayer();
    sound->payload = 21;
    slide->soundDescriptions.push_back(sound);

    // Not made yet: both counts are 0.
    std::unique_ptr<KR_SlideContainer> early = ReadBack(testsupport::SaveToBytes(*slide));
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(early->layerDescriptions.empty());
    EXPECT_TRUE(early->soundDescriptions.empty());

    slide->CreateRuntimeObjects();
    EXPECT_TRUE(slide->layerDescriptions.empty());
    EXPECT_TRUE(slide->soundDescriptions.empty());
    ASSERT_EQ(slide->layers.size(), 2u);
    ASSERT_EQ(slide->sounds.size(), 1u);
    EXPECT_EQ(static_cast<TestLayer*>(slide->layers[0]->Description())->payload, 11);

    std::unique_ptr<KR_SlideContainer> loaded = ReadBack(testsupport::SaveToBytes(*slide));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->stay.GetValue(), 1);
    EXPECT_FLOAT_EQ(loaded->FadeIn(), 0.5f);
    EXPECT_FLOAT_EQ(loaded->Hold(), 3.25f);
    EXPECT_FLOAT_EQ(loaded->FadeOut(), 2.0f);
    EXPECT_EQ(loaded->slideValue.GetValue(), 7);
    EXPECT_EQ(loaded->name.GetValue(), L"Night");
    EXPECT_NE(loaded->GetLight().Get(), nullptr);
    EXPECT_EQ(Payloads(loaded->layerDescriptions), (std::vector<int>{11, 12}));
    EXPECT_EQ(Payloads(loaded->soundDescriptions), (std::vector<int>{21}));
}

// Older records: no stay flag and whole seconds before 5, a layer duration from 3 to 5 (in seconds in 3) that
// becomes every layer's loop length before 6, no sound list in 1.
TEST_F(SlideRecord, OlderVersionsReadTheirOwnLayouts)
{
    struct Case {
        int version;
        unsigned storedDuration;
        unsigned expectedLoop;
    } cases[] = {{1, 0, 1000}, {2, 0, 1000}, {3, 7, 700}, {4, 250, 250}, {5, 300, 300}, {6, 0, 4321}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TestLayer layer;
        layer.payload = 5;
        layer.timing.SetValue(TimelineManual);
        auto* manual = dynamic_cast<ZEL_ManualTimeLine*>(layer.timing.Current());
        ASSERT_NE(manual, nullptr);
        manual->loopLength.SetValue(4321);

        ArchiveWriter writer;
        KR_IOF_Archive& archive = writer.Archive();
        archive.WriteBlockHeader(L"KR_SlideContainer", c.version);
        if (c.version >= 5) {
            archive->WriteULong(1);
            archive->WriteFloat(0.25f);
            archive->WriteFloat(1.5f);
            archive->WriteFloat(6.75f);
        } else {
            archive->WriteUInt(2);
            archive->WriteUInt(3);
            archive->WriteUInt(4);
        }
        archive->WriteULong(9);
        archive->WriteWString(L"old");
        if (c.version >= 3 && c.version <= 5)
            archive->WriteUInt(c.storedDuration);
        archive.WriteBlockHeader(L"KR_2D_Light", 1);
        archive->WriteInt(1);
        layer.Save(archive);
        if (c.version > 1) {
            archive->WriteInt(1);
            layer.Save(archive);
        }

        std::unique_ptr<KR_SlideContainer> slide = ReadBack(writer.Bytes());
        ASSERT_NE(slide, nullptr);
        if (c.version >= 5) {
            EXPECT_EQ(slide->stay.GetValue(), 1);
            EXPECT_FLOAT_EQ(slide->FadeIn(), 0.25f);
            EXPECT_FLOAT_EQ(slide->FadeOut(), 1.5f);
            EXPECT_FLOAT_EQ(slide->Hold(), 6.75f);
        } else {
            EXPECT_EQ(slide->stay.GetValue(), 0);
            EXPECT_FLOAT_EQ(slide->FadeIn(), 2.0f);
            EXPECT_FLOAT_EQ(slide->FadeOut(), 3.0f);
            EXPECT_FLOAT_EQ(slide->Hold(), 4.0f);
        }
        EXPECT_EQ(slide->slideValue.GetValue(), 9);
        EXPECT_EQ(slide->name.GetValue(), L"old");
        ASSERT_EQ(slide->layerDescriptions.size(), 1u);
        auto* loadedTimeline = dynamic_cast<ZEL_ManualTimeLine*>(slide->layerDescriptions.front()->timing.Current());
        ASSERT_NE(loadedTimeline, nullptr);
        EXPECT_EQ(loadedTimeline->loopLength.GetValue(), c.expectedLoop);
        EXPECT_EQ(slide->soundDescriptions.size(), c.version > 1 ? 1u : 0u);
    }
}

TEST_F(SlideRecord, LayerCountsBeyondTheRecordFailTheArchiveWithoutReadingOn)
{
    ArchiveWriter writer;
    KR_IOF_Archive& archive = writer.Archive();
    archive.WriteBlockHeader(L"KR_SlideContainer", 6);
    archive->WriteULong(0);
    for (int i = 0; i < 3; ++i)
        archive->WriteFloat(1.0f);
    archive->WriteULong(0);
    archive->WriteWString(L"");
    archive.WriteBlockHeader(L"KR_2D_Light", 1);
    archive->WriteInt(0x7FFFFFFF);
    ArchiveReader reader(writer.Bytes());
    std::unique_ptr<KR_SlideContainer> slide(reader.Archive().ReadSlide());
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(reader.Archive().Error(), ArchiveError::BadCount);
    EXPECT_TRUE(slide->layerDescriptions.empty());
    EXPECT_TRUE(slide->soundDescriptions.empty());
}
