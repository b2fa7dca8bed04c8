#pragma once
// Waves travelling over the slide picture in one direction, fading with the layer.
#include "effects/image/KR_DirectionBased.h"

class KR_WavesFX : public KR_FX_Constructor
{
public:
    KR_WavesFX();
    KR_WavesFX(const KR_WavesFX& other);
    ~KR_WavesFX() override;

    // The "KR_WavesFX" block (version 1): amplitude, wavelength, angle, wave mode, then the base record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_WavesFX(*this); }

    // direction = (cos a, -sin a); the wave axis across it (sin a, cos a), or along it reversed in wave mode.
    void UpdateVectors();
    // "direction", "direction_n", "frequency", "amplitude" (times the visibility), "time", then the picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> amplitude{50, 0.00025f};
    UINTSclaleTo<float> wavelength{50, 0.0005f, 0.001f};
    MediaParamT<unsigned int> angle{0};
    MediaParamT<int> waveMode{0};
    ParamCallbackList callbacks;
    D3DXVECTOR4 direction{1.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 waveAxis{0.0f, 1.0f, 0.0f, 0.0f};

private:
    void Bind();
};
