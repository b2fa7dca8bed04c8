#pragma once
// The format and samples of a RIFF "WAVE" file held in memory, found without reading outside its bytes.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>

#include <cstddef>

struct WaveData {
    // The "fmt " chunk as far as it goes (at least the 16 bytes of PCM, cbSize 0 when the chunk has no more),
    // with room for the extensible format's 22 further bytes; cbSize never claims bytes that are not here.
    union {
        WAVEFORMATEX format;
        unsigned char formatBytes[sizeof(WAVEFORMATEX) + 22];
    };
    const unsigned char* samples = nullptr;   // points into the parsed bytes
    DWORD sampleBytes = 0;

    WaveData() : formatBytes{} {}
    // The length in hundredths of a second: floor(bytes * 100 / average bytes per second + 0.5) in single
    // precision; 0 without a rate.
    int LengthHundredths() const;
};

// Finds "RIFF"/"WAVE", then its "fmt " and "data" chunks. Chunk sizes are checked against the bytes: a RIFF size
// beyond them is cut to what is there, a "fmt " or "data" chunk that does not fit fails. False when the bytes are
// no playable wave (no format, no samples, no block alignment or rate).
bool ParseWave(const unsigned char* bytes, std::size_t size, WaveData& wave);
