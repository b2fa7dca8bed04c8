// Each mode's windows, seen from outside the running player.
#include <gtest/gtest.h>

#include "SaverDriver.h"

using namespace driver;

namespace {

const DWORD kStartTimeout = 15000;
const DWORD kExitTimeout = 10000;

void ExpectCleanExit(SaverProcess& saver, const char* what)
{
    // A failed ASSERT leaves only this helper, so the calling test goes on, and its SaverProcess
    // ends a player that still runs. The starting value 1234 keeps a code that was never filled in
    // from passing for 0.
    DWORD code = 1234;
    ASSERT_TRUE(saver.WaitExit(kExitTimeout, &code)) << what << ": the player did not end";
    EXPECT_EQ(code, 0u) << what;
}

} // namespace

TEST(ModeWindows, TestModeIsACaptionedWindowWithA600x400ClientAt50_50)
{
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/t"));
    auto windows = saver.WaitForWindows(1, kStartTimeout);
    ASSERT_EQ(windows.size(), 1u);
    HWND w = windows[0];
    LONG style = GetWindowLongW(w, GWL_STYLE);
    // WS_CAPTION is two bits (WS_BORDER and WS_DLGFRAME), so the masked style is compared with the
    // whole mask; a test for non-zero would pass on a border alone.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE),
              static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE));
    EXPECT_FALSE(style & (WS_CHILD | WS_POPUP | WS_THICKFRAME | WS_MAXIMIZEBOX));
    EXPECT_EQ(GetParent(w), nullptr);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 400);
    POINT origin = {0, 0};
    // The position checked is that of the client area, so the caption and frame lie above and to
    // the left of (50, 50).
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.x, 50);
    EXPECT_EQ(origin.y, 50);
    wchar_t title[64] = {};
    GetWindowTextW(w, title, 64);
    EXPECT_STREQ(title, L"Velmoran");
    PostMessageW(w, WM_CLOSE, 0, 0);
    ExpectCleanExit(saver, "/t closed");
}

TEST(ModeWindows, PreviewIsAChildCoveringTheParentsClientArea)
{
    HWND host = CreateHostWindow(320, 240);
    ASSERT_NE(host, nullptr);
    SaverProcess saver;
    // The host's handle travels as a decimal number on the command line; window handles hold
    // across processes.
    ASSERT_TRUE(saver.Start(L"/p " + std::to_wstring(reinterpret_cast<UINT_PTR>(host))));
    // The host must be named here: the preview is its child, and a search of top-level windows
    // alone would not find it.
    auto windows = saver.WaitForWindows(1, kStartTimeout, host);
    ASSERT_EQ(windows.size(), 1u);
    HWND w = windows[0];
    EXPECT_EQ(GetParent(w), host);
    LONG style = GetWindowLongW(w, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_VISIBLE);
    RECT hostClient, child;
    GetClientRect(host, &hostClient);
    GetWindowRect(w, &child);
    // Two points make up the rectangle's corners, moved from screen to host client coordinates. A
    // child that fills a 320 x 240 client area becomes (0, 0, 320, 240), which is what
    // GetClientRect gives for the host.
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&child), 2);
    EXPECT_TRUE(EqualRect(&hostClient, &child));
    // Input never ends the preview; the host taking the window away does.
    PumpMessagesFor(800);
    PostMessageW(w, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageW(w, WM_LBUTTONDOWN, 0, 0);
    // Ten different places, from (10, 20) to (73, 47), so that none is a mere repeat of the one
    // before.
    for (int i = 0; i < 10; ++i)
        PostMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(10 + i * 7, 20 + i * 3));
    PumpMessagesFor(500);
    EXPECT_TRUE(saver.Running());
    // Destroying the host destroys its child windows too, including this one that belongs to
    // another process.
    DestroyWindow(host);
    ExpectCleanExit(saver, "/p after the host window went");
}

TEST(ModeWindows, PreviewWithAParentThatIsNoWindowEnds)
{
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/p:123456789"));
    ExpectCleanExit(saver, "/p with a bad parent");
}

