#pragma once
// Ripples of the picture with a cyclic shift: along a direction (linear), about a centre (radial) and in a swirl
// with an elliptic deformation (vortical). All three draw their region grid.
#include "effects/image/KR_DirectionBased.h"

// "Shift": the fraction of the effect time's turns (t / 2 pi), 0 up to 1.
float SarnikShift(float total);

class KR_SarnikLinear : public KR_DirectionBased
{
public:
    KR_SarnikLinear();
    KR_SarnikLinear(const KR_SarnikLinear&) = default;

    // The "KR_SarnikLinear" block (version 1), no own fields, then the direction record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_SarnikLinear(*this); }

    void Prepare(IDirect3DTexture9* mask) override { PrepareWithGrid(mask); }
    // The common values, "Shift", "Direction" (the direction times the amount), then the grid or picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;
};

class KR_SarnikRadial : public KR_CentralBased
{
public:
    KR_SarnikRadial();
    KR_SarnikRadial(const KR_SarnikRadial&) = default;

    // The "KR_SarnikRadial" block (version 2): amplitude, axis (0 below version 2), then the centre record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_SarnikRadial(*this); }

    void Prepare(IDirect3DTexture9* mask) override;
    // The common values, "Shift", "Center", "Amplitude" on the axis's component, then the grid or picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> amplitude{0, 0.005f};
    MediaParamT<int> axis{0};
};

class KR_SarnikVortical : public KR_CentralBased
{
public:
    KR_SarnikVortical();
    KR_SarnikVortical(const KR_SarnikVortical&) = default;

    // The "KR_SarnikVortical" block (version 1): deformation, swirl angle, reverse, amplitude, then the centre.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_SarnikVortical(*this); }

    void Prepare(IDirect3DTexture9* mask) override;
    // The common values, "Shift", "Center", the swirl's turns both ways, "ElipsDeform", "Amplitude" (negated when
    // reverse is 1), then the grid or picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> ellipseDeformation{0, 0.001f};
    MediaParamT<unsigned int> swirlAngle{0};
    MediaParamT<int> reverse{0};
    UINTSclaleTo<float> amplitude{0, 0.005f};
};
