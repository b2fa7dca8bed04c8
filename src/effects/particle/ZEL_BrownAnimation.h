#pragma once
// A fixed number of particles wandering inside a rectangle of the picture: each drifts at a steady speed, now and
// then swings smoothly to a new random direction and, once outside, turns back towards the rectangle's centre.
// The fireflies are the same swarm drawn with the full particle pipeline, each leaving a glowing trail.
#include "effects/particle/LineSettings.h"
#include "params/MediaQuad.h"
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"
#include "particles/classic/ZEL_ParticleTracer.h"

// The wander of one particle; the area and the three motion values are its layer's, read on every step.
class IPR_Brownian : public InnerParticleRoutine {
public:
    // A random velocity of length 75 to 100 and a change timer within [0.5, 1.5] / rate.
    IPR_Brownian(const MediaQuad* area, const UINTSclaleTo<float>* speedFactor, const UINTSclaleTo<float>* changeRate,
                 const UINTSclaleTo<float>* turnTime);
    bool Apply(float dt, InnerParticle& particle) override;

    // A velocity in a random direction, 75 to 100 long.
    static D3DXVECTOR3 RandomVelocity();
    float RandomChangeTime() const;

    const MediaQuad* area;
    const UINTSclaleTo<float>* speedFactor;
    const UINTSclaleTo<float>* changeRate;
    const UINTSclaleTo<float>* turnTime;
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
    float timeLeft = 0.0f;
    float changeTimer = 0.0f;
    bool inside = true;
};

class ZEL_BrownAnimation : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;
    // The speed a particle heads home with, design pixels per second before the speed factor.
    static constexpr float kHomingSpeed = 100.0f;

    ZEL_BrownAnimation() = default;
    ZEL_BrownAnimation(const ZEL_BrownAnimation&) = default;

    // The "ZEL_BrownAnimation" block (version 1): count, speed factor, change rate, turn time, area, then the
    // ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The base's, one batch, then the population.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // The base's (which empties a layer whose timeline is not continuous), then the population again.
    void Reset() override;
    // The wander, then unrotated quads of the particle settings' colour into batch 0.
    void Update(float time) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_BrownAnimation(*this); }
    void Emit(float dt, InnerParticleList& born) override { EmitNothing(dt, born); }

    // Tops the list up to the count (at most one batch) at random points of the area, or cuts it to the count.
    void Populate();
    // The count a project asks for, kept to one batch.
    int Count() const;
    // A new particle of the swarm (its wander added).
    virtual void InitSwarmParticle(InnerParticle& particle);

    MediaParamT<unsigned int> count{0u};
    UINTSclaleTo<float> speedFactor{25, 0.04f};
    UINTSclaleTo<float> changeRate{0, 0.02f, 0.1f};
    UINTSclaleTo<float> turnTime{0, 0.02f, 0.02f};
    ZEL_RectImitter area;
    MediaSpeedParam clock{100, 0.01f};

protected:
    // The clocks and the wander: this frame's step.
    float StepSwarm(float time);

private:
    InnerParticleList m_fresh;
};

class ZEL_Firefly : public ZEL_BrownAnimation {
public:
    static constexpr int kVersion = 2;

    ZEL_Firefly() = default;
    ZEL_Firefly(const ZEL_Firefly&) = default;

    // The "ZEL_Firefly" block (version 2): the trail's block, then the Brownian block. A first-version block kept
    // both pictures in the particle settings: the trail takes the first (and the particles' colours), the
    // fireflies keep the second.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The trail's glow of mode 2 and the fireflies'.
    int NeedsComposedPicture() const override;
    // The Brownian attach with batches 0 (trail) and 1 (fireflies) and the trail's textures and device objects.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // The wander, the fireflies' quads, the trail emitted and aged, the trail's quads.
    void Update(float time) override;
    // The trail, then the fireflies.
    void Draw(KR_ABRender& scene, int& count) override;
    void ReleaseDeviceObjects() override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_Firefly(*this); }
    // The wander and the first colour of the particle settings' ramp.
    void InitSwarmParticle(InnerParticle& particle) override;

    ZEL_ParticleTracer trail;
};
