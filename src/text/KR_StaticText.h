#pragma once
// Text sprites on the single static object: a stored text picture over a stored background picture with an
// optional drop shadow (KR_StaticText), the text picture scrolled through its quad once per timeline cycle
// (KR_ScrollingTex), and a static text that answers pointer hits (KR_TextLink). The pictures are frame records 0
// (text) and 1 (background) of the particle settings; the player never draws letters itself.
#include "archive/ArchiveText.h"
#include "effects/particle/ZEL_SingleParticle.h"
#include "params/ColorParams.h"
#include "params/MediaDirection.h"

// The text block: what the author typed and how; stored and copied, not read in playback.
struct StaticTextParams {
    MediaParamT<zel_string> text;
    MediaParamT<zel_string> face;
    MediaParamT<unsigned int> size{0u};
    MediaParamT<int> styleA{0};
    MediaParamT<int> styleB{0};
    SmartCOLORREF colour{0};
    MediaParamT<int> valueA{0};
    MediaParamT<int> valueB{0};
    MediaParamT<int> firstOn{0};
    SmartCOLORREF firstColour{0};
    MediaParamT<unsigned int> firstAmount{0u};
    MediaParamT<unsigned int> valueC{0u};
    MediaParamT<int> secondOn{0};
    SmartCOLORREF secondColour{0};
    MediaParamT<unsigned int> secondAmount{0u};
};

// The block's fields as stored, values set directly.
void ReadStaticTextParams(KR_IOF_Archive& archive, StaticTextParams& params);
void WriteStaticTextParams(KR_IOF_Archive& archive, const StaticTextParams& params);

class KR_StaticText : public ZEL_StaticObject {
public:
    static constexpr int kVersion = 1;
    // The compiled text-sprite effect every text sprite draws with.
    static constexpr int kEffectId = 198;

    // Standing upright: no spin.
    KR_StaticText();
    KR_StaticText(const KR_StaticText&) = default;

    // The "KR_StaticText" block (version 1): the text block, the shadow, the kept values, then the
    // ZEL_StaticObject record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_StaticText(*this); }

    // The effect link becomes ("common_res.dll", 198), then the single object attaches.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // The background picture, then the text with its shadow; nothing without the effect or a text picture.
    void Draw(KR_ABRender& scene, int& count) override;
    int NeedsComposedPicture() const override { return 0; }
    // New textures of every picture.
    virtual void RefreshTextures();

    // The text picture (frame record 0) shifted by (sx, sy) texture units: its shadow when on, then the text.
    void DrawText(float sx, float sy);
    // The shadow's shift from the text in texture units of the text picture: the direction times the distance.
    D3DXVECTOR2 ShadowShift() const;
    // The text and background pictures, or null.
    const TextureFrames* TextPicture() const { return settings.FirstTexture(); }
    const TextureFrames* BackgroundPicture() const;

    StaticTextParams text;
    MediaParamT<int> shadowOn{0};
    ColorAlphaParam shadowColour{0, 50};
    MediaParamT<unsigned int> shadowDistance{4u};
    MediaDirection shadowDirection{315u};
    ColorAlphaParam colourA;
    ColorAlphaParam colourB;
    MediaParamT<unsigned int> valueC{0u};
    MediaParamT<unsigned int> valueD{0u};

protected:
    void SetEffectLink();
};

class KR_ScrollingTex : public KR_StaticText {
public:
    static constexpr int kVersion = 1;
    enum Direction : int { Up = 0, Down = 1, Left = 2, Right = 3 };

    KR_ScrollingTex() = default;
    KR_ScrollingTex(const KR_ScrollingTex&) = default;

    // The "KR_ScrollingTex" block (version 1): direction, then the KR_StaticText record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_ScrollingTex(*this); }

    // The offset back at its start: the window for up and left, minus the picture's extent for down and right.
    void Reset() override;
    // The speed clock, the quad's colour with the timeline, one step of the offset along the cycle.
    void Update(float time) override;
    // The text alone, shifted by the offset along the scroll axis.
    void Draw(KR_ABRender& scene, int& count) override;
    // The quad's corners and a window of the text picture as tall (or wide) as the quad along the scroll axis.
    void PlaceQuad() override;

    bool Vertical() const { return direction.value == Up || direction.value == Down; }
    // The picture's used fraction along the scroll axis (1 without a picture).
    float Extent() const;
    // The offset at the start of a cycle.
    void RestartOffset();

    MediaParamT<int> direction{Up};
    float offset = 0.0f;  // texture units
    float rate = 0.0f;    // texture units per second of the speed clock
    float window = 0.0f;  // texture units of the picture the quad shows along the scroll axis
};

class KR_TextLink : public KR_StaticText {
public:
    static constexpr int kVersion = 1;

    KR_TextLink() = default;
    KR_TextLink(const KR_TextLink&) = default;

    // The "KR_TextLink" block (version 1): the link value, then the KR_StaticText record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_TextLink(*this); }

    // While the layer is not hidden and the view point is on the quad: the hand cursor, true.
    bool OnMouseMove(int x, int y) override;
    // The same hit test without the cursor, false while the layer is hidden; nothing is opened.
    bool OnClick(int x, int y) override;
    // The view point, through the current render context's inverse view and hit-test matrices, inside the quad's
    // corners 0 and 3 (edges included).
    bool HitQuad(int x, int y) const;
    bool Hidden() const;

    MediaParamT<unsigned int> linkValue{0u};
};
