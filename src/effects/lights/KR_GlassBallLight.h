#pragma once
// The whole composed slide refracted through a glass ball in front of a backdrop, with the fixed pipeline:
// environment-mapped bump mapping of the composed picture through a hemisphere's bump map, a circular mask,
// highlight overlays, a stand, and a gradient or picture backdrop. The picture in the ball stands, scrolls or swings.
#include "archive/links/KR_ImageFileLink.h"
#include "params/ColorParams.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"
#include "render/ScreenQuad.h"
#include "render/TexturedScreenQuad.h"
#include "scene/KR_2D_Light.h"

#include <cstdint>
#include <vector>

// The ball's device-free tables.
namespace glassball {
constexpr int kBumpSide = 256;
constexpr int kMaskSide = 1024;
// 256 x 256 V16U16 texels (U the low half) of a hemisphere of radius 128; the last column is flat.
void BuildBumpMap(std::vector<std::uint32_t>& texels);
// The mask's texel at (row, column): 0xFF outside the circle of radius 508 around the centre.
std::uint8_t MaskTexel(int row, int column);
// Row i of the gradient (A8R8G8B8, alpha 0) between two COLORREFs.
std::uint32_t GradientRow(unsigned long top, unsigned long bottom, int row);
// A speed of a version 1 record on the newer scale.
unsigned int SpeedFromVersion1(unsigned int stored);
} // namespace glassball

class KR_GlassBallLight : public KR_2D_Light {
public:
    enum Motion { Still = 0, ScrollLeft = 1, ScrollRight = 2, Swing = 3 };

    KR_GlassBallLight();

    // Tag "KR_GlassBallLight", version 2.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 holds the speed on another scale.
    bool Load(KR_IOF_Archive& archive, int version);

    bool NeedsOffscreen() override { return true; }
    bool GetBounds(std::vector<FloatRect>& bounds) override;
    void PushViewState(int width, int height, int picturePosition) override;
    void PopViewState() override;
    void CreateDeviceResources() override;
    void ResetDeviceResources() override;
    void ReleaseDeviceResources() override;
    // Also the ball's textures and buffers and the pictures it took; CreateDeviceResources makes them again.
    void ReleaseSlideResources() override;
    void DrawBorders() override;
    void Update(float time) override;
    void SetViewRect(const QuadRect& rect) override;
    void SetPictureMode(int picturePosition) override;

    // The shared motion: every glass ball of the process turns one phase.
    void StepMotion(float time);
    static float& SharedPhase();
    // The swing value for the phase: a triangle wave between -1 and 1 of period 2.
    static float SwingFor(float phase);

    KR_ImageFileLink firstOverlay;
    KR_ImageFileLink secondOverlay;
    KR_ImageFileLink stand;
    KR_ImageFileLink backdrop;
    UINTSclaleTo<float> speed{33u, 0.03f};
    MediaParamTB<POINT> ballPosition;
    MediaParamT<unsigned int> size{100u};
    MediaParamT<unsigned int> lensStrength{0u};
    MediaParamT<int> firstOverlayShown{1};
    MediaParamT<int> secondOverlayShown{1};
    MediaParamT<int> standShown{0};
    MediaParamT<int> backdropKind{0};
    MediaParamT<int> motionMode{Swing};
    SmartCOLORREF gradientTop{0ul};
    SmartCOLORREF gradientBottom{0ul};

    float swing = 0; // -1..1

    // Device objects (managed pool: nothing to release for a reset).
    SafeRelease<IDirect3DTexture9> bumpMap, mask, gradient;
    SafeRelease<IDirect3DTexture9> firstOverlayTexture, secondOverlayTexture, standTexture;
    TextureInfo backdropInfo;
    SafeRelease<IDirect3DVertexBuffer9> ballSquare, standRect;
    TexturedScreenQuad backdropQuad;
    // While the picture scrolls: the composed picture twice, side by side in the off-screen target.
    TexturedScreenQuad scrollQuads[2];
    // Black bands around a picture backdrop: left, right, top, bottom.
    ScreenQuad borderQuads[4];

    // The layout.
    float sx = 1, sy = 1, ox = 0, oy = 0, fx = 1, fy = 1;
    float cameraZ = -600, depthFactor = 1, swingAmplitude = 0.125f;
    int ballPicturePosition = 1;
    // Between PushViewState and PopViewState: the view rectangle and ball picture position to go back to.
    bool pushed = false;
    QuadRect savedViewRect;
    int savedBallPicturePosition = 1;

private:
    void BuildTextures();
    void ComputeDepths();
    // The ball picture position follows the backdrop: the backdrop picture's own, or fill for the gradient.
    void SetBallPicturePosition(int position) { ballPicturePosition = backdropKind.value == 1 ? position : 2; }
    void PlaceBorders(const QuadRect& backdropRect);
    void PlaceScrollQuads();
    // The size the ball is laid out in: the back buffer, or the pushed view.
    float LayoutWidth() const;
    float LayoutHeight() const;
    // World, view and projection of the ball, and the stage-1 texture matrix that samples at the screen position.
    D3DXMATRIX BallTransforms(bool withSwing);
    void DrawSquare(IDirect3DVertexBuffer9* buffer) const;
};
