#pragma once
// Windows for tests, all of one window class registered once, pumps of this thread's messages and the texts of a
// window's children.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Where a test window stands and how it looks. Without WS_VISIBLE in the style it stays hidden.
struct WindowSpec {
    int width = 64;
    int height = 64;
    DWORD style = WS_POPUP;
    DWORD exStyle = 0;
    int x = 0;
    int y = 0;
    const wchar_t* title = L"";
    bool clientSize = false; // width and height are those of the client area, not the whole window
};

// A top-level window of the tests' class (DefWindowProcW, grey background); null when none could be made. The caller
// destroys it.
HWND TestWindow(const WindowSpec& spec);

// A window at the origin, hidden unless the style says WS_VISIBLE.
inline HWND HiddenWindow(int width, int height, DWORD style = WS_POPUP)
{
    return TestWindow({.width = width, .height = height, .style = style});
}

// Translates and dispatches this thread's messages until `ms` milliseconds have passed, resting a little between
// rounds; PumpMessagesFor(0) dispatches what is waiting and returns.
void PumpMessagesFor(DWORD ms);

// Dispatches this thread's messages, showing each to `seen` first, until `seen` answers true or `timeoutMs` pass.
// Answers whether `seen` did.
bool PumpMessagesUntil(DWORD timeoutMs, const std::function<bool(const MSG&)>& seen);

// The texts of a window's children (a dialog's controls), in their order.
std::vector<std::wstring> ChildTexts(HWND window);

} // namespace testsupport
