#pragma once
// Direction-based effects: KR_MoveFX shifts the picture along its direction, constantly or swinging;
// KR_WaterfallFX draws falling water in its region (a scrolling noise pass and cycling colour waves).
#include "effects/image/KR_DirectionBased.h"
#include "params/ColorParams.h"

#include <vector>

class KR_MoveFX : public KR_DirectionBased
{
public:
    KR_MoveFX();
    KR_MoveFX(const KR_MoveFX&) = default;

    // The "KR_MoveFX" block (version 3): motion kind, back amount, then the direction record. Version 1 takes the
    // amount as its back amount; below 3 the kind is raised by 3.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_MoveFX(*this); }

    // The clock, then the shift of this frame.
    void Step(float time) override;
    // "Direction" = the shift, then the picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    MediaParamT<int> motionKind{0};
    UINTSclaleTo<float> backAmount{0, 0.0002f};
    D3DXVECTOR2 shift{0.0f, 0.0f};
};

class KR_WaterfallFX : public KR_DirectionBased
{
public:
    // Layer counts above this are taken as this.
    static constexpr unsigned int kMaxLayers = 256;

    struct WaveState {
        float shiftX = 0.0f;
        float shiftY = 0.0f;
        float translucency = 0.0f;
    };

    KR_WaterfallFX();
    KR_WaterfallFX(const KR_WaterfallFX&) = default;

    // The "KR_WaterfallFX" block (version 1), then the direction record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_WaterfallFX(*this); }

    // One wave state per layer, the noise picture, then the effect and a 2 x 2 grid over the region.
    void Prepare(IDirect3DTexture9* mask) override;
    void Step(float time) override;
    // The noise pass (when its amplitude is above 0) and a colour-wave pass per layer, on the region grid.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;
    unsigned int LayerCount() const { return layers.value < kMaxLayers ? layers.value : kMaxLayers; }

    UINTSclaleTo<float> translucency{0, -0.01f, 1.0f};
    MediaParamT<unsigned int> layers{0};
    UINTSclaleTo<float> noiseAmplitude{0, 0.0001f};
    UINTSclaleTo<float> spareAmount{0, 1.0f};                // stored and copied; not drawn
    UINTSclaleTo<float> threshold{0, -0.001f, 1.0f};
    KR_ImageFileLink noiseImage;
    SmartCOLORREF colour{0};
    MediaParamT<int> hidden{0};
    std::vector<WaveState> waves;
    SafeRelease<IDirect3DTexture9> noiseTexture;
    D3DXVECTOR2 noiseShift{0.0f, 0.0f};
};
