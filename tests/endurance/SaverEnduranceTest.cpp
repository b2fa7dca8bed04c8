// The real player left running in its test mode with the show's music: what it holds stays flat as slides and
// tracks go by (bench/soak runs the same for whole loops of the show).
#include <gtest/gtest.h>

#include "SaverDriver.h"
#include "support/ProcessCensus.h"
#include "support/SoundCapture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace driver;
using testsupport::ProcessCensus;

namespace {

// After the window: the project loaded, the first slides made and the first track change (the demo's tracks play
// 12 s each) done.
constexpr DWORD kWarmUpMs = 20000;
constexpr DWORD kSampleMs = 10000;
constexpr int kSamples = 10;
// Handles come and go with the slides (a picture decoded ahead, a sound stream); a key or file left open per frame,
// per second or per track change grows by hundreds over the run.
constexpr int kHandleMargin = 24;

} // namespace

TEST(SaverEndurance, TwoMinutesOfTheTestModeWithMusicHoldTheHandlesFlat)
{
    ScopedSetting sound(kMuteSound, 0);
    ASSERT_TRUE(sound.Written());
    testsupport::SoundCapture capture;
    ASSERT_TRUE(capture.Configured()) << "run the tests through ./test";
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/t"));
    const std::vector<HWND> windows = saver.WaitForWindows(1, 30000);
    ASSERT_EQ(windows.size(), 1u);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE, saver.Id());
    ASSERT_NE(process, nullptr);

    PumpMessagesFor(kWarmUpMs);
    const ProcessCensus first = testsupport::TakeCensus(process);
    ASSERT_TRUE(first.taken);
    ASSERT_GT(first.handles, 0);
    std::printf("at %5.0f s: %s\n", kWarmUpMs / 1000.0, testsupport::FormatCensus(first).c_str());
    ProcessCensus most = first, last = first;
    for (int i = 1; i <= kSamples && saver.Running(); ++i) {
        PumpMessagesFor(kSampleMs);
        last = testsupport::TakeCensus(process);
        ASSERT_TRUE(last.taken);
        std::printf("at %5.0f s: %s\n", (kWarmUpMs + i * kSampleMs) / 1000.0, testsupport::FormatCensus(last).c_str());
        if (last.handles > most.handles)
            most = last;
    }
    std::fflush(stdout);
    ASSERT_TRUE(saver.Running());
    EXPECT_LE(last.handles - first.handles, kHandleMargin) << "the saver's handles grew";
    EXPECT_LE(most.handles - first.handles, kHandleMargin) << "the saver's handles grew on the way";
    EXPECT_LE(last.HandlesOf(L"Key") - first.HandlesOf(L"Key"), kHandleMargin / 2) << "registry keys left open";
    EXPECT_GT(capture.LoudSamples(), 0u) << "no music played";

    CloseHandle(process);
    PostMessageW(windows[0], WM_CLOSE, 0, 0);
    EXPECT_TRUE(saver.WaitExit(10000));
}
