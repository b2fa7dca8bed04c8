// The scene renderer's record, registration and the view-state bookkeeping that needs no device.
#include "scene/KR_2D_Light.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

// The picture link a renderer holds until a record sets another; the constructor, the version 1
// read and the registry test are all compared against it.
const ResourceKey kDefaultPicture(L"common_res.dll", 5);

// An older record: tag and version, then the fields that version holds.
std::vector<unsigned char> OldRecord(int version, const ResourceKey* picture)
{
    ArchiveWriter writer;
    writer.Archive().WriteBlockHeader(L"KR_2D_Light", version);
    // A null picture writes the header alone, which is the whole of a version 1 record; version 2
    // adds the link and stops there.
    if (picture)
        WriteFileKey(writer.Archive(), *picture);
    return writer.Bytes();
}

TEST(SceneRendererRecord, DefaultsAreThePictureFiveTheFitPositionAndAStillCamera)
{
    KR_2D_Light light;
    EXPECT_EQ(light.image.key, kDefaultPicture);
    EXPECT_EQ(light.picturePosition, PictureFit);
    EXPECT_EQ(light.passFlags, 0u);
    EXPECT_EQ(light.composedTexture, nullptr);
    EXPECT_FALSE(light.keepArea);
    EXPECT_FALSE(light.IsCameraRunning());
    EXPECT_FALSE(light.NeedsOffscreen());
    // The answer is true while composedTexture is null, so it says nothing about whether that
    // texture exists.
    EXPECT_TRUE(light.HasComposedPicture());
    std::vector<FloatRect> bounds;
    EXPECT_FALSE(light.GetBounds(bounds));
    EXPECT_TRUE(bounds.empty());
    EXPECT_EQ(light.GetPictureWidth(), 0u);
    EXPECT_EQ(light.GetPictureTexture(), nullptr);
}

TEST(SceneRendererRecord, RoundTripKeepsThePictureAndTheCameraAndMarksThePictureUsed)
{
    KR_DocResManager document;
    // Saving marks the picture in the current document, so one has to be set before SaveToBytes.
    // It is cleared again before the read, which therefore runs without a document, and before the
    // local document is destroyed.
    SetCurrentDocument(&document);
    KR_2D_Light light;
    // The stamp needs more than 32 bits: cut to 32 it would come back as 0x23456789 and the key
    // would no longer match.
    light.image.key = ResourceKey(L"C:\\shows\\beach.jpg", 0x0000000123456789LL);
    // Mode and zoom differ from the defaults Still and 120, so a camera record that is skipped on
    // reading can't pass.
    light.camera.mode.value = KRW_Camera::AlongPath;
    light.camera.zoom.SetValue(150u);
    light.camera.viewWidth.value = 640;
    light.camera.viewHeight.value = 360;
    const std::vector<unsigned char> bytes = testsupport::SaveToBytes(light);
    EXPECT_EQ(document.savedImages.count(light.image.key), 1u) << "a saved project carries the picture's bytes";
    SetCurrentDocument(nullptr);

    // Starts at 1 so that the 0 checked below has to come from the reader having used up the
    // record.
    std::size_t left = 1;
    std::unique_ptr<KR_2D_Light> read = testsupport::ReadBack<KR_2D_Light>(bytes, &KR_IOF_Archive::ReadLight, &left);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(read->image.key, light.image.key);
    EXPECT_EQ(read->camera.mode.value, KRW_Camera::AlongPath);
    EXPECT_EQ(read->camera.zoom.value, 150u);
    EXPECT_EQ(read->camera.viewWidth.value, 640u);
    EXPECT_EQ(read->camera.viewHeight.value, 360u);
    EXPECT_EQ(testsupport::SaveToBytes(*read), bytes) << "the read renderer writes the same record";

    // The record: tag, version 3, the link, then the tagged camera record.
    ArchiveReader reader(bytes);
    EXPECT_TRUE(testsupport::ReadsRecordHead(reader.Archive(), L"KR_2D_Light", 3));
    ResourceKey key;
    ReadFileKey(reader.Archive(), key);
    EXPECT_EQ(key, light.image.key);
    EXPECT_EQ(testsupport::ReadRecordHead(reader.Archive()).tag, L"KRW_Camera");
}

TEST(SceneRendererRecord, OlderRecordsKeepTheDefaultsOfWhatTheyLack)
{
    std::unique_ptr<KR_2D_Light> first =
        testsupport::ReadBack<KR_2D_Light>(OldRecord(1, nullptr), &KR_IOF_Archive::ReadLight);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->image.key, kDefaultPicture);
    EXPECT_EQ(first->camera.mode.value, KRW_Camera::Still);
    EXPECT_EQ(first->camera.zoom.value, 120u);

    const ResourceKey picture(L"D:\\pictures\\lake.png", 42);
    std::size_t left = 1;
    std::unique_ptr<KR_2D_Light> second =
        testsupport::ReadBack<KR_2D_Light>(OldRecord(2, &picture), &KR_IOF_Archive::ReadLight, &left);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(left, 0u) << "version 2 holds no camera";
    EXPECT_EQ(second->image.key, picture);
    EXPECT_EQ(second->camera.mode.value, KRW_Camera::Still);
}

