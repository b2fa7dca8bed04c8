// The long run: the real saver (velmora.scr) in its test mode, playing its embedded show loop after loop with its
// music, watched from outside. Every few seconds it counts the saver's open handles by object type, its committed
// memory (all and private), working set and threads ("sample" lines). At the end of each loop of the show the saver
// lets its device finish its work and reports its own census (app/PlayerCensus.h: its heap's bytes and blocks, the
// references on its device, what its document store and resource cache keep) through the shared block this
// program made, then waits while this program takes its memory at that still moment. It prints the census with the
// committed memory of that moment and the part of it in the process heap's segments ("census" lines), where its
// private memory changed since the loop before, by allocation ("private" lines: reservations new, gone, grown and
// shrunk; every one kept that changed, and the largest that came or went, each with the heap it belongs to), then
// that loop's figures and their growth against the loop before ("loop" lines), and a verdict line over the loops
// after the first (three loops at least): "soak flat" when the census is the same at every loop end from the second
// on, the handles keep within their margin, and the committed memory's fitted growth over loops 2 to N (a
// least-squares line through the loop ends) is below the limit; else "soak growing".
// Usage: bench_soak --loop-seconds S [--loops N] [--every SECONDS] [--handle-margin N] [--growth-kib N]
//        [--saver PROGRAM] (another build of the saver, e.g. the heap-traced one)
#include "SaverDriver.h"
#include "app/PlayerCensus.h"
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
    double growthKiB = 64;
    std::wstring saver = driver::SaverPath();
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
        else if (name == L"--growth-kib")
            options.growthKiB = std::wcstod(value, nullptr);
        else if (name == L"--saver")
            options.saver = value;
        else {
            std::fprintf(stderr, "bench_soak: unknown option %ls\n", argv[i]);
            return false;
        }
    }
    if ((argc - 1) % 2 || options.loopSeconds <= 0 || options.loops < 1 || options.every <= 0) {
        std::fprintf(stderr, "bench_soak: --loop-seconds S [--loops N] [--every SECONDS] [--handle-margin N] "
                             "[--growth-kib N] [--saver PROGRAM]\n");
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

// The shared block that asks the saver for its census at each loop's end, and the census last read from it.
class CensusWatch {
public:
    explicit CensusWatch(DWORD processId)
    {
        wchar_t name[64];
        CensusBlockName(processId, name);
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(CensusBlock), name);
        if (mapping_)
            block_ = static_cast<CensusBlock*>(
                MapViewOfFile(mapping_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(CensusBlock)));
    }
    ~CensusWatch()
    {
        if (block_)
            UnmapViewOfFile(block_);
        if (mapping_)
            CloseHandle(mapping_);
    }
    CensusWatch(const CensusWatch&) = delete;
    CensusWatch& operator=(const CensusWatch&) = delete;

    bool Made() const { return block_ != nullptr; }
    // A census of a loop not read before, into `census`.
    bool Next(PlayerCensus& census)
    {
        const LONG loop = block_ ? block_->loop : 0;
        MemoryBarrier();
        if (loop == seen_)
            return false;
        seen_ = loop;
        census = block_->census;
        return true;
    }
    // Lets the saver go on from the loop's end: its memory at that moment has been taken.
    void Measured()
    {
        if (block_)
            InterlockedExchange(&block_->measured, seen_);
    }

private:
    HANDLE mapping_ = nullptr;
    CensusBlock* block_ = nullptr;
    LONG seen_ = 0;
};

// "heap_bytes=... heap_blocks=... ...": every count of the census.
std::string FormatPlayerCensus(const PlayerCensus& census)
{
    std::string text;
    for (int i = 0; i < static_cast<int>(CensusCount::Count); ++i) {
        const CensusCount count = static_cast<CensusCount>(i);
        text += (i ? " " : "") + std::string(CensusCountName(count)) + "=" + std::to_string(census[count]);
    }
    return text;
}

// " heap_bytes=+1234 effects=+1": the counts that differ from one census to the other; empty when none does.
std::string CensusChange(const PlayerCensus& before, const PlayerCensus& after)
{
    std::string text;
    for (int i = 0; i < static_cast<int>(CensusCount::Count); ++i) {
        const CensusCount count = static_cast<CensusCount>(i);
        const long long delta = static_cast<long long>(after[count]) - static_cast<long long>(before[count]);
        if (delta)
            text += " " + std::string(CensusCountName(count)) + "=" + (delta > 0 ? "+" : "") + std::to_string(delta);
    }
    return text;
}

