#pragma once
// Drifting clouds in a region: a cloud picture thresholded, coloured between two colours and moved along the
// direction with the effect's time.
#include "effects/image/KR_DirectionBased.h"
#include "params/ColorParams.h"
#include "render/PictureTextures.h"

// The six values that shape the cloud sampling; the last two are only stored.
struct NoiseTransformParams {
    void Read(KR_IOF_Archive& archive);
    void Write(KR_IOF_Archive& archive) const;
    // "PX_Transform", "PY_TransformH", "PY_TransformZ" and "tex_shift".
    void Apply(EffectParams& params) const;

    UINTSclaleTo<float> a{0, 0.02f, 1.0f};
    UINTSclaleTo<float> b{0, 0.25f};
    UINTSclaleTo<float> c{0, 0.01f};
    MediaParamT<int> flip{0};
    UINTSclaleTo<float> fifth{0, 0.1f, 1.0f};
    UINTSclaleTo<float> sixth{0, 0.01f};
};

class KR_CloudFX : public KR_DirectionBased
{
public:
    KR_CloudFX();
    KR_CloudFX(const KR_CloudFX&) = default;

    // The "KR_CloudFX" block (version 1): colours, cloud and second pictures, threshold, density, the noise
    // values, then the direction record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_CloudFX(*this); }

    // The cloud picture's frames, the effect, then a 2 x 2 grid.
    void Prepare(IDirect3DTexture9* mask) override;
    // The grid with texture coordinates 0 to 1 over the region, and the mask's shift onto the design picture.
    void BuildQuad() override;
    // Blends over the target: never composes.
    bool ReadsComposedPicture() const override { return false; }
    bool CanDraw() const override { return effect.Get() && cloudFrames.CurrentTexture(); }
    void Draw(EffectParams& params, KR_ABRender& renderer) override;

    SmartCOLORREF colour1{0};
    SmartCOLORREF colour2{0};
    KR_ImageFileLink cloudImage;
    KR_ImageFileLink secondImage;   // stored and copied; not drawn
    UINTSclaleTo<float> threshold{0, 0.02f, 1.0f};
    UINTSclaleTo<float> density{0, 0.02f};
    NoiseTransformParams noise;
    PictureTextures cloudFrames;
    D3DXVECTOR4 maskShift{1.0f, 0.0f, 1.0f, 0.0f};
};
