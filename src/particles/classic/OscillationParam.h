#pragma once
// One oscillation block of the particle settings: attaches a harmonic or a noise routine to each new particle.
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"

class InnerParticle;
class KR_IOF_Archive;

class OscillationParam {
public:
    enum Mode { None = 0, Harmonic = 1, Perlin = 2 };

    OscillationParam() = default;
    OscillationParam(const OscillationParam&) = default;
    OscillationParam& operator=(const OscillationParam&) = default;

    // A multiplicative target (size or opacity factor): offset 1 - amplitude.
    void AttachFactor(int index, InnerParticle& particle) const { Attach(index, particle, 1.0f - amplitude.cached); }
    // An additive target (offset along or across the direction): offset 0.
    void AttachOffset(int index, InnerParticle& particle) const { Attach(index, particle, 0.0f); }

    // The stream form: amplitude's stored uint, frequency's stored uint, mode as an int. Reading sets the uints
    // through their setters (when they differ) and the mode without notification.
    void Load(KR_IOF_Archive& archive);
    void Save(KR_IOF_Archive& archive) const;

    MediaParamT<int> mode{0};
    UINTSclaleTo<float> frequency{50, 0.1f};
    UINTSclaleTo<float> amplitude{100, 0.005f};

private:
    // Mode 1: a harmonic with a random phase, applied once at once; mode 2: a noise routine, applied with dt 0.
    void Attach(int index, InnerParticle& particle, float offset) const;
};