// The slope of the least-squares line through the values at x = 0, 1, 2, ...: their growth a step.
double FittedGrowth(const std::vector<double>& values)
{
    const double n = static_cast<double>(values.size());
    if (values.size() < 2)
        return 0;
    double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = static_cast<double>(i);
        sumX += x;
        sumY += values[i];
        sumXY += x * values[i];
        sumXX += x * x;
    }
    return (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
}

// The process's private memory by allocation (a VirtualAlloc reservation: a heap's segment, a thread's stack, a
// block a library reserved): its reserved and committed bytes.
struct Allocation {
    unsigned long long reserved = 0;
    unsigned long long committed = 0;
    // The heap whose segment this is, when a word among its first ones names one.
    ULONG_PTR owner = 0;
};
using AllocationMap = std::map<ULONG_PTR, Allocation>;

AllocationMap PrivateAllocations(HANDLE process)
{
    AllocationMap allocations;
    testsupport::ForEachRegion(process, [&allocations](const MEMORY_BASIC_INFORMATION& region) {
        if (region.Type != MEM_PRIVATE || region.State == MEM_FREE)
            return;
        Allocation& allocation = allocations[reinterpret_cast<ULONG_PTR>(region.AllocationBase)];
        allocation.reserved += region.RegionSize;
        if (region.State == MEM_COMMIT)
            allocation.committed += region.RegionSize;
    });
    return allocations;
}

// The process heap's handle, from the process's PEB (0 when it cannot be read).
ULONG_PTR ProcessHeapOf(HANDLE process)
{
    struct BasicInformation {
        LONG exitStatus;
        ULONG_PTR peb;
        ULONG_PTR affinity;
        LONG priority;
        ULONG_PTR id;
        ULONG_PTR parentId;
    };
    using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    BasicInformation basic = {};
    ULONG_PTR heap = 0;
    if (query && query(process, 0, &basic, sizeof basic, nullptr) == 0 && basic.peb)
        ReadProcessMemory(process, reinterpret_cast<const void*>(basic.peb + 0x18), &heap, sizeof heap, nullptr);
    return heap;
}

// The process's heaps, by handle (the base of a heap's first segment, which holds the segment signature 0xffeeffee
// in its third word), the process heap first; and for every allocation that is a later segment of one (its header,
// among its first words, names the heap), that heap as its owner.
std::vector<ULONG_PTR> FindHeaps(HANDLE process, AllocationMap& allocations)
{
    std::vector<ULONG_PTR> heaps;
    if (const ULONG_PTR processHeap = ProcessHeapOf(process))
        heaps.push_back(processHeap);
    std::map<ULONG_PTR, std::vector<ULONG_PTR>> firstWords;
    for (auto& [base, allocation] : allocations) {
        std::vector<ULONG_PTR> words(16);
        if (!allocation.committed || !ReadProcessMemory(process, reinterpret_cast<const void*>(base), words.data(),
                                                        words.size() * sizeof(ULONG_PTR), nullptr))
            continue;
        if (words[2] == 0xffeeffee && std::find(heaps.begin(), heaps.end(), base) == heaps.end())
            heaps.push_back(base);
        firstWords[base] = std::move(words);
    }
    for (auto& [base, words] : firstWords)
        if (std::find(heaps.begin(), heaps.end(), base) == heaps.end())
            for (ULONG_PTR word : words)
                if (std::find(heaps.begin(), heaps.end(), word) != heaps.end())
                    allocations[base].owner = word;
    return heaps;
}

// " process heap" or " heap 2" for a heap's first segment, " of process heap" or " of heap 2" for a later one, ""
// for an allocation of no heap.
std::string HeapName(const std::vector<ULONG_PTR>& heaps, ULONG_PTR base, ULONG_PTR owner)
{
    const auto name = [&heaps](ULONG_PTR heap) {
        const auto found = std::find(heaps.begin(), heaps.end(), heap);
        if (found == heaps.end())
            return std::string();
        return found == heaps.begin() ? std::string("process heap") : "heap " + std::to_string(found - heaps.begin());
    };
    if (const std::string first = name(base); !first.empty())
        return " " + first;
    const std::string of = name(owner);
    return of.empty() ? "" : " of " + of;
}

