/*
 * Computes the piecewise linear life envelope; where the two ramps overlap, the rising one wins
 * because it is tested first.
 */
#include "params/EnvelopeParams.h"

float EnvelopeFactor(float f, float fadeInEnd, float fadeOutStart, float startLevel, float endLevel)
{
    // With fadeInEnd 0.2 and startLevel 0.5, f = 0.1 gives 0.5 * 0.5 + 0.5 = 0.75.
    if (fadeInEnd > f)
        return f / fadeInEnd * (1.0f - startLevel) + startLevel;
    if (f > fadeOutStart) {
        const float outLength = 1.0f - fadeOutStart;
        if (!(outLength > 0.0f))
            return endLevel;
        return (1.0f - f) / outLength * (1.0f - endLevel) + endLevel;
    }
    return 1.0f;
}

EnvelopeParams& EnvelopeParams::operator=(const EnvelopeParams& other)
{
    fadeInEnd.SetValue(other.fadeInEnd.value);
    fadeOutStart.SetValue(other.fadeOutStart.value);
    startLevel.SetValue(other.startLevel.value);
    endLevel.SetValue(other.endLevel.value);
    return *this;
}
