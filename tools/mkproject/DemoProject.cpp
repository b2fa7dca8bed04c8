#include "DemoProject.h"

#include "support/MemoryWriteStream.h"

#include "archive/KR_DocResManager.h"
#include "archive/NamedData.h"
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"
#include "scene/KRW_Camera.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "sound/KR_AudioFile.h"

#include <d3dx9math.h>

#include <memory>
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
    int picture;                   // index into the pictures
    bool flight;                   // a through-space layer over the picture
    float fadeIn, hold, fadeOut;   // seconds
    int cameraMode;
    unsigned zoomPercent;          // the random pan's zoom
    std::vector<PathStop> path;    // the path mode's camera points
};

// Along the path the view is 0.8 of the picture, so a point's view stays inside the picture while its distance
// from the centre is at most 0.5 - 0.4 / zoom of the picture's size.
const SlideDesign kSlides[kDemoSlideCount] = {
    {L"Dusk", 0, false, 1.5f, 9.0f, 1.5f, KRW_Camera::Still, 120, {}},
    {L"Nebula", 1, false, 1.5f, 11.0f, 1.5f, KRW_Camera::RandomPan, 125, {}},
    {L"Lagoon", 2, false, 1.5f, 12.0f, 1.5f, KRW_Camera::AlongPath, 120,
     {{0.42f, 0.45f, 5.0f, 100}, {0.60f, 0.56f, 4.0f, 125}, {0.50f, 0.40f, 6.0f, 110}}},
    {L"Flight", 1, true, 1.5f, 12.0f, 1.5f, KRW_Camera::Still, 100, {}},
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

// Stores compiled effect bytes in the document under a module link, as the player's own resources are named.
void FileEffect(KR_DocResManager& document, int id, const std::vector<unsigned char>& bytes)
{
    StoredResource record(id, L"common_res.dll");
    record.SetData(bytes.data(), static_cast<int>(bytes.size()));
    document.storedResources[KR_HLSLEffectFile(id, L"common_res.dll").Key()] = {record};
}

// Stars rushing at the viewer out of the whole picture, turning slowly about its middle, with a soft blue glow.
KR_ABObj_Constructor* FlightLayer(const KR_ImageFileLink& star, const DemoPicture& picture)
{
    auto* layer = new ZEL_ThroughSpaceCtrl();
    layer->name = L"Flight";
    const float width = static_cast<float>(picture.width), height = static_cast<float>(picture.height);
    MediaQuad& region = layer->emitter.geometry.region;
    region.corners[1].value = D3DXVECTOR3(0.0f, height, 0.0f);
    region.corners[2].value = D3DXVECTOR3(width, 0.0f, 0.0f);
    region.corners[3].value = D3DXVECTOR3(width, height, 0.0f);
    layer->centre.value = D3DXVECTOR3(width * 0.5f, height * 0.5f, 0.0f);
    layer->emitter.counter.rate.SetValue(400);  // 80 stars a second
    layer->rotationSpeed.SetValue(15);          // 6 degrees a second
    layer->simulationSpeed.SetValue(100);
    ParticleSettings& settings = layer->settings;
    settings.textureName.SetValue(L"Star");
    settings.textureLink.value.links.push_back(star);
    settings.textureLink.value.currentName = star.key.name;
    settings.textureLink.value.currentStamp = star.key.stamp;
    settings.effectLink = KR_HLSLEffectFile(185, L"common_res.dll");
    settings.size.SetValue(10);
    settings.blendMode.SetValue(1);
    settings.opacityEnvelope.fadeInEnd.SetValue(20);
    settings.sizeVariation.SetValue(50);
    settings.glowMode.SetValue(1);
    settings.glowColour.SetValue(0xFFB060);  // light blue (COLORREF)
    settings.glowBrightness.SetValue(60);    // 1.2
    return layer;
}

} // namespace

std::vector<unsigned char> BuildDemoProject(const std::vector<DemoPicture>& pictures,
                                            const DemoParticleAssets& assets, const std::vector<DemoTrack>& tracks)
{
    if (pictures.size() != kDemoPictureCount)
        throw std::invalid_argument("the demo show takes one picture per slide");
    if (assets.particle.bytes.empty() || assets.particleEffect.empty() || assets.blurEffect.empty())
        throw std::invalid_argument("the flight needs its particle picture and both effects");

    // The pictures are filed in the project's own store; saving the slides marks them for the document block.
    KR_DocResManager document;
    SetCurrentDocument(&document);
    std::vector<KR_ImageFileLink> links;
    for (const DemoPicture& picture : pictures) {
        StoredResource record(picture.name);
        record.SetData(picture.bytes.data(), static_cast<int>(picture.bytes.size()));
        links.push_back(document.ImportImage(record));
    }
    StoredResource starRecord(assets.particle.name);
    starRecord.SetData(assets.particle.bytes.data(), static_cast<int>(assets.particle.bytes.size()));
    const KR_ImageFileLink star = document.ImportImage(starRecord);
    FileEffect(document, 185, assets.particleEffect);
    FileEffect(document, 202, assets.blurEffect);

    KR_SlideShow_Light show;
    for (int i = 0; i < kDemoSlideCount; ++i) {
        const SlideDesign& design = kSlides[i];
        const DemoPicture& picture = pictures[static_cast<std::size_t>(design.picture)];
        const KR_ImageFileLink& link = links[static_cast<std::size_t>(design.picture)];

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
        // A slide saves the descriptions of its runtime objects.
        if (design.flight) {
            const std::unique_ptr<KR_ABObj_Constructor> flight(FlightLayer(star, picture));
            slide->layers.emplace_back(flight->CreateObject());
        }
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
