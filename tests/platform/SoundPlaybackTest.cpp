// DirectSound and DirectShow really play here: DirectSound into the ALSA capture file, MP3 through GStreamer.
#include <gtest/gtest.h>
#include "support/SoundCapture.h"
#include "support/TestPaths.h"
#include "support/TestWindows.h"

#include <windows.h>
#include <dshow.h>
#include <dsound.h>
#include <cmath>
#include <cstdint>
#include <vector>

TEST(SoundPlayback, DirectSoundToneLandsInTheCaptureFile)
{
    const testsupport::SoundCapture capture;
    ASSERT_TRUE(capture.Configured()) << "VELMORA_ALSA_FILE is not set: run the tests through the test command";

    HWND hwnd = testsupport::HiddenWindow(16, 16);
    ASSERT_NE(hwnd, nullptr);
    IDirectSound8* ds = nullptr;
    HRESULT hr = DirectSoundCreate8(nullptr, &ds, nullptr);
    ASSERT_EQ(hr, DS_OK) << "DirectSoundCreate8 failed: is ALSA pointed at the capture device?";
    ASSERT_EQ(ds->SetCooperativeLevel(hwnd, DSSCL_PRIORITY), DS_OK);

    WAVEFORMATEX fmt = {};
    fmt.wFormatTag = WAVE_FORMAT_PCM;
    fmt.nChannels = 1;
    fmt.nSamplesPerSec = 44100;
    fmt.wBitsPerSample = 16;
    // These two must agree with the fields above: 1 channel of 2 bytes is a block of 2, and 44100
    // blocks a second make 88200 bytes.
    fmt.nBlockAlign = 2;
    fmt.nAvgBytesPerSec = 88200;
    // One second is 88200 bytes, so this is 44100 bytes or 22050 samples.
    const DWORD bytes = 44100 * 2 / 2; // half a second
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    // GLOBALFOCUS keeps the buffer audible although its hidden window does not have the focus;
    // DirectSound would otherwise mute it.
    desc.dwFlags = DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &fmt;
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(buffer->Lock(0, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    int16_t* s = static_cast<int16_t*>(p1);
    // A lock of the whole buffer from offset 0 does not wrap, so the first region holds all of it.
    // Halving n1 turns bytes into 16-bit samples.
    for (DWORD i = 0; i < n1 / 2; ++i)
        s[i] = static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / 44100.0));
    buffer->Unlock(p1, n1, p2, n2);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    // Play returns at once and the buffer does not loop, so 700 ms covers the 500 ms tone and
    // leaves 200 ms for a late start.
    Sleep(700);
    buffer->Stop();
    buffer->Release();
    ds->Release();
    DestroyWindow(hwnd);

    const std::vector<float> samples = capture.Samples();
    ASSERT_FALSE(samples.empty()) << "nothing was written to the capture file";
    // The tone is 12000 / 32768 of full scale; every sample must be a plain value within full scale.
    float peak = 0.0f;
    size_t bad = 0;
    for (float v : samples) {
        // The negated comparison also counts NaN as bad, since any comparison with NaN is false; a
        // plain "greater than 1" would let it through.
        if (!(std::fabs(v) <= 1.0f))
            ++bad;
        else
            peak = std::max(peak, std::fabs(v));
    }
    EXPECT_EQ(bad, 0u) << "the capture is not float samples";
    // The expected level is about 0.366, so peaks from about 0.316 to 0.416 pass, while silence or
    // a full-scale signal fails.
    EXPECT_NEAR(peak, 12000.0f / 32768.0f, 0.05f) << "the capture does not hold the tone at its level";
}

TEST(SoundPlayback, DirectShowPlaysAnMp3ToItsCompletionEvent)
{
    // SUCCEEDED also accepts S_FALSE, given when COM is already initialised on this thread; that
    // case needs the closing CoUninitialize as well.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    HWND hwnd = testsupport::HiddenWindow(16, 16);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    std::wstring mp3 = testsupport::FixturePath(L"tone.mp3");
    ASSERT_EQ(graph->RenderFile(mp3.c_str(), nullptr), S_OK);
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
    ASSERT_NE(control, nullptr);
    ASSERT_NE(events, nullptr);
    // The graph posts this message to the window when events are waiting; the handler below must
    // test for the same value.
    const UINT kGraphEvent = 0x8000;
    ASSERT_EQ(events->SetNotifyWindow(reinterpret_cast<OAHWND>(hwnd), kGraphEvent, 0), S_OK);
    DWORD start = GetTickCount();
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    const bool completed = testsupport::PumpMessagesUntil(15000, [&](const MSG& msg) {
        bool complete = false;
        if (msg.message == kGraphEvent) {
            long code = 0;
            LONG_PTR a = 0, b = 0;
            // One message can stand for several queued events, so the queue is drained; the zero
            // timeout makes GetEvent fail at once when it is empty.
            while (events->GetEvent(&code, &a, &b, 0) == S_OK) {
                if (code == EC_COMPLETE)
                    complete = true;
                // Each event taken from the queue may own resources in its parameters, so they are
                // freed whatever its code.
                events->FreeEventParams(code, a, b);
            }
        }
        return complete;
    });
    // Unsigned subtraction gives the right span even if the tick counter wraps between the
    // readings.
    DWORD elapsed = GetTickCount() - start;
    EXPECT_TRUE(completed) << "no EC_COMPLETE within 15 s";
    // The bound lies 200 ms below the tone's length to allow for coarse timing, yet still catches
    // a graph that reports completion without playing.
    EXPECT_GE(elapsed, 800u) << "the one-second tone completed too early";
    control->Stop();
    // Notification is turned off while the window still exists, so the graph does not post to a
    // destroyed one. The interfaces must then go before CoUninitialize.
    events->SetNotifyWindow(0, 0, 0);
    events->Release();
    control->Release();
    graph->Release();
    DestroyWindow(hwnd);
    CoUninitialize();
}
