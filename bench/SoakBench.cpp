// The long run: the real saver (velmora.scr) in its test mode, playing its embedded show loop after loop with its
// music, watched from outside. Every few seconds it counts the saver's open handles by object type, its committed
// memory (all and private), working set and threads ("sample" lines); at the end of each loop of the show it prints
// that loop's figures and their growth against the loop before ("loop" lines), then a verdict line ("soak flat" or
// "soak growing") by the margins given, over the loops after the first (three loops at least).
// Usage: bench_soak --loop-seconds S [--loops N] [--every SECONDS] [--handle-margin N] [--memory-margin-kib N]
#include "SaverDriver.h"
#include "support/ProcessCensus.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

using testsupport::ProcessCensus;

namespace {

struct Options {
    double loopSeconds = 0;
    int loops = 3;
    double every = 10;
    int handleMargin = 16;
    long long memoryMarginKiB = 2048;
};

bool ParseOptions(int argc, wchar_t** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring name = argv[i];
        const wchar_t* value = argv[i + 1];
        if (name == L"--loop-seconds")
            options.loopSeconds = std::wcstod(value, nullptr);
        else if (name == L"--loops")
            options.loops = std::wcstol(value, nullptr, 10);
        else if (name == L"--every")
            options.every = std::wcstod(value, nullptr);
        else if (name == L"--handle-margin")
            options.handleMargin = std::wcstol(value, nullptr, 10);
        else if (name == L"--memory-margin-kib")
            options.memoryMarginKiB = std::wcstoll(value, nullptr, 10);
        else {
            std::fprintf(stderr, "bench_soak: unknown option %ls\n", argv[i]);
            return false;
        }
    }
    if ((argc - 1) % 2 || options.loopSeconds <= 0 || options.loops < 1 || options.every <= 0) {
        std::fprintf(stderr, "bench_soak: --loop-seconds S [--loops N] [--every SECONDS] [--handle-margin N] "
                             "[--memory-margin-kib N]\n");
        return false;
    }
    return true;
}

// What one loop of the show left: its last sample, and the most each figure reached in it.
struct LoopFigures {
    ProcessCensus last;
    int mostHandles = 0;
    unsigned long long mostCommitted = 0;
    unsigned long long mostPrivate = 0;
    int mostThreads = 0;

    void Add(const ProcessCensus& census)
    {
        last = census;
        mostHandles = std::max(mostHandles, census.handles);
        mostCommitted = std::max(mostCommitted, census.committed);
        mostPrivate = std::max(mostPrivate, census.committedPrivate);
        mostThreads = std::max(mostThreads, census.threads);
    }
};

long long KiB(unsigned long long bytes)
{
    return static_cast<long long>(bytes / 1024);
}

