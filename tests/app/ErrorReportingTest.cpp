// Messages of result codes, the error message box of the settings mode and the bouncing box of the saver modes.
#include <gtest/gtest.h>

#include "SaverTestSupport.h"
#include "app/ResultCodes.h"

#include <atomic>

using namespace apptest;

namespace {

// The zeroed buffer makes an id with no string come back as an empty string. Text is cut at 511
// characters, as LoadStringW keeps room for the terminator.
std::wstring StringResource(UINT id)
{
    wchar_t text[512] = {};
    LoadStringW(GetModuleHandleW(nullptr), id, text, 512);
    return text;
}

// Converts each wide character to a single char, so only ASCII text survives. That is enough for
// the failure messages it serves.
std::string Narrow(const std::wstring& w)
{
    return std::string(w.begin(), w.end());
}

} // namespace

TEST(ErrorText, EveryCodeShowsItsMessage)
{
    struct Case {
        HRESULT code;
        const wchar_t* text;
        // Expected return value of ErrorText: TRUE for a code with a message of its own, FALSE
        // where the general text stands in. The success code 0 is among the latter.
        BOOL own;
    } cases[] = {
        {E_FAIL, L"There was an unspecified problem with this screen saver.", FALSE},
        {0, L"There was an unspecified problem with this screen saver.", FALSE},
        {D3DAPPERR_DEVICEOBJECTS, L"There was an unspecified problem with this screen saver.", FALSE},
        {static_cast<HRESULT>(0x80070005), L"There was an unspecified problem with this screen saver.", FALSE},
        {D3DAPPERR_NODIRECT3D,
         L"Direct3D 8.0 could not be initialized.  Please install the latest version of DirectX.", TRUE},
        {D3DAPPERR_INITFAILED, L"Could not initialize the screen saver.", TRUE},
        {D3DAPPERR_CREATEDEVICEFAILED, L"Could not create the Direct3D device.", TRUE},
        {D3DAPPERR_NOCOMPATIBLEDEVICES, L"Could not find any compatible Direct3D devices.", TRUE},
        {D3DAPPERR_NOHARDWAREDEVICE, L"No hardware-accelerated Direct3D devices were found.", TRUE},
        {D3DAPPERR_HALNOTCOMPATIBLE,
         L"This screen saver requires functionality that is not available on your Direct3D hardware accelerator.",
         TRUE},
        {D3DAPPERR_NOWINDOWEDHAL,
         L"This screen saver requires functionality that is not available on your Direct3D hardware accelerator "
         L"with the current desktop display settings.",
         TRUE},
        {D3DAPPERR_MEDIANOTFOUND, L"Could not load required media.", TRUE},
        {D3DAPPERR_RESETFAILED, L"Could not reset the Direct3D device.", TRUE},
        {E_OUTOFMEMORY, L"Not enough memory.", TRUE},
        {D3DERR_OUTOFVIDEOMEMORY, L"Not enough video memory.", TRUE},
        {D3DAPPERR_NOPREVIEW, L"No preview available", TRUE},
    };
    FakeSystem system;
    TestSaver saver(&system);
    // Start is not called here, so the module that holds the message strings is set by hand.
    saver.m_instance = GetModuleHandleW(nullptr);
    for (const Case& c : cases) {
        // Left uninitialised and made anew for each code, so the comparison fails unless ErrorText
        // fills and terminates it every time.
        wchar_t buffer[400];
        BOOL own = saver.ErrorText(c.code, buffer, 400);
        EXPECT_EQ(own, c.own) << std::hex << c.code;
        EXPECT_STREQ(buffer, c.text) << std::hex << c.code;
    }
    // The buffer's capacity is kept.
    wchar_t small[8];
    // The capacity includes the terminator: 8 leaves room for the 7 characters "Not eno".
    saver.ErrorText(E_OUTOFMEMORY, small, 8);
    EXPECT_STREQ(small, L"Not eno");
}

