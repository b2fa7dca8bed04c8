#pragma once
// Distortions about a centre: expand (a radial push in or out), radial wave (moving rings), rotation (the picture
// turning, optionally squeezed along an axis) and bend (the picture bent by an angle, on the region grid).
#include "effects/image/KR_DirectionBased.h"

class KR_ExpandFX : public KR_CentralBased
{
public:
    KR_ExpandFX();
    KR_ExpandFX(const KR_ExpandFX&) = default;

    // The "KR_ExpandFX" block (version 2): amplitudes A and B, motion, then the centre record. Below version 2
    // the motion is raised by 2.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_ExpandFX(*this); }

    // The clock, then the amplitude (+A, -B or swinging between them) times the visibility.
    void Step(float time) override;
    // The common values, "Center", "amplitude" as (a, 0) outwards or (0, |a|) inwards, then the picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> amplitudeA{50, 0.005f};
    UINTSclaleTo<float> amplitudeB{0, 0.005f};
    MediaParamT<int> motion{0};
    float currentAmplitude = 0.0f;
};

class KR_RadialWaveFX : public KR_CentralBased
{
public:
    KR_RadialWaveFX();
    KR_RadialWaveFX(const KR_RadialWaveFX&) = default;

    // The "KR_RadialWaveFX" block (version 3); a version 1 record has no own fields.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_RadialWaveFX(*this); }

    // "bg_scale_factor", "center" (over the design size), "frequency", "amplitude", "time", then the picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> amplitude{50, 0.00025f};
    UINTSclaleTo<float> wavePeriod{50, 0.0001f, 0.001f};
    UINTSclaleTo<float> waveScale{50, 1.0f, 25.0f};
    MediaParamT<int> waveDirection{0};
};

class KR_RotationFX : public KR_CentralBased
{
public:
    KR_RotationFX();
    KR_RotationFX(const KR_RotationFX&) = default;

    // The "KR_RotationFX" block (version 1): aspect, axis angle, reverse, then the centre record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_RotationFX(*this); }

    void Step(float time) override;
    // The 2 x 2 turn about the axis; with an aspect of 0 the lower-left element is left undivided.
    D3DXMATRIX Transform() const;
    // "coord_transf", "offset", "mix_color", then the picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> aspect{0, 0.001f};
    MediaParamT<unsigned int> axisAngle{0};
    MediaParamT<int> reverse{0};
    float currentAngle = 0.0f;   // radians
};

class KR_BendFX : public KR_CentralBased
{
public:
    KR_BendFX();
    KR_BendFX(const KR_BendFX&) = default;

    // The "KR_BendFX" block (version 2); below version 2 the motion is raised by 3.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_BendFX(*this); }

    void Prepare(IDirect3DTexture9* mask) override { PrepareWithGrid(mask); }
    void Step(float time) override;
    // The common values, "Center", "Angle" (times the visibility), "Bend", then the grid or the picture by mode.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> angleA{0, 0.002f};
    UINTSclaleTo<float> angleB{0, 0.002f};
    UINTSclaleTo<float> bend{0, 0.02f};
    MediaParamT<int> motion{0};
    float currentAngle = 0.0f;
};
