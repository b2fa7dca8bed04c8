/*
 * Makes windows of one shared class and pumps the calling thread's messages for a set time or
 * until a chosen one comes. Both pumps rest on DispatchWaiting and sleep 5 ms between rounds.
 */
#include "TestWindows.h"

namespace testsupport {
namespace {

const wchar_t kWindowClass[] = L"VelmoraTestWindow";

void RegisterWindowClass()
{
    static const bool registered = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = kWindowClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
}

// Dispatches what is waiting; stops early, with true, once `seen` answers true.
bool DispatchWaiting(const std::function<bool(const MSG&)>* seen)
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Asked before the dispatch, but an accepted message is still dispatched; those behind it
        // stay queued for the next pump.
        const bool done = seen && (*seen)(msg);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (done)
            return true;
    }
    return false;
}

} // namespace

HWND TestWindow(const WindowSpec& spec)
{
    RegisterWindowClass();
    RECT r = {0, 0, spec.width, spec.height};
    // The adjusted rectangle can start below zero, so the size below comes from the differences of
    // its edges.
    if (spec.clientSize)
        AdjustWindowRectEx(&r, spec.style, FALSE, spec.exStyle);
    return CreateWindowExW(spec.exStyle, kWindowClass, spec.title, spec.style, spec.x, spec.y, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void PumpMessagesFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    DispatchWaiting(nullptr);
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps to zero.
    while (GetTickCount() - start < ms) {
        Sleep(5);
        DispatchWaiting(nullptr);
    }
}

bool PumpMessagesUntil(DWORD timeoutMs, const std::function<bool(const MSG&)>& seen)
{
    const DWORD start = GetTickCount();
    for (;;) {
        if (DispatchWaiting(&seen))
            return true;
        // Checked after a round, so a timeout of 0 still dispatches what is waiting.
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(5);
    }
}

std::vector<std::wstring> ChildTexts(HWND window)
{
    std::vector<std::wstring> texts;
    EnumChildWindows(
        window,
        [](HWND w, LPARAM p) WINAPI -> BOOL {
            // Texts longer than 511 characters are cut; a child without text adds an empty entry.
            wchar_t text[512] = {};
            GetWindowTextW(w, text, 512);
            reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(text);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

} // namespace testsupport
