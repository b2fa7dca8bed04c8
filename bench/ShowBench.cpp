// The player's frame benchmark: the application itself in its test mode, its window resized to the asked size,
// playing the embedded demo show. After the splash, the project load and the warm-up frames it times a fixed
// number of frames. The show's clock advances by a fixed step per frame, so that every run draws the same slides,
// fades and camera moves whatever the frame rate. With --music off the show's play list is emptied at its load.
#include "BenchReport.h"

#include "app/SaverSystem.h"
#include "app/ZererScreensaver.h"
#include "app/Startup.h"
#include "archive/KR_DocResManager.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "sound/KR_AudioFile.h"

#include <windows.h>
#include <gdiplus.h>

#include <cstdio>

namespace {

class TestModeSystem : public SaverSystem {
public:
    const wchar_t* CommandLine() override { return L"velmora.scr /t"; }
};

class BenchSaver : public CZererScreensaver {
public:
    explicit BenchSaver(const bench::Options& options) : options_(options) {}

    void ResizeWindow()
    {
        if (m_saverWindow)
            bench::SetClientSize(m_saverWindow, options_.width, options_.height);
    }

    bool Finished() const { return finished_; }

    HRESULT Draw() override
    {
        if (finished_)
            return S_OK;
        if (!m_currentScene || !m_currentScene->loaded) {
            // The splash, then the project load.
            const HRESULT hr = CZererScreensaver::Draw();
            if (m_errorFlag)
                End("the project could not be loaded");
            return hr;
        }
        if (shown_ == options_.warmup)
            clock_.Start();
        if (shown_ == options_.warmup + options_.frames) {
            const double seconds = clock_.Stop();
            finished_ = true;
            bench::Report("show", options_, clock_, seconds,
                          bench::DeviceText(m_device, m_units[0].presentParams, m_units[0].behaviour));
            End(nullptr);
            return S_OK;
        }
        m_appTime = static_cast<float>(shown_) * options_.step;
        ++shown_;
        const HRESULT hr = CZererScreensaver::Draw();
        if (options_.slides)
            ReportSlideChange();
        return hr;
    }

protected:
    std::unique_ptr<KR_SlideShow_Light> LoadShow(std::unique_ptr<KR_DocResManager>& document) override
    {
        std::unique_ptr<KR_SlideShow_Light> show = CZererScreensaver::LoadShow(document);
        if (show && !options_.music)
            show->playList.clear();
        return show;
    }

private:
    // One line per slide change: the frame, the show time, the slide that starts and the working set after its
    // first frame.
    void ReportSlideChange()
    {
        const KR_SlideShow_Light* show = m_currentScene ? m_currentScene->show.get() : nullptr;
        const KR_SlideContainer* slide = show ? show->CurrentSlide() : nullptr;
        if (!slide || slide == lastSlide_)
            return;
        lastSlide_ = slide;
        std::size_t index = 0;
        while (index < show->Slides().size() && show->Slides()[index].Get() != slide)
            ++index;
        std::printf("slide frame=%d t=%.2f index=%u ws_kib=%lu peak_kib=%lu\n", shown_, m_appTime,
                    static_cast<unsigned>(index), static_cast<unsigned long>(bench::WorkingSetKiB()),
                    static_cast<unsigned long>(bench::PeakWorkingSetKiB()));
        std::fflush(stdout);
    }

    void End(const char* failure)
    {
        if (failure)
            std::fprintf(stderr, "show: %s\n", failure);
        PostMessageW(m_saverWindow, WM_CLOSE, 0, 0);
    }

    bench::Options options_;
    bench::FrameClock clock_;
    int shown_ = 0;
    bool finished_ = false;
    const KR_SlideContainer* lastSlide_ = nullptr;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    bench::Options options;
    if (!bench::ParseOptions(argc, argv, options))
        return 2;
    RunStartupInitialisers();
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR gdiplus = 0;
    Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr);

    TestModeSystem system;
    BenchSaver saver(options);
    saver.SetSystem(&system);
    saver.Setup(GetModuleHandleW(nullptr));
    // The device is made by the saver loop, for the window's client size at that moment.
    saver.ResizeWindow();
    saver.RunSaver();
    if (!saver.Finished()) {
        std::fprintf(stderr, "show: the saver ended before the timed frames were drawn\n");
        return 1;
    }
    return 0;
}