// The bytes committed in the segments of the heap (its first one and those it owns).
unsigned long long HeapCommitted(const AllocationMap& allocations, ULONG_PTR heap)
{
    unsigned long long committed = 0;
    for (const auto& [base, allocation] : allocations)
        if (heap && (base == heap || allocation.owner == heap))
            committed += allocation.committed;
    return committed;
}

// Where the private memory committed changed between two loop ends: allocations new, gone, grown and shrunk, in
// count and KiB; then every allocation that was there at both ends and changed (a heap's segment, a stack), and the
// six largest that came or went, each with its committed and reserved size after the change and the heap it
// belongs to.
std::string AllocationChange(const AllocationMap& before, const AllocationMap& after,
                             const std::vector<ULONG_PTR>& heaps)
{
    long long sums[4] = {}; // new, gone, grown, shrunk
    int counts[4] = {};
    std::vector<std::pair<long long, ULONG_PTR>> kept, came;
    auto note = [&](ULONG_PTR base, long long change, int kind) {
        sums[kind] += change;
        ++counts[kind];
        (kind >= 2 ? kept : came).emplace_back(change, base);
    };
    for (const auto& [base, allocation] : after) {
        const auto old = before.find(base);
        const long long change = static_cast<long long>(allocation.committed) -
                                 static_cast<long long>(old == before.end() ? 0 : old->second.committed);
        if (old == before.end())
            note(base, change, 0);
        else if (change)
            note(base, change, change > 0 ? 2 : 3);
    }
    for (const auto& [base, allocation] : before)
        if (!after.count(base))
            note(base, -static_cast<long long>(allocation.committed), 1);
    const auto larger = [](const auto& a, const auto& b) { return std::llabs(a.first) > std::llabs(b.first); };
    std::sort(kept.begin(), kept.end(), larger);
    std::sort(came.begin(), came.end(), larger);
    if (came.size() > 6)
        came.resize(6);
    char text[160];
    std::snprintf(text, sizeof text,
                  " new %d (%+lld KiB) gone %d (%+lld KiB) grown %d (%+lld KiB) shrunk %d (%+lld KiB);", counts[0],
                  sums[0] / 1024, counts[1], sums[1] / 1024, counts[2], sums[2] / 1024, counts[3], sums[3] / 1024);
    std::string line = text;
    for (const auto* changes : {&kept, &came}) {
        line += changes == &kept ? " kept:" : "; came or went:";
        for (const auto& [change, base] : *changes) {
            const auto found = after.find(base);
            const Allocation& allocation = found != after.end() ? found->second : before.at(base);
            std::snprintf(text, sizeof text, " %08lx%s %+lld KiB (%llu of %llu)", static_cast<unsigned long>(base),
                          HeapName(heaps, base, allocation.owner).c_str(), change / 1024,
                          allocation.committed / 1024, allocation.reserved / 1024);
            line += text;
        }
    }
    return line;
}

