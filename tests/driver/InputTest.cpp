// What ends the running player in each mode, and that it then exits cleanly.
#include <gtest/gtest.h>

#include "SaverDriver.h"

using namespace driver;

namespace {

const DWORD kStartTimeout = 15000;
const DWORD kExitTimeout = 10000;

bool EndsCleanly(SaverProcess& saver)
{
    DWORD code = 1234;
    return saver.WaitExit(kExitTimeout, &code) && code == 0;
}

HWND StartAndFind(SaverProcess& saver, const wchar_t* arguments)
{
    if (!saver.Start(arguments))
        return nullptr;
    auto windows = saver.WaitForWindows(1, kStartTimeout);
    if (windows.empty())
        return nullptr;
    // Let the first frames and any system mouse move of the new window pass.
    PumpMessagesFor(700);
    return windows[0];
}

// Whether the window shows a slide: its picture reaches the window's left and right edges at mid-height, where the
// splash before it (a picture centred on black) leaves them black.
bool ShowsASlide(HWND w)
{
    const ClientImage image = CaptureClient(w);
    if (image.width < 16 || image.height < 16)
        return false;
    return (image.At(4, image.height / 2) & 0xFFFFFF) != 0 &&
           (image.At(image.width - 5, image.height / 2) & 0xFFFFFF) != 0;
}

// Sends a mouse move at a point in the window's client coordinates.
void MoveTo(HWND w, int x, int y)
{
    PostMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    PumpMessagesFor(60);
}

} // namespace

TEST(Input, TestModeIgnoresInputAndEndsWhenClosed)
{
    SaverProcess saver;
    HWND w = StartAndFind(saver, L"/t");
    ASSERT_NE(w, nullptr);
    PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(w, WM_LBUTTONDOWN, 0, 0);
    PostMessageW(w, WM_RBUTTONDOWN, 0, 0);
    PostMessageW(w, WM_ACTIVATEAPP, FALSE, 0);
    for (int i = 0; i < 10; ++i)
        MoveTo(w, 20 + 13 * i, 30 + 7 * i);
    PumpMessagesFor(500);
    EXPECT_TRUE(saver.Running()) << "input ended the test window";
    PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(EndsCleanly(saver));
}

TEST(Input, TestModeEndsOnASuspendRequest)
{
    SaverProcess saver;
    HWND w = StartAndFind(saver, L"/t");
    ASSERT_NE(w, nullptr);
    PostMessageW(w, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_TRUE(EndsCleanly(saver));
}

TEST(Input, FullScreenEndsOnAKeyOrAButton)
{
    for (UINT message : {WM_KEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN}) {
        SaverProcess saver;
        HWND w = StartAndFind(saver, L"/s");
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(saver.Running());
        PostMessageW(w, message, message == WM_KEYDOWN ? VK_SPACE : 0, 0);
        EXPECT_TRUE(EndsCleanly(saver)) << std::hex << message;
    }
}

TEST(Input, FullScreenEndsOnTheSixthMouseMoveToANewPlace)
{
    SaverProcess saver;
    HWND w = StartAndFind(saver, L"/s");
    ASSERT_NE(w, nullptr);
    // The unit loads its project (pictures, music) on its second frame; a system move that the player takes in
    // while loading would come after the moves posted here. Wait until the load has passed (the first slide
    // shows) and the player answers.
    ASSERT_TRUE(PumpUntil(60000, [w] { return ShowsASlide(w); })) << "no slide showed";
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer), 0);
    PumpMessagesFor(200);
    // The first move at the pointer's own place, where a system move would be: repeats of it never count.
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(w, &cursor);
    MoveTo(w, cursor.x, cursor.y);
    MoveTo(w, cursor.x, cursor.y);
    const POINT places[] = {{100, 100}, {101, 100}, {300, 40}, {5, 700}};
    for (POINT p : places) {
        MoveTo(w, p.x, p.y);
        MoveTo(w, p.x, p.y);
    }
    PumpMessagesFor(500);
    EXPECT_TRUE(saver.Running()) << "five moves to new places ended the saver";
    MoveTo(w, 640, 512);
    EXPECT_TRUE(EndsCleanly(saver)) << "the sixth move did not end the saver";
}

TEST(Input, FullScreenEndsOnDeactivationAndSuspend)
{
    for (UINT message : {WM_ACTIVATEAPP, WM_POWERBROADCAST}) {
        SaverProcess saver;
        HWND w = StartAndFind(saver, L"/s");
        ASSERT_NE(w, nullptr);
        PostMessageW(w, message, message == WM_POWERBROADCAST ? PBT_APMSUSPEND : FALSE, 0);
        EXPECT_TRUE(EndsCleanly(saver)) << std::hex << message;
    }
}
