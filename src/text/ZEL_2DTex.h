#pragma once
// 2D text: pictures of the text that the project stores, drawn over the slide through a compiled effect in a
// rectangle, with a colour or picture fill, a drop shadow, a background picture and fade-in and fade-out
// transitions (fade, slide in from a side, wipe) over the layer's own timeline.
#include "archive/links/KR_FileLink3.h"
#include "archive/links/KR_NamedFileLink.h"
#include "archive/KR_SafePtr.h"
#include "archive/SafeRelease.h"
#include "params/MediaDirection.h"
#include "params/MediaQuad.h"
#include "params/MediaSpeedParam.h"
#include "render/GridMesh.h"
#include "render/TextureFrames.h"
#include "text/ZEL_Text.h"

#include <d3dx9.h>

#include <vector>

// The part of the text picture's texture shown in the rectangle: width a, height c, left e, top f, in texture
// units (one texel per design pixel).
struct TextWindow {
    float a = 1.0f;
    float c = 1.0f;
    float e = 0.0f;
    float f = 0.0f;
};

// The window of a rectangle of width x height over a text picture, aligned by the vertical and horizontal values
// (0 start, 1 middle, 2 end). A picture without a texture keeps the whole texture.
TextWindow ComputeTextWindow(float width, float height, const TextureFrames& picture, int vertical, int horizontal);

// The start and end values of one transition; the neutral values are alpha 1, no shift, wipe position 0.
struct TextFade {
    float alphaFrom = 1.0f, alphaTo = 1.0f;
    D3DXVECTOR2 shiftFrom{0.0f, 0.0f}, shiftTo{0.0f, 0.0f};
    D3DXVECTOR2 positionFrom{0.0f, 0.0f}, positionTo{0.0f, 0.0f};
};

// The transition of a fade mode (0 to 8; others are neutral): 1 fades, 2 to 5 slide in from or out to a side,
// 6 to 8 wipe. us and vs are the used part of the text picture's texture.
TextFade MakeTextFade(int mode, bool fadingIn, const TextWindow& window, float us, float vs);

// The values at a visibility (0 to 1) of the timeline: from + (to - from) x visibility.
struct TextFadeState {
    float alpha = 1.0f;
    D3DXVECTOR2 shift{0.0f, 0.0f};
    D3DXVECTOR2 position{0.0f, 0.0f};
};
TextFadeState FadeAt(const TextFade& fade, float visibility);

class ZEL_2DTex : public ZEL_Text {
public:
    ZEL_2DTex();
    // Shares the textures, grids, effect and own timeline.
    ZEL_2DTex(const ZEL_2DTex& other);

    // "ZEL_2DTex" version 1, then the text block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    void CreateDeviceObjects() override;
    void Render(KR_ABRender& renderer) override;
    void Update(float objectTime) override;
    ZEL_Text* Clone() const override { return new ZEL_2DTex(*this); }

    // The rectangle's size and centre (corner 0 and corner 3 are opposite).
    float Width() const;
    float Height() const;
    D3DXVECTOR3 Centre() const;
    // The shadow's shift in texture units beside the text's, by the shadow's direction and distance.
    D3DXVECTOR2 ShadowShift(const D3DXVECTOR2& shift) const;
    // The fill picture's texture coordinates per design pixel: 1 / fill scale over its size (a scale of 0 counts
    // as 100 %, a fill without size gives 0).
    D3DXVECTOR2 FillTextureScale() const;

    KR_HLSLEffectFile effectLink;
    MediaQuad rectangle;
    TextLayerParams layer1;   // kept values
    TextLayerParams layer2;   // kept values
    TextLayerParams shadow;   // on, colour, distance in text-picture texels
    MediaParamT<unsigned int> keptValue{0};
    MediaDirection shadowDirection{315u};   // down and to the right
    KR_NamedFileLink textPictures;   // the main, the effect and the background picture
    MediaParamT<int> fillMode{0};    // 0 the font colour, otherwise the fill picture
    KR_NamedFileLink fillPicture;
    UINTSclaleTo<float> fillScale{0, 0.01f};
    MediaSpeedParam fillSpeed{1, 0.01f};   // also the fill's clock
    ColorAlphaParam keptColourA;
    ColorAlphaParam keptColourB;
    MediaParamT<unsigned int> keptAmountA{0};
    MediaParamT<unsigned int> keptAmountB{0};
    MediaParamT<int> fadeInMode{0};
    MediaParamT<int> fadeOutMode{0};
    KR_SafePtr<ZEL_Timing> ownTimeline;   // null when its record named no known timeline

    // Made by CreateDeviceObjects.
    std::vector<TextureFrames> textFrames;   // one per text-picture link
    TextureFrames fillFrames;
    GridMesh textGrid;
    GridMesh backgroundGrid;
    SafeRelease<ID3DXEffect> effect;
    TextWindow window;
    TextFade fadeIn;
    TextFade fadeOut;

    // The fade-in and fade-out transitions of the modes over the text window and text picture record 0.
    void SetupFadeIn();
    void SetupFadeOut();

private:
    TextFade FadeOfMode(int mode, bool fadingIn) const;
    void LoadFillPicture();
    // The current texture of text-picture record i, or null when there is none.
    IDirect3DTexture9* TextTexture(std::size_t i) const;
    void SetWorldViewProjection(const GridMesh& grid);
};
