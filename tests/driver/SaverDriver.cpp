/*
 * Runs the player as a separate process and observes it from outside: its windows, its pixels, its
 * exit code and, on request, its file calls. Start fills info_, whose process id and handle the
 * searches, the waits and the log's name rely on, so it comes first and is called once per object.
 * The waits poll and pump this thread's messages in between, because a host window here must keep
 * answering while a player's window is its child. ScopedSetting changes a registry value for the
 * length of a scope.
 */
#include "SaverDriver.h"

#include "support/TestPaths.h"

#include <cwchar>

namespace driver {

namespace {

struct Search {
    DWORD pid;
    std::vector<HWND>* found;
};

// Serves both top-level and child enumeration. The class name leaves out the player's other
// windows, such as message boxes; returning TRUE carries the enumeration on to the end.
BOOL CALLBACK Collect(HWND w, LPARAM p)
{
    auto* s = reinterpret_cast<Search*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (pid == s->pid && wcscmp(cls, L"D3DSaverWndClass") == 0)
        s->found->push_back(w);
    return TRUE;
}

} // namespace

std::wstring SaverPath()
{
    return testsupport::ProgramDir() + L"..\\velmora.scr";
}

SaverProcess::~SaverProcess()
{
    if (info_.hProcess) {
        if (Running()) {
            TerminateProcess(info_.hProcess, 99);
            // TerminateProcess returns before the process is gone; waiting lets the files it held
            // be deleted afterwards.
            WaitForSingleObject(info_.hProcess, 5000);
        }
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
    if (recording_)
        DeleteFileW(FileCallLog().c_str());
}

bool SaverProcess::Start(const std::wstring& arguments, const std::wstring& program, bool recordFileCalls)
{
    std::wstring line = L"\"" + program + L"\" " + arguments;
    // CreateProcessW may write into its command line, so it gets a modifiable, zero-terminated
    // copy. The quotes keep a program path with spaces in one piece.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    // Suspended, the player cannot make a file call before the recorder is in place.
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, recordFileCalls ? CREATE_SUSPENDED : 0,
                        nullptr, nullptr, &si, &info_))
        return false;
    if (!recordFileCalls)
        return true;
    // The suspended player loads the recorder on a thread of its own (kernel32 lies at the same address in every
    // process), then runs.
    recording_ = true;
    const std::wstring module = testsupport::ProgramDir() + L"file_calls.dll";
    const SIZE_T bytes = (module.size() + 1) * sizeof(wchar_t);
    void* name = VirtualAllocEx(info_.hProcess, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    // LoadLibraryW takes one pointer, as a thread routine does, so the new thread can run it
    // directly on the path written into the player's memory.
    const auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    HANDLE loader = name && WriteProcessMemory(info_.hProcess, name, module.c_str(), bytes, nullptr)
                        ? CreateRemoteThread(info_.hProcess, nullptr, 0, load, name, 0, nullptr)
                        : nullptr;
    DWORD loaded = 0;
    if (loader) {
        WaitForSingleObject(loader, 60000);
        // The thread's exit code is what LoadLibraryW returned, cut to 32 bits; 0 means that the
        // recorder did not load.
        GetExitCodeThread(loader, &loaded);
        CloseHandle(loader);
    }
    if (name)
        VirtualFreeEx(info_.hProcess, name, 0, MEM_RELEASE);
    if (!loaded) {
        // The handles stay in info_ for the destructor to close.
        TerminateProcess(info_.hProcess, 98);
        return false;
    }
    // On success ResumeThread returns the earlier suspend count, here 1; only -1 is a failure.
    return ResumeThread(info_.hThread) != static_cast<DWORD>(-1);
}

std::wstring SaverProcess::FileCallLog() const
{
    return testsupport::ProgramDir() + L"file_calls_" + std::to_wstring(info_.dwProcessId) + L".log";
}

std::vector<std::wstring> SaverProcess::FileCalls() const
{
    std::vector<std::wstring> calls;
    if (!recording_)
        return calls;
    // Full sharing lets the log be read while the player still has it open.
    HANDLE file =
        CreateFileW(FileCallLog().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return calls;
    std::wstring text;
    wchar_t chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        text.append(chunk, read / sizeof(wchar_t));
    CloseHandle(file);
    // Only lines ended by a newline are taken: "a\nb\nc" gives a and b, so a line still being
    // written is left out.
    for (std::size_t begin = 0, end; (end = text.find(L'\n', begin)) != std::wstring::npos; begin = end + 1)
        calls.push_back(text.substr(begin, end - begin));
    return calls;
}

std::vector<HWND> SaverProcess::Windows(HWND parent) const
{
    std::vector<HWND> found;
    Search search = {info_.dwProcessId, &found};
    // EnumWindows does not reach child windows, so a preview is found only when its parent is
    // passed.
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    if (parent)
        EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&search));
    return found;
}

