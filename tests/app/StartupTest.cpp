// Command line, monitor table, saver windows and start-up failures.
#include <gtest/gtest.h>

#include "SaverTestSupport.h"
#include "app/ResultCodes.h"

using namespace apptest;

// Command lines are parsed, display lists are turned into monitor records, and saver windows are
// opened from those records. A FakeSystem stands between the saver and Windows: its fields script
// the command line, the displays and a missing Direct3D, and it records waits and messages for the
// checks. Those fields must be set before ParseCommandLine, EnumMonitors or Start is called on the
// TestSaver that holds its address. Start leads from the command line to the windows, and RunMode
// follows it.
TEST(CommandLine, SelectsModeAndParentWindow)
{
    // The program name is passed over first, up to its closing quote or else the first blank, so
    // the dash in "C:\a-b\v.scr" selects nothing and /p 1234 after it gives preview with parent
    // 1234. An unterminated quote swallows the rest, -s included. Without a switch the mode is
    // settings; an unknown letter or a bare slash means full screen. Test mode takes no parent, so
    // /T 12 leaves it 0.
    struct Case {
        const wchar_t* line;
        SaverMode mode;
        UINT_PTR parent;
    } cases[] = {
        {L"", ModeSettings, 0},
        {L"velmora.scr", ModeSettings, 0},
        {L"velmora.scr settings", ModeSettings, 0},
        {L"\"C:\\my-saver\\with/slash.scr\"", ModeSettings, 0},
        {L"\"C:\\my-saver\\with/slash.scr\" /s", ModeFull, 0},
        {L"\"C:\\a-b\\v.scr\" /p 1234", ModePreview, 1234},
        {L"velmora.scr /p:1234", ModePreview, 1234},
        {L"velmora.scr /P 99", ModePreview, 99},
        {L"velmora.scr /S", ModeFull, 0},
        {L"velmora.scr /s", ModeFull, 0},
        {L"velmora.scr /x", ModeFull, 0},
        {L"velmora.scr / t", ModeFull, 0},
        {L"velmora.scr /", ModeFull, 0},
        {L"velmora.scr -c", ModeSettings, 0},
        {L"velmora.scr /c:5678", ModeSettings, 5678},
        {L"velmora.scr -C 42", ModeSettings, 42},
        {L"velmora.scr /a 77", ModePassword, 77},
        {L"velmora.scr /t", ModeTest, 0},
        {L"velmora.scr /T 12", ModeTest, 0},
        {L"velmora.scr /r", ModeNone, 0},
        {L"velmora.scr /p", ModePreview, 0},
        {L"velmora.scr/p 5", ModeSettings, 0}, // the name runs to the first blank
        {L"\"velmora.scr\"/p 5", ModePreview, 5},
        {L"\"unterminated -s", ModeSettings, 0},
    };
    FakeSystem system;
    TestSaver saver(&system);
    for (const Case& c : cases) {
        // A handle that is not null goes in before each parse, so an expected 0 proves that the
        // parser cleared it and did not just leave it alone.
        saver.m_parentWindow = reinterpret_cast<HWND>(1);
        SaverMode mode = saver.ParseCommandLine(c.line);
        // The narrow copy is only for the failure message; going character by character works
        // because the lines are plain ASCII.
        std::wstring line(c.line);
        EXPECT_EQ(mode, c.mode) << std::string(line.begin(), line.end());
        EXPECT_EQ(reinterpret_cast<UINT_PTR>(saver.m_parentWindow), c.parent) << std::string(line.begin(), line.end());
    }
}

namespace {

// Names and handle all derive from n: Display(4, ...) is "Adapter 4" with handle 0x1004. The
// handle is just a number to compare, not a real monitor. A detached display gets one too, so a
// null monitor in its record is the saver's doing.
FakeSystem::Display Display(int n, DWORD flags, RECT rect)
{
    FakeSystem::Display d;
    d.name = L"\\\\.\\DISPLAY" + std::to_wstring(n);
    d.adapter = L"Adapter " + std::to_wstring(n);
    d.monitor = L"Monitor " + std::to_wstring(n);
    d.flags = flags;
    d.rect = rect;
    d.handle = reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(0x1000 + n));
    return d;
}

} // namespace

