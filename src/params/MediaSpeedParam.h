// The speed factor of an animated object together with that object's clock.
#pragma once

#include "params/UINTSclaleTo.h"

class MediaSpeedParam : public UINTSclaleTo<float> {
public:
    // Speed 1 (value 1, scale 1.0); owners often use value 100 with scale 0.01.
    MediaSpeedParam() : MediaSpeedParam(1, 1.0f) {}
    MediaSpeedParam(unsigned int v, float scale_, float offset_ = 0.0f) : UINTSclaleTo<float>(v, scale_, offset_) {}
    // A copy continues its source's clock.
    MediaSpeedParam(const MediaSpeedParam&) = default;
    MediaSpeedParam& operator=(const MediaSpeedParam&) = default;
    using UINTSclaleTo<float>::operator=;

    // One frame: step = (now - last), time running backwards gives 0, clamped to 0.2 s, times the speed;
    // total accumulates the steps.
    void Advance(float now);
    // Restarts the clock (the owner's object restarts).
    void ResetClock()
    {
        total = 0.0f;
        last = 0.0f;
    }

    float step = 0.0f;   // last step, seconds x speed
    float total = 0.0f;  // accumulated object time
    float last = 0.0f;   // time seen by the last advance, seconds
};
