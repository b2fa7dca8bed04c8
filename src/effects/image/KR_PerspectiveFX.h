#pragma once
// Deformations about the line through a centre: perspective tilts the picture about the line as if it turned in
// depth, stretch pulls it along the line. Both draw their region grid.
#include "effects/image/KR_DirectionBased.h"

class KR_PerspectiveFX : public KR_LineBased
{
public:
    KR_PerspectiveFX();
    KR_PerspectiveFX(const KR_PerspectiveFX&) = default;

    // The "KR_PerspectiveFX" block (version 3): tilt A, depth, motion, tilt B, then the line record. Below
    // version 2 the old motion becomes a sine between the tilts; tilt B is stored from version 3 on.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_PerspectiveFX(*this); }

    // The lines (Lt without normalising), then a 2 x 2 grid.
    void Prepare(IDirect3DTexture9* mask) override;
    // The line values, "amplitude" and "p_amplitude" of the tilt angle, then the grid or the picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> tiltA{0, 0.002f};
    UINTSclaleTo<float> tiltB{0, 0.002f};
    UINTSclaleTo<float> depth{0, 10.0f};
    MediaParamT<int> motion{0};
};

class KR_StretchFX : public KR_LineBased
{
public:
    KR_StretchFX();
    KR_StretchFX(const KR_StretchFX&) = default;

    // The "KR_StretchFX" block (version 1): motion, amplitudes A and B, then the line record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_StretchFX(*this); }

    void Prepare(IDirect3DTexture9* mask) override;
    // The clock, then the amplitude (-B, +A or swinging between them) times the visibility.
    void Step(float time) override;
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    MediaParamT<int> motion{0};
    UINTSclaleTo<float> amplitudeA{0, 0.01f};
    UINTSclaleTo<float> amplitudeB{0, 0.01f};
    float currentAmplitude = 0.0f;
};