// What the saver reported at one loop's end, with its memory taken from outside at that moment.
struct LoopEnd {
    PlayerCensus census;
    ProcessCensus memory;
    AllocationMap allocations;
    unsigned long long processHeap = 0; // committed in the process heap's segments
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    driver::SaverProcess saver;
    if (!saver.Start(L"/t", options.saver)) {
        std::fprintf(stderr, "bench_soak: the saver did not start\n");
        return 1;
    }
    CensusWatch watch(saver.Id());
    if (!watch.Made()) {
        std::fprintf(stderr, "bench_soak: the census block cannot be made\n");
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

    // The show starts with the window; a loop ends when the saver reports its census. A saver that reports none
    // is given a minute beyond the loops' time.
    const ULONGLONG start = GetTickCount64();
    const auto seconds = [start] { return static_cast<double>(GetTickCount64() - start) / 1000; };
    const double limit = options.loops * options.loopSeconds + 60;
    std::vector<LoopFigures> loops(1);
    std::vector<LoopEnd> ends;
    double due = options.every;
    bool counted = true;
    while (static_cast<int>(ends.size()) < options.loops && saver.Running() && seconds() < limit) {
        driver::PumpMessagesFor(100);
        LoopEnd end;
        const bool loopEnded = watch.Next(end.census);
        if (!loopEnded && seconds() < due)
            continue;
        const ProcessCensus census = testsupport::TakeCensus(process);
        if (!census.taken) {
            std::fprintf(stderr, "bench_soak: the saver's handles cannot be counted\n");
            counted = false;
            break;
        }
        const int loop = static_cast<int>(ends.size());
        loops.back().Add(census);
        if (!loopEnded) {
            due += options.every;
            std::printf("sample t=%.0f loop=%d %s\n", seconds(), loop + 1, testsupport::FormatCensus(census).c_str());
            std::fflush(stdout);
            continue;
        }
        end.memory = census;
        end.allocations = PrivateAllocations(process);
        const std::vector<ULONG_PTR> heaps = FindHeaps(process, end.allocations);
        watch.Measured();
        end.processHeap = HeapCommitted(end.allocations, heaps.empty() ? 0 : heaps.front());
        std::printf("census loop=%d t=%.0f %s committed_kib=%lld private_kib=%lld process_heap_kib=%lld\n",
                    loop + 1, seconds(), FormatPlayerCensus(end.census).c_str(), KiB(census.committed),
                    KiB(census.committedPrivate), KiB(end.processHeap));
        if (!ends.empty()) {
            const std::string change = CensusChange(ends.back().census, end.census);
            std::printf("census loop=%d against loop %d:%s\n", loop + 1, loop,
                        change.empty() ? " same" : change.c_str());
            std::printf("private loop=%d against loop %d:%s\n", loop + 1, loop,
                        AllocationChange(ends.back().allocations, end.allocations, heaps).c_str());
        }
        ends.push_back(end);
        const LoopFigures& now = loops.back();
        std::printf("loop %d: handles=%d (most %d) committed_kib=%lld (most %lld) private_kib=%lld (most %lld) "
                    "working_set_kib=%lld threads=%d (most %d)",
                    loop + 1, now.last.handles, now.mostHandles, KiB(now.last.committed), KiB(now.mostCommitted),
                    KiB(now.last.committedPrivate), KiB(now.mostPrivate), KiB(now.last.workingSet), now.last.threads,
                    now.mostThreads);
        if (loop > 0) {
            const LoopFigures& before = loops[loops.size() - 2];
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
        loops.emplace_back();
    }
    const bool ran = saver.Running();
    PostMessageW(windows.front(), WM_CLOSE, 0, 0);
    saver.WaitExit(10000);
    CloseHandle(process);
    if (!ran || !counted) {
        std::fprintf(stderr, "bench_soak: the saver ended before its loops were done\n");
        return 1;
    }
    if (static_cast<int>(ends.size()) < options.loops) {
        std::fprintf(stderr, "bench_soak: the saver reported %d of %d loop ends\n", static_cast<int>(ends.size()),
                     options.loops);
        return 1;
    }

    // Flat: from the second loop on (the first fills the caches) the census is the same at every loop end, the
    // handles keep within their margin of the loop before, and the committed memory at the loop ends grows by less
    // than the limit a loop along its fitted line; it takes three loops to tell.
    if (options.loops < 3) {
        std::printf("soak unjudged (it takes three loops)\n");
        return 0;
    }
    bool sameCensus = true, handlesKept = true;
    std::vector<double> committed, committedPrivate, processHeap;
    for (int i = 1; i < options.loops; ++i) {
        sameCensus = sameCensus && CensusChange(ends[1].census, ends[i].census).empty();
        committed.push_back(static_cast<double>(ends[i].memory.committed) / 1024);
        committedPrivate.push_back(static_cast<double>(ends[i].memory.committedPrivate) / 1024);
        processHeap.push_back(static_cast<double>(ends[i].processHeap) / 1024);
        if (i >= 2) {
            const LoopFigures &before = loops[i - 1], &now = loops[i];
            handlesKept = handlesKept && now.last.handles - before.last.handles <= options.handleMargin &&
                          now.mostHandles - before.mostHandles <= options.handleMargin;
        }
    }
    const double growth = FittedGrowth(committed), privateGrowth = FittedGrowth(committedPrivate);
    const double heapGrowth = FittedGrowth(processHeap);
    const bool flat = sameCensus && handlesKept && growth < options.growthKiB && privateGrowth < options.growthKiB;
    std::printf("soak %s (loops 2 to %d: census %s, handles %s, committed memory's fitted growth %+.0f KiB a loop, "
                "private %+.0f, of which the process heap's segments %+.0f; limits: the same census, %d handles, "
                "%.0f KiB)\n",
                flat ? "flat" : "growing", options.loops, sameCensus ? "the same" : "changing",
                handlesKept ? "kept" : "grew", growth, privateGrowth, heapGrowth, options.handleMargin,
                options.growthKiB);
    return flat ? 0 : 3;
}
