#pragma once
// A sprite geometry with the frames of its picture and their frame clock.

#include "render/FrameClock.h"
#include "render/TextureFrames.h"

template <class Geometry>
class AnimatedTexture : public Geometry
{
public:
    // Steps the frame clock to time (seconds); answers whether the frame changed.
    bool StepFrame(float time)
    {
        const std::uint32_t before = frames.current;
        StepFrameClock(time, frames.lastSwitch, frames.current, frames.delays, frames.textures.size(), true);
        return frames.current != before;
    }
    // The texture of the frame shown (no new reference; null without one).
    IDirect3DTexture9* FrameTexture() const { return frames.CurrentTexture(); }

    TextureFrames frames;   // with the current frame index and the time of the last switch
};
