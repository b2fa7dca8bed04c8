/*
 * Checks a slide's stored record and its life at run time. Slides come from MakeSlide or from
 * bytes written field by field, and go through saving and reading back, or through
 * CreateRuntimeObjects, Start, Update and Render. A slide holds its layers and sounds first as
 * descriptions and, after CreateRuntimeObjects, as runtime objects; saving draws on whichever
 * exists, so the order of these calls decides what a test sees. Payload numbers tell the layers
 * apart, and probe layers report how they were drawn.
 */
#include "SlideTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "timing/ZEL_DependedTimeLine.h"
#include "timing/ZEL_ManualTimeLine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace scenetest;
using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

namespace {

class SlideRecord : public SlideDeviceTest {};

// Returns the payloads in list order, so one comparison checks both content and order. The
// unchecked cast holds only for lists filled with TestLayer objects.
std::vector<int> Payloads(const OwnedPtrList<KR_ABObj_Constructor>& descriptions)
{
    std::vector<int> payloads;
    for (KR_ABObj_Constructor* description : descriptions)
        payloads.push_back(static_cast<TestLayer*>(description)->payload);
    return payloads;
}

} // namespace

TEST_F(SlideRecord, RoundTripWritesTheLoadedDescriptionsThenTheRuntimeObjects)
{
    // MakeSlide takes fade-in, hold, fade-out, stay and the layer payloads, while the record
    // stores fade-out before hold; three different times reveal a swap.
    std::unique_ptr<KR_SlideContainer> slide(MakeSlide(0.5f, 3.25f, 2.0f, 1, {11, 12}));
    slide->slideValue = 7;
    slide->name = L"Night";
    auto* sound = new TestLayer();
    sound->payload = 21;
    slide->soundDescriptions.PushBack(sound);

    // Not made yet: the loaded descriptions are written, so a slide that has not played yet loses nothing.
    std::unique_ptr<KR_SlideContainer> early =
        testsupport::ReadBack<KR_SlideContainer>(testsupport::SaveToBytes(*slide), &KR_IOF_Archive::ReadSlide);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(Payloads(early->layerDescriptions), (std::vector<int>{11, 12}));
    EXPECT_EQ(Payloads(early->soundDescriptions), (std::vector<int>{21}));

    slide->CreateRuntimeObjects();
    // Creating the objects empties both description lists, so from here a save has to take the
    // descriptions from the objects.
    EXPECT_TRUE(slide->layerDescriptions.empty());
    EXPECT_TRUE(slide->soundDescriptions.empty());
    ASSERT_EQ(slide->layers.size(), 2u);
    ASSERT_EQ(slide->sounds.size(), 1u);
    EXPECT_EQ(static_cast<TestLayer*>(slide->layers[0]->Description())->payload, 11);

    std::unique_ptr<KR_SlideContainer> loaded =
        testsupport::ReadBack<KR_SlideContainer>(testsupport::SaveToBytes(*slide), &KR_IOF_Archive::ReadSlide);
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

    // Ended: the layers are released and their kept descriptions are written; the sounds stay.
    slide->ReleaseRuntimeObjects();
    ASSERT_TRUE(slide->layers.empty());
    std::unique_ptr<KR_SlideContainer> ended =
        testsupport::ReadBack<KR_SlideContainer>(testsupport::SaveToBytes(*slide), &KR_IOF_Archive::ReadSlide);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(Payloads(ended->layerDescriptions), (std::vector<int>{11, 12}));
    EXPECT_EQ(Payloads(ended->soundDescriptions), (std::vector<int>{21}));
}

