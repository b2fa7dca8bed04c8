#include "scene/KRW_Camera.h"

#include "support/AllocationCounter.h"
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/TextureInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

// 1 - cos(pi f) over 2: the half-cosine easing at a fraction f of a move.
float Ease(float f)
{
    return (1.0f - std::cos(f * 3.14159265f)) / 2.0f;
}

class Counter : public MediaControl {
public:
    void OnChanged(MediaControl*) override { ++count; }
    int count = 0;
};

// What the camera handed to the render context on its last update.
struct Handed {
    float x, y, zoom;
    bool active;
};

// A published render context, as a render unit makes it current; no device is needed.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AllocateRenderContextSlot());
        SetCurrentRenderContext(&context);
    }
    void TearDown() override { SetCurrentRenderContext(nullptr); }

    // The point is recovered from the camera offset (half the picture minus the point), the zoom from the matrix.
    Handed Last(const KRW_Camera& camera) const
    {
        return {static_cast<float>(camera.pictureWidth) / 2 - context.cameraOffset.x,
                static_cast<float>(camera.pictureHeight) / 2 - context.cameraOffset.y, context.camera._11,
                context.cameraActive};
    }

    // Lays a picture of w x h out on a 800 x 600 screen and sets the camera running, as the scene renderer does.
    void Start(KRW_Camera& camera, std::uint32_t w, std::uint32_t h)
    {
        picture.width = w;
        picture.height = h;
        screen.SetEdges(0, 0, 800, 600);
        camera.running = 1;
        camera.ApplyView(screen, picture, PictureFit, false);
        camera.Reset();
        camera.ApplyView(screen, picture, PictureFit, false);
    }

    static DX_CamPathPnt* AddPoint(KRW_Camera& camera, float x, float y, float seconds, unsigned int zoomPercent)
    {
        DX_CamPathPnt* point = camera.path.AddPoint(D3DXVECTOR3(x, y, 0), nullptr);
        point->travelTime.SetValue(seconds);
        point->zoomPercent.SetValue(zoomPercent);
        return point;
    }

    RenderContext context;
    TextureInfo picture;
    QuadRect screen;
};

TEST_F(CameraTest, DefaultsStandStillAndTheClockRunsWhileStopped)
{
    KRW_Camera camera;
    EXPECT_EQ(camera.mode.value, KRW_Camera::Still);
    EXPECT_EQ(camera.zoom.value, 120u);
    EXPECT_FLOAT_EQ(camera.zoom.cached, 1.2f);
    EXPECT_EQ(camera.speed.value, 50u);
    EXPECT_FLOAT_EQ(camera.speed.cached, 1.0f);
    EXPECT_EQ(camera.running.value, 0);
    EXPECT_EQ(camera.viewWidth.value, 0u);
    EXPECT_EQ(camera.path.PointCount(), 0);
    EXPECT_EQ(camera.image.key.name, L"common_res.dll");

    // Stopped, in any mode, or running in mode 0: the context gets (0, 0), zoom 1 and no motion.
    for (int mode : {0, 1, 2}) {
        for (int running : {0, 1}) {
            if (running && mode != 0)
                continue;
            KRW_Camera c;
            c.mode.value = mode;
            AddPoint(c, 10, 20, 1, 300);
            AddPoint(c, 30, 40, 1, 300);
            Start(c, 640, 480);
            c.running = running;
            context.cameraActive = true;
            for (float now = 0; now < 3; now += 0.1f)
                c.Update(now);
            const Handed h = Last(c);
            EXPECT_FLOAT_EQ(h.x, 0) << mode << running;
            EXPECT_FLOAT_EQ(h.y, 0) << mode << running;
            EXPECT_FLOAT_EQ(h.zoom, 1) << mode << running;
            EXPECT_FALSE(h.active) << mode << running;
            EXPECT_NEAR(c.speed.total, 2.9f, 0.11f) << mode << running;
        }
    }
}

