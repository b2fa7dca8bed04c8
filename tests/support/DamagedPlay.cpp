#include "DamagedPlay.h"

#include "AllocationCounter.h"

#include "archive/ArchiveText.h"
#include "archive/KR_DocResManager.h"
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
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
        Sleep(0);
    query->Release();
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

CopyOutcome PlayDamagedCopy(IDirect3DDevice9* device, const ProjectBytes& copy, std::size_t slide)
{
    CopyOutcome outcome;
    ResetHeapPeak();
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<KR_DocResManager> document;
    std::unique_ptr<KR_SlideShow_Light> show;
    try {
        show = LoadProjectBytes(copy.data(), copy.size(), document);
        if (show && !show->Slides().empty()) {
            KR_SlideContainer& played = *show->Slides()[std::min(slide, show->Slides().size() - 1)];
            played.SetPictureMode(1);
            played.CreateRuntimeObjects();
            played.Start();
            for (float t : {0.1f, 0.6f}) {
                played.Update(t);
                const auto drawn = std::chrono::steady_clock::now();
                device->BeginScene();
                played.Render();
                device->EndScene();
                Finish(device);
                outcome.drawSeconds += Seconds(drawn);
            }
            played.ReleaseRuntimeObjects();
        }
        outcome.played = true;
    } catch (const ComResultError& error) {
        outcome.error = static_cast<unsigned long>(error.Result());
    }
    outcome.seconds = Seconds(started);
    outcome.heapAfter = HeapBytes();
    outcome.peakHeap = PeakHeapBytes();
    show.reset();
    SetCurrentDocument(nullptr);
    document.reset();
    return outcome;
}

} // namespace testsupport
