/*
 * Turns absolute times into steps: a gap of 0.5 s counts as 0.2, so cached 2 gives step 0.4.
 */
#include "params/MediaSpeedParam.h"

void MediaSpeedParam::Advance(float now)
{
    static constexpr float kMaxStep = 0.2f;
    if (now < last)
        last = now;
    float dt = now - last;
    last = now;
    if (dt > kMaxStep)
        dt = kMaxStep;
    step = dt * cached;
    total += step;
}
