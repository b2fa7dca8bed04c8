// Ramp-in and ramp-out envelopes over a particle's life.
#pragma once

#include "params/UINTSclaleTo.h"

// Factor at life fraction f: rising from startLevel to 1 until fadeInEnd, 1, then falling from 1 to endLevel
// after fadeOutStart. A fade-out that starts at or after the end of life answers endLevel there.
float EnvelopeFactor(float f, float fadeInEnd, float fadeOutStart, float startLevel, float endLevel);

// Four percentages (scale 0.01); the defaults 0, 100, 0, 0 give a flat factor of 1.
class EnvelopeParams {
public:
    EnvelopeParams() = default;
    EnvelopeParams(const EnvelopeParams&) = default;
    // Each value through the setter.
    EnvelopeParams& operator=(const EnvelopeParams& other);

    float Factor(float f) const
    {
        return EnvelopeFactor(f, fadeInEnd.cached, fadeOutStart.cached, startLevel.cached, endLevel.cached);
    }

    UINTSclaleTo<float> fadeInEnd{0, 0.01f};
    UINTSclaleTo<float> fadeOutStart{100, 0.01f};
    UINTSclaleTo<float> startLevel{0, 0.01f};
    UINTSclaleTo<float> endLevel{0, 0.01f};
};

// The envelope block of the tree engines' age transform: the same envelope times baseLevel. value1 and value4
// are kept and copied with the block only.
class AgeEnvelopeParams {
public:
    AgeEnvelopeParams() = default;
    AgeEnvelopeParams(const AgeEnvelopeParams&) = default;
    AgeEnvelopeParams& operator=(const AgeEnvelopeParams&) = default;

    float Factor(float f) const
    {
        return EnvelopeFactor(f, fadeInEnd.cached, fadeOutStart.cached, startLevel.cached, endLevel.cached) *
               baseLevel.cached;
    }

    int flag = 1;
    UINTSclaleTo<float> value1{0, 0.01f};
    UINTSclaleTo<float> fadeInEnd{0, 0.01f};
    UINTSclaleTo<float> fadeOutStart{100, 0.01f};
    UINTSclaleTo<float> value4{100, 0.01f};
    UINTSclaleTo<float> startLevel{0, 0.01f};
    UINTSclaleTo<float> endLevel{0, 0.01f};
    UINTSclaleTo<float> baseLevel{1, 1.0f};
};

class KR_IOF_Archive;

// Archive forms (params/ParamArchive.cpp), each value an unsigned read through its setter: the four values in
// declaration order; the age block's flag (not kept when read), then its seven values.
void ReadEnvelopeParams(KR_IOF_Archive& archive, EnvelopeParams& envelope);
void WriteEnvelopeParams(KR_IOF_Archive& archive, const EnvelopeParams& envelope);
void ReadAgeEnvelopeParams(KR_IOF_Archive& archive, AgeEnvelopeParams& envelope);
void WriteAgeEnvelopeParams(KR_IOF_Archive& archive, const AgeEnvelopeParams& envelope);