TEST(SceneRendererRecord, TheLightRegistryHoldsTheRendererAndNothingForOtherTags)
{
    IOF_Virtual_ReaderII<KR_2D_Light>* reader = LightReaderRegistry().Find(L"KR_2D_Light");
    ASSERT_NE(reader, nullptr);
    std::unique_ptr<KR_2D_Light> made(reader->CreateDefault());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->image.key, kDefaultPicture);

    ArchiveWriter writer;
    // Version 3 is the one the renderer's own record carries, so the null answer rests on the tag
    // alone.
    writer.Archive().WriteBlockHeader(L"KR_NoSuchLight", 3);
    ArchiveReader unknown(writer.Bytes());
    EXPECT_EQ(unknown.Archive().ReadLight(), nullptr);
}

// View states without a device: the layout goes to the render context, the stacks nest with an off-screen pass.
class SceneRendererViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slot is allocated before a context is set in it. A failure here skips the test body,
        // but TearDown still runs.
        ASSERT_TRUE(AllocateRenderContextSlot());
        SetCurrentRenderContext(&context);
    }
    // The context is a fixture member and dies with the test, so the global pointer to it is
    // cleared first.
    void TearDown() override { SetCurrentRenderContext(nullptr); }

    static QuadRect Rect(float w, float h)
    {
        QuadRect rect;
        rect.SetEdges(0, 0, w, h);
        return rect;
    }

    RenderContext context;
};

TEST_F(SceneRendererViewTest, PushedStateKeepsItsAreaUntilPoppedAndAnEmptyPopChangesNothing)
{
    KR_2D_Light light;
    light.pictureQuad.picture.width = 400;
    light.pictureQuad.picture.height = 200;
    light.SetViewRect(Rect(800, 600));
    light.SetPictureMode(PictureFill);
    EXPECT_EQ(context.picturePosition, PictureFill);

    // The push saves 800 x 600, PictureFill and the clear keepArea flag, then sets its own values.
    // While keepArea is set, SetViewRect leaves the width at 256.
    light.PushViewState(256, 128, PictureAsIs);
    EXPECT_TRUE(light.keepArea);
    EXPECT_EQ(light.viewRect.Width(), 256);
    EXPECT_EQ(light.viewRect.Height(), 128);
    EXPECT_EQ(context.picturePosition, PictureAsIs);
    light.SetViewRect(Rect(1024, 768));
    EXPECT_EQ(light.viewRect.Width(), 256) << "a pushed area is kept";

    light.PushViewState(64, 32, PictureAsIs);
    light.PopViewState();
    // The inner pop returns to the outer push, whose area is itself kept, so keepArea stays set
    // until the second pop.
    EXPECT_EQ(light.viewRect.Width(), 256);
    EXPECT_TRUE(light.keepArea);
    light.PopViewState();
    EXPECT_EQ(light.viewRect.Width(), 800);
    EXPECT_EQ(light.viewRect.Height(), 600);
    EXPECT_FALSE(light.keepArea);
    EXPECT_EQ(context.picturePosition, PictureFill);

    light.PopViewState();
    EXPECT_EQ(light.viewRect.Width(), 800);
    EXPECT_FALSE(light.keepArea);
    // With the stack empty a new rectangle takes effect again, which shows that the extra pop left
    // no kept area behind.
    light.SetViewRect(Rect(1024, 768));
    EXPECT_EQ(light.viewRect.Width(), 1024);
}

TEST_F(SceneRendererViewTest, OffscreenPassWithoutTargetsKeepsTheViewAndAPopLeavesItsRectangle)
{
    KR_2D_Light light;
    light.pictureQuad.picture.width = 400;
    light.pictureQuad.picture.height = 200;
    light.SetViewRect(Rect(800, 600));
    light.BeginOffscreen();
    EXPECT_FALSE(light.OffscreenActive());
    light.BeginOffscreen();
    // The stack holds the rectangle saved by the begin even though OffscreenActive answers false
    // without targets, so its size tells whether a pass was begun.
    EXPECT_EQ(light.viewRectStack.size(), 1u) << "a second begin keeps the running pass";
    // Nothing was pushed here, so the pop must not take the rectangle that EndOffscreen needs to
    // restore the view.
    light.PopViewState();
    EXPECT_EQ(light.viewRectStack.size(), 1u) << "a pop takes only what a push saved";
    light.EndOffscreen(true);
    EXPECT_TRUE(light.viewRectStack.empty());
    EXPECT_EQ(light.viewRect.Width(), 800);
    light.EndOffscreen(true);
    EXPECT_EQ(light.viewRect.Width(), 800) << "an end without a pass keeps the view";
}

TEST_F(SceneRendererViewTest, CameraRunningIsSetDirectlyAndAnswersTheOldState)
{
    KR_2D_Light light;
    // The return value is the state before the call: false on the first switch, true on the
    // second.
    EXPECT_FALSE(light.SetCameraRunning(true));
    EXPECT_TRUE(light.IsCameraRunning());
    EXPECT_TRUE(light.SetCameraRunning(false));
    EXPECT_FALSE(light.IsCameraRunning());
}

} // namespace
