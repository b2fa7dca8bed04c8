// The long damage campaign: thousands of damaged copies of the demo show and of the catalogue (record fields,
// versions, swapped class tags, stored effects, stored pictures' and meshes' headers, large meshes in MSZIP blocks of
// every size and padded JPEGs in their place, flips and cuts; tests/support/ProjectDamage.h), each loaded and its
// damaged slide played as in the damaged-copy tests. Copies run in worker processes, so that a crash or a hang
// is reported with its copy and the run goes on with the next one. Prints every copy that crashed, hung, took
// longer than the limit, failed with another error than 0x8200000b or kept more heap than 64 MB, then the figures
// (the times also without the device's drawing, which a software rasteriser makes long for the layers' largest
// counts).
// Usage (under Wine in the test session; bench/damage runs it):
//   damage_campaign.exe DEMO CATALOGUE [--copies N] [--seed S] [--jobs J] [--limit SECONDS] [--hang SECONDS]
//                       [--aims records,tags,bytes,effects,pictures]
// A worker: damage_campaign.exe DEMO CATALOGUE --worker FIRST COUNT SEED AIMS
#include "support/DamagedPlay.h"
#include "support/DeviceFixture.h"
#include "support/ProjectDamage.h"
#include "support/TestProcess.h"

#include "archive/document/KR_DocResManager.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ProjectBytes;

constexpr int kWidth = 640, kHeight = 400;
constexpr double kHeldLimit = 64.0 * 1024 * 1024;

