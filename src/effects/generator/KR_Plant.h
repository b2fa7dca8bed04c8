#pragma once
// One picture (a plant) as a single textured rectangle that the effect's technique "Main" sways: the program feeds
// it the running time, a frequency and two magnitudes.
#include "effects/generator/KR_ParticleGenerator.h"

class KR_Plant : public KR_SingleRectGN {
public:
    KR_Plant() = default;
    KR_Plant(const KR_Plant&) = default;

    // "KR_Plant" version 1: clock speed, frequency, W and B magnitudes, then the single rectangle's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_Plant(*this); }

    // "Main" with "Texture", "Time", "Frequency", "WMagnitude", "BMagnitude" and "color" (1, 1, 1, fade); nothing
    // without an effect or a picture.
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    void Update(float time, KR_ParticlesObj& object) override { swayClock.Advance(time); }

    // The alpha of "color": the layer's visibility in visibility mode 1, else 1.
    float FadeAlpha() const;

    MediaSpeedParam swayClock{1, 0.02f};
    UINTSclaleTo<float> frequency{0, 0.1f};
    UINTSclaleTo<float> wMagnitude{0, 0.002f};
    UINTSclaleTo<float> bMagnitude{0, 0.002f};
};
