/*
 * Plays slides of a project held in memory and measures what that costs. PlayDamagedCopy loads one
 * copy, plays a single slide and reports time, primitives, heap use and a COM error if one was
 * thrown. FindEffectSlides plays all slides of a project in order and records in the layout which
 * slide first used each stored effect, picture and mesh. Both go through PlaySlide, and both must
 * drop the show, then the current document, then the document itself.
 */
#include "DamagedPlay.h"

#include "AllocationCounter.h"
#include "DrawCounter.h"

#include "archive/ArchiveText.h"
#include "archive/document/KR_DocResManager.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "scene/ProjectLoader.h"

#include <d3d9.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace testsupport {
namespace {

// Waits until the device has drawn what it was given, so that the drawing is timed where it was asked for.
void Finish(IDirect3DDevice9* device)
{
    IDirect3DQuery9* query = nullptr;
    if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)))
        return;
    query->Issue(D3DISSUE_END);
    // S_FALSE means the device is still busy. The flush flag sends the queued commands on, without
    // which the wait might never end. An error code, such as that of a lost device, ends the loop
    // too.
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
        Sleep(0);
    query->Release();
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Makes the slide's runtime objects, starts it, moves it on and draws it at slide times 0.1 and 0.6 s, the drawing
// timed into drawSeconds and its primitives counted.
void PlaySlide(IDirect3DDevice9* device, KR_SlideContainer& slide, CopyOutcome& outcome)
{
    slide.SetPictureMode(1);
    slide.CreateRuntimeObjects();
    slide.Start();
    // Made after the slide has started, so primitives are counted over the two frames alone.
    DrawCounter drawn(device);
    const float times[kDamagedPlayFrames] = {0.1f, 0.6f};
    for (float t : times) {
        slide.Update(t);
        // The clock starts after Update, so moving the slide on is not part of the drawing time.
        const auto drawnAt = std::chrono::steady_clock::now();
        device->BeginScene();
        slide.Render();
        device->EndScene();
        Finish(device);
        outcome.drawSeconds += Seconds(drawnAt);
    }
    outcome.primitives += drawn.Primitives();
}

// Whether the document has made a texture or mesh of the key's stored bytes.
bool MadeOf(const KR_DocResManager& document, const ResourceKey& key)
{
    // A record may exist with no texture or vertices in it, so finding the key is not enough.
    const auto picture = document.pictureRecords.find(key);
    const auto frames = document.frameRecords.find(key);
    const auto mesh = document.meshes.find(key);
    return (picture != document.pictureRecords.end() && !picture->second.textures.empty()) ||
           (frames != document.frameRecords.end() && !frames->second.textures.empty()) ||
           (mesh != document.meshes.end() && mesh->second.vertexCount);
}

// The stored pictures and meshes the document has made by now, not yet marked, are the slide's.
void MarkMadePictures(const KR_DocResManager& document, const ProjectBytes& bytes, std::size_t slide,
                      ProjectLayout& layout)
{
    for (const auto& [key, records] : document.storedResources) {
        if (!MadeOf(document, key))
            continue;
        // Stored bytes are matched by content: the sizes are compared first, which keeps
        // std::equal within both ranges. A picture stored twice with the same bytes is marked in
        // both places, and one that already has a slide keeps it.
        for (const StoredResource& record : records)
            for (ProjectLayout::Stored& picture : layout.pictures)
                if (picture.slide < 0 && picture.end - picture.at == static_cast<std::size_t>(record.Size()) &&
                    std::equal(record.Data(), record.Data() + record.Size(),
                               bytes.begin() + static_cast<std::ptrdiff_t>(picture.at)))
                    picture.slide = static_cast<int>(slide);
    }
}

} // namespace

CopyOutcome PlayDamagedCopy(IDirect3DDevice9* device, const ProjectBytes& copy, std::size_t slide)
{
    CopyOutcome outcome;
    // The peak is global and must start from the present heap, or an earlier copy's peak would be
    // reported for this one.
    ResetHeapPeak();
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<KR_DocResManager> document;
    std::unique_ptr<KR_SlideShow_Light> show;
    try {
        show = LoadProjectBytes(copy.data(), copy.size(), document);
        if (show && !show->Slides().empty()) {
            // A copy may load with fewer slides than expected, so the index is held to the last
            // one: slide 5 of 3 plays slide 2. The check for an empty list above keeps size() - 1
            // from wrapping.
            KR_SlideContainer& played = *show->Slides()[std::min(slide, show->Slides().size() - 1)];
            PlaySlide(device, played, outcome);
            played.ReleaseRuntimeObjects();
        }
        // Reached whenever no exception was thrown, so it is also set when the copy gave no show
        // or no slides.
        outcome.played = true;
    } catch (const ComResultError& error) {
        outcome.error = static_cast<unsigned long>(error.Result());
    }
    outcome.seconds = Seconds(started);
    // Read while show and document still exist, so the figure includes what they hold.
    outcome.heapAfter = HeapBytes();
    outcome.peakHeap = PeakHeapBytes();
    // The show goes first, while its document is still there, and the current document is cleared
    // before the object behind it is deleted.
    show.reset();
    SetCurrentDocument(nullptr);
    document.reset();
    return outcome;
}

void FindEffectSlides(IDirect3DDevice9* device, const ProjectBytes& bytes, ProjectLayout& layout)
{
    std::unique_ptr<KR_DocResManager> document;
    std::unique_ptr<KR_SlideShow_Light> show = LoadProjectBytes(bytes.data(), bytes.size(), document);
    for (std::size_t i = 0; show && i < show->Slides().size(); ++i) {
        KR_SlideContainer& slide = *show->Slides()[i];
        CopyOutcome ignored;
        PlaySlide(device, slide, ignored);
        // Effects made by earlier slides may still be in the document; the test for slide < 0
        // below keeps the first slide that was found for them.
        for (const auto& [key, effect] : document->effects) {
            const auto stored = document->storedResources.find(key);
            if (!effect || stored == document->storedResources.end() || stored->second.empty())
                continue;
            const StoredResource& record = stored->second.back();
            const unsigned char* data = record.Data();
            // The search starts behind the show's own data. If nothing is found, the position is
            // the size of the bytes, where no effect can begin.
            const auto found = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(layout.showEnd), bytes.end(),
                                           data, data + record.Size());
            const std::size_t at = static_cast<std::size_t>(found - bytes.begin());
            for (ProjectLayout::Effect& known : layout.effects)
                if (known.at == at && known.slide < 0) {
                    // The record's size now gives the effect's real end, and shader positions
                    // without 4 bytes before it are dropped. With an end of 1200, a shader at 1196
                    // stays and one at 1197 goes.
                    known.slide = static_cast<int>(i);
                    known.end = at + static_cast<std::size_t>(record.Size());
                    known.shaders.erase(std::remove_if(known.shaders.begin(), known.shaders.end(),
                                                       [&](std::size_t shader) { return shader + 4 > known.end; }),
                                        known.shaders.end());
                }
        }
        // Looked up before the slide's runtime objects are released, while what it made is still
        // in use.
        MarkMadePictures(*document, bytes, i, layout);
        slide.ReleaseRuntimeObjects();
    }
    show.reset();
    SetCurrentDocument(nullptr);
    document.reset();
}

} // namespace testsupport
