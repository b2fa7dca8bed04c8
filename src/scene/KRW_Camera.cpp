/*
 * Moves the slide camera and tells the render context what it sees. ApplyView records the picture
 * size, which Reset and NextKey need for their points, and passes on the layout. Update advances
 * the clock, asks NextKey for a new move once endTime is reached, and blends start and end into
 * the point it hands over. Move times are on the clock speed.total, not on the time given to
 * Update.
 */
#include "scene/KRW_Camera.h"

#include "archive/KR_IOF_Archive.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/TextureInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kPi = 3.1415927f;

// A travel time that is not finite counts as 0: the move is skipped instead of never ending.
float TravelSeconds(const DX_CamPathPnt& point)
{
    const float seconds = point.travelTime.value;
    return std::isfinite(seconds) ? seconds : 0.0f;
}

// A zoom of 0 percent counts as 100: a zero scale would collapse the picture.
float PointScale(const DX_CamPathPnt& point)
{
    return point.zoomPercent.value ? static_cast<float>(point.zoomPercent.value) * 0.01f : 1.0f;
}

// A visible size: the picture size divided by the zoom, truncated, at most the largest unsigned value; at least 1
// of a side of the picture (a picture one pixel high keeps its row).
std::uint32_t Divided(std::uint32_t size, float zoom)
{
    const double v = static_cast<double>(size) / static_cast<double>(zoom);
    // Divides in double and caps before the cast, because converting a value beyond the unsigned
    // range is undefined. A side of 1000 at zoom 1.2 gives 833.
    const std::uint32_t divided = v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    return size && !divided ? 1u : divided;
}

// Four fifths of a side of the picture, truncated; at least 1.
unsigned int FourFifths(std::uint32_t size)
{
    return size ? std::max(1u, static_cast<unsigned int>(size * 0.8)) : 0u;
}

} // namespace

KRW_Camera::KRW_Camera()
{
    mode.NotifyChanged(nullptr);
}

KRW_Camera::KRW_Camera(const KRW_Camera& other) : KRW_Camera()
{
    *this = other;
}

KRW_Camera& KRW_Camera::operator=(const KRW_Camera& other)
{
    if (this == &other)
        return *this;
    mode = other.mode;
    zoom = other.zoom;
    speed = other.speed;
    running = other.running;
    image = other.image;
    viewWidth = other.viewWidth;
    viewHeight = other.viewHeight;
    path = other.path;
    start = other.start;
    end = other.end;
    startScale = other.startScale;
    endScale = other.endScale;
    startTime = other.startTime;
    endTime = other.endTime;
    pictureWidth = other.pictureWidth;
    pictureHeight = other.pictureHeight;
    cursor = other.cursor;
    forward = other.forward;
    return *this;
}

void KRW_Camera::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KRW_Camera", 3);
    archive->WriteULong(static_cast<unsigned long>(mode.value));
    archive->WriteUInt(viewWidth.value);
    archive->WriteUInt(viewHeight.value);
    archive->WriteInt(path.PointCount());
    for (const CameraPath::PointHandle& point : path.points) {
        // A null handle still writes a default point, so the records that follow the count stay in
        // step with the list.
        if (point.Get())
            point->Save(archive);
        else
            DX_CamPathPnt().Save(archive);
    }
    archive->WriteUInt(zoom.value);
    archive->WriteUInt(speed.value);
    WriteUsedImageLink(archive, image);
}

bool KRW_Camera::Load(KR_IOF_Archive& archive, int version)
{
    // Records up to version 2 start with one moving flag instead of mode, view size and points;
    // non-zero becomes RandomPan. Version 1 also ends without the image link.
    if (version > 2) {
        unsigned long storedMode = 0;
        unsigned int width = 0, height = 0;
        archive->ReadULong(storedMode);
        archive->ReadUInt(width);
        archive->ReadUInt(height);
        mode.Assign(static_cast<int>(storedMode));
        viewWidth.Assign(width);
        viewHeight.Assign(height);
        ReadCamPathPoints(archive, path.points);
    } else {
        unsigned long moving = 0;
        archive->ReadULong(moving);
        mode.SetValue(moving ? RandomPan : Still);
    }
    unsigned int storedZoom = 0, storedSpeed = 0;
    archive->ReadUInt(storedZoom);
    archive->ReadUInt(storedSpeed);
    zoom.SetValue(storedZoom);
    speed.SetValue(storedSpeed);
    if (version > 1)
        ReadImageFileLink(archive, image);
    return true;
}

std::unique_ptr<KRW_Camera> KRW_Camera::Read(KR_IOF_Archive& archive)
{
    std::wstring tag;
    int version = 0;
    archive->ReadWString(tag);
    archive->ReadInt(version);
    auto camera = std::make_unique<KRW_Camera>();
    camera->Load(archive, version);
    return camera;
}

float KRW_Camera::EffectiveZoom() const
{
    return zoom.cached > 0.0f ? zoom.cached : 1.0f;
}

void KRW_Camera::Reset()
{
    startTime = endTime = 0.0f;
    startScale = endScale = 1.0f;
    start = end = D3DXVECTOR3(static_cast<float>(pictureWidth) * 0.5f, static_cast<float>(pictureHeight) * 0.5f, 0);
    cursor = 0;
    forward = true;
    if (mode.value == AlongPath && path.PointCount() > 0) {
        if (const DX_CamPathPnt* first = path.Point(0)) {
            // Start and end coincide, so the view rests here until NextKey finds a move. With a
            // single point it stays, since NextKey needs two.
            start = end = first->value;
            startScale = endScale = PointScale(*first);
        }
    }
}

