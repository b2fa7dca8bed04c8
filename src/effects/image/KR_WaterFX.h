#pragma once
// The slide picture seen through water: KR_UnderwaterFX (waves only; embedded in the underwater light) and
// KR_WaterFX, a surface with a turning bump map, two flows, a highlight, shadows and a tint.
#include "effects/image/KR_FX_Constructor.h"
#include "params/ColorParams.h"
#include "params/ParamCallbackList.h"

class KR_UnderwaterFX : public KR_FX_Constructor
{
public:
    KR_UnderwaterFX();
    KR_UnderwaterFX(const KR_UnderwaterFX&) = default;

    // The "KR_UnderwaterFX" block (version 1): amplitude, wavelength, then the base record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_UnderwaterFX(*this); }

    // "frequency" (f x aspect, f), "amplitude", "time", then the picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> amplitude{50, 0.000125f};
    UINTSclaleTo<float> wavelength{50, 0.002f, 0.001f};
};

class KR_WaterFX : public KR_FX_Constructor
{
public:
    KR_WaterFX();
    KR_WaterFX(const KR_WaterFX& other);
    ~KR_WaterFX() override;

    // The "KR_WaterFX" block (version 1): A to G, the colour, the bump picture, then the base record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_WaterFX(*this); }

    // The bump picture's current frame, then the base's preparation.
    void Prepare(IDirect3DTexture9* mask) override;
    // The clock, then the bump transform turned with it.
    void Step(float time) override;
    void UpdateDirection();
    // "P1" and "P2" of the surface value A; a y of "P2" that is not finite is sent as 1.
    static D3DXVECTOR3 SurfaceP1(float a);
    static D3DXVECTOR3 SurfaceP2(float a);
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> surface{20, 0.0001f};               // A
    UINTSclaleTo<float> bumpTurn{20, 0.001f};               // B
    UINTSclaleTo<float> flow2{20, 0.00025f};                // C
    UINTSclaleTo<float> flow1{20, 0.0005f, 0.001f};         // D
    MediaParamT<unsigned int> angle{40};                    // E, degrees
    UINTSclaleTo<float> shadows{0, 0.01f};                  // F
    UINTSclaleTo<float> highlight{0, 0.1f};                 // G
    SmartCOLORREF colour{0xFFFFFF};                         // H
    KR_ImageFileLink bumpImage{KR_FileLink3(89, kCommonResources).key};
    SafeRelease<IDirect3DTexture9> bumpTexture;
    D3DXVECTOR4 bumpTransform{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 flowDirection{1.0f, 0.0f, 0.0f, 0.0f};
    ParamCallbackList callbacks;

private:
    void Bind();
};
