#pragma once
// Flames in a region of the slide: a pattern and a noise picture scrolled at three speeds over an 8 x 8 grid,
// coloured between two colours with a brightness and a density. The flame light embeds one and draws it over its
// own quad through AsEffect.
#include "effects/image/KR_FX_Constructor.h"
#include "params/ColorParams.h"
#include "render/MathHelpers.h"

class KR_FireFX : public KR_FX_Constructor
{
public:
    KR_FireFX();
    KR_FireFX(const KR_FireFX&) = default;

    // The "KR_FireFX" block (version 3): colours, spare value, pattern and noise pictures, density, brightness,
    // pattern width, then the base record. Version 2 starts with the region and has the option value after the
    // pictures; versions 0 and 1 have no own fields.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_FX_Constructor* Clone() const override { return new KR_FireFX(*this); }

    // The effect, both pictures' current frames, then the 8 x 8 grid.
    void Prepare(IDirect3DTexture9* mask) override;
    // The grid between the region's corners, texture coordinates 0 to PatternRepeat across and 0 to 1 down.
    void BuildQuad() override;
    // How often the pattern repeats across the region: 1 / pattern width, once for a width of 0.
    float PatternRepeat() const { return SafeRatio(1.0f, patternWidth.cached, 1.0f); }
    // Blends over the target: never composes.
    bool ReadsComposedPicture() const override { return false; }
    bool CanDraw() const override { return effect.Get() && patternTexture.Get() && noiseTexture.Get(); }

    // The matrices, both pictures and the three scroll offsets, for a mesh.
    void SetMatrices(EffectParams& params, const KR_Frame& mesh);
    // The grid with "Main": colours, background scale, brightness and density with the visibility.
    void Draw(EffectParams& params, KR_ABRender& renderer) override;
    // The mesh with "AsEffect", as the flame light draws its flames.
    void AsEffect(EffectParams& params, KR_ABRender& renderer, KR_SimpleMesh<DX_V::PT>& mesh);

    SmartCOLORREF colourA{0x00FFFF};   // yellow
    SmartCOLORREF colourB{0x0000FF};   // red
    MediaParamT<int> spareValue{0};    // stored and copied; not drawn
    KR_ImageFileLink patternImage{KR_FileLink3(93, kCommonResources).key};
    KR_ImageFileLink noiseImage{KR_FileLink3(8, kCommonResources).key};
    UINTSclaleTo<float> density{100, 0.01f, -1.0f};
    UINTSclaleTo<float> brightness{15, 0.02f};
    UINTSclaleTo<float> patternWidth{100, 0.01f};
    SafeRelease<IDirect3DTexture9> patternTexture;
    SafeRelease<IDirect3DTexture9> noiseTexture;
};
