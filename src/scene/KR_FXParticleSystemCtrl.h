#pragma once
// Effect sprites: sprite swarms drawn through a compiled effect of their own. KR_FXParticleSystemCtrl adds the
// effect link; KR_BaseFXCtrl lets its subclass set the effect up every frame; KR_StatBaseFXCtrl adds a centre and
// two sizes; KR_GlowEffectCtrl composes a glow of its sprites over the slide.

#include "archive/links/KR_FileLink3.h"
#include "archive/SafeRelease.h"
#include "params/ColorParams.h"
#include "params/UINTSclaleTo.h"
#include "scene/KR_ParticleSystemCtrl.h"

#include <d3dx9.h>

class KR_ABRender;
class KR_ImageFileLink;
class ParticleGeomArray;

// The texture of the frame shown of a current document's picture (a reference of its own); null without one.
SafeRelease<IDirect3DTexture9> DocumentPictureTexture(const KR_ImageFileLink& link);

class KR_FXParticleSystemCtrl : public KR_ParticleSystemCtrl
{
public:
    KR_FXParticleSystemCtrl() = default;
    // The link and the effect are copied.
    KR_FXParticleSystemCtrl(const KR_FXParticleSystemCtrl&) = default;

    // The "KR_FXParticleSystemCtrl" block (version 1): the effect link, then the sprite record; the effect's
    // stored bytes are marked as used in the current document.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Takes the effect of the link from the current document (null when it cannot be made).
    virtual void LoadEffect();

    KR_HLSLEffectFile effectLink;
    SafeRelease<ID3DXEffect> effect;
};

class KR_BaseFXCtrl : public KR_FXParticleSystemCtrl
{
public:
    KR_BaseFXCtrl() = default;
    KR_BaseFXCtrl(const KR_BaseFXCtrl&) = default;

    // The "KR_BaseFXCtrl" block (version 1), then the effect record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // A KR_FXObj over a clone.
    KR_ABObj* CreateObject() override;

    // Sets the effect's parameters for this frame; answers whether the sprites are drawn. Called only while the
    // effect exists.
    virtual bool SetupEffect(KR_ABRender& renderer, ParticleGeomArray& geometry) = 0;
};

class KR_StatBaseFXCtrl : public KR_BaseFXCtrl
{
public:
    // The centre of the current design area.
    KR_StatBaseFXCtrl();
    KR_StatBaseFXCtrl(const KR_StatBaseFXCtrl&) = default;

    // The "KR_StatBaseFXCtrl" block (version 2): centre, height, width, then the KR_BaseFXCtrl record.
    void Save(KR_IOF_Archive& archive) override;
    // The centre is read straight into its value; the sizes from version 2.
    bool Load(KR_IOF_Archive& archive, int version);
    // The effect, then, for a layer made new, the centre in the middle of the design area.
    void LoadEffect() override;

    MediaParamT<D3DXVECTOR3> centre{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    MediaParamT<unsigned int> height{0};
    MediaParamT<unsigned int> width{0};
};

class KR_GlowEffectCtrl : public KR_FXParticleSystemCtrl
{
public:
    KR_GlowEffectCtrl() = default;
    KR_GlowEffectCtrl(const KR_GlowEffectCtrl&) = default;

    // The "KR_GlowEffectCtrl" block (version 1): glow colour, intensity, then the effect record.
    void Save(KR_IOF_Archive& archive) override;
    // The colour is read straight into its value, the intensity through its setter.
    bool Load(KR_IOF_Archive& archive, int version);
    // A KR_GlowingObj over a clone.
    KR_ABObj* CreateObject() override;
    // The effect, then the glow texture from the second picture and the sprite texture from the picture.
    void LoadEffect() override;
    // Called at the start of every update; nothing here.
    virtual void UpdateGlow() {}

    SmartCOLORREF glowColour{0};
    UINTSclaleTo<float> intensity{100, 0.01f};
    SafeRelease<IDirect3DTexture9> glowTexture;
    SafeRelease<IDirect3DTexture9> spriteTexture;
};
