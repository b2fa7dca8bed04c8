// The real player plays the demo project it embeds: its test window shows the splash, then the first slide in its
// place between its bars, and the show's music plays (heard in the ALSA capture) unless the settings mute it.
#include <gtest/gtest.h>

#include "SaverDriver.h"
#include "support/CpuImage.h"
#include "support/SoundCapture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace driver;
using testsupport::SoundCapture;

namespace {

// Writes the image where failing pixel tests leave theirs; answers the path.
std::string Saved(const ClientImage& image)
{
    testsupport::CpuImage copy;
    copy.width = image.width;
    copy.height = image.height;
    copy.pixels = image.pixels;
    for (std::uint32_t& c : copy.pixels)
        c |= 0xFF000000u;
    const std::wstring path = testsupport::SaveFailureImage(copy);
    return std::string(path.begin(), path.end());
}

int Channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }
int Brightest(std::uint32_t rgb) { return std::max({Channel(rgb, 16), Channel(rgb, 8), Channel(rgb, 0)}); }
bool Black(std::uint32_t rgb) { return Brightest(rgb) <= 6; }
bool Lit(std::uint32_t rgb) { return Brightest(rgb) > 12; }

// 600 x 400: the splash is a square of two thirds of the height in the middle, on black.
bool ShowsSplash(const ClientImage& image)
{
    return image.width == 600 && image.height == 400 && Lit(image.At(300, 200)) && Black(image.At(40, 200)) &&
           Black(image.At(560, 200)) && Black(image.At(300, 20));
}

// The first slide's 1280 x 720 picture fitted to 600 x 337 between bars of 31 rows: a navy sky at the top, the
// sun at (860, 470) of the picture, dark ridges at the bottom, lit from edge to edge.
bool ShowsFirstSlide(const ClientImage& image)
{
    if (image.width != 600 || image.height != 400)
        return false;
    const std::uint32_t sky = image.At(300, 36), sun = image.At(403, 251), ridge = image.At(100, 360);
    return Black(image.At(300, 20)) && Black(image.At(300, 380)) && Lit(image.At(4, 200)) &&
           Lit(image.At(595, 200)) && Channel(sky, 0) > Channel(sky, 16) && Channel(sun, 16) > 200 &&
           Channel(sun, 8) > 150 && Lit(ridge) && Brightest(ridge) < 80;
}

// Waits (pumping) until the window shows the first slide; false when it did not within the time.
bool WaitForFirstSlide(const SaverProcess& saver, HWND window, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs && saver.Running()) {
        if (ShowsFirstSlide(CaptureClient(window)))
            return true;
        PumpMessagesFor(5);
    }
    return false;
}

} // namespace

TEST(DemoShow, TestModeShowsTheSplashThenTheFirstSlide)
{
    ScopedSetting fit(kPicturePosition, 1);
    ASSERT_TRUE(fit.Written());
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/t"));
    auto windows = saver.WaitForWindows(1, 15000);
    ASSERT_EQ(windows.size(), 1u);
    HWND w = windows[0];

    // The splash stays up while the unit loads its project; the first slide follows it.
    bool sawSplash = false, sawSlide = false;
    ClientImage last;
    const DWORD start = GetTickCount();
    while (!sawSlide && GetTickCount() - start < 8000 && saver.Running()) {
        last = CaptureClient(w);
        sawSplash = sawSplash || ShowsSplash(last);
        sawSlide = ShowsFirstSlide(last);
        PumpMessagesFor(5);
    }
    EXPECT_TRUE(sawSplash) << "the splash never showed before the first slide";
    EXPECT_TRUE(sawSlide) << "the first slide never showed";
    if (!sawSlide && last.width > 0)
        ADD_FAILURE() << "last seen: " << Saved(last);

    // A second later the first slide is still up: it holds for 9 s.
    PumpMessagesFor(1000);
    const ClientImage later = CaptureClient(w);
    EXPECT_TRUE(ShowsFirstSlide(later)) << Saved(later);
    PostMessageW(w, WM_CLOSE, 0, 0);
    DWORD code = 1234;
    ASSERT_TRUE(saver.WaitExit(10000, &code));
    EXPECT_EQ(code, 0u);
}

// The demo's music starts with the show: after the first slide the capture holds it; with the mute setting it
// holds only silence, over as much sound output as it took to hear the music.
TEST(DemoShow, TestModePlaysTheShowsMusicUnlessMuted)
{
    ScopedSetting fit(kPicturePosition, 1);
    std::size_t heard = 0; // the samples the capture held once it held the music
    for (const DWORD mute : {0u, 1u}) {
        SCOPED_TRACE(mute ? "muted" : "sound on");
        ScopedSetting muted(kMuteSound, mute);
        SoundCapture capture;
        ASSERT_TRUE(capture.Configured()) << "run the tests through ./test";
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(L"/t"));
        auto windows = saver.WaitForWindows(1, 15000);
        ASSERT_EQ(windows.size(), 1u);
        ASSERT_TRUE(WaitForFirstSlide(saver, windows[0], 8000));
        PumpUntil(30000, [&] {
            return !saver.Running() || (mute ? capture.Samples().size() >= std::max<std::size_t>(heard, 48001)
                                             : capture.LoudSamples() > 20000);
        });
        ASSERT_TRUE(saver.Running());
        const std::size_t loud = capture.LoudSamples();
        const std::size_t samples = capture.Samples().size();
        EXPECT_GT(samples, 48000u) << "the player wrote no sound at all";
        if (mute) {
            EXPECT_GE(samples, heard) << "the sound output stopped";
            EXPECT_EQ(loud, 0u) << "the mute setting let music through";
        } else {
            EXPECT_GT(loud, 20000u) << "no music after the first slide";
            heard = samples;
        }
        PostMessageW(windows[0], WM_CLOSE, 0, 0);
        ASSERT_TRUE(saver.WaitExit(10000));
    }
}

// The preview has no music, and "/r" opens nothing: no window, no sound.
TEST(DemoShow, PreviewAndModeRPlayNoMusic)
{
    {
        HWND host = CreateHostWindow(320, 240);
        ASSERT_NE(host, nullptr);
        SoundCapture capture;
        SaverProcess saver;
        ASSERT_TRUE(saver.Start(L"/p " + std::to_wstring(reinterpret_cast<UINT_PTR>(host))));
        ASSERT_EQ(saver.WaitForWindows(1, 15000, host).size(), 1u);
        PumpMessagesFor(5000);
        EXPECT_TRUE(PumpUntil(20000, [&] { return !capture.Samples().empty(); }))
            << "the preview's sound output never ran";
        EXPECT_TRUE(saver.Running());
        EXPECT_EQ(capture.LoudSamples(), 0u) << "the preview played music";
        DestroyWindow(host);
        EXPECT_TRUE(saver.WaitExit(10000));
    }
    SoundCapture capture;
    SaverProcess saver;
    ASSERT_TRUE(saver.Start(L"/r"));
    DWORD code = 1234;
    ASSERT_TRUE(saver.WaitExit(10000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(saver.Windows().empty());
    EXPECT_FALSE(capture.Exists()) << "\"/r\" opened a sound device";
}
