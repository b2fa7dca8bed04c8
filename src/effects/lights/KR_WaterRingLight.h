#pragma once
// A slide seen through rippling water: drops fall at a set rate, rings spread, and the picture (or the whole
// composed slide) is refracted through the waves and lit by a specular highlight, with the fixed pipeline.
#include "effects/lights/WaterSurface.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"
#include "scene/KR_2D_Light.h"

// The surface's factors from the saved values.
struct WaterFactors {
    float step, drop, damping, refraction, rowFactor, density;
};
WaterFactors WaterFactorsFor(unsigned waveSpeed, unsigned rowDensity, unsigned gridDensity, unsigned dropStrength,
                             unsigned calmness, unsigned refractionDepth);

class KR_WaterRingLight : public KR_2D_Light {
public:
    explicit KR_WaterRingLight(WaterSurface::RandomSource random = nullptr);

    // Tag "KR_WaterRingLight", version 2.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 holds only the whole-scene flag.
    bool Load(KR_IOF_Archive& archive, int version);

    // Layers' services without the water's lighting.
    void DrawIndexedRange(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect, int firstQuad, int quadCount) override;
    void DrawFrameTree(KR_IndexedMesh<DX_V::PNT>& mesh, IDirect3DTexture9* texture, bool twoSided,
                       const std::vector<KR_Frame*>& frames) override;
    void DrawSpriteArray(KR_SpriteArrayT<DX_V::PCT>& geometry, IDirect3DTexture9* frameTexture,
                         IDirect3DTexture9* secondTexture, int blendMode, int spriteCount) override;
    void DrawTwoSided(KR_IndexedMesh<DX_V::PNT>& mesh, IDirect3DTexture9* texture) override;
    void DrawColorQuad(ScreenQuad* quad) override;
    void DrawTexturedQuad(TexturedScreenQuad& quad) override;

    void CreateDeviceResources() override;
    void ResetDeviceResources() override;
    void ReleaseDeviceResources() override;
    void DrawBorders() override;
    void RenderBackground() override;
    void Update(float time) override;
    void SetViewRect(const QuadRect& rect) override;
    void SetPictureMode(int picturePosition) override;
    bool GetBounds(std::vector<FloatRect>& bounds) override;
    bool NeedsOffscreen() override { return wholeScene.value == 1; }

    MediaParamT<unsigned int> waveSpeed{0u};
    MediaParamT<unsigned int> rowDensity{0u};
    MediaParamT<unsigned int> gridDensity{0u};
    MediaParamT<unsigned int> dropStrength{50u};
    MediaParamT<unsigned int> calmness{50u};
    MediaParamT<unsigned int> refractionDepth{20u};
    UINTSclaleTo<float> dropRate{30u, 1.0f / 60.0f}; // drops per minute; cached: per second
    UINTSclaleTo<float> specularIntensity{90u, 0.01f};
    UINTSclaleTo<float> specularPower{50u, 0.8f};
    MediaParamT<int> wholeScene{0};

    WaterSurface surface;
    D3DXVECTOR3 dropLight{0.0f, 120.0f, 0.0f};
    float lastDropTime = 0;

private:
    void ApplyFactors();
    void NewWater();
    void SetMaterial() const;
    // The water over the picture's place, refracting the texture.
    void DrawWater(IDirect3DTexture9* texture);
    // The world that lays the water (x across, z down, heights towards the viewer) over the picture.
    D3DXMATRIX WaterWorld() const;
    void ApplyView(int position);
};