// Before a render unit is published there is no context: the camera still keeps its clock and its picture size.
TEST_F(CameraTest, WithoutARenderContextNothingIsHandedOver)
{
    SetCurrentRenderContext(nullptr);
    KRW_Camera camera;
    camera.mode.value = KRW_Camera::RandomPan;
    Start(camera, 640, 480);
    for (int frame = 0; frame < 120; ++frame)
        camera.Update(frame / 60.0f);
    EXPECT_EQ(camera.pictureWidth, 640u);
    EXPECT_NEAR(camera.speed.total, 119 / 60.0f, 1e-3f);
    EXPECT_FALSE(context.cameraActive);
    EXPECT_EQ(context.visibleWidth, 0.0f);
}

// Clock steps: a step above 0.2 s counts as 0.2 s, times the speed; time running backwards steps nothing.
TEST_F(CameraTest, ClockClampsLongFramesAndScalesBySpeed)
{
    const struct {
        unsigned int speed;
        float first, second;
        float total;
    } cases[] = {{50, 0.0f, 0.1f, 0.1f}, {50, 0.0f, 1.0f, 0.2f}, {100, 0.0f, 1.0f, 0.4f},
                 {25, 0.0f, 0.1f, 0.05f}, {50, 5.0f, 2.0f, 0.2f}, {0, 0.0f, 0.1f, 0.0f}};
    for (const auto& c : cases) {
        KRW_Camera camera;
        camera.speed.SetValue(c.speed);
        camera.Update(c.first);
        camera.Update(c.second);
        EXPECT_NEAR(camera.speed.total, c.total, 1e-6f) << c.speed << " " << c.first << " " << c.second;
    }
}

// One pan move, driven from a known move state: positions follow the half cosine from start to end.
TEST_F(CameraTest, MovesEaseWithAHalfCosine)
{
    KRW_Camera camera;
    camera.mode.value = KRW_Camera::RandomPan;
    Start(camera, 800, 400);
    camera.start = D3DXVECTOR3(100, 300, 0);
    camera.end = D3DXVECTOR3(500, 100, 0);
    camera.startTime = 0;
    camera.endTime = 8;
    const float times[] = {0, 1, 2, 4, 6, 7, 7.875f};
    float now = 0;
    for (float t : times) {
        while (now < t) { // frames of 1/8 s: exact camera times
            now += 0.125f;
            camera.Update(now);
        }
        if (t == 0)
            camera.Update(0);
        const Handed h = Last(camera);
        const float e = Ease(t / 8);
        EXPECT_NEAR(h.x, 100 + 400 * e, 1e-2f) << t;
        EXPECT_NEAR(h.y, 300 - 200 * e, 1e-2f) << t;
        EXPECT_FLOAT_EQ(h.zoom, 1) << t; // the pan keeps its zoom in the layout, not in the camera
        EXPECT_TRUE(h.active) << t;
    }
}

// Random pan with zoom 1.2: moves last 5 to 7 s or are half-second pauses, every target keeps the zoomed view
// inside the picture, and the first update after the start chooses a move at once.
TEST_F(CameraTest, RandomPanStaysInsideThePictureWithItsZoom)
{
    std::srand(1234);
    KRW_Camera camera;
    camera.mode.value = KRW_Camera::RandomPan;
    Start(camera, 1200, 600);
    EXPECT_FLOAT_EQ(context.visibleWidth, 1000);
    EXPECT_FLOAT_EQ(context.visibleHeight, 500);

    camera.Update(0);
    EXPECT_EQ(camera.startTime, 0.0f);
    EXPECT_GT(camera.endTime, 0.0f);

    int moves = 0, pauses = 0;
    float lastStart = camera.startTime;
    D3DXVECTOR3 startOfMove = camera.end;
    for (int frame = 1; frame <= 60 * 600; ++frame) {
        camera.Update(frame / 60.0f);
        const Handed h = Last(camera);
        ASSERT_TRUE(std::isfinite(h.x) && std::isfinite(h.y));
        ASSERT_LE(std::fabs(h.x - 600), 100.01f) << frame;
        ASSERT_LE(std::fabs(h.y - 300), 50.01f) << frame;
        if (camera.startTime != lastStart) {
            lastStart = camera.startTime;
            const float duration = camera.endTime - camera.startTime;
            if (camera.end == startOfMove) {
                ++pauses;
                EXPECT_NEAR(duration, 0.5f, 1e-3f);
            } else {
                ++moves;
                EXPECT_GE(duration, 5.0f - 1e-3f);
                EXPECT_LE(duration, 7.0f + 1e-3f);
            }
            EXPECT_EQ(camera.start, startOfMove); // each move starts where the last one ended
            startOfMove = camera.end;
        }
    }
    EXPECT_GT(moves, 20);
    EXPECT_GT(pauses, 20);
}