// On a timeout or an early exit this returns whatever was found last, perhaps too few windows or
// hidden ones, so callers check the size.
std::vector<HWND> SaverProcess::WaitForWindows(size_t count, DWORD timeoutMs, HWND parent) const
{
    DWORD start = GetTickCount();
    std::vector<HWND> found = Windows(parent);
    auto ready = [&] {
        if (found.size() < count)
            return false;
        for (HWND w : found)
            if (!(GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE))
                return false;
        return true;
    };
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    while (!ready() && GetTickCount() - start < timeoutMs && Running()) {
        PumpMessagesFor(20);
        found = Windows(parent);
    }
    return found;
}

HWND SaverProcess::WaitForDialog(const wchar_t* caption, DWORD timeoutMs, HWND other) const
{
    struct Find {
        DWORD pid;
        const wchar_t* caption;
        HWND other;
        HWND found;
    } find = {info_.dwProcessId, caption, other, nullptr};
    DWORD start = GetTickCount();
    // The search runs at least once, even with a timeout of 0.
    do {
        EnumWindows(
            [](HWND w, LPARAM p) WINAPI -> BOOL {
                auto* f = reinterpret_cast<Find*>(p);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                wchar_t cls[64] = {}, text[128] = {};
                GetClassNameW(w, cls, 64);
                GetWindowTextW(w, text, 128);
                // #32770 is the system's class for dialogs and message boxes. `other` excludes a
                // dialog already known that may have the same caption.
                if (pid == f->pid && w != f->other && wcscmp(cls, L"#32770") == 0 && wcscmp(text, f->caption) == 0 &&
                    IsWindowVisible(w)) {
                    f->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&find));
        if (find.found)
            return find.found;
        PumpMessagesFor(20);
    } while (GetTickCount() - start < timeoutMs && Running());
    return nullptr;
}

bool SaverProcess::Running() const
{
    // A process handle is signalled once the process ends, so a wait of 0 ms that times out means
    // it is still running. Before Start the answer is false.
    return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

bool SaverProcess::WaitExit(DWORD timeoutMs, DWORD* exitCode)
{
    DWORD start = GetTickCount();
    while (Running() && GetTickCount() - start < timeoutMs) {
        // Wakes when the player ends, when a message arrives or after 20 ms. Without the pumping,
        // a player sending a message to a window of this thread could hang while closing.
        MsgWaitForMultipleObjects(1, &info_.hProcess, FALSE, 20, QS_ALLINPUT);
        PumpMessagesFor(0);
    }
    if (Running())
        return false;
    if (exitCode)
        GetExitCodeProcess(info_.hProcess, exitCode);
    return true;
}

bool PumpUntil(DWORD timeoutMs, const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    // The condition is tested before the clock, so it gets one try even with a timeout of 0.
    while (!done()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        PumpMessagesFor(20);
    }
    return true;
}

ScopedSetting::ScopedSetting(const wchar_t* name, DWORD value) : name_(name)
{
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Corvanesoft\\Velmora\\Screensaver\\", 0, nullptr, 0,
                        KEY_READ | KEY_WRITE, nullptr, &key_, nullptr) != ERROR_SUCCESS) {
        // A null key_ tells the destructor that there is nothing to put back.
        key_ = nullptr;
        return;
    }
    DWORD size = sizeof(old_);
    // Must come before the write below. hadValue_ tells a missing value from a stored 0.
    hadValue_ = RegQueryValueExW(key_, name_, nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS;
    written_ = RegSetValueExW(key_, name_, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
               ERROR_SUCCESS;
}

ScopedSetting::~ScopedSetting()
{
    if (!key_)
        return;
    // A value that did not exist before is deleted again instead of being left behind.
    if (hadValue_)
        RegSetValueExW(key_, name_, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof(old_));
    else
        RegDeleteValueW(key_, name_);
    RegCloseKey(key_);
}

ClientImage CaptureClient(HWND window)
{
    ClientImage image;
    RECT client = {};
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    image.width = client.right;
    image.height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = image.width;
    // A negative height stores the rows from the top down, so pixel (x, y) is at y * width + x.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // Copies from the screen, so anything lying over the window is captured with it.
        BitBlt(memory, 0, 0, image.width, image.height, screen, origin.x, origin.y, SRCCOPY);
        // GDI may queue the copy; it has to be finished before the bits are read directly.
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        image.pixels.assign(p, p + static_cast<size_t>(image.width) * image.height);
        // The fourth byte carries no colour; clearing it lets pixels be compared with plain
        // 0xRRGGBB values.
        for (std::uint32_t& c : image.pixels)
            c &= 0xFFFFFF;
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // A failed or empty capture reports 0 x 0, so callers can test the size before reading a
    // pixel.
    if (image.pixels.empty())
        image.width = image.height = 0;
    return image;
}

HWND CreateHostWindow(int clientWidth, int clientHeight)
{
    // WS_CLIPCHILDREN keeps the host from painting over the preview. At x = 700 it starts to the
    // right of a test-mode client area, which ends at 50 + 600 = 650.
    return testsupport::TestWindow({.width = clientWidth,
                                    .height = clientHeight,
                                    .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                                    .x = 700,
                                    .y = 100,
                                    .title = L"driver host",
                                    .clientSize = true});
}

} // namespace driver
