#pragma once
// What the slides' pictures made in code share: a colour from fractions and a smooth step.
#include <algorithm>
#include <cstdint>

namespace mkproject {

// 0xAARRGGBB of alpha, red, green and blue from 0 to 1 (clamped, rounded to the nearest byte).
inline std::uint32_t Argb(float a, float r, float g, float b)
{
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// 0 below edge0, 1 above edge1, the cubic 3t^2 - 2t^3 between.
inline float Smooth(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

} // namespace mkproject
