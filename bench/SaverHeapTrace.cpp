// Linked into a copy of the saver (velmora_heaptrace, bench/soak --heap-trace): traces the process's heap from its
// start (bench/HeapTrace.h) and, whenever its census block (app/PlayerCensus.h) reports the end of loop N >= 3,
// writes to heaptrace.txt beside the program the blocks made in loop N - 1 that are still busy: what a loop of the
// show leaves behind for good, by the code that made it. The tags are the seconds into the loop at the call.
#include "HeapTrace.h"

#include "app/PlayerCensus.h"

#include <windows.h>

#include <string>

namespace {

class LoopTrace {
public:
    LoopTrace()
    {
        InitializeCriticalSection(&m_lock);
        heaptrace::Install();
        m_start = GetTickCount();
        CreateThread(nullptr, 0, Watch, this, 0, nullptr);
    }
    // The saver ends after its last loop: that loop's report is written here.
    ~LoopTrace() { Step(); }

private:
    static DWORD WINAPI Watch(void* self)
    {
        for (;;) {
            Sleep(500);
            static_cast<LoopTrace*>(self)->Step();
        }
    }

    // Traces modules loaded since, moves the tag on and reports a loop end not seen before.
    void Step()
    {
        EnterCriticalSection(&m_lock);
        heaptrace::Install();
        heaptrace::SetTag(static_cast<int>((GetTickCount() - m_start) / 1000));
        const LONG loop = ReportedLoop();
        if (loop > m_seen && loop < kLoopsMost) {
            m_seen = loop;
            m_marks[loop] = heaptrace::Now();
            m_start = GetTickCount();
            if (loop >= 3)
                Write(loop);
        }
        LeaveCriticalSection(&m_lock);
    }

    static LONG ReportedLoop()
    {
        wchar_t name[64];
        CensusBlockName(GetCurrentProcessId(), name);
        HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
        if (!mapping)
            return 0;
        const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(CensusBlock));
        const LONG loop = view ? static_cast<const CensusBlock*>(view)->loop : 0;
        if (view)
            UnmapViewOfFile(view);
        CloseHandle(mapping);
        return loop;
    }

    void Write(LONG loop)
    {
        if (!m_out)
            m_out = _wfopen(BesideProgram(L"heaptrace.txt").c_str(), L"w");
        if (!m_out)
            return;
        std::fprintf(m_out, "=== made in loop %ld, busy at the end of loop %ld\n", loop - 1, loop);
        heaptrace::Report(m_out, m_marks[loop - 2], m_marks[loop - 1]);
    }

    static std::wstring BesideProgram(const wchar_t* name)
    {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder = path;
        return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
    }

    static constexpr LONG kLoopsMost = 256;
    CRITICAL_SECTION m_lock;
    DWORD m_start = 0;
    LONG m_seen = 0;
    std::uint32_t m_marks[kLoopsMost] = {};
    std::FILE* m_out = nullptr;
};

LoopTrace g_trace;

} // namespace