ProjectBytes ReadProject(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return ProjectBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Projects {
    ProjectBytes bytes[2];
    testsupport::ProjectLayout layout[2];
    const char* name[2] = {"demo", "catalogue"};
};

// Copy i: the demo for even i, the catalogue for odd i, its damage drawn from the campaign's seed and i.
struct Copy {
    int project;
    testsupport::DamageCase damage;
};

Copy CopyOf(const Projects& projects, std::uint32_t seed, long i, unsigned aims)
{
    const int project = static_cast<int>(i % 2);
    return {project, testsupport::RandomDamage(projects.bytes[project], projects.layout[project],
                                               seed * 2654435761u + static_cast<std::uint32_t>(i), aims)};
}

unsigned ParseAims(const std::string& text)
{
    unsigned aims = 0;
    const char* names[] = {"records", "tags", "bytes", "effects", "pictures"};
    for (unsigned k = 0; k < 5; ++k)
        if (text.find(names[k]) != std::string::npos)
            aims |= 1u << k;
    return aims ? aims : testsupport::AimAll;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// ---- The worker: runs its copies in order, one line before and one after each.

// A crash ends the worker at once with its exception code, without waiting for a debugger.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The device and the player's globals as the damaged-copy tests set them up, for one process.
struct Player {
    testsupport::TestDevice testDevice;
    RenderContext context;

    bool Make()
    {
        std::string error;
        if (!testDevice.Create(kWidth, kHeight, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        CurrentDevice = testDevice.Device();
        BackBufferWidth = kWidth;
        BackBufferHeight = kHeight;
        OffscreenFactor = 3;
        SetCurrentRenderContext(&context);
        return true;
    }
    ~Player()
    {
        SetCurrentRenderContext(nullptr);
        CurrentDevice = nullptr;
    }
};

// Which slide makes each stored effect, so that a damaged effect plays its slide: the driver and every worker find
// the same, as they draw the same damage from the layouts.
bool FindEffectSlides(Projects& projects)
{
    Player player;
    if (!player.Make())
        return false;
    for (int k = 0; k < 2; ++k)
        testsupport::FindEffectSlides(player.testDevice.Device(), projects.bytes[k], projects.layout[k]);
    return true;
}

int RunWorker(const Projects& projects, long first, long count, std::uint32_t seed, unsigned aims)
{
    SetUnhandledExceptionFilter(EndOnCrash);
    Player player;
    if (!player.Make())
        return 3;
    testsupport::TestDevice& testDevice = player.testDevice;
    for (long i = first; i < first + count; ++i) {
        const Copy copy = CopyOf(projects, seed, i, aims);
        const ProjectBytes& bytes = projects.bytes[copy.project];
        const ProjectBytes damaged = testsupport::Damaged(bytes, copy.damage);
        const std::size_t slide =
            copy.damage.empty() ? 0 : testsupport::SlideAt(projects.layout[copy.project], copy.damage.front().at);
        // The meshes and JPEGs put in the place of stored ones, and how many of them the checks refuse.
        int put[2] = {}, refused[2] = {};
        for (const testsupport::Damage& d : copy.damage) {
            if (d.kind != testsupport::Damage::Replace)
                continue;
            const int kind = d.bytes.size() >= 4 && std::memcmp(d.bytes.data(), "xof ", 4) == 0 ? 0 : 1;
            ++put[kind];
            refused[kind] += testsupport::StoredFormRefused(d);
        }
        std::printf("begin %ld\n", i);
        std::fflush(stdout);
        const testsupport::CopyOutcome outcome = testsupport::PlayDamagedCopy(testDevice.Device(), damaged, slide);
        std::printf("done %ld %d %lx %.3f %zu %zu %.3f %d %d %d %d\n", i, outcome.played ? 1 : 0, outcome.error,
                    outcome.seconds, outcome.peakHeap, outcome.heapAfter, outcome.drawSeconds, put[0], refused[0],
                    put[1], refused[1]);
        std::fflush(stdout);
    }
    return 0;
}

// ---- The driver: hands blocks of copies to worker processes and reads their lines.

struct Figures {
    long copies = 0, played = 0, failed = 0, crashed = 0, hung = 0, slow = 0, heavy = 0, otherError = 0;
    long slowWithoutDrawing = 0; // over the limit without the device's drawing
    long meshesPut = 0, meshesRefused = 0, jpegsPut = 0, jpegsRefused = 0; // forms put in the place of stored ones
    double slowest = 0, slowestWithoutDrawing = 0, totalSeconds = 0;
    std::size_t mostHeap = 0, mostHeld = 0;
};

struct Campaign {
    const Projects* projects;
    std::wstring self, args;
    std::uint32_t seed;
    unsigned aims;
    double limit, hang;
    std::mutex lock;
    std::deque<std::pair<long, long>> blocks; // first copy, count
    Figures figures;

    void Report(long i, const std::string& what)
    {
        const Copy copy = CopyOf(*projects, seed, i, aims);
        std::printf(
            "copy %ld (%s): %s: %s\n", i, projects->name[copy.project], what.c_str(),
            testsupport::Describe(projects->bytes[copy.project], projects->layout[copy.project], copy.damage).c_str());
        std::fflush(stdout);
    }

    void Done(long i, int played, unsigned long error, double seconds, std::size_t peak, std::size_t held,
              double drawing, const int (&put)[4])
    {
        std::lock_guard<std::mutex> guard(lock);
        ++figures.copies;
        figures.meshesPut += put[0];
        figures.meshesRefused += put[1];
        figures.jpegsPut += put[2];
        figures.jpegsRefused += put[3];
        played ? ++figures.played : ++figures.failed;
        figures.slowest = std::max(figures.slowest, seconds);
        figures.slowestWithoutDrawing = std::max(figures.slowestWithoutDrawing, seconds - drawing);
        figures.slowWithoutDrawing += seconds - drawing > limit;
        figures.totalSeconds += seconds;
        figures.mostHeap = std::max(figures.mostHeap, peak);
        figures.mostHeld = std::max(figures.mostHeld, held);
        char text[96];
        if (!played && error != 0x8200000bul) {
            ++figures.otherError;
            std::snprintf(text, sizeof text, "failed with %08lx", error);
            Report(i, text);
        }
        if (seconds > limit) {
            ++figures.slow;
            std::snprintf(text, sizeof text, "took %.2f s (drawing %.2f s)", seconds, drawing);
            Report(i, text);
        }
        if (static_cast<double>(held) > kHeldLimit) {
            ++figures.heavy;
            std::snprintf(text, sizeof text, "held %.1f MB after its slide (peak %.1f MB)", held / 1048576.0,
                          peak / 1048576.0);
            Report(i, text);
        }
    }

    void Lost(long i, const std::string& how)
    {
        std::lock_guard<std::mutex> guard(lock);
        ++figures.copies;
        how == "hung" ? ++figures.hung : ++figures.crashed;
        Report(i, how);
    }

    bool NextBlock(std::pair<long, long>& block)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (blocks.empty())
            return false;
        block = blocks.front();
        blocks.pop_front();
        return true;
    }

    void Requeue(long first, long count)
    {
        if (count <= 0)
            return;
        std::lock_guard<std::mutex> guard(lock);
        blocks.push_front({first, count});
    }

    // One worker slot: runs workers until no block is left.
    void Slot()
    {
        std::pair<long, long> block;
        while (NextBlock(block))
            RunBlock(block.first, block.second);
    }

    void RunBlock(long first, long count)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
            return;
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        std::wstring line = L"\"" + self + L"\" " + args + L" --worker " + std::to_wstring(first) + L" " +
                            std::to_wstring(count) + L" " + std::to_wstring(seed) + L" " + std::to_wstring(aims);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        startup.hStdInput = nullptr;
        PROCESS_INFORMATION process = {};
        std::vector<wchar_t> command(line.begin(), line.end());
        command.push_back(0);
        const BOOL made =
            CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
        CloseHandle(writeEnd);
        if (!made) {
            CloseHandle(readEnd);
            std::fprintf(stderr, "cannot start a worker\n");
            return;
        }
        // The watchdog ends a worker whose copy runs past the hang limit.
        std::atomic<long> current{-1};
        std::atomic<bool> finished{false}, killed{false};
        std::atomic<double> since{0.0};
        const auto clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
        std::thread watchdog([&] {
            while (!finished) {
                Sleep(200);
                if (current >= 0 && clock() - since > hang && !killed) {
                    killed = true;
                    TerminateProcess(process.hProcess, 99);
                }
            }
        });
        std::string pending;
        long next = first;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            pending.append(buffer, got);
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string text = pending.substr(0, end);
                long i = 0;
                int played = 0;
                unsigned long error = 0;
                double seconds = 0, drawing = 0;
                std::size_t peak = 0, held = 0;
                if (std::sscanf(text.c_str(), "begin %ld", &i) == 1) {
                    since = clock();
                    current = i;
                } else if (int put[4] = {};
                           std::sscanf(text.c_str(), "done %ld %d %lx %lf %zu %zu %lf %d %d %d %d", &i, &played, &error,
                                       &seconds, &peak, &held, &drawing, &put[0], &put[1], &put[2], &put[3]) == 11) {
                    current = -1;
                    next = i + 1;
                    Done(i, played, error, seconds, peak, held, drawing, put);
                }
            }
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        finished = true;
        watchdog.join();
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        CloseHandle(readEnd);
        const long lost = current;
        if (lost >= 0) {
            char how[64];
            std::snprintf(how, sizeof how, "crashed (exit code %08lx)", static_cast<unsigned long>(code));
            Lost(lost, killed ? "hung" : how);
            Requeue(lost + 1, first + count - lost - 1);
        } else if (next < first + count) {
            // The worker ended between copies (it could not make its device): the rest is tried again.
            std::fprintf(stderr, "a worker ended with %08lx before copy %ld\n", static_cast<unsigned long>(code), next);
            if (code == 3)
                return;
            Requeue(next, first + count - next);
        }
    }
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    testsupport::InitTestProcess();
    if (argc < 3) {
        std::fprintf(stderr, "usage: damage_campaign DEMO CATALOGUE [options]\n");
        return 2;
    }
    Projects projects;
    for (int k = 0; k < 2; ++k) {
        projects.bytes[k] = ReadProject(argv[1 + k]);
        if (projects.bytes[k].empty()) {
            std::fprintf(stderr, "cannot read %ls\n", argv[1 + k]);
            return 2;
        }
        projects.layout[k] = testsupport::SurveyProject(projects.bytes[k]);
    }
    if (!FindEffectSlides(projects))
        return 3;
    long copies = 3000, jobs = 6;
    std::uint32_t seed = 1;
    double limit = 5.0, hang = 60.0;
    unsigned aims = testsupport::AimAll;
    for (int k = 3; k < argc; ++k) {
        const std::wstring option = argv[k];
        const std::string value = k + 1 < argc ? Narrow(argv[k + 1]) : "";
        if (option == L"--worker" && k + 4 < argc)
            return RunWorker(projects, std::stol(Narrow(argv[k + 1])), std::stol(Narrow(argv[k + 2])),
                             static_cast<std::uint32_t>(std::stoul(Narrow(argv[k + 3]))),
                             static_cast<unsigned>(std::stoul(Narrow(argv[k + 4]))));
        if (option == L"--copies")
            copies = std::stol(value);
        else if (option == L"--seed")
            seed = static_cast<std::uint32_t>(std::stoul(value));
        else if (option == L"--jobs")
            jobs = std::max(1L, std::stol(value));
        else if (option == L"--limit")
            limit = std::stod(value);
        else if (option == L"--hang")
            hang = std::stod(value);
        else if (option == L"--aims")
            aims = ParseAims(value);
        else
            continue;
        ++k;
    }

    Campaign campaign;
    campaign.projects = &projects;
    campaign.self = argv[0];
    campaign.args = L"\"" + std::wstring(argv[1]) + L"\" \"" + argv[2] + L"\"";
    campaign.seed = seed;
    campaign.aims = aims;
    campaign.limit = limit;
    campaign.hang = hang;
    constexpr long kBlock = 50;
    for (long first = 0; first < copies; first += kBlock)
        campaign.blocks.push_back({first, std::min(kBlock, copies - first)});
    std::size_t made[2] = {}, pictures[2] = {}, picturesMade[2] = {};
    for (int k = 0; k < 2; ++k) {
        for (const testsupport::ProjectLayout::Effect& effect : projects.layout[k].effects)
            made[k] += effect.slide >= 0;
        pictures[k] = projects.layout[k].pictures.size();
        for (const testsupport::ProjectLayout::Stored& picture : projects.layout[k].pictures)
            picturesMade[k] += picture.slide >= 0;
    }
    std::printf("damage campaign: %ld copies (seed %u) in %ld workers, %zu and %zu records, %zu and %zu effects (%zu "
                "and %zu of them made by a slide), %zu and %zu stored pictures and meshes (%zu and %zu made by a "
                "slide)\n",
                copies, seed, jobs, projects.layout[0].records.size(), projects.layout[1].records.size(),
                projects.layout[0].effects.size(), projects.layout[1].effects.size(), made[0], made[1], pictures[0],
                pictures[1], picturesMade[0], picturesMade[1]);
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> slots;
    for (long j = 0; j < jobs; ++j)
        slots.emplace_back([&campaign] { campaign.Slot(); });
    for (std::thread& slot : slots)
        slot.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const Figures& f = campaign.figures;
    std::printf("copies=%ld played=%ld failed_cleanly=%ld other_error=%ld crashed=%ld hung=%ld over_%.0fs=%ld "
                "(without_drawing=%ld) held_over_64MB=%ld slowest=%.2fs (without_drawing=%.2fs) mean=%.3fs "
                "peak_heap=%.1fMB most_held=%.1fMB wall=%.0fs\n",
                f.copies, f.played, f.failed - f.otherError, f.otherError, f.crashed, f.hung, limit, f.slow,
                f.slowWithoutDrawing, f.heavy, f.slowest, f.slowestWithoutDrawing,
                f.copies ? f.totalSeconds / f.copies : 0.0, f.mostHeap / 1048576.0, f.mostHeld / 1048576.0, wall);
    std::printf("put in the place of stored ones: %ld large meshes in MSZIP blocks (%ld refused by the check), %ld "
                "padded JPEGs (%ld refused)\n",
                f.meshesPut, f.meshesRefused, f.jpegsPut, f.jpegsRefused);
    return f.crashed || f.hung || f.slow || f.heavy ? 1 : 0;
}