// Zoom 1.0 leaves no room to pan: every target is the centre, and a zoom of 0 counts as 1 instead of dividing
// by zero.
TEST_F(CameraTest, RandomPanWithoutRoomHoldsTheCentre)
{
    for (unsigned int zoom : {100u, 0u}) {
        std::srand(77);
        KRW_Camera camera;
        camera.mode.value = KRW_Camera::RandomPan;
        camera.zoom.SetValue(zoom);
        Start(camera, 640, 480);
        EXPECT_FLOAT_EQ(context.visibleWidth, 640) << zoom;
        EXPECT_FLOAT_EQ(context.visibleHeight, 480) << zoom;
        for (int frame = 0; frame < 60 * 60; ++frame) {
            camera.Update(frame / 60.0f);
            const Handed h = Last(camera);
            ASSERT_FLOAT_EQ(h.x, 320) << zoom << " " << frame;
            ASSERT_FLOAT_EQ(h.y, 240) << zoom << " " << frame;
        }
    }
}

// Three points A, B, C with travel times 1, 2 and 4 s and zooms 100, 200 and 50 %: A to B (1 s), B to C (2 s),
// C to B (2 s), B to A (1 s), A to B again; the end points are not repeated and C's own time is never used.
TEST_F(CameraTest, PathModeTravelsBackAndForthWithTheTimesAndZoomsOfItsPoints)
{
    KRW_Camera camera;
    camera.mode.value = KRW_Camera::AlongPath;
    AddPoint(camera, 0, 0, 1, 100);
    AddPoint(camera, 100, 0, 2, 200);
    AddPoint(camera, 100, 200, 4, 50);
    Start(camera, 1000, 800);
    const float e = Ease(0.75f);
    const struct {
        float time, x, y, zoom;
    } table[] = {
        {0, 0, 0, 1},        {0.5f, 50, 0, 1.5f},  {1, 100, 0, 2},          {2, 100, 100, 1.25f},
        {2.5f, 100, 200 * e, 2 - 1.5f * e},        {3, 100, 200, 0.5f},     {4, 100, 100, 1.25f},
        {5, 100, 0, 2},      {5.5f, 50, 0, 1.5f},  {6, 0, 0, 1},            {6.5f, 50, 0, 1.5f},
        {7, 100, 0, 2},      {8, 100, 100, 1.25f}, {9, 100, 200, 0.5f},     {11, 100, 0, 2},
    };
    float now = 0;
    camera.Update(0);
    for (const auto& row : table) {
        while (now < row.time) {
            now += 0.125f;
            camera.Update(now);
        }
        const Handed h = Last(camera);
        EXPECT_NEAR(h.x, row.x, 1e-3f) << row.time;
        EXPECT_NEAR(h.y, row.y, 1e-3f) << row.time;
        EXPECT_NEAR(h.zoom, row.zoom, 1e-5f) << row.time;
        EXPECT_TRUE(h.active) << row.time;
    }
}

