// The player's frame benchmark: the application itself in its test mode, its window resized to the asked size,
// playing the embedded demo show. After the splash, the project load and the warm-up frames it times a fixed
// number of frames. The show's clock advances by a fixed step per frame, so that every run draws the same slides,
// fades and camera moves whatever the frame rate. With --music off the show's play list is emptied at its load.
// Besides the totals it prints, per slide of the show, the timed frames that slide drew with their wall and
// processor time and the wall time of its first frame, the frame that switched to it ("slide" lines, in play
// order).
#include "BenchReport.h"

#include "app/SaverSystem.h"
#include "app/ZererScreensaver.h"
#include "app/Startup.h"
#include "archive/document/KR_DocResManager.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "sound/KR_AudioFile.h"

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class TestModeSystem : public SaverSystem {
public:
    const wchar_t* CommandLine() override { return L"velmora.scr /t"; }
};

// The timed frames of one slide: a span runs from the start of the slide's first frame to the start of the frame
// in which the show switches to the next slide, so that each slide's start is counted with it.
struct SlideSpan {
    const KR_SlideContainer* slide = nullptr;
    int frames = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    double firstSeconds = 0; // the longest first frame of the slide's spans
};

class SlideTable {
public:
    // Before a timed frame that draws the show at time t.
    void BeforeFrame(const KR_SlideShow_Light* show, float t)
    {
        const KR_SlideContainer* slide = show ? show->CurrentSlide() : nullptr;
        if (slide && show->Slides().size() >= 2 &&
            KR_SlideShow_Light::SlideEnded(t - show->slideStartTime, slide->FadeIn(), slide->Hold(), slide->FadeOut(),
                                           slide->Stays()))
            slide = nullptr; // this frame starts the next slide
        if (open_ && frames_ == 1)
            firstSeconds_ = clock_.Stop();
        if (open_ && slide != current_) {
            Close();
        }
        if (!open_) {
            clock_.Start();
            open_ = true;
            current_ = slide;
            slideKnown_ = slide != nullptr;
        }
        ++frames_;
    }

    // After the frame: the slide it drew, when the span did not know it yet.
    void AfterFrame(const KR_SlideShow_Light* show)
    {
        if (!slideKnown_ && show) {
            current_ = show->CurrentSlide();
            slideKnown_ = true;
        }
    }

    void Close()
    {
        if (!open_)
            return;
        const double seconds = clock_.Stop();
        if (frames_ == 1)
            firstSeconds_ = seconds;
        SlideSpan* span = nullptr;
        for (SlideSpan& s : spans_)
            if (s.slide == current_)
                span = &s;
        if (!span) {
            spans_.emplace_back();
            span = &spans_.back();
            span->slide = current_;
        }
        span->frames += frames_;
        span->seconds += seconds;
        span->cpuSeconds += clock_.CpuSeconds();
        span->firstSeconds = std::max(span->firstSeconds, firstSeconds_);
        firstSeconds_ = 0;
        frames_ = 0;
        open_ = false;
    }

    // One line per slide, in the order of the show: "slide index=.. frames=.. seconds=.. fps=.. cpu_ms=..
    // first_ms=.. name=..", the name running to the end of the line.
    void Print(const KR_SlideShow_Light* show) const
    {
        if (!show)
            return;
        const auto& slides = show->Slides();
        for (std::size_t i = 0; i < slides.size(); ++i) {
            for (const SlideSpan& span : spans_) {
                if (span.slide != slides[i].Get() || span.frames == 0)
                    continue;
                const std::wstring& wide = slides[i]->name.GetValue();
                std::string name(wide.begin(), wide.end());
                for (char& c : name)
                    if (c == ' ' || static_cast<unsigned char>(c) >= 0x80)
                        c = '_';
                std::printf("slide index=%u frames=%d seconds=%.3f fps=%.1f cpu_ms=%.3f first_ms=%.1f name=%s\n",
                            static_cast<unsigned>(i + 1), span.frames, span.seconds,
                            span.seconds > 0 ? span.frames / span.seconds : 0.0,
                            1000.0 * span.cpuSeconds / span.frames, 1000.0 * span.firstSeconds, name.c_str());
            }
        }
        std::fflush(stdout);
    }

private:
    std::vector<SlideSpan> spans_;
    bench::FrameClock clock_;
    const KR_SlideContainer* current_ = nullptr;
    int frames_ = 0;
    double firstSeconds_ = 0;
    bool open_ = false;
    bool slideKnown_ = false;
};

class BenchSaver : public CZererScreensaver {
public:
    // A start is reached in warm-up steps of at most a quarter second, so that the show passes every slide on the
    // way as it would (it moves on by at most one slide a frame).
    explicit BenchSaver(const bench::Options& options)
        : options_(options), warmup_(std::max(options.warmup, static_cast<int>(std::ceil(options.start / 0.25f))))
    {
    }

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
        if (shown_ == warmup_)
            clock_.Start();
        if (shown_ == warmup_ + options_.frames) {
            slides_.Close();
            const double seconds = clock_.Stop();
            finished_ = true;
            bench::Report("show", options_, clock_, seconds,
                          bench::DeviceText(m_device, m_units[0].presentParams, m_units[0].behaviour));
            slides_.Print(m_currentScene->show.get());
            End(nullptr);
            return S_OK;
        }
        const bool timed = shown_ >= warmup_;
        m_appTime = ShowTime(shown_);
        ++shown_;
        if (timed)
            slides_.BeforeFrame(m_currentScene->show.get(), m_appTime);
        const HRESULT hr = CZererScreensaver::Draw();
        if (timed)
            slides_.AfterFrame(m_currentScene->show.get());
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
        std::printf("memory frame=%d t=%.2f index=%u ws_kib=%lu peak_kib=%lu\n", shown_, m_appTime,
                    static_cast<unsigned>(index), static_cast<unsigned long>(bench::WorkingSetKiB()),
                    static_cast<unsigned long>(bench::PeakWorkingSetKiB()));
        std::fflush(stdout);
    }

    // Without a start the show runs at the step from the first frame. With one, the warm-up frames reach it in even
    // steps and the timed frames go on at the step from there.
    float ShowTime(int frame) const
    {
        if (options_.start <= 0)
            return static_cast<float>(frame) * options_.step;
        if (frame < warmup_)
            return options_.start * static_cast<float>(frame) / static_cast<float>(warmup_);
        return options_.start + static_cast<float>(frame - warmup_) * options_.step;
    }

    void End(const char* failure)
    {
        if (failure)
            std::fprintf(stderr, "show: %s\n", failure);
        PostMessageW(m_saverWindow, WM_CLOSE, 0, 0);
    }

    bench::Options options_;
    int warmup_ = 0;
    bench::FrameClock clock_;
    SlideTable slides_;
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
