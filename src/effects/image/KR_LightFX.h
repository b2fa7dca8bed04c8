#pragma once
// Pulsing light over the slide picture: KR_LightFX sends one multiplier; KR_LightFX_II blends a coloured light
// over the composed picture with one of five blend techniques.
#include "effects/image/KR_FX_Constructor.h"
#include "params/ColorParams.h"

class KR_LightFX : public KR_FX_Constructor
{
public:
    KR_LightFX();
    KR_LightFX(const KR_LightFX&) = default;

    // The "KR_LightFX" block (version 1): intensity, pulse mode, then the base record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_LightFX(*this); }

    // Mode 0 (and below) sine, 1 blink, 2 and above noise; 0 to 1.
    float Pulse() const;
    // "multiplier" = visibility x intensity x pulse, then the picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> intensity{40, 0.01f};
    MediaParamT<int> pulseMode{0};
};

class KR_LightFX_II : public KR_FX_Constructor
{
public:
    KR_LightFX_II() = default;
    KR_LightFX_II(const KR_LightFX_II&) = default;

    // The "KR_LightFX_II" block (version 2): intensity, pulse mode, blend mode, colour, then the base record. A
    // record below version 2 plays with the built-in effect 190, and its blend mode 3 becomes 4.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_LightFX_II(*this); }

    void Prepare(IDirect3DTexture9* mask) override { PrepareWithGrid(mask); }
    // Composing is the blend mode's business: above 0 it blends over the picture composed so far.
    bool IsFXMode() const override { return blendMode.value > 0; }
    bool ReplacesPicture() const override { return false; }

    // Mode 1 sine, 2 blink, 3 noise, any other constant 1.
    float Pulse() const;
    // "BlendColor", "Mask", "Background", the blend technique, then the picture.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    UINTSclaleTo<float> intensity{0, 0.01f};
    MediaParamT<int> pulseMode{0};
    MediaParamT<int> blendMode{0};
    SmartCOLORREF colour{0};
};