// Fewer than two points never start a move: the camera holds the first point, or the picture centre.
TEST_F(CameraTest, PathModeWithoutAMoveHoldsItsStart)
{
    const struct {
        int points;
        float x, y;
    } cases[] = {{0, 320, 240}, {1, 70, 90}};
    for (const auto& c : cases) {
        KRW_Camera camera;
        camera.mode.value = KRW_Camera::AlongPath;
        if (c.points)
            AddPoint(camera, 70, 90, 1, 250);
        Start(camera, 640, 480);
        for (int frame = 0; frame < 600; ++frame)
            camera.Update(frame / 60.0f);
        const Handed h = Last(camera);
        EXPECT_FLOAT_EQ(h.x, c.x) << c.points;
        EXPECT_FLOAT_EQ(h.y, c.y) << c.points;
        EXPECT_FLOAT_EQ(h.zoom, 1) << c.points;
        EXPECT_TRUE(h.active) << c.points;
    }
}

// Travel times of 0 or not finite, a zoom of 0 % and a picture without size: every frame stays finite and
// returns, and the camera still walks its points instead of sticking.
TEST_F(CameraTest, DegenerateMovesStayFiniteAndKeepWalking)
{
    const struct {
        float seconds;
        unsigned int zoom;
        std::uint32_t w, h;
    } cases[] = {{0.0f, 100, 640, 480},      {NAN, 100, 640, 480}, {INFINITY, 100, 640, 480},
                 {1.0f, 0, 640, 480},        {0.0f, 0, 0, 0},      {-3.0f, 100, 640, 480}};
    for (const auto& c : cases) {
        KRW_Camera camera;
        camera.mode.value = KRW_Camera::AlongPath;
        AddPoint(camera, 10, 10, c.seconds, c.zoom);
        AddPoint(camera, 20, 20, c.seconds, c.zoom);
        AddPoint(camera, 30, 30, c.seconds, c.zoom);
        Start(camera, c.w, c.h);
        int turns = 0;
        bool wasForward = camera.forward;
        for (int frame = 0; frame < 400; ++frame) {
            camera.Update(frame / 60.0f);
            const Handed h = Last(camera);
            ASSERT_TRUE(std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.zoom)) << c.seconds;
            ASSERT_GT(h.zoom, 0.0f) << c.zoom;
            ASSERT_TRUE(std::isfinite(camera.endTime)) << c.seconds;
            turns += camera.forward != wasForward;
            wasForward = camera.forward;
        }
        if (!(c.seconds > 0.5f)) {
            EXPECT_GE(turns, 10) << c.seconds;
        }
        EXPECT_GE(camera.cursor, 0);
        EXPECT_LT(camera.cursor, 3);
    }

    // The same for the random pan over a picture without size.
    KRW_Camera pan;
    pan.mode.value = KRW_Camera::RandomPan;
    pan.zoom.SetValue(0);
    Start(pan, 0, 0);
    for (int frame = 0; frame < 1200; ++frame) {
        pan.Update(frame / 60.0f);
        ASSERT_FLOAT_EQ(Last(pan).x, 0);
        ASSERT_FLOAT_EQ(Last(pan).y, 0);
    }
}

TEST_F(CameraTest, FramesAllocateNothing)
{
    KRW_Camera camera;
    camera.mode.value = KRW_Camera::AlongPath;
    AddPoint(camera, 0, 0, 0.5f, 100);
    AddPoint(camera, 100, 0, 0.5f, 200);
    AddPoint(camera, 100, 200, 0.5f, 50);
    Start(camera, 1000, 800);
    testsupport::ExpectSteadyFramesAllocateNothing(
        [&](int frame) {
            if (frame == 600)
                camera.mode.value = KRW_Camera::RandomPan;
            camera.Update(frame / 60.0f);
        },
        0, 1200);
}