TEST(MonitorTable, SkipsMirrorsKeepsDetachedAndStopsAtNine)
{
    FakeSystem system;
    // With this off, the saver sees the list below in place of the machine's own displays.
    system.realDisplays = false;
    const DWORD attached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    // The rectangle is 1024 by 768 but starts at (100, 100). The record must keep the size and
    // move the corner, giving 0, 0, 1024, 768.
    system.displays.push_back(Display(1, attached | DISPLAY_DEVICE_PRIMARY_DEVICE, {100, 100, 1124, 868}));
    system.displays.push_back(Display(2, attached | DISPLAY_DEVICE_MIRRORING_DRIVER, {0, 0, 800, 600}));
    system.displays.push_back(Display(3, 0, {0, 0, 640, 480}));
    // These displays stand side by side: device 4 spans 1024 to 2048, device 5 spans 2048 to 3072,
    // and so on.
    for (int n = 4; n <= 12; ++n)
        system.displays.push_back(Display(n, attached, {1024 * (n - 3), 0, 1024 * (n - 2), 768}));
    TestSaver saver(&system);
    saver.EnumMonitors();

    // Twelve devices less the mirror leave eleven, so devices 11 and 12 find no room. The
    // assertion also guards the indexing below.
    ASSERT_EQ(saver.m_monitorCount, 9);
    // The primary device starts at the origin whatever its settings say.
    const MonitorInfo& primary = saver.m_monitors[0];
    EXPECT_STREQ(primary.adapterName, L"Adapter 1");
    EXPECT_STREQ(primary.monitorName, L"Monitor 1");
    EXPECT_EQ(primary.rect.left, 0);
    EXPECT_EQ(primary.rect.top, 0);
    EXPECT_EQ(primary.rect.right, 1024);
    EXPECT_EQ(primary.rect.bottom, 768);
    // Enumerating monitors ties no Direct3D adapter to a record; -1 marks that there is none.
    EXPECT_EQ(primary.adapterIndex, -1);
    // No record for the mirror; the detached device has one, without a monitor.
    const MonitorInfo& detached = saver.m_monitors[1];
    EXPECT_STREQ(detached.adapterName, L"Adapter 3");
    EXPECT_EQ(detached.monitor, nullptr);
    // The others in order, placed where their settings say, up to the ninth record (device 10).
    for (int i = 2; i < 9; ++i) {
        const MonitorInfo& m = saver.m_monitors[i];
        // Device 2 was skipped, so from here on the device number is two above the index: record 2
        // holds device 4 and record 8 holds device 10.
        int n = i + 2;
        EXPECT_EQ(std::wstring(m.adapterName), L"Adapter " + std::to_wstring(n));
        EXPECT_EQ(m.rect.left, 1024 * (n - 3));
        EXPECT_EQ(m.rect.right - m.rect.left, 1024);
        EXPECT_EQ(m.monitor, reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(0x1000 + n)));
    }
}

