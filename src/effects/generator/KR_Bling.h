#pragma once
// Airbrush effects that animate their painted points: the bling (points flash from nothing to full size and back,
// turning, two images tinted with the two colours joined and blended over the picture), the twinkling stars
// (points flicker in size) and the aurora (a band whose pieces stretch, fade and sway with three sine waves).
#include "effects/generator/KR_AirBrush.h"

#include <array>

class KR_Bling : public KR_AirBrush {
public:
    // The shortest grow or shrink time: a cycle of length 0 would have infinite rates.
    static constexpr float kMinCycleTime = 0.01f;

    KR_Bling() = default;
    KR_Bling(const KR_Bling&) = default;

    // "KR_Bling" version 2: cycle clock speed, shrink time, grow time, spin clock speed, smallest scale, then the
    // airbrush record; version 1 has neither of the last two.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_Bling(*this); }

    // Layer 0 with image 0, layer 1 with image 1, joined, then composed.
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    // The cycles stepped (an ended one starts again), then both layers rebuilt.
    void Update(float time, KR_ParticlesObj& object) override;
    // Two layers, the target set, and every point's cycle started at a random point of it.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // channel 6 = a1 (size factor), channel 9 = a3 x 2 pi (start turn); the cycle, pre-aged.
    void AddPoint(const D3DXVECTOR3& position, float a1, float a2, float a3, float a4) override;
    // Both images: a bling without its second image is not drawn.
    bool HasPictures() const override { return ImageTexture(0) && ImageTexture(1); }

    // Channels 0 and 1 to 0 and the grow-shrink processes; answers the cycle's length in seconds.
    float AttachCycle(GenParticle& point) const;
    // AttachCycle, then the processes applied ten times with a tenth of a random share of the cycle.
    void AttachPreAged(GenParticle& point) const;
    float GrowTime() const;
    float ShrinkTime() const;

    MediaSpeedParam cycleClock{1, 0.02f};
    TimeParam growTime;
    TimeParam shrinkTime;
    MediaSpeedParam spinClock{1, 0.02f};
    UINTSclaleTo<float> smallestScale{0, 0.01f};
};

class KR_TwinklingStars : public KR_AirBrush {
public:
    KR_TwinklingStars() = default;
    KR_TwinklingStars(const KR_TwinklingStars&) = default;

    // "KR_TwinklingStars" version 1: the clock's speed, then the airbrush record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_TwinklingStars(*this); }

    // Every point's processes with the clock's step, then the quads with the visibility of the moment.
    void Update(float time, KR_ParticlesObj& object) override;
    // One layer, the target set, and a twinkle around every point's stored scale.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // channel 1 = a1, channel 2 = 0.5 to 1 at random, a twinkle around a1.
    void AddPoint(const D3DXVECTOR3& position, float a1, float a2, float a3, float a4) override;

    MediaSpeedParam starClock{1, 0.01f, 1.0f};
};

class KR_Aurora : public KR_AirBrush {
public:
    KR_Aurora();
    KR_Aurora(const KR_Aurora&) = default;

    // "KR_Aurora" version 1: height, then clock speed, amplitude and wavelength of the three waves, the direction,
    // then the airbrush record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_Aurora(*this); }

    // Layer 0 joined, then composed.
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    // The three clocks, then the waves.
    void Update(float time, KR_ParticlesObj& object) override;
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // channel 1 = a1, 2 = a2, 4 = a3, 0 (phase) = a4.
    void AddPoint(const D3DXVECTOR3& position, float a1, float a2, float a3, float a4) override;
    // Every point's quad: height wave on its height, alpha wave on its alpha, moved along the direction by the sway.
    void RebuildWaves();
    // Clock speed, amplitude and wavelength of waves 1 to 3, in record order.
    std::array<UINTSclaleTo<float>*, 9> WaveValues();

    MediaParamT<unsigned int> height{0};
    MediaSpeedParam clock1{1, 0.03f};
    UINTSclaleTo<float> amplitude1{0, 0.01f};
    UINTSclaleTo<float> wavelength1{0, 1.0f, 1.0f};
    MediaSpeedParam clock2{1, 0.03f};
    UINTSclaleTo<float> amplitude2{0, 0.01f};
    UINTSclaleTo<float> wavelength2{0, 1.0f, 1.0f};
    MediaSpeedParam clock3{1, 0.03f};
    UINTSclaleTo<float> amplitude3{0, 1.0f};
    UINTSclaleTo<float> wavelength3{0, 1.0f, 1.0f};
    MediaParamT<unsigned int> direction{0};
};
