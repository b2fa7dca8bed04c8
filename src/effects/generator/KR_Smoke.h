#pragma once
// Smoke: puffs rising from an origin in a random direction of its sector, pushed sideways by the wind, growing,
// fading in fast and out slowly and turning, one textured quad each in a single layer. The plume is pre-run for
// five seconds when the layer is made.
#include "effects/generator/KR_ParticleGenerator.h"

class KR_Smoke : public KR_ParticleOriginGenerator {
public:
    KR_Smoke() = default;
    KR_Smoke(const KR_Smoke&) = default;

    // "KR_Smoke" version 1: the wind, then the origin generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_Smoke(*this); }

    // The generator's objects, one layer, then 100 emission steps of 0.05 s.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // The origin clock and emission, then layer 0 rebuilt: one turned quad per puff, none without puffs.
    void Update(float time, KR_ParticlesObj& object) override;
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override { RenderLayer(*this, renderer, object); }
    // The wind as acceleration; grow, fade in, fade out and spin steps; axes turned at random.
    std::unique_ptr<OriginParticle> NewOriginParticle() override;

    // Layer 0 with the current frame of image 0 on stage 0 (and as "Texture1"), through the generator's effect with
    // the technique it holds (none is set here), or the fixed pipeline without one. Nothing without a picture.
    static void RenderLayer(KR_TexParticleGenerator& generator, KR_ABRender& renderer, KR_ParticlesObj& object);

    // Design pixels per second squared: 2 x value - 100.
    UINTSclaleTo<float> wind{0, 2.0f, -100.0f};
};