TEST(ErrorMode, SettingsModeShowsTheErrorInAMessageBox)
{
    FakeSystem system;
    system.noDirect3D = true;
    system.commandLine = L"velmora.scr /c";
    TestSaver saver(&system);
    saver.Start();
    ASSERT_TRUE(saver.m_errorFlag);

    std::vector<std::wstring> texts;
    std::wstring title;
    std::atomic<bool> found{false};
    // RunMode stays in the modal message box until it is answered, so the second function has to
    // find and close the box while the first is still running.
    WhileRunning([&] { EXPECT_EQ(saver.RunMode(), 0); },
                 [&] {
                     // Polls every 10 ms, up to 500 times, so a box that never appears fails the
                     // test after about five seconds.
                     for (int i = 0; i < 500 && !found; ++i) {
                         Sleep(10);
                         // #32770 is the window class of system dialogs, which message boxes use
                         // too.
                         for (HWND box : ProcessWindows(L"#32770")) {
                             wchar_t caption[200] = {};
                             GetWindowTextW(box, caption, 200);
                             title = caption;
                             texts = ChildTexts(box);
                             found = true;
                             // Answers the box as its OK button would. The caption and child texts
                             // are read before this, as the windows are gone once it closes.
                             PostMessageW(box, WM_COMMAND, IDOK, 0);
                         }
                     }
                 });
    ASSERT_TRUE(found) << "no message box appeared";
    EXPECT_EQ(title, L"Velmoran");
    // The box's children include its button as well as the message, so one match among them is
    // enough.
    bool hasText = false;
    for (const std::wstring& t : texts)
        hasText = hasText || t == StringResource(IDS_ERR_NODIRECT3D);
    EXPECT_TRUE(hasText) << "message box texts: " << (texts.empty() ? "" : Narrow(texts[0]));
}

TEST(ErrorMode, BoxIsCentredAndBouncesOffTheEdges)
{
    FakeSystem system;
    system.noDirect3D = true;
    system.commandLine = L"velmora.scr /t";
    TestSaver saver(&system);
    saver.Start();
    ASSERT_TRUE(saver.m_errorFlag);
    MonitorInfo& box = saver.m_monitors[0];

    // First pass: placed at the centre of the 600 x 400 client area, text loaded.
    saver.ErrorPass();
    EXPECT_FLOAT_EQ(box.boxWidth, 300.0f);
    EXPECT_FLOAT_EQ(box.boxHeight, 150.0f);
    // Centring leaves half of the free space on each side: (600 - 300) / 2 = 150 across and (400 -
    // 150) / 2 = 125 down.
    EXPECT_FLOAT_EQ(box.boxX, 150.0f);
    EXPECT_FLOAT_EQ(box.boxY, 125.0f);
    EXPECT_FLOAT_EQ(box.boxSpeedX, 60.0f);
    EXPECT_FLOAT_EQ(box.boxSpeedY, 20.0f);
    EXPECT_EQ(std::wstring(saver.m_errorText), StringResource(IDS_ERR_NODIRECT3D));

    // Moving right and down into the corner: both speeds turn, and the box moves back.
    box.boxX = 299.0f;
    // The furthest position inside the client area is 600 - 300 = 300 across and 400 - 150 = 250
    // down, so the box is one pixel short of both edges.
    box.boxY = 249.0f;
    // The movement depends on the time since the last pass, so the wait must be long enough to
    // carry the box over that one pixel, even at the slower vertical speed.
    Sleep(60);
    saver.ErrorPass();
    EXPECT_LT(box.boxSpeedX, 0.0f);
    EXPECT_LT(box.boxSpeedY, 0.0f);
    EXPECT_LT(box.boxX, 299.0f);
    EXPECT_LT(box.boxY, 249.0f);
    // And at the left and top edges again.
    box.boxX = 1.0f;
    // The speeds are still negative from the first bounce, so the box now heads for the zero
    // edges, one pixel away.
    box.boxY = 1.0f;
    Sleep(60);
    saver.ErrorPass();
    EXPECT_GT(box.boxSpeedX, 0.0f);
    EXPECT_GT(box.boxSpeedY, 0.0f);
    EXPECT_GT(box.boxX, 1.0f);
}

