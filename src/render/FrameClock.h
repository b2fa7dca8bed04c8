#pragma once
// The frame clock shared by the picture records: at most one frame change per call.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Steps `current` by one frame (forward or backward) when more than the current frame's delay has passed since
// lastSwitch. A time before lastSwitch restarts the clock. The clock wraps at the frames that have both a delay and
// a texture slot, whatever either list holds beyond that.
inline void StepFrameClock(float time, float& lastSwitch, std::uint32_t& current, const std::vector<float>& delays,
                           std::size_t textureCount, bool forward)
{
    if (time - lastSwitch < 0.0f)
        lastSwitch = time;
    const std::size_t frames = std::min(delays.size(), textureCount);
    if (frames == 0)
        return;
    if (current >= frames)
        current = 0;
    if (delays[current] < time - lastSwitch) {
        lastSwitch = time;
        if (forward)
            current = static_cast<std::uint32_t>((current + 1) % frames);
        else
            current = current == 0 ? static_cast<std::uint32_t>(frames - 1) : current - 1;
    }
}
