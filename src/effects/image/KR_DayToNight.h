#pragma once
// Effects that re-light or shimmer the picture in their region: day to night (tint and desaturation as the layer
// fades in), heat distortion (the picture shifted through the scrolling built-in bump picture 62) and bump (the
// picture lit as a relief from a bump picture under a light direction).
#include "effects/image/KR_FX_Constructor.h"
#include "params/ColorParams.h"
#include "params/SmartColorHSB.h"
#include "params/ZEL_SmartAngle.h"
#include "render/TextureFrames.h"

class KR_DayToNight : public KR_FX_Constructor
{
public:
    KR_DayToNight() = default;
    KR_DayToNight(const KR_DayToNight&) = default;

    // The "KR_DayToNight" block (version 1): multiply colour, soft-light colour, desaturation, then the base.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_DayToNight(*this); }

    void Prepare(IDirect3DTexture9* mask) override { PrepareWithGrid(mask); }
    // The common values, the colours, "Fade" = sin(visibility x pi / 2), "Disaturate", then the grid or picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    SmartCOLORREF multiplyColour{0};
    SmartColorHSB softLightColour;
    UINTSclaleTo<float> desaturation{0, 0.01f};
};

class KR_HeatDistortion : public KR_FX_Constructor
{
public:
    KR_HeatDistortion() = default;
    KR_HeatDistortion(const KR_HeatDistortion&) = default;

    // The "KR_HeatDistortion" block (version 1): heat speed, strength, bump scale, then the base record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_HeatDistortion(*this); }

    // The effect and grid, then the bump picture 62.
    void Prepare(IDirect3DTexture9* mask) override;
    bool CanDraw() const override { return effect.Get() && bumpTexture.Get(); }
    // The effect's clock and the heat clock.
    void Step(float time) override;
    // The common values, "stenght", "Offset" (T, -T), "bump_scale" and "Bumpmap", then the grid or picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    MediaSpeedParam heatSpeed{1, 0.001f};
    UINTSclaleTo<float> strength{0, 0.002f};
    UINTSclaleTo<float> bumpScale{0, -0.009f, 1.0f};
    SafeRelease<IDirect3DTexture9> bumpTexture;
};

class KR_BumpFX : public KR_FX_Constructor
{
public:
    KR_BumpFX();
    KR_BumpFX(const KR_BumpFX&) = default;

    // The "KR_BumpFX" block (version 1): strength mode, animation, strength, bump picture, elevation, azimuth,
    // animation speed, then the base record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_BumpFX(*this); }

    // The effect and grid, the bump picture's frames, then the grid and bump scale over the design picture.
    void Prepare(IDirect3DTexture9* mask) override;
    bool CanDraw() const override { return effect.Get() && bumpFrames.CurrentTexture(); }
    void Step(float time) override;
    // 0 to 1: the visibility, or the periodic value of kind animation + 1 mapped to 0..1 times the visibility.
    float AnimationValue() const;
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    MediaParamT<int> strengthMode{1};
    MediaParamT<int> animation{1};
    UINTSclaleTo<float> strength{100, 0.1f};
    KR_ImageFileLink bumpImage;
    ZEL_SmartAngle elevation{45};
    ZEL_SmartAngle azimuth{0};
    MediaSpeedParam animationSpeed{50, 0.02f};   // stored and advanced; not drawn
    TextureFrames bumpFrames;
    D3DXVECTOR4 bumpTexScale{0.0f, 0.0f, 1.0f, 1.0f};

private:
    void BuildBumpQuad();
};