TEST(ErrorMode, FirstPassAfterAPauseDoesNotJump)
{
    FakeSystem system;
    system.noDirect3D = true;
    system.commandLine = L"velmora.scr /t";
    TestSaver saver(&system);
    saver.Start();
    MonitorInfo& box = saver.m_monitors[0];
    // Position, size and speed are given before any pass has run. The pass below must keep this
    // position and not centre the box as it does for a fresh one.
    box.boxX = 10.0f;
    box.boxY = 20.0f;
    box.boxWidth = 300.0f;
    box.boxHeight = 150.0f;
    // Fast enough that counting the sleep before the first pass as movement would shift the box
    // visibly.
    box.boxSpeedX = 1000.0f;
    box.boxSpeedY = 1000.0f;
    Sleep(100);
    saver.ErrorPass();
    EXPECT_FLOAT_EQ(box.boxX, 10.0f);
    EXPECT_FLOAT_EQ(box.boxY, 20.0f);
}

TEST(ErrorMode, PreviewBoxFillsThePreviewAndStays)
{
    // A popup without a border has a client area as large as the window, so the box is expected to
    // measure 200 x 150.
    HWND parent =
        testsupport::TestWindow({.width = 200, .height = 150, .style = WS_POPUP | WS_VISIBLE, .title = L"host"});
    FakeSystem system;
    system.noDirect3D = true;
    // The preview switch is followed by the host window's handle, written as a decimal number.
    system.commandLine = L"velmora.scr /p " + std::to_wstring(reinterpret_cast<UINT_PTR>(parent));
    {
        // The inner scope destroys the saver before its host window is destroyed.
        TestSaver saver(&system);
        saver.Start();
        MonitorInfo& box = saver.m_monitors[0];
        saver.ErrorPass();
        // Time passes between the two passes, so a box that moved in preview would have left 0, 0.
        Sleep(30);
        saver.ErrorPass();
        EXPECT_FLOAT_EQ(box.boxX, 0.0f);
        EXPECT_FLOAT_EQ(box.boxY, 0.0f);
        EXPECT_FLOAT_EQ(box.boxWidth, 200.0f);
        EXPECT_FLOAT_EQ(box.boxHeight, 150.0f);
    }
    DestroyWindow(parent);
}