void KRW_Camera::Update(float now)
{
    // The clock runs in every mode, even while the camera is off. Reset sets the move times to 0
    // but not this clock, so the next moving update picks a new move at once.
    speed.Advance(now);
    const float total = speed.total;
    D3DXVECTOR3 point(0, 0, 0);
    float zoomArg = 1.0f;
    bool moving = false;
    if (mode.value != Still && running.value == 1) {
        moving = true;
        if (total >= endTime)
            NextKey(total);
        const float duration = endTime - startTime;
        // Half-cosine easing: a quarter of the way through the time t is about 0.146, halfway 0.5,
        // and it nears 1 at the end. A move without duration gives t = 0 and shows start for this
        // frame; the next update goes on from end.
        const float t = duration > 0.0f ? (1.0f - std::cos(WrapRadians((total - startTime) * kPi / duration))) / 2.0f : 0.0f;
        point = start + (end - start) * t;
        // For a random pan the zoom argument stays 1, because ApplyView has already divided the
        // visible size by the zoom.
        if (mode.value == AlongPath && path.PointCount() >= 2)
            zoomArg = startScale + (endScale - startScale) * t;
    }
    if (RenderContext* context = CurrentRenderContext())
        context->SetCamera(pictureWidth, pictureHeight, D3DXVECTOR2(point.x, point.y), zoomArg, moving);
}

void KRW_Camera::NextKey(float now)
{
    // A move begins where the last one ended, which keeps the view from jumping. It is timed from
    // the present clock, so a late frame delays the path instead of shortening the next move.
    start = end;
    startScale = endScale;
    startTime = now;
    if (mode.value == RandomPan) {
        // Half of the random choices are pauses: end is left equal to start, so the view rests for
        // half a second.
        if (std::rand() % 2 == 0) {
            endTime = startTime + 0.5f; // a pause
            return;
        }
        const float z = EffectiveZoom();
        const float r1 = Random01();
        const float r2 = Random01();
        // Keeps the visible part inside the picture for zooms of 1 or more. With width 1200 and z
        // = 1.2 the visible width is 1000, and x runs from 500 to 700 as r1 goes from 1 to 0, so
        // the edges just touch.
        end.x = ((1.0f - z) * (r1 * 2.0f - 1.0f) / z + 1.0f) * static_cast<float>(pictureWidth) * 0.5f;
        end.y = ((r2 * 2.0f - 1.0f) * (1.0f - z) / z + 1.0f) * static_cast<float>(pictureHeight) * 0.5f;
        endTime = Random01() * 2.0f + 5.0f + startTime;
        return;
    }
    if (mode.value != AlongPath)
        return;
    const int count = path.PointCount();
    // endTime is left at or before startTime, so Update sees no duration, shows the resting point
    // and asks again next frame.
    if (count < 2 || cursor < 0 || cursor >= count)
        return;
    if (!forward && cursor == 0)
        forward = true;
    if (forward) {
        // The travel time of a stretch is stored at its lower-numbered point: going from 1 to 2
        // uses point 1, and going back from 2 to 1 uses point 1 as well.
        const DX_CamPathPnt* leaving = path.Point(cursor);
        endTime = (leaving ? TravelSeconds(*leaving) : 0.0f) + now;
        ++cursor;
    } else {
        --cursor;
        const DX_CamPathPnt* target = path.Point(cursor);
        endTime = (target ? TravelSeconds(*target) : 0.0f) + now;
    }
    if (cursor >= count) {
        // Past the last point: turn back toward the second-to-last.
        forward = false;
        cursor = count - 2;
        const DX_CamPathPnt* target = path.Point(cursor);
        endTime = (target ? TravelSeconds(*target) : 0.0f) + startTime;
    }
    // The start of the path turns the direction again. Three points are visited as 0, 1, 2, 1, 0,
    // 1; with two points, the turn at the end lands here directly.
    if (cursor == 0)
        forward = true;
    // For a null point end keeps its old value, so the view stands still for that stretch.
    if (const DX_CamPathPnt* target = path.Point(cursor)) {
        end = target->value;
        endScale = PointScale(*target);
    }
}

void KRW_Camera::ApplyView(const QuadRect& view, const TextureInfo& picture, int picturePosition, bool keepArea)
{
    pictureWidth = picture.width;
    pictureHeight = picture.height;
    std::uint32_t visibleWidth = pictureWidth;
    std::uint32_t visibleHeight = pictureHeight;
    // A PictureAsIs layout shows the whole picture whatever the mode; the off-screen pass of
    // KR_2D_Light relies on this.
    if (running.value != 0 && picturePosition != PictureAsIs) {
        if (mode.value == RandomPan) {
            const float z = EffectiveZoom();
            visibleWidth = Divided(pictureWidth, z);
            visibleHeight = Divided(pictureHeight, z);
        } else if (mode.value == AlongPath) {
            visibleWidth = viewWidth.value;
            visibleHeight = viewHeight.value;
        }
    }
    if (RenderContext* context = CurrentRenderContext())
        context->SetLayout(view, pictureWidth, pictureHeight, visibleWidth, visibleHeight, picturePosition, keepArea);
}

void KRW_Camera::SetViewSize(std::uint32_t width, std::uint32_t height)
{
    viewWidth.SetValue(FourFifths(width));
    viewHeight.SetValue(FourFifths(height));
}
