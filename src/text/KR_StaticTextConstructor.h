#pragma once
// Text sprites on the effect-sprite chain: one sprite showing the text picture that the document stores under a
// GUID key (KR_StaticTextConstructor), the same picture scrolled through the sprite (KR_ScrollingTextConstructor),
// and a static text that answers pointer hits (KR_TextLinkConstructor). The player never draws letters itself.
#include "archive/ArchiveText.h"
#include "archive/document/GuidResourceKey.h"
#include "archive/SafeRelease.h"
#include "params/FontParams.h"
#include "scene/KR_FXParticleSystemCtrl.h"

#include <d3d9.h>

class KR_StaticTextConstructor : public KR_StatBaseFXCtrl
{
public:
    static constexpr int kVersion = 3;

    // The colour pure red (COLORREF 255), a new picture key.
    KR_StaticTextConstructor();
    KR_StaticTextConstructor(const KR_StaticTextConstructor&) = default;

    // The "KR_StaticTextConstructor" block (version 3): values, text, font, picture key, then the
    // KR_StatBaseFXCtrl record; the text picture is staged in the current document under the key.
    void Save(KR_IOF_Archive& archive) override;
    // Every version; before version 2 the stored timing becomes a random timeline of the layer (unless its shown
    // time is 0), and before version 3 the key stays the new one.
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_StaticTextConstructor(*this); }

    // The effect, then the document's picture under the key (null when it has none, and then a plain white
    // picture to draw with).
    void LoadEffect() override;
    // The one sprite on the centre, as large as the width and height, in the colour with the faded alpha; without a
    // text picture but with the plain one every corner takes its middle, so that the sprite shows its plain colour.
    void MoveSprite(SpriteParticle& sprite) override;
    // Texture times vertex colour through "CommonVretexColor"; draws the sprite itself and answers false.
    bool SetupEffect(KR_ABRender& renderer, ParticleGeomArray& geometry) override;

    // The timeline that a record below version 2 stored as four values (tenths of hundredths of a second).
    void ConvertLegacyTiming(const unsigned int (&legacy)[4]);
    bool Hidden() const;

    MediaParamT<int> valueA{0};
    MediaParamT<int> valueB{0};
    MediaParamT<zel_string> text;
    FontMediaParam font{FontData()};
    SafeRelease<IDirect3DTexture9> textTexture;
    SafeRelease<IDirect3DTexture9> plainTexture;   // 1 x 1 white, only while there is no text picture
    GuidResourceKey textKey;

protected:
    // Draws the sprite with the technique and the text picture (or the plain one) as "Texture1".
    void DrawSprite(KR_ABRender& renderer, ParticleGeomArray& geometry, const char* technique);
    // While drawing with the plain picture: the sprite's texture rectangle collapses onto its one texel.
    void ShowPlainColour(SpriteParticle& sprite) const;

private:
    void StageTextPicture() const;
};

class KR_ScrollingTextConstructor : public KR_StaticTextConstructor
{
public:
    static constexpr int kVersion = 2;

    KR_ScrollingTextConstructor() = default;
    KR_ScrollingTextConstructor(const KR_ScrollingTextConstructor&) = default;

    // The "KR_ScrollingTextConstructor" block (version 2): speed, direction, the two extents, then the
    // KR_StaticTextConstructor record. Version 1 has no extents.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_ScrollingTextConstructor(*this); }

    // The static sprite, one step of the scroll, then the texture rectangle: the sprite's share of the picture
    // (width / second extent across, height / first extent down; the whole picture for an extent of 0) moved by
    // the scroll.
    void MoveSprite(SpriteParticle& sprite) override;
    // The sprite through "ScrollText"; answers false.
    bool SetupEffect(KR_ABRender& renderer, ParticleGeomArray& geometry) override;
    // One step of the scroll state with the view clock's step: hidden, the offsets restart at 0; otherwise the
    // offset of the direction moves by step / speed, and the scroll runs from -1 to 2 as its fraction runs
    // through a unit. A speed of 0 sends no scroll.
    void StepScroll();

    MediaParamT<unsigned int> speed{10u};
    MediaParamT<int> direction{2};   // 0 up, 1 down, 2 left, 3 right
    float firstExtent = 0.0f;        // design pixels of the picture down
    float secondExtent = 0.0f;       // design pixels of the picture across
    float offsetX = 1.0f / 3.0f;
    float offsetY = 0.0f;
    float scrollX = 0.0f;
    float scrollY = 0.0f;
};

class KR_TextLinkConstructor : public KR_StaticTextConstructor
{
public:
    static constexpr int kVersion = 1;

    KR_TextLinkConstructor() = default;
    KR_TextLinkConstructor(const KR_TextLinkConstructor&) = default;

    // The "KR_TextLinkConstructor" block (version 1): the link value, then the KR_StaticTextConstructor record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_TextLinkConstructor(*this); }

    // While the layer is not hidden and the view point hits the text: the hand cursor, true.
    bool OnMouseMove(int x, int y) override;
    // The same hit test without the cursor, false while hidden; nothing is opened.
    bool OnClick(int x, int y) override;
    // The view point, scaled by the design record's scales and mapped into design pixels, inside the centre plus
    // or minus the integer half width and half height (edges included).
    bool HitTest(float x, float y) const override;

    MediaParamT<unsigned int> linkValue{0u};
};
