#pragma once
// Trails: short-lived particles left behind the particles of another list. Its owner builds and draws the trail
// quads with the tracer's settings and list into a batch of its own.
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ParticleSettings.h"

class ZEL_ParticleTracer {
public:
    static constexpr int kVersion = 4;

    ZEL_ParticleTracer() = default;
    ZEL_ParticleTracer(const ZEL_ParticleTracer& other);
    ZEL_ParticleTracer& operator=(const ZEL_ParticleTracer&) = delete;
    virtual ~ZEL_ParticleTracer() = default;

    // The member record: version 4, settings version, texture name, settings, rate, lifetime, size factor, spread.
    void Save(KR_IOF_Archive& archive) const;
    void Load(KR_IOF_Archive& archive);

    // With a lifetime, trail particles around the drawn centre of every source particle; then the trail ages.
    void EmitAlongParticles(const InnerParticleList& source, float sourceSize, float dt);
    virtual void InitTracerParticle(InnerParticle& particle, const D3DXVECTOR3& circleCentre, float sourceSize);

    CircleEmitterPair emitter;
    ParticleSettings settings;
    UINTSclaleTo<float> lifetime{0, 0.01f};
    UINTSclaleTo<float> sizeFactor{0, 0.01f};
    UINTSclaleTo<float> spread{0, 0.02f, -1.0f};
    InnerParticleList particles;

private:
    InnerParticleList m_fresh;
    RoutineRef m_kinematic{new IPR_Kinematic};
};