TEST(ModeWindows, ModeREndsAtOnceWithoutWindows)
{
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/r"));
    ExpectCleanExit(saver, "/r");
    EXPECT_TRUE(saver.Windows().empty());
}

TEST(ModeWindows, FullScreenIsATopmostPopupPerMonitor)
{
    // Letter case and the leading character must make no difference to the mode.
    for (const wchar_t* arguments : {L"/s", L"/S", L"-s"}) {
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(arguments));
        auto windows = saver.WaitForWindows(1, kStartTimeout);
        ASSERT_EQ(windows.size(), 1u); // Wine has one monitor
        HWND w = windows[0];
        LONG style = GetWindowLongW(w, GWL_STYLE);
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_TRUE(style & WS_VISIBLE);
        EXPECT_FALSE(style & (WS_CAPTION | WS_CHILD));
        EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
        MONITORINFO mi = {};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), &mi);
        RECT r;
        GetWindowRect(w, &r);
        // rcMonitor is the whole monitor; the work area would leave out a taskbar.
        EXPECT_TRUE(EqualRect(&r, &mi.rcMonitor));
        PumpMessagesFor(500);
        // Still running before the key is posted, so the exit that follows is not one the player
        // made on its own.
        EXPECT_TRUE(saver.Running());
        PostMessageW(w, WM_KEYDOWN, VK_SPACE, 0);
        ExpectCleanExit(saver, "full screen after a key press");
    }
}

TEST(ModeWindows, PasswordModeShowsNoSaverWindow)
{
    for (const wchar_t* arguments : {L"/a 0", L"-A:0"}) {
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(arguments));
        ExpectCleanExit(saver, "password mode");
        EXPECT_TRUE(saver.Windows().empty());
    }
}

TEST(ModeWindows, TestModeShowsTheSplashAndThenPlaysTheEmbeddedShow)
{
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/t"));
    auto windows = saver.WaitForWindows(1, kStartTimeout);
    ASSERT_EQ(windows.size(), 1u);
    HWND w = windows[0];
    HDC screen = GetDC(nullptr);
    // Client pixels as 0xRRGGBB.
    auto pixel = [&](int x, int y) {
        POINT p = {x, y};
        ClientToScreen(w, &p);
        COLORREF c = GetPixel(screen, p.x, p.y);
        return static_cast<unsigned>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    // Each channel may differ by up to 8: 0xF8A828 still passes for the amber 0xF0B030, while
    // 0xF9B030 is 9 off in red and does not.
    auto similar = [](unsigned a, unsigned b) {
        for (int s = 0; s < 24; s += 8) {
            int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
            if (d < -8 || d > 8)
                return false;
        }
        return true;
    };
    // The splash on 600 x 400: the 266-pixel square at (167, 67), amber in the middle, blue at its edges.
    const unsigned amber = 0xF0B030, blue = 0x204080;
    bool splash = false, placed = false, show = false;
    DWORD start = GetTickCount();
    // A centre that is neither amber nor black counts as the slide only once the splash has been
    // seen; black is passed over at any time.
    while (GetTickCount() - start < 10000 && !show) {
        const unsigned centre = pixel(300, 200);
        if (similar(centre, amber)) {
            splash = true;
            // The probes lie 3 pixels to either side of the edges: 170 and 164 around the left
            // edge at 167, 70 and 64 around the top edge at 67, and 436 beyond the right edge at
            // 167 + 266 = 433.
            const bool inside = similar(pixel(170, 200), blue) && similar(pixel(300, 70), blue);
            const bool outside = pixel(164, 200) == 0 && pixel(436, 200) == 0 && pixel(300, 64) == 0;
            // The pixels are read one by one while the player goes on drawing. Reading the centre
            // again shows that the splash was still up after the other probes, so a mixture of two
            // pictures is not judged.
            if (similar(pixel(300, 200), amber))
                placed = placed || (inside && outside);
        } else if (centre != 0 && splash) {
            show = true; // the first slide's picture
        }
        PumpMessagesFor(2);
    }
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(splash);
    EXPECT_TRUE(placed);
    EXPECT_TRUE(show);
    PostMessageW(w, WM_CLOSE, 0, 0);
    ExpectCleanExit(saver, "/t closed");
}
