#pragma once
// Falling stars: stars appear at random places of the region at a random rate, drift in one direction while they
// turn, fade in, shine and fade out, each leaving a trail of small particles; stars and trails get a soft glow.
// Four layers (stars, trails, star glows, trail glows, each with its own image) through the glow pass.
#include "effects/generator/GlowPass.h"
#include "effects/generator/KR_ParticleGenerator.h"

class KR_FallingStars : public KR_ParticleRctRgnGenerator {
public:
    // Life in hundredths of a second, trail rate 2 per unit, size factor a percentage of the star size.
    KR_FallingStars();
    KR_FallingStars(const KR_FallingStars&) = default;

    // "KR_FallingStars" version 1: star speed, star rate, direction, star size, glow scale, shine, fade-in and
    // fade-out time, the region, then the textured generator's record (no region tag between them).
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_FallingStars(*this); }

    // The glow pass: stars (image 0) and trails (image 1) as the core, trail glows (image 3) and star glows
    // (image 2) as the glow.
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    void RenderTargets(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    // The clock, the particles stepped (the ended ones kept as spares), trails shed, new stars, the four layers.
    void Update(float time, KR_ParticlesObj& object) override;
    // The region generator's objects, the target set, no live stars, four layers.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // The final pass reads the composed picture, when the layer can draw it: all four images are needed.
    bool NeedsComposedPicture() const override;
    // Nothing glows: every quad of the layers the glow pass draws is fully transparent.
    bool DrawsNothing(const KR_ParticlesObj& object) const override;
    bool HasPictures() const override;

    // The stars due at accumulated time t, at random places of the region.
    void EmitStars(float t);
    void BuildLayers();

    UINTSclaleTo<float> starSpeed{0, 8.0f};
    PerSecondCounterRnd starRate{0, 0.02f};
    MediaDirection direction;
    MediaParamT<unsigned int> starSize{0};
    UINTSclaleTo<float> glowScale{0, 0.04f, 1.0f};
    TimeParam shineTime;
    TimeParam fadeInTime;
    TimeParam fadeOutTime;
    GenParticleList spareStars;   // ended stars, revived by the next ones

private:
    void GlowPass(KR_ABRender& renderer, KR_ParticlesObj& object, GlowStep step);
};
