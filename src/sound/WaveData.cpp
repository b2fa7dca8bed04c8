/*
 * Finds the format and samples of a wave file in memory by walking its chunks until both are
 * found, in either order. ParseWave copies the format into the result but only points at the
 * samples, so the parsed bytes must outlive it. LengthHundredths then works from those two fields
 * alone.
 */
#include "sound/WaveData.h"

#include <cmath>
#include <cstring>

namespace {

DWORD ReadU32(const unsigned char* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

bool IsTag(const unsigned char* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

} // namespace

int WaveData::LengthHundredths() const
{
    if (format.nAvgBytesPerSec == 0)
        return 0;
    // 22050 bytes at 176400 bytes per second give 12.5, which rounds up to 13.
    const float hundredths = static_cast<float>(sampleBytes) * 100.0f / static_cast<float>(format.nAvgBytesPerSec);
    return static_cast<int>(std::floor(hundredths + 0.5f));
}

bool ParseWave(const unsigned char* bytes, std::size_t size, WaveData& wave)
{
    wave = WaveData();
    if (!bytes || size < 12 || !IsTag(bytes, "RIFF") || !IsTag(bytes + 8, "WAVE"))
        return false;
    // The RIFF chunk's contents end at its size or at the end of the bytes, whichever comes first.
    const std::size_t riffEnd = 8 + static_cast<std::size_t>(ReadU32(bytes + 4));
    // A RIFF size below 4 would end before the first chunk and make end - at wrap round, so all
    // the bytes are used instead.
    const std::size_t end = riffEnd < size && riffEnd >= 12 ? riffEnd : size;

    bool haveFormat = false, haveData = false;
    std::size_t at = 12;
    while (end - at >= 8 && !(haveFormat && haveData)) {
        const unsigned char* head = bytes + at;
        const std::size_t chunkSize = ReadU32(head + 4);
        const std::size_t bodyAt = at + 8;
        // Comparing with the room left avoids an overflowing sum; a chunk of any kind that
        // overruns ends the parse.
        if (chunkSize > end - bodyAt)
            return false;
        if (IsTag(head, "fmt ") && !haveFormat) {
            if (chunkSize < 16)
                return false;
            const std::size_t taken = chunkSize < sizeof wave.formatBytes ? chunkSize : sizeof wave.formatBytes;
            std::memcpy(wave.formatBytes, bytes + bodyAt, taken);
            const std::size_t extra = taken > sizeof(WAVEFORMATEX) ? taken - sizeof(WAVEFORMATEX) : 0;
            // A 16-byte chunk has no cbSize, so it becomes 0; a 20-byte chunk claiming 22 extra
            // bytes is cut to the 2 it holds.
            if (taken < sizeof(WAVEFORMATEX) || wave.format.cbSize > extra)
                wave.format.cbSize = static_cast<WORD>(extra);
            haveFormat = true;
        } else if (IsTag(head, "data") && !haveData) {
            wave.samples = bytes + bodyAt;
            wave.sampleBytes = static_cast<DWORD>(chunkSize);
            haveData = true;
        }
        // Chunks are padded to an even size; the pad byte may be missing after the last one.
        const std::size_t next = bodyAt + chunkSize + (chunkSize & 1);
        // Running out here is no failure by itself: the last test judges what was found.
        if (next > end)
            break;
        at = next;
    }
    return haveFormat && haveData && wave.sampleBytes > 0 && wave.format.nBlockAlign > 0 &&
           wave.format.nAvgBytesPerSec > 0 && wave.format.nChannels > 0;
}