// The visible size that the layout gets: the picture, the picture over the zoom (mode 1) or the path view size
// (mode 2), only while the camera runs and the picture is not shown as it is.
TEST_F(CameraTest, ApplyViewGivesTheVisibleSizeOfTheMode)
{
    const struct {
        int mode, running, position;
        float w, h;
    } cases[] = {{0, 1, PictureFit, 1200, 600},   {1, 1, PictureFit, 1000, 500},  {1, 1, PictureFill, 1000, 500},
                 {1, 0, PictureFit, 1200, 600},   {1, 1, PictureAsIs, 1200, 600}, {2, 1, PictureFit, 960, 480},
                 {2, 0, PictureStretch, 1200, 600}};
    for (const auto& c : cases) {
        KRW_Camera camera;
        camera.mode.value = c.mode;
        camera.running = c.running;
        camera.SetViewSize(1200, 600);
        picture.width = 1200;
        picture.height = 600;
        screen.SetEdges(0, 0, 800, 600);
        camera.ApplyView(screen, picture, c.position, false);
        EXPECT_EQ(camera.pictureWidth, 1200u);
        EXPECT_EQ(camera.pictureHeight, 600u);
        EXPECT_FLOAT_EQ(context.visibleWidth, c.w) << c.mode << c.running << c.position;
        EXPECT_FLOAT_EQ(context.visibleHeight, c.h) << c.mode << c.running << c.position;
        EXPECT_FLOAT_EQ(context.pictureWidth, 1200);
        EXPECT_EQ(context.picturePosition, c.position);
    }
}

// A picture one pixel high or wide keeps a visible side of one pixel when zoomed or seen along a path: it is laid
// out, not left at the layout before.
TEST_F(CameraTest, APictureOfOnePixelAcrossKeepsAVisibleSideOfOne)
{
    const struct {
        std::uint32_t w, h;
        int mode;
        float vw, vh;
    } cases[] = {{65535, 1, 1, 54612, 1}, {1, 65535, 1, 1, 54612}, {65535, 1, 2, 52428, 1}, {1, 65535, 2, 1, 52428}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", mode " << c.mode);
        KRW_Camera camera;
        camera.mode.value = c.mode;
        camera.running = 1;
        camera.SetViewSize(c.w, c.h);
        picture.width = c.w;
        picture.height = c.h;
        screen.SetEdges(0, 0, 800, 600);
        context.visibleWidth = context.visibleHeight = 0;
        camera.ApplyView(screen, picture, PictureFit, false);
        EXPECT_FLOAT_EQ(context.visibleWidth, c.vw);
        EXPECT_FLOAT_EQ(context.visibleHeight, c.vh);
    }
}

TEST_F(CameraTest, ViewSizeIsFourFifthsAndNotifiesOnlyOnChange)
{
    KRW_Camera camera;
    Counter counter;
    camera.viewWidth.AddControl(&counter);
    const struct {
        std::uint32_t w, h, vw, vh;
        int notified;
    } steps[] = {{1000, 500, 800, 400, 1}, {1001, 501, 800, 400, 1}, {1003, 7, 802, 5, 2}, {0, 0, 0, 0, 3},
                 {65535, 1, 52428, 1, 4},       {1, 65535, 1, 52428, 5}};
    for (const auto& s : steps) {
        camera.SetViewSize(s.w, s.h);
        EXPECT_EQ(camera.viewWidth.value, s.vw) << s.w;
        EXPECT_EQ(camera.viewHeight.value, s.vh) << s.h;
        EXPECT_EQ(counter.count, s.notified) << s.w;
    }
    camera.viewWidth.RemoveControl(&counter);
}