TEST(ErrorMode, PaintErrorDrawsTheFramedMessageOnBlack)
{
    FakeSystem system;
    system.noDirect3D = true;
    system.commandLine = L"velmora.scr /t";
    TestSaver saver(&system);
    saver.Start();
    // Places the box and loads the message, both of which PaintError needs.
    saver.ErrorPass();

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context holds a monochrome bitmap and
    // would give a bitmap without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 600, 400);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 600, 400};
    // Starts from white, so black found outside the box must have been painted by PaintError.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    saver.PaintError(saver.m_saverWindow, dc);

    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));         // outside the box
    EXPECT_EQ(GetPixel(dc, 595, 395), RGB(0, 0, 0));
    // The box spans 150 to 450 across and 125 to 275 down, so x = 150 is its left frame line.
    EXPECT_EQ(GetPixel(dc, 150, 200), RGB(0, 0, 0));     // the frame
    EXPECT_EQ(GetPixel(dc, 160, 130), window);           // inside, above the text
    // The text, centred: dark pixels on the box's middle rows, none near its left and right edges.
    int dark = 0, darkAtSides = 0;
    // The ranges start one pixel inside the box to leave out the frame. Whatever differs from the
    // window colour counts as text, smoothed edges included.
    for (int y = 126; y < 274; ++y)
        for (int x = 151; x < 449; ++x)
            if (GetPixel(dc, x, y) != window) {
                ++dark;
                if (x < 156 || x > 444)
                    ++darkAtSides;
            }
    EXPECT_GT(dark, 100);
    EXPECT_EQ(darkAtSides, 0);
    // The bitmap has to leave the context first, as GDI does not delete one that is still
    // selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(ErrorMode, SaverModesShowTheBouncingBoxOnScreen)
{
    struct Case {
        const wchar_t* line;
        // Test mode ignores key presses, so it is ended by closing its window, while the
        // full-screen saver ends on a key.
        UINT endMessage;
    } cases[] = {{L"velmora.scr /t", WM_CLOSE}, {L"velmora.scr /s", WM_KEYDOWN}};
    for (const Case& c : cases) {
        FakeSystem system;
        system.noDirect3D = true;
        system.commandLine = c.line;
        TestSaver saver(&system);
        saver.Start();
        ASSERT_TRUE(saver.m_errorFlag);
        HWND window = saver.m_saverWindow;
        MonitorInfo& box = saver.m_monitors[0];
        const COLORREF w = GetSysColor(COLOR_WINDOW);
        // COLORREF keeps red in the low byte, while ScreenPixel's values have it in the high one.
        // RGB(1, 2, 3) is 0x030201 as a COLORREF and becomes 0x010203 here.
        const uint32_t boxColour = (GetRValue(w) << 16) | (GetGValue(w) << 8) | GetBValue(w);
        uint32_t inside = 0, outside = 0;
        WhileRunning([&] { EXPECT_EQ(saver.RunMode(), 0); },
                     [&] {
                         // Until the box shows (10 s at the most).
                         for (int i = 0; i < 200 && inside != boxColour; ++i) {
                             Sleep(50);
                             // Worked out again on each try because the box moves. A tenth of the
                             // height down, 15 pixels in a box 150 high, lies above the centred
                             // text.
                             POINT centre = {static_cast<LONG>(box.boxX + box.boxWidth / 2),
                                             static_cast<LONG>(box.boxY + box.boxHeight * 0.1f)};
                             ClientToScreen(window, &centre);
                             inside = ScreenPixel(centre.x, centre.y);
                         }
                         POINT corner = {3, 3};
                         ClientToScreen(window, &corner);
                         outside = ScreenPixel(corner.x, corner.y);
                         PostMessageW(window, c.endMessage, 0, 0);
                     });
        EXPECT_EQ(inside, boxColour) << Narrow(c.line);
        EXPECT_EQ(outside, 0u) << Narrow(c.line);
    }
}

TEST(ErrorMode, Direct3DIsReleasedOnceHoweverTheRunEnds)
{
    // An error found at start-up (no usable device type), and a clean run that ends by closing the window.
    for (bool usable : {false, true}) {
        // Outlives the saver, so its counters can still be read after the saver's destructor.
        FakeDirect3D d3d;
        if (!usable)
            d3d.checkDeviceType = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) { return D3DERR_NOTAVAILABLE; };
        FakeSystem system;
        system.direct3d = &d3d;
        system.commandLine = L"velmora.scr /t";
        {
            TestSaver saver(&system);
            saver.Start();
            EXPECT_EQ(saver.m_errorFlag != 0, !usable);
            HWND window = saver.m_saverWindow;
            WhileRunning([&] { saver.RunMode(); },
                         [&] {
                             Sleep(300);
                             PostMessageW(window, WM_CLOSE, 0, 0);
                         });
            // Direct3D must be gone when RunMode returns, before the destructor runs.
            EXPECT_EQ(saver.m_d3d, nullptr);
        }
        // Checked after the destructor, so a second release made there would be counted too.
        EXPECT_EQ(d3d.releases, 1) << (usable ? "clean run" : "error run");
        EXPECT_EQ(d3d.references, 1);
    }
}