TEST(MonitorTable, RealDisplayHasOneAttachedMonitor)
{
    FakeSystem system;
    TestSaver saver(&system);
    saver.EnumMonitors();
    ASSERT_GE(saver.m_monitorCount, 1);
    EXPECT_NE(saver.m_monitors[0].monitor, nullptr);
    // The first record is the primary display, which starts at the origin, so its right and bottom
    // edges equal the screen size.
    EXPECT_EQ(saver.m_monitors[0].rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(saver.m_monitors[0].rect.bottom, GetSystemMetrics(SM_CYSCREEN));
}

TEST(SaverWindows, FullScreenWindowsOnlyOnAttachedMonitors)
{
    FakeSystem system;
    system.realDisplays = false;
    // Start is made to fail at Direct3D on purpose, and the windows must exist all the same.
    system.noDirect3D = true;
    system.commandLine = L"velmora.scr /s";
    const DWORD attached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    system.displays.push_back(Display(1, attached | DISPLAY_DEVICE_PRIMARY_DEVICE, {0, 0, 640, 480}));
    system.displays.push_back(Display(2, 0, {0, 0, 640, 480}));
    // The height of 400 differs from the first display's 480, so the rectangle checks show that
    // the second window uses its own monitor's bounds.
    system.displays.push_back(Display(3, attached, {640, 0, 1280, 400}));
    TestSaver saver(&system);
    saver.Start();
    ASSERT_EQ(saver.m_monitorCount, 3);
    HWND first = saver.m_monitors[0].window;
    ASSERT_NE(first, nullptr);
    // The first monitor's window is the saver's main window and owns the others. Windows keeps
    // owned windows above their owner and destroys them with it.
    EXPECT_EQ(saver.m_saverWindow, first);
    EXPECT_EQ(saver.m_monitors[1].window, nullptr);
    HWND second = saver.m_monitors[2].window;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetWindow(second, GW_OWNER), first);
    for (HWND w : {first, second}) {
        LONG style = GetWindowLongW(w, GWL_STYLE);
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_TRUE(style & WS_VISIBLE);
        EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
    RECT r;
    GetWindowRect(second, &r);
    EXPECT_EQ(r.left, 640);
    EXPECT_EQ(r.right, 1280);
    EXPECT_EQ(r.bottom, 400);
    // Without Direct3D the saver is in its error mode.
    EXPECT_TRUE(saver.m_errorFlag);
    EXPECT_EQ(saver.m_resultCode, D3DAPPERR_NODIRECT3D);
}

TEST(SaverWindows, PreviewWithoutParentFailsWithoutWaiting)
{
    // The first line gives no parent handle at all, the second a number that is expected not to
    // belong to any window.
    for (const wchar_t* line : {L"velmora.scr /p", L"velmora.scr /p 12345678"}) {
        FakeSystem system;
        system.commandLine = line;
        TestSaver saver(&system);
        saver.Start();
        EXPECT_TRUE(system.waits.empty()) << "no timer, no wait for a message";
        EXPECT_EQ(saver.m_saverWindow, nullptr);
        EXPECT_TRUE(saver.m_errorFlag);
        // The saver loop ends at once: there is no window to show anything in. Its first look at the queue finds
        // the end, before any pass.
        EXPECT_EQ(saver.RunMode(), 0);
        EXPECT_TRUE(system.waits.empty());
        // RunMode takes exactly one message and never meets an empty queue, which is where a pass
        // would otherwise be made.
        EXPECT_EQ(system.messagesTaken, 1);
        EXPECT_EQ(system.emptyQueues, 0);
    }
}

TEST(SaverWindows, PreviewWaitsForItsTimerThenCoversTheParent)
{
    HWND parent = testsupport::TestWindow(
        {.width = 300, .height = 240, .style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, .x = 10, .y = 10, .title = L"host"});
    ASSERT_NE(parent, nullptr);
    FakeSystem system;
    // The handle travels as a decimal number, the form in which the parser reads it back.
    system.commandLine = L"velmora.scr /p " + std::to_wstring(reinterpret_cast<UINT_PTR>(parent));
    {
        // The inner scope ends the saver before the parent is destroyed, because destroying a
        // parent window takes its children with it.
        TestSaver saver(&system);
        saver.Start();
        // It starts its window's timer of half a second and waits for the window's messages until the timer's.
        std::vector<FakeSystem::Wait> timers;
        for (const FakeSystem::Wait& wait : system.waits)
            if (wait.kind == FakeSystem::Wait::Timer)
                timers.push_back(wait);
        // One timer exactly; this also makes timers[0] and system.waits.back() valid below.
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_EQ(timers[0].window, saver.m_saverWindow);
        EXPECT_EQ(timers[0].milliseconds, 500u);
        const FakeSystem::Wait& last = system.waits.back();
        ASSERT_EQ(last.kind, FakeSystem::Wait::Message);
        EXPECT_EQ(last.window, saver.m_saverWindow);
        EXPECT_EQ(last.message.message, static_cast<UINT>(WM_TIMER));
        // WM_TIMER carries the timer's identifier in wParam, so this ties the message that ended
        // the wait to the timer started earlier.
        EXPECT_EQ(last.message.wParam, timers[0].timer);
        HWND child = saver.m_saverWindow;
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetParent(child), parent);
        EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
        RECT pc, cc;
        GetClientRect(parent, &pc);
        GetWindowRect(child, &cc);
        // GetWindowRect answers in screen coordinates and GetClientRect in the parent's own,
        // starting at 0, 0. The child's rectangle is converted as two points, its corners, before
        // the two can be compared.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&cc), 2);
        EXPECT_TRUE(EqualRect(&pc, &cc));
        EXPECT_FALSE(saver.m_errorFlag);
    }
    DestroyWindow(parent);
}