TEST_F(CameraTest, ResetStartsAtTheCentreOrTheFirstPoint)
{
    KRW_Camera camera;
    AddPoint(camera, 11, 22, 3, 40);
    AddPoint(camera, 33, 44, 3, 60);
    camera.pictureWidth = 300;
    camera.pictureHeight = 100;
    camera.startTime = camera.endTime = 9;
    camera.cursor = 2;
    camera.forward = false;
    camera.Reset();
    EXPECT_EQ(camera.start, D3DXVECTOR3(150, 50, 0));
    EXPECT_EQ(camera.end, D3DXVECTOR3(150, 50, 0));
    EXPECT_EQ(camera.startScale, 1.0f);
    EXPECT_EQ(camera.endTime, 0.0f);
    EXPECT_EQ(camera.cursor, 0);
    EXPECT_TRUE(camera.forward);

    camera.mode.value = KRW_Camera::AlongPath;
    camera.Reset();
    EXPECT_EQ(camera.start, D3DXVECTOR3(11, 22, 0));
    EXPECT_EQ(camera.end, D3DXVECTOR3(11, 22, 0));
    EXPECT_FLOAT_EQ(camera.startScale, 0.4f);
    EXPECT_FLOAT_EQ(camera.endScale, 0.4f);
}

TEST_F(CameraTest, CopySharesThePointsAndTakesSettingsAndClock)
{
    KRW_Camera source;
    source.mode.value = KRW_Camera::AlongPath;
    source.zoom.SetValue(150);
    source.speed.SetValue(75);
    source.speed.total = 12.5f;
    source.speed.last = 3.0f;
    source.running = 1;
    source.viewWidth.SetValue(640);
    source.viewHeight.SetValue(360);
    DX_CamPathPnt* a = AddPoint(source, 1, 2, 3, 90);
    source.end = D3DXVECTOR3(5, 6, 0);
    source.endTime = 4;
    source.image.key = ResourceKey(L"C:\\pictures\\sky.png", 1234);

    KRW_Camera copy;
    Counter modeCounter;
    copy.mode.AddControl(&modeCounter);
    copy = source;
    EXPECT_EQ(modeCounter.count, 1);
    copy.mode.RemoveControl(&modeCounter);
    EXPECT_EQ(copy.mode.value, KRW_Camera::AlongPath);
    EXPECT_FLOAT_EQ(copy.zoom.cached, 1.5f);
    EXPECT_FLOAT_EQ(copy.speed.cached, 1.5f);
    EXPECT_FLOAT_EQ(copy.speed.total, 12.5f);
    EXPECT_FLOAT_EQ(copy.speed.last, 3.0f);
    EXPECT_EQ(copy.running.value, 1);
    EXPECT_EQ(copy.viewWidth.value, 640u);
    EXPECT_EQ(copy.viewHeight.value, 360u);
    ASSERT_EQ(copy.path.PointCount(), 1);
    EXPECT_EQ(copy.path.Point(0), a);
    EXPECT_EQ(copy.end, D3DXVECTOR3(5, 6, 0));
    EXPECT_EQ(copy.endTime, 4.0f);
    EXPECT_EQ(copy.image.key, source.image.key);

    std::unique_ptr<KRW_Camera> constructed(new KRW_Camera(source));
    EXPECT_EQ(constructed->path.Point(0), a);
    EXPECT_FLOAT_EQ(constructed->zoom.cached, 1.5f);
    constructed.reset();
    EXPECT_FLOAT_EQ(source.path.Point(0)->travelTime.value, 3.0f); // still alive in the source
}

void WriteCameraHeader(KR_IOF_Archive& a, const wchar_t* tag, int version)
{
    a->WriteWString(tag);
    a->WriteInt(version);
}

