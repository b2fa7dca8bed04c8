#pragma once
// What this test program and the players it starts have played: ./test points ALSA's default device at the file
// that VELMORA_ALSA_FILE names, and Wine's mixer writes it there as 32-bit float samples (the file starts again
// whenever a sound stream opens).
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

class SoundCapture {
public:
    // Removes what an earlier test left in the file.
    SoundCapture();
    ~SoundCapture();
    SoundCapture(const SoundCapture&) = delete;
    SoundCapture& operator=(const SoundCapture&) = delete;

    // False when VELMORA_ALSA_FILE is not set (the test was not run through ./test).
    bool Configured() const { return !path_.empty(); }
    bool Exists() const;
    std::vector<float> Samples() const;
    // How many samples written so far are louder than `level` (full scale 1) and within full scale.
    std::size_t LoudSamples(float level = 0.02f) const;

private:
    std::wstring path_;
};

} // namespace testsupport