// Older records: no stay flag and whole seconds before 5, a layer duration from 3 to 5 (in seconds in 3) that
// becomes every layer's loop length before 6, no sound list in 1.
TEST_F(SlideRecord, OlderVersionsReadTheirOwnLayouts)
{
    // The expected loop shows where the value comes from: versions 1 and 2 store no duration and
    // get 1000, version 3 stores 7 and gets 7 x 100 = 700, versions 4 and 5 pass 250 and 300
    // through, and version 6 leaves the layer's own 4321.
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
        // Differs from the loop expected of each older version, so a duration that is not applied
        // shows up as 4321.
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
            // Fade-in, fade-out, hold, in the same order as the floats above, but as whole
            // numbers: 2, 3 and 4 must come back as 2.0, 3.0 and 4.0.
            archive->WriteUInt(2);
            archive->WriteUInt(3);
            archive->WriteUInt(4);
        }
        archive->WriteULong(9);
        archive->WriteWString(L"old");
        // The duration sits between the name and the renderer; writing it for another version
        // would shift the fields after it.
        if (c.version >= 3 && c.version <= 5)
            archive->WriteUInt(c.storedDuration);
        // The renderer's block is its header alone here, so the next integer is the layer count.
        archive.WriteBlockHeader(L"KR_2D_Light", 1);
        archive->WriteInt(1);
        layer.Save(archive);
        if (c.version > 1) {
            archive->WriteInt(1);
            layer.Save(archive);
        }

        std::unique_ptr<KR_SlideContainer> slide =
            testsupport::ReadBack<KR_SlideContainer>(writer.Bytes(), &KR_IOF_Archive::ReadSlide);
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
    // A version 6 record up to the layer count: stay flag, three times, slide value, name and
    // renderer, with no duration field.
    archive.WriteBlockHeader(L"KR_SlideContainer", 6);
    archive->WriteULong(0);
    for (int i = 0; i < 3; ++i)
        archive->WriteFloat(1.0f);
    archive->WriteULong(0);
    archive->WriteWString(L"");
    archive.WriteBlockHeader(L"KR_2D_Light", 1);
    // The largest positive int, with no layer bytes behind it: the reader has to reject the count
    // itself rather than loop on it.
    archive->WriteInt(0x7FFFFFFF);
    ArchiveReader reader(writer.Bytes());
    std::unique_ptr<KR_SlideContainer> slide(reader.Archive().ReadSlide());
    // A failed read still hands back a slide, so the failure shows in the archive's error and not
    // as a null pointer.
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(reader.Archive().Error(), ArchiveError::BadCount);
    EXPECT_TRUE(slide->layerDescriptions.empty());
    EXPECT_TRUE(slide->soundDescriptions.empty());
}

namespace {

// A layer that may need the composed picture and notes whether an off-screen pass was running when it was drawn.
class ProbeObject : public TestObject {
public:
    ProbeObject(TestLayer* clone, int needs) : TestObject(clone), needs(needs) {}
    int NeedsComposedPicture() override { return needs; }
    void DrawLayer(KR_ABRender& renderer, int& count) override
    {
        // Noted at the moment of drawing, since the pass is over again once the slide's Render
        // returns. The reference cast throws if the renderer is not a KR_2D_Light.
        drawnOffscreen = dynamic_cast<KR_2D_Light&>(renderer).OffscreenActive() ? 1 : 0;
        TestObject::DrawLayer(renderer, count);
    }
    int needs;
    // -1 means never drawn, so a skipped layer fails the comparison for needs 0 as well as for 1.
    int drawnOffscreen = -1;
};

class ProbeLayer : public TestLayer {
public:
    explicit ProbeLayer(int needs) : needs(needs) {}
    // The object gets a plain TestLayer copied from this one; needs is passed separately because
    // that copy drops it.
    KR_ABObj* CreateObject() override { return new ProbeObject(new TestLayer(*this), needs); }
    int needs;
};

class SlideBehaviour : public SlideDeviceTest {};

} // namespace