TEST_F(CameraTest, RoundTripOfTheNewestRecord)
{
    KRW_Camera saved;
    saved.mode.SetValue(KRW_Camera::AlongPath);
    saved.viewWidth.SetValue(800);
    saved.viewHeight.SetValue(450);
    AddPoint(saved, 1, 2, 3.5f, 80);
    AddPoint(saved, -4, 5.5f, 0.25f, 300);
    saved.path.Point(1)->value.z = 7;
    saved.zoom.SetValue(175);
    saved.speed.SetValue(20);
    saved.image.key = ResourceKey(L"C:\\pictures\\sky.png", 0x123456789LL);

    // Saving marks the image's stored bytes as used in the current document, so that a saved project keeps them.
    KR_DocResManager document;
    document.storedResources[saved.image.key].resize(1);
    SetCurrentDocument(&document);
    const std::vector<unsigned char> bytes = testsupport::SaveToBytes(saved);
    SetCurrentDocument(nullptr);
    ASSERT_EQ(document.savedImages.count(saved.image.key), 1u);
    EXPECT_EQ(document.savedImages[saved.image.key].size(), 1u);

    std::unique_ptr<KRW_Camera> loaded = testsupport::ReadBack<KRW_Camera>(bytes, &KRW_Camera::Read);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mode.value, KRW_Camera::AlongPath);
    EXPECT_EQ(loaded->viewWidth.value, 800u);
    EXPECT_EQ(loaded->viewHeight.value, 450u);
    EXPECT_EQ(loaded->zoom.value, 175u);
    EXPECT_FLOAT_EQ(loaded->zoom.cached, 1.75f);
    EXPECT_EQ(loaded->speed.value, 20u);
    EXPECT_FLOAT_EQ(loaded->speed.cached, 0.4f);
    ASSERT_EQ(loaded->path.PointCount(), 2);
    EXPECT_EQ(loaded->path.Point(1)->value, D3DXVECTOR3(-4, 5.5f, 7));
    EXPECT_EQ(loaded->path.Point(0)->travelTime.value, 3.5f);
    EXPECT_EQ(loaded->path.Point(1)->zoomPercent.value, 300u);
    EXPECT_EQ(loaded->image.key, saved.image.key);
    EXPECT_EQ(testsupport::SaveToBytes(*loaded), bytes);

    // The head of the record.
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"KRW_Camera", 3));
}

// Versions 1 and 2 store a running-or-still flag instead of mode, view size and points; version 1 has no image
// link. Any tag reads.
TEST_F(CameraTest, OlderRecordsTurnTheirFlagIntoAMode)
{
    const struct {
        int version;
        unsigned long flag;
        int mode;
    } cases[] = {{1, 1, 1}, {1, 0, 0}, {2, 5, 1}, {2, 0, 0}};
    for (const auto& c : cases) {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        WriteCameraHeader(a, L"Something", c.version);
        a->WriteULong(c.flag);
        a->WriteUInt(140);
        a->WriteUInt(100);
        if (c.version > 1) {
            a->WriteWString(L"old.jpg");
            a->WriteInt64(77);
        }
        a->WriteInt(0x5A5A); // what follows the record
        ArchiveReader reader(writer.Bytes());
        std::unique_ptr<KRW_Camera> camera = KRW_Camera::Read(reader.Archive());
        int after = 0;
        reader.Archive()->ReadInt(after);
        EXPECT_EQ(after, 0x5A5A) << c.version;
        EXPECT_EQ(camera->mode.value, c.mode) << c.version << " " << c.flag;
        EXPECT_EQ(camera->zoom.value, 140u);
        EXPECT_FLOAT_EQ(camera->speed.cached, 2.0f);
        EXPECT_EQ(camera->viewWidth.value, 0u);
        EXPECT_EQ(camera->path.PointCount(), 0);
        EXPECT_EQ(camera->image.key.name, c.version > 1 ? L"old.jpg" : L"common_res.dll");
    }
}

// A point count that the bytes cannot hold fails the archive and allocates nothing for it.
TEST_F(CameraTest, ImpossiblePointCountReadsNoPoints)
{
    for (int count : {-1, 0x40000000}) {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        WriteCameraHeader(a, L"KRW_Camera", 3);
        a->WriteULong(2);
        a->WriteUInt(10);
        a->WriteUInt(10);
        a->WriteInt(count);
        a->WriteInt(1);
        ArchiveReader reader(writer.Bytes());
        std::unique_ptr<KRW_Camera> camera = KRW_Camera::Read(reader.Archive());
        EXPECT_TRUE(reader.Archive().Failed()) << count;
        EXPECT_EQ(camera->path.PointCount(), 0) << count;
    }
}

} // namespace
