#pragma once
// The lake light: the bottom band of the slide's picture becomes a lake that mirrors the land above the shoreline,
// rippled by a bump map whose perturbation turns slowly, tinted with the lake colour towards the viewer and
// blended into the land by a soft shore band. Fixed function: bump-env mapping into a second stage.
#include "archive/document/GuidResourceKey.h"
#include "params/ColorParams.h"
#include "params/MediaParamT.h"
#include "params/MediaSpeedParam.h"
#include "params/UINTSclaleTo.h"
#include "render/ColorQuad.h"
#include "scene/KR_2D_Light.h"

#include <array>

class KR_DocResManager;

// The band of the picture that the lake covers, in picture pixels.
struct LakeLayout {
    // b = lake level fraction; the shoreline is at y = H (1 - b).
    static LakeLayout For(float pictureWidth, float pictureHeight, float level);
    float width = 0, height = 0, level = 0;
    float Shoreline() const { return height * (1 - level); }
};

// The reflection copy's side: 128 << size, a negative size as 0, and no larger than the device allows.
unsigned int LakeReflectionSide(int size, unsigned int maxTextureSide);

// The lake's reflection: a square copy of the background picture.
struct LakeMesh {
    // 128 << reflection size pixels square (LakeReflectionSide), a full mip chain in the library's format, level 0
    // the picture scaled with a triangle filter; none without a picture.
    void SetPictureCopy(IDirect3DTexture9* picture, int reflectionSize);

    SafeRelease<IDirect3DTexture9> texture;
};

// The bump matrix for the ripple clock's total: a rotation by total x 4.5 radians, scaled by 0.04.
D3DXMATRIX LakeBumpMatrix(float total);

class FakeLake2D : public KR_2D_Light {
public:
    FakeLake2D();

    // Tag "FakeLake2D", version 2; the current bump map goes into the document's GUID textures first, and the one
    // loaded under its key is staged for the document block again (one made on the device is read back from it).
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 holds only the bump-map key.
    bool Load(KR_IOF_Archive& archive, int version);

    void DrawSpriteArray(KR_SpriteArrayT<DX_V::PCT>& geometry, IDirect3DTexture9* frameTexture,
                         IDirect3DTexture9* secondTexture, int blendMode, int spriteCount) override;
    void DrawMirroredMesh(KR_PreparedMesh& mesh, int argument) override;
    void CreateDeviceResources() override;
    void ResetDeviceResources() override;
    // Also the reflection, the lake's quads and the bump map, which the document lets go of as well when it can
    // make it again from its stored bytes.
    void ReleaseSlideResources() override;
    void RenderBackground() override;
    void Update(float time) override;
    bool GetBounds(std::vector<FloatRect>& bounds) override;
    void OnPictureChanged() override;

    UINTSclaleTo<float> waveTiling{100u, 0.01f};
    MediaSpeedParam speed{50u, 0.02f};
    UINTSclaleTo<float> lakeLevel{25u, -0.005f, 0.5f};
    UINTSclaleTo<float> horizonCalm{100u, 0.01f};
    UINTSclaleTo<float> tintStrength{31u, 0.008f};
    UINTSclaleTo<float> tintFade{58u, 0.01f};
    MediaParamT<unsigned int> waveHeight{25u};
    MediaParamT<unsigned int> shoreWidth{7u};
    MediaParamT<int> reflectionSize{1};
    SmartCOLORREF lakeColour{0x408000ul};
    GuidResourceKey bumpKey;

    D3DXMATRIX bump; // m00, m01, m10, m11 in _11, _12, _21, _22
    LakeLayout layout;
    LakeMesh reflection;
    ColorQuad tint;
    ColorQuad shore;
    KR_SimpleMesh<DX_V::PT2> plane; // two triangles over the lake
    SafeRelease<IDirect3DTexture9> bumpTexture;

private:
    // The six scaled values in record order.
    std::array<UINTSclaleTo<float>*, 6> ScaledParameters();
    void StageBumpMap(KR_DocResManager& document);
    void Layout();
    void SetBumpStage() const;
};
