#pragma once
// The flame light: a scene renderer that draws flames rising from the bottom of the background picture (an
// embedded fire drawn over a quad right after the background) and can make the whole composed slide shimmer as if
// seen through hot air (a heat pass drawing the off-screen composition through a scrolling bump picture).
#include "effects/image/KR_FireFX.h"
#include "effects/lights/ScreenPassLight.h"
#include "params/MediaSpeedParam.h"

#include <memory>

// The shimmer: the composed slide drawn onto the screen through "BumpmapDistortLow2" of effect 63.
struct FlameHeatPass {
    // The quad over the picture, the bump picture and the effect from the current document; whether the effect
    // exists.
    bool CreateDeviceResources();
    // The quad over a picture of w x h pixels, and the aspect h / w.
    void SetPictureSize(float w, float h);
    // The heat clock, then the values on the effect (when it exists).
    void Step(float time);
    // "stenght", "Offset" (T, -T) and "bump_scale" (b, aspect x b).
    void SendValues(EffectParams& params) const;
    // The composed picture through the effect over the quad; nothing without an effect or a picture.
    void Draw(KR_ABRender& renderer, IDirect3DTexture9* composed);

    KR_SimpleMesh<DX_V::PT> quad;
    KR_ImageFileLink bumpImage{KR_FileLink3(62, kCommonResources).key};
    KR_HLSLEffectFile effectLink{63, kCommonResources};
    MediaSpeedParam heatSpeed{50, 0.001f};
    UINTSclaleTo<float> strength{25, 0.002f};
    UINTSclaleTo<float> bumpScale{88, -0.009f, 1.0f};
    SafeRelease<ID3DXEffect> effect;
    SafeRelease<IDirect3DTexture9> bumpTexture;
    float aspect = 1.0f;
};

class KR_FlameLight : public ScreenPassLight
{
public:
    KR_FlameLight();

    // "KR_FlameLight" (version 2): the switches, the flame height, the heat pass's settings, the whole fire
    // record, then the renderer's own.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 holds the fire's speed instead of its record (and two picture links that are dropped); a fire
    // record is taken only when it reads.
    bool Load(KR_IOF_Archive& archive, int version);

    // The base's resources, the fire quad, the heat pass (heat off without its effect), the layout, the fire.
    void CreateDeviceResources() override;
    // The slide-start states of the flames: no culling, clamped picture sampling, linear filters.
    void ResetDeviceResources() override;
    // The base's release; the heat effect lets go of the composed picture it was given.
    void ReleaseDeviceResources() override;
    // The fire's clock, the camera, the heat clock.
    void Update(float time) override;
    // The background, then the flames.
    void RenderBackground() override;
    bool NeedsOffscreen() override { return heatOn.value == 1; }
    // The composed slide through the heat pass (heat on), then the borders.
    void DrawBorders() override;
    // The whole picture rectangle.
    bool GetBounds(std::vector<FloatRect>& bounds) override;
    // The base's layout, then the heat quad and the fire quad for the picture's size.
    void OnPictureChanged() override;

    MediaParamT<int> fireOn{1};
    MediaParamT<int> heatOn{1};
    MediaParamT<unsigned int> flameHeight{0};   // moves the flames down by 0.5 % of the picture height a unit
    std::unique_ptr<KR_FireFX> fire;
    FlameHeatPass heat;
    KR_SimpleMesh<DX_V::PT> fireQuad;
};
