#include "DemoProject.h"

#include "support/MemoryWriteStream.h"

#include "archive/KR_DocResManager.h"
#include "archive/NamedData.h"
#include "scene/KRW_Camera.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "sound/KR_AudioFile.h"

#include <d3dx9math.h>

#include <stdexcept>

namespace mkproject {

namespace {

// A camera point as fractions of the picture size, with its travel time (s) and zoom (percent).
struct PathStop {
    float x, y;
    float travelTime;
    unsigned zoomPercent;
};

struct SlideDesign {
    const wchar_t* name;
    float fadeIn, hold, fadeOut;   // seconds
    int cameraMode;
    unsigned zoomPercent;          // the random pan's zoom
    std::vector<PathStop> path;    // the path mode's camera points
};

// Along the path the view is 0.8 of the picture, so a point's view stays inside the picture while its distance
// from the centre is at most 0.5 - 0.4 / zoom of the picture's size.
const SlideDesign kSlides[kDemoSlideCount] = {
    {L"Dusk", 1.5f, 9.0f, 1.5f, KRW_Camera::Still, 120, {}},
    {L"Nebula", 1.5f, 11.0f, 1.5f, KRW_Camera::RandomPan, 125, {}},
    {L"Lagoon", 1.5f, 12.0f, 1.5f, KRW_Camera::AlongPath, 120,
     {{0.42f, 0.45f, 5.0f, 100}, {0.60f, 0.56f, 4.0f, 125}, {0.50f, 0.40f, 6.0f, 110}}},
};

void DesignCamera(KRW_Camera& camera, const SlideDesign& design, const DemoPicture& picture)
{
    camera.mode.SetValue(design.cameraMode);
    camera.zoom.SetValue(design.zoomPercent);
    camera.SetViewSize(picture.width, picture.height);
    for (const PathStop& stop : design.path) {
        const D3DXVECTOR3 position(stop.x * static_cast<float>(picture.width),
                                   stop.y * static_cast<float>(picture.height), 0.0f);
        DX_CamPathPnt* point = camera.path.AddPoint(position, nullptr);
        point->travelTime.SetValue(stop.travelTime);
        point->zoomPercent.SetValue(stop.zoomPercent);
    }
}

} // namespace

std::vector<unsigned char> BuildDemoProject(const std::vector<DemoPicture>& pictures,
                                            const std::vector<DemoTrack>& tracks)
{
    if (pictures.size() != kDemoSlideCount)
        throw std::invalid_argument("the demo show takes one picture per slide");

    // The pictures are filed in the project's own store; saving the slides marks them for the document block.
    KR_DocResManager document;
    SetCurrentDocument(&document);
    KR_SlideShow_Light show;
    for (int i = 0; i < kDemoSlideCount; ++i) {
        const SlideDesign& design = kSlides[i];
        const DemoPicture& picture = pictures[static_cast<std::size_t>(i)];
        StoredResource record(picture.name);
        record.SetData(picture.bytes.data(), static_cast<int>(picture.bytes.size()));
        const KR_ImageFileLink link = document.ImportImage(record);

        auto* light = new KR_2D_Light();
        // Taken without notification: there is no device here to lay the picture out with.
        light->image.key = link.key;
        DesignCamera(light->camera, design, picture);

        auto* slide = new KR_SlideContainer();
        slide->name.SetValue(design.name);
        slide->fadeIn.SetValue(design.fadeIn);
        slide->hold.SetValue(design.hold);
        slide->fadeOut.SetValue(design.fadeOut);
        slide->root.SetObject(light);
        show.slides.emplace_back(slide);
    }
    // The tracks' bytes travel in the project: no machine has the author's files.
    for (const DemoTrack& track : tracks) {
        auto* file = new KR_AudioFile();
        file->name = track.name;
        file->data.name = track.name;
        file->data.SetData(track.bytes.data(), static_cast<int>(track.bytes.size()));
        show.playList.emplace_back(file);
    }

    testsupport::ArchiveWriter writer;
    writer.Stream().WriteWString(kProjectHeaderText);
    writer.Stream().WriteULong(kProjectHeaderValue);
    show.Save(writer.Archive());
    document.Save(writer.Archive());
    SetCurrentDocument(nullptr);
    return writer.Bytes();
}

} // namespace mkproject
