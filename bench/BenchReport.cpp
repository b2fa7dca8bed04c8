/*
 * Turns a benchmark's command line into options, measures wall and processor time between two
 * points, and prints the result as one line. A program parses its options first, calls Start and
 * Stop around its timed frames, then passes the same clock and the seconds from Stop to Report.
 * The order matters because the processor time is stored in the clock by Stop. Report divides by
 * the frame count, which ParseOptions holds at 1 or more. Memory figures and the device text
 * describe the moment of the call, so they are taken while the device is still alive.
 */
#include "BenchReport.h"

#include <psapi.h>

#include <cstdio>
#include <cwchar>

namespace bench {

namespace {

// Both numbers must be present and above zero, as in 600x400. They are written while being read,
// so a false result can leave them changed.
bool ParseSize(const wchar_t* text, int& width, int& height)
{
    return std::swscanf(text, L"%dx%d", &width, &height) == 2 && width > 0 && height > 0;
}

// Text left over after the digits, as in 12a, is refused. The upper bound also keeps the sum of
// warm-up and timed frames, at most 20,000,000, well inside an int. The value is written only on
// success.
bool ParsePositive(const wchar_t* text, int& value, int minimum)
{
    wchar_t* end = nullptr;
    const long v = std::wcstol(text, &end, 10);
    if (!end || *end || v < minimum || v > 10000000)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    // Arguments are taken in pairs: the name at i, its value at i + 1, and the extra step at the
    // end of the body skips the value. A name given twice keeps the last value.
    for (int i = 1; i < argc; ++i) {
        const std::wstring name = argv[i];
        const wchar_t* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        // A missing value makes ok false, so every branch is passed over down to the final else.
        // The on|off options store whether the text is "on", then accept "off" as the other valid
        // word.
        if (ok && name == L"--size")
            ok = ParseSize(value, options.width, options.height);
        else if (ok && name == L"--frames")
            ok = ParsePositive(value, options.frames, 1);
        else if (ok && name == L"--warmup")
            ok = ParsePositive(value, options.warmup, 0);
        else if (ok && name == L"--step")
            ok = std::swscanf(value, L"%f", &options.step) == 1 && options.step >= 0;
        else if (ok && name == L"--start")
            ok = std::swscanf(value, L"%f", &options.start) == 1 && options.start >= 0;
        else if (ok && name == L"--music")
            ok = (options.music = std::wstring(value) == L"on") || std::wstring(value) == L"off";
        else if (ok && name == L"--slides")
            ok = (options.slides = std::wstring(value) == L"on") || std::wstring(value) == L"off";
        else if (ok && name == L"--picture")
            options.picture = value;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "usage: [--size WxH] [--frames N] [--warmup N] [--step SECONDS] [--music on|off] [--start SECONDS] [--slides on|off] [--picture PATH]\n");
            return false;
        }
        ++i;
    }
    return true;
}

void SetClientSize(HWND window, int width, int height)
{
    // Starting from the origin, the adjusted left and top can be negative, so the outer size is
    // taken from the differences. The style is read from the window itself so that the frame
    // allowed for is the one it has.
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
}

std::string DeviceText(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS& pp, DWORD behaviour)
{
    // Stays zero if there is no device or back buffer, and the text then starts with 0x0.
    // GetBackBuffer adds a reference, which is released straight after the description is read.
    D3DSURFACE_DESC back = {};
    IDirect3DSurface9* surface = nullptr;
    if (device && SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface))) {
        surface->GetDesc(&back);
        surface->Release();
    }
    char text[256];
    std::snprintf(text, sizeof text,
                  "%ux%u,format%d,buffers%u,swap%d,windowed%d,depth%d:%d,interval%#lx,ms%d,flags%#lx,behaviour%#lx",
                  back.Width, back.Height, static_cast<int>(pp.BackBufferFormat), pp.BackBufferCount,
                  static_cast<int>(pp.SwapEffect), pp.Windowed, pp.EnableAutoDepthStencil,
                  static_cast<int>(pp.AutoDepthStencilFormat), static_cast<unsigned long>(pp.PresentationInterval),
                  static_cast<int>(pp.MultiSampleType), static_cast<unsigned long>(pp.Flags),
                  static_cast<unsigned long>(behaviour));
    return text;
}

namespace {

// User and kernel time of every thread of the process, in 100 ns units.
ULONGLONG ProcessorTime()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    // Joins the two 32-bit halves: a high part of 1 and a low part of 0 make 4,294,967,296 units,
    // about 429.5 s.
    const auto value = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return value(kernel) + value(user);
}

} // namespace

void FrameClock::Start()
{
    // Processor time is read before the wall clock here and after it in Stop, so the cost of these
    // queries stays out of the wall time.
    cpuStart_ = ProcessorTime();
    QueryPerformanceCounter(&start_);
}

double FrameClock::Stop()
{
    LARGE_INTEGER now = {};
    LARGE_INTEGER frequency = {};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // 25,000,000 units of 100 ns become 2.5 s.
    cpu_ = static_cast<double>(ProcessorTime() - cpuStart_) * 1e-7;
    return static_cast<double>(now.QuadPart - start_.QuadPart) / static_cast<double>(frequency.QuadPart);
}

SIZE_T WorkingSetKiB()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize / 1024 : 0;
}

SIZE_T PeakWorkingSetKiB()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize / 1024
                                                                                 : 0;
}

void Report(const char* name, const Options& options, const FrameClock& clock, double seconds,
            const std::string& device)
{
    // For 1200 frames in 20 s with 3 s of processor time, this gives 60 fps and 2.5 ms per frame.
    // The processor figure can exceed the wall time per frame when several threads are busy.
    const double fps = seconds > 0 ? options.frames / seconds : 0.0;
    const double cpuMs = 1000.0 * clock.CpuSeconds() / options.frames;
    std::printf("%s frames=%d size=%dx%d music=%s seconds=%.3f fps=%.1f cpu_ms=%.3f ws_kib=%lu peak_kib=%lu device=%s\n",
                name, options.frames, options.width, options.height, options.music ? "on" : "off", seconds, fps, cpuMs,
                static_cast<unsigned long>(WorkingSetKiB()), static_cast<unsigned long>(PeakWorkingSetKiB()),
                device.c_str());
    // Output to a pipe or file is buffered, so the line is pushed out before the caller begins its
    // teardown.
    std::fflush(stdout);
}

} // namespace bench
