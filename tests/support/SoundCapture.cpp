/*
 * Empties the capture file before a test and removes it afterwards, and reads back the samples
 * written in between. Each query opens the file anew, so a later call sees what has been played
 * since; with no file configured or none written yet, there are no samples.
 */
#include "support/SoundCapture.h"

#include "support/TestPaths.h"

#include <windows.h>

#include <cmath>
#include <cstdio>

namespace testsupport {

SoundCapture::SoundCapture()
{
    const std::string file = EnvValue("VELMORA_ALSA_FILE");
    if (!file.empty())
        path_ = UnixPathToWindows(file);
    if (Configured())
        DeleteFileW(path_.c_str());
}

SoundCapture::~SoundCapture()
{
    if (Configured())
        DeleteFileW(path_.c_str());
}

bool SoundCapture::Exists() const
{
    return Configured() && GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<float> SoundCapture::Samples() const
{
    std::vector<float> samples;
    FILE* f = Configured() ? _wfopen(path_.c_str(), L"rb") : nullptr;
    if (!f)
        return samples;
    float buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, sizeof(float), 4096, f)) > 0)
        samples.insert(samples.end(), buffer, buffer + n);
    fclose(f);
    return samples;
}

// At the default level of 0.02, samples of 0.5 and -0.5 count, while 0.01, 1.5 and a NaN do not.
std::size_t SoundCapture::LoudSamples(float level) const
{
    std::size_t loud = 0;
    for (float v : Samples())
        loud += std::fabs(v) > level && std::fabs(v) <= 1.0f;
    return loud;
}

} // namespace testsupport