// "Key=+3 File=-1": the types whose counts changed from one census to the other.
std::string TypeGrowth(const ProcessCensus& before, const ProcessCensus& after)
{
    std::map<std::wstring, int> change;
    for (const auto& [type, count] : after.handlesByType)
        change[type] += count;
    for (const auto& [type, count] : before.handlesByType)
        change[type] -= count;
    std::string text;
    for (const auto& [type, delta] : change) {
        if (!delta)
            continue;
        text += ' ';
        for (wchar_t c : type)
            text += c == L' ' ? '_' : static_cast<char>(c < 128 ? c : '?');
        text += (delta > 0 ? "=+" : "=") + std::to_string(delta);
    }
    return text.empty() ? " none" : text;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    driver::SaverProcess saver;
    if (!saver.Start(L"/t")) {
        std::fprintf(stderr, "bench_soak: the saver did not start\n");
        return 1;
    }
    const std::vector<HWND> windows = saver.WaitForWindows(1, 30000);
    if (windows.empty()) {
        std::fprintf(stderr, "bench_soak: the saver showed no window\n");
        return 1;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE, saver.Id());
    if (!process) {
        std::fprintf(stderr, "bench_soak: the saver's process cannot be queried\n");
        return 1;
    }
    std::printf("soak loops=%d loop_seconds=%.1f every=%.1f\n", options.loops, options.loopSeconds, options.every);
    std::fflush(stdout);

    // The show starts with the window; its loops are counted from there.
    const ULONGLONG start = GetTickCount64();
    std::vector<LoopFigures> loops(options.loops);
    int loop = 0;
    for (int sample = 1; loop < options.loops && saver.Running(); ++sample) {
        const double due = sample * options.every;
        while (static_cast<double>(GetTickCount64() - start) / 1000 < due && saver.Running())
            driver::PumpMessagesFor(100);
        const double t = static_cast<double>(GetTickCount64() - start) / 1000;
        const ProcessCensus census = testsupport::TakeCensus(process);
        if (!census.taken) {
            std::fprintf(stderr, "bench_soak: the saver's handles cannot be counted\n");
            break;
        }
        loop = static_cast<int>(t / options.loopSeconds);
        if (loop >= options.loops)
            break;
        loops[loop].Add(census);
        std::printf("sample t=%.0f loop=%d %s\n", t, loop + 1, testsupport::FormatCensus(census).c_str());
        std::fflush(stdout);
        const bool loopEnds = static_cast<int>((due + options.every) / options.loopSeconds) != loop;
        if (!loopEnds)
            continue;
        const LoopFigures& now = loops[loop];
        std::printf("loop %d: handles=%d (most %d) committed_kib=%lld (most %lld) private_kib=%lld (most %lld) "
                    "working_set_kib=%lld threads=%d (most %d)",
                    loop + 1, now.last.handles, now.mostHandles, KiB(now.last.committed), KiB(now.mostCommitted),
                    KiB(now.last.committedPrivate), KiB(now.mostPrivate), KiB(now.last.workingSet), now.last.threads,
                    now.mostThreads);
        if (loop > 0) {
            const LoopFigures& before = loops[loop - 1];
            std::printf(" growth: handles=%+d (most %+d) committed_kib=%+lld (most %+lld) private_kib=%+lld (most "
                        "%+lld) working_set_kib=%+lld threads=%+d by type:%s",
                        now.last.handles - before.last.handles, now.mostHandles - before.mostHandles,
                        KiB(now.last.committed) - KiB(before.last.committed),
                        KiB(now.mostCommitted) - KiB(before.mostCommitted),
                        KiB(now.last.committedPrivate) - KiB(before.last.committedPrivate),
                        KiB(now.mostPrivate) - KiB(before.mostPrivate),
                        KiB(now.last.workingSet) - KiB(before.last.workingSet), now.last.threads - before.last.threads,
                        TypeGrowth(before.last, now.last).c_str());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    const bool ran = saver.Running();
    PostMessageW(windows.front(), WM_CLOSE, 0, 0);
    saver.WaitExit(10000);
    CloseHandle(process);
    if (!ran) {
        std::fprintf(stderr, "bench_soak: the saver ended before its loops were done\n");
        return 1;
    }

    // Flat: the loops after the first (which fills the caches) end no higher than the one before, nor reach
    // higher, than the margins allow; it takes three loops to tell.
    if (options.loops < 3) {
        std::printf("soak unjudged (it takes three loops)\n");
        return 0;
    }
    bool flat = true;
    for (int i = 2; i < options.loops; ++i) {
        const LoopFigures &before = loops[i - 1], &now = loops[i];
        flat = flat && now.last.handles - before.last.handles <= options.handleMargin &&
               now.mostHandles - before.mostHandles <= options.handleMargin &&
               KiB(now.last.committed) - KiB(before.last.committed) <= options.memoryMarginKiB &&
               KiB(now.mostCommitted) - KiB(before.mostCommitted) <= options.memoryMarginKiB &&
               KiB(now.last.committedPrivate) - KiB(before.last.committedPrivate) <= options.memoryMarginKiB &&
               KiB(now.mostPrivate) - KiB(before.mostPrivate) <= options.memoryMarginKiB;
    }
    std::printf("soak %s (the loops after the first, each against the one before; margins: %d handles, %lld KiB)\n",
                flat ? "flat" : "growing", options.handleMargin, options.memoryMarginKiB);
    return flat ? 0 : 3;
}
