#pragma once
// Fireworks: bursts of rockets shot from the origin in random directions of a sphere, each shedding a trail of
// sparks that fade and grow; rockets and sparks are quads with a glow quad around each, drawn through the glow pass.
// KR_Firework holds the settings, the launches and the layers; KR_FireworkSimple, the stored class, gives rockets
// and sparks their processes.
#include "effects/generator/GlowPass.h"
#include "effects/generator/KR_ParticleGenerator.h"

class KR_Firework : public KR_ParticleOriginGenerator {
public:
    // Life in hundredths of a second, trail rate 2 x value + 1, size factor 0.1 per unit.
    KR_Firework();
    KR_Firework(const KR_Firework&) = default;

    // The glow pass: layer 0 (rockets and sparks) as the core, layer 1 as their glow, both with image 0.
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    void RenderTargets(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    // The origin clock, the particles stepped (the ended ones kept as spares), sparks shed, rockets launched by the
    // timeline, both layers rebuilt.
    void Update(float time, KR_ParticlesObj& object) override;
    // The target set, the pictures and the effect, no live rockets, two layers.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // The final pass reads the composed picture whatever the blend mode, when the layer can draw it.
    bool NeedsComposedPicture() const override;
    // Nothing glows: every quad of the layers the glow pass draws is fully transparent.
    bool DrawsNothing(const KR_ParticlesObj& object) const override;
    // A new rocket's life and motion; its life is `life` seconds.
    virtual void LaunchRocket(GenParticle& rocket, float life) = 0;

    // Rockets due now at total time t: one per 1 / (2 x rockets per launch) seconds with a continuous timeline;
    // else one burst each time the layer comes out of hiding.
    void Launch(float t);
    // Both layers: every rocket (alpha x visibility), then every spark.
    void BuildLayers();

    MediaParamT<unsigned int> rocketsPerLaunch{0};
    MediaParamT<unsigned int> rocketSize{0};
    UINTSclaleTo<float> rocketSpeed{0, 4.0f};
    UINTSclaleTo<float> glowScale{0, 0.04f, 1.0f};
    UINTSclaleTo<float> gravity{0, 4.0f};   // not stored
    bool armed = true;                      // not stored
    float nextLaunch = 0.0f;                // not stored
    GenParticleList spareRockets;           // ended rockets, revived by the next launches

private:
    void GlowPass(KR_ABRender& renderer, KR_ParticlesObj& object, GlowStep step);
};

class KR_FireworkSimple : public KR_Firework {
public:
    KR_FireworkSimple() = default;
    KR_FireworkSimple(const KR_FireworkSimple&) = default;

    // "KR_FireworkSimple" version 1: rockets per launch, rocket size, rocket speed, glow scale, then the origin
    // generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_FireworkSimple(*this); }

    // Life channel 0, scale 1; life at 1 / life per second, flying at the rocket speed in a random direction,
    // falling by the gravity.
    void LaunchRocket(GenParticle& rocket, float life) override;
    // A spark: the layer's visibility as alpha, fading to nothing and growing by the size factor over its life,
    // drifting at a random speed of up to the speed parameter.
    void InitParticle(GenParticle& p, const GenParticle& parent) override;
};

// The rate of the life process (PLifeConst) of a particle living `life` seconds: 1 / life. A life of 0 or less, or
// one that is not a number, ends the particle at its first step instead: channel 0 becomes 1 and the rate 0.
float LifeRate(GenParticle& p, float life);
