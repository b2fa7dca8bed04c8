#pragma once
// What both frame benchmarks share: their options, the client size of their window, the clock over the timed
// frames and the report line that bench/run reads.
#include <windows.h>
#include <d3d9.h>

#include <string>

namespace bench {

struct Options {
    int width = 600;         // client size of the window
    int height = 400;
    int frames = 1200;       // timed frames: with the step, 40 s of the show, every slide and fade of the demo
    int warmup = 30;         // frames drawn before the clock starts
    float step = 1.0f / 30;  // show seconds per frame (the show's clock does not follow the wall clock)
    bool music = true;       // the show plays its music
    bool slides = false;     // the show prints its working set at each slide change (a "memory" line each)
    float start = 0;         // show seconds at the first timed frame, reached in even steps over the warm-up
    std::wstring picture;    // the bare program's picture
};

// --size WxH, --frames N, --warmup N, --step SECONDS, --music on|off, --start SECONDS, --slides on|off,
// --picture PATH; false (with a message) on anything else.
bool ParseOptions(int argc, wchar_t** argv, Options& options);

// Resizes a window so that its client area is width x height.
void SetClientSize(HWND window, int width, int height);

// The window's device as a comparable text: back-buffer size and format, buffers, swap effect, depth, interval,
// multisampling and creation flags. bench/run refuses to compare programs whose texts differ.
std::string DeviceText(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS& pp, DWORD behaviour);

// Wall time and the process's processor time (all its threads, the renderer's included) over the timed frames.
class FrameClock {
public:
    void Start();
    // Wall seconds since Start; cpuSeconds() then holds the processor seconds.
    double Stop();
    double CpuSeconds() const { return cpu_; }

private:
    LARGE_INTEGER start_ = {};
    ULONGLONG cpuStart_ = 0;
    double cpu_ = 0;
};

// The working set and its peak of this process, in KiB.
SIZE_T WorkingSetKiB();
SIZE_T PeakWorkingSetKiB();

// One line on standard output: "<name> frames=.. size=.. seconds=.. fps=.. cpu_ms=.. ws_kib=.. peak_kib=..
// device=..", cpu_ms being processor milliseconds per frame.
void Report(const char* name, const Options& options, const FrameClock& clock, double seconds,
            const std::string& device);

} // namespace bench