TEST_F(SlideBehaviour, DependedTimelinesFindLayersListedAfterThem)
{
    std::unique_ptr<KR_SlideContainer> slide(MakeSlide(1.0f, 10.0f, 1.0f, 0, {1, 2}));
    KR_ABObj_Constructor* follower = slide->layerDescriptions.front();
    KR_ABObj_Constructor* partner = slide->layerDescriptions.back();
    // The follower refers to its partner by guid, so both sides are set before the runtime objects
    // are made.
    partner->guid = MakeGuid(0x5A);
    follower->timing.SetValue(TimelineDepended);
    auto* depended = dynamic_cast<ZEL_DependedTimeLine*>(follower->timing.Current());
    ASSERT_NE(depended, nullptr);
    depended->partnerGuid.value = partner->guid;

    slide->CreateRuntimeObjects();
    ASSERT_EQ(slide->layers.size(), 2u);
    auto* resolved = dynamic_cast<ZEL_DependedTimeLine*>(slide->layers[0]->GetTiming().Current());
    ASSERT_NE(resolved, nullptr);
    // The link leads to the timing of the partner's runtime object, not of its description. The
    // partner is second in the list, so it can be resolved only once both objects exist.
    EXPECT_EQ(resolved->partner, &slide->layers[1]->GetTiming());
    // Made once: a second call adds nothing.
    slide->CreateRuntimeObjects();
    EXPECT_EQ(slide->layers.size(), 2u);
}

TEST_F(SlideBehaviour, UpdateEnableAndPictureModeReachLayersSoundsAndRenderer)
{
    std::unique_ptr<KR_SlideContainer> slide(MakeSlide(1.0f, 10.0f, 1.0f, 0, {1}));
    slide->soundDescriptions.PushBack(new TestLayer());
    slide->CreateRuntimeObjects();
    slide->Start();
    slide->Update(2.5f);
    EXPECT_FLOAT_EQ(LayerObject(*slide, 0).lastUpdate, 2.5f);
    auto& sound = static_cast<TestObject&>(*slide->sounds.at(0));
    EXPECT_FLOAT_EQ(sound.lastUpdate, 2.5f);
    slide->SetEnabled(0);
    EXPECT_EQ(LayerObject(*slide, 0).visible, 0);
    EXPECT_EQ(sound.visible, 0);
    slide->SetEnabled(1);
    EXPECT_EQ(sound.visible, 1);
    slide->SetPictureMode(2);
    EXPECT_EQ(slide->GetLight()->picturePosition, 2);
    slide->ReleaseDeviceResources();
    EXPECT_EQ(slide->GetLight()->composedTexture, nullptr);
}

// Only a slide with a layer that reads the composed picture draws through the off-screen pass.
TEST_F(SlideBehaviour, LayersThatNeedTheComposedPictureAreDrawnOffscreen)
{
    for (int needs : {0, 1}) {
        SCOPED_TRACE(needs);
        std::unique_ptr<KR_SlideContainer> slide(MakeSlide(1.0f, 10.0f, 1.0f, 0, {}));
        slide->root->image = ImportRedPicture();
        slide->layerDescriptions.PushBack(new ProbeLayer(needs));
        slide->CreateRuntimeObjects();
        slide->Start();
        // Direct3D 9 expects draw calls between BeginScene and EndScene, so the slide is rendered
        // inside the pair.
        ASSERT_TRUE(SUCCEEDED(device()->BeginScene()));
        slide->Render();
        device()->EndScene();
        EXPECT_EQ(static_cast<ProbeObject&>(*slide->layers.at(0)).drawnOffscreen, needs);
        // The pass must be closed within Render, or later drawing would still go off-screen.
        EXPECT_FALSE(slide->GetLight()->OffscreenActive());
    }
}

TEST_F(SlideBehaviour, ASlideWithoutARendererStillPlaysItsLayers)
{
    std::unique_ptr<KR_SlideContainer> slide(MakeSlide(1.0f, 10.0f, 1.0f, 0, {1}));
    // Removed before the objects are made, so the calls below run without a renderer, including
    // SetPictureMode, which otherwise sets a value on it.
    slide->root.SetObject(nullptr);
    slide->CreateRuntimeObjects();
    slide->Start();
    slide->SetPictureMode(1);
    slide->Update(1.0f);
    slide->Render();
    slide->ReleaseDeviceResources();
    EXPECT_FLOAT_EQ(LayerObject(*slide, 0).lastUpdate, 1.0f);
    // Its record still carries a renderer, so it reads back.
    EXPECT_NE(testsupport::ReadBack<KR_SlideContainer>(testsupport::SaveToBytes(*slide), &KR_IOF_Archive::ReadSlide)
                  ->GetLight()
                  .Get(),
              nullptr);
}
