#pragma once
// What the sound tests share: a hidden window, the ALSA capture file, fixture bytes and small wave files.
#include "support/TestPaths.h"
#include "support/TestWindows.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace soundtest {

// The one hidden window that the sound tests' devices and graphs share.
inline HWND HiddenWindow()
{
    static const HWND window = testsupport::HiddenWindow(16, 16);
    return window;
}

inline std::vector<unsigned char> FileBytes(const std::wstring& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f)
        return bytes;
    unsigned char chunk[65536];
    std::size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(f);
    return bytes;
}

inline bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::wstring TempFolder()
{
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, folder);
    return folder;
}

// The ALSA capture file of this test program: what DirectSound mixed, as 32-bit float samples (Wine mixes to
// float and the file device stores the stream raw). The device starts the file again whenever it is opened.
class Capture {
public:
    Capture() : m_path(testsupport::UnixPathToWindows(testsupport::EnvValue("VELMORA_ALSA_FILE"))) {}
    bool Available() const { return !testsupport::EnvValue("VELMORA_ALSA_FILE").empty(); }
    // Starts a new section: later peaks look only at what is written from now on.
    void Mark() { m_mark = FileBytes(m_path).size(); }
    // The largest sample magnitude (1.0 full scale) written since the mark (the whole file when it was started
    // again since).
    float PeakSinceMark() const
    {
        std::vector<unsigned char> bytes = FileBytes(m_path);
        std::size_t from = bytes.size() >= m_mark ? m_mark : 0;
        from &= ~static_cast<std::size_t>(3);
        float peak = 0.0f;
        for (std::size_t i = from; i + 3 < bytes.size(); i += 4) {
            float v;
            std::memcpy(&v, &bytes[i], 4);
            if (v == v && std::fabs(v) <= 4.0f)
                peak = std::max(peak, std::fabs(v));
        }
        return peak;
    }

private:
    std::wstring m_path;
    std::size_t m_mark = 0;
};

// A RIFF wave in memory built chunk by chunk.
class WaveBuilder {
public:
    WaveBuilder& Riff(std::uint32_t sizeOverride = 0)
    {
        m_riffSize = sizeOverride;
        return *this;
    }
    WaveBuilder& Chunk(const char* tag, const std::vector<unsigned char>& body, std::int64_t sizeOverride = -1)
    {
        Put(tag, 4);
        PutU32(sizeOverride >= 0 ? static_cast<std::uint32_t>(sizeOverride) : static_cast<std::uint32_t>(body.size()));
        m_body.insert(m_body.end(), body.begin(), body.end());
        if (body.size() & 1)
            m_body.push_back(0);
        return *this;
    }
    static std::vector<unsigned char> Format(int channels, int rate, int bits, int extraBytes = -1)
    {
        std::vector<unsigned char> f;
        auto u16 = [&](unsigned v) { f.push_back(v & 0xFF); f.push_back((v >> 8) & 0xFF); };
        auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
        const unsigned align = static_cast<unsigned>(channels * bits / 8);
        u16(1);
        u16(static_cast<unsigned>(channels));
        u32(static_cast<unsigned>(rate));
        u32(static_cast<unsigned>(rate) * align);
        u16(align);
        u16(static_cast<unsigned>(bits));
        if (extraBytes >= 0)
            u16(static_cast<unsigned>(extraBytes));
        return f;
    }
    std::vector<unsigned char> Bytes() const
    {
        std::vector<unsigned char> out = {'R', 'I', 'F', 'F'};
        const std::uint32_t size = m_riffSize ? m_riffSize : static_cast<std::uint32_t>(4 + m_body.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(size >> (8 * i)));
        out.insert(out.end(), {'W', 'A', 'V', 'E'});
        out.insert(out.end(), m_body.begin(), m_body.end());
        return out;
    }

private:
    void Put(const void* p, std::size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        m_body.insert(m_body.end(), b, b + n);
    }
    void PutU32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_body.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    std::vector<unsigned char> m_body;
    std::uint32_t m_riffSize = 0;
};

// Steps a runtime object through slide time in real time, sleeping between frames, until done(time) says so after
// a frame or `seconds` have passed; answers whether done said so.
template <class Object, class Done>
bool RunFramesUntil(Object& object, float from, float seconds, Done done)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const float elapsed = static_cast<float>(GetTickCount() - start) / 1000.0f;
        object.Tick(from + elapsed);
        if (done(from + elapsed))
            return true;
        if (elapsed >= seconds)
            return false;
        testsupport::PumpMessagesFor(0);
        Sleep(15);
    }
}

// The same for `seconds`, calling eachFrame(time) after every frame.
template <class Object, class EachFrame>
void RunFrames(Object& object, float from, float seconds, EachFrame eachFrame)
{
    RunFramesUntil(object, from, seconds, [&](float time) {
        eachFrame(time);
        return false;
    });
}

} // namespace soundtest
