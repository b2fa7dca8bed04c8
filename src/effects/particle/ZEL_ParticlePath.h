#pragma once
// Particles born at the first point of a path at a steady rate that travel along it at their own speeds, weaving
// sideways (a sine wave or noise) with an amplitude that may swell at the start and fade towards the end, and die
// at its end.
#include "geometry/SplinePath.h"
#include "params/MediaSpeedParam.h"
#include "params/UINTSclaleTo.h"
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class ZEL_ParticlePath : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;
    // The longest pre-run: a slow particle's whole path is not waited for.
    static constexpr float kMaxPrewarmSeconds = 30.0f;

    ZEL_ParticlePath() = default;
    ZEL_ParticlePath(const ZEL_ParticlePath&) = default;

    // The "ZEL_ParticlePath" block (version 1): the path's points and the wave, then the ZEL_ParticleSystemCtrl
    // block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // The base's steps, one batch, the path resampled.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_ParticlePath(*this); }
    // The rate's count for visibility x dt at the path's first point, the i-th pre-stepped by i x dt / n; born
    // stays empty.
    void Emit(float dt, InnerParticleList& born) override;
    // The time one particle needs for the path (at most kMaxPrewarmSeconds); 0 for a speed that is not positive.
    float PrewarmSeconds() const override;
    // The wave, the amplitude ramps and the walk along the path of a new particle.
    void InitNewParticle(InnerParticle& particle);

    SplinePath path;
    ZEL_EvenImitter rate;
    MediaSpeedParam travelSpeed{1, 1.0f};
    UINTSclaleTo<float> speedVariation{0, -0.01f, 1.0f};  // cached: the least speed factor m
    MediaParamT<unsigned int> amplitude{0u};
    MediaParamT<int> noiseMode{0};
    UINTSclaleTo<float> frequency{0, 0.0004f};
    UINTSclaleTo<float> startAmplitude{0, 0.01f};
    UINTSclaleTo<float> endAmplitude{0, 0.01f};
    UINTSclaleTo<float> rampInEnd{0, 0.01f};
    UINTSclaleTo<float> rampOutStart{0, 0.01f};
};
