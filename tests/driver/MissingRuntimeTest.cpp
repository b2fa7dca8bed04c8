// The player on a machine without the D3DX runtime (Wine's own d3dx9_43.dll switched off for the run, as
// WINEDLLOVERRIDES=d3dx9_43=d does in test_driver_without_d3dx): it starts, shows the Direct3D start-up failure,
// whose message asks for DirectX (string 2101), and ends cleanly.
#include <gtest/gtest.h>

#include "SaverDriver.h"

#include <algorithm>

using namespace driver;
using testsupport::ChildTexts;

namespace {

const DWORD kStartTimeout = 15000;
const DWORD kExitTimeout = 10000;

// This run of the driver is the one without D3DX (test_driver_without_d3dx): the players it starts inherit that.
bool WithoutD3DX()
{
    static const bool without = LoadLibraryW(L"d3dx9_43.dll") == nullptr;
    return without;
}

std::wstring SaverString(UINT id)
{
    wchar_t text[512] = {};
    if (HMODULE saver = LoadLibraryExW(SaverPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        LoadStringW(saver, id, text, 512);
        FreeLibrary(saver);
    }
    return text;
}

void ExpectCleanExit(SaverProcess& saver, const char* what)
{
    DWORD code = 1234;
    ASSERT_TRUE(saver.WaitExit(kExitTimeout, &code)) << what << ": the player did not end";
    EXPECT_EQ(code, 0u) << what << std::hex << ": ended with 0x" << code;
}

// The pixels of the client area in the window's own colour: the error box, 300 x 150 less its frame and text.
int ErrorBoxPixels(HWND window)
{
    const ClientImage image = CaptureClient(window);
    const COLORREF fill = GetSysColor(COLOR_WINDOW);
    const std::uint32_t rgb = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
    return static_cast<int>(std::count(image.pixels.begin(), image.pixels.end(), rgb));
}

} // namespace

TEST(MissingRuntime, SettingsModeShowsTheDirectXMessageAndEnds)
{
    const std::wstring message = SaverString(2101);
    ASSERT_NE(message.find(L"DirectX"), std::wstring::npos);
    if (!WithoutD3DX())
        GTEST_SKIP() << "runs in test_driver_without_d3dx";
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/c"));
    HWND box = saver.WaitForDialog(SaverString(1000).c_str(), kStartTimeout);
    ASSERT_NE(box, nullptr) << "no message box";
    const std::vector<std::wstring> texts = ChildTexts(box);
    EXPECT_NE(std::find(texts.begin(), texts.end(), message), texts.end()) << "the box does not show string 2101";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ExpectCleanExit(saver, "/c after the message");
}

TEST(MissingRuntime, SaverModesShowTheErrorBoxAndEnd)
{
    if (!WithoutD3DX())
        GTEST_SKIP() << "runs in test_driver_without_d3dx";
    for (const wchar_t* arguments : {L"/s", L"/t"}) {
        SCOPED_TRACE(std::string(arguments, arguments + 2));
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(arguments));
        auto windows = saver.WaitForWindows(1, kStartTimeout);
        ASSERT_EQ(windows.size(), 1u);
        HWND w = windows[0];
        int boxPixels = 0;
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 4000 && saver.Running() && boxPixels < 300 * 150 / 2) {
            PumpMessagesFor(50);
            boxPixels = ErrorBoxPixels(w);
        }
        EXPECT_GT(boxPixels, 300 * 150 / 2) << "no error box";
        EXPECT_LE(boxPixels, 300 * 150);
        PumpMessagesFor(500);
        ASSERT_TRUE(saver.Running()) << "the player ended on its own";
        if (arguments[1] == L's')
            PostMessageW(w, WM_KEYDOWN, VK_SPACE, 0);
        else
            PostMessageW(w, WM_CLOSE, 0, 0);
        ExpectCleanExit(saver, "after the error box");
    }
}
