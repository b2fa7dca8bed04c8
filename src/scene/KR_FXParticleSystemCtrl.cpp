/*
 * Adds a compiled effect to the sprite records and creates the matching runtime objects. Each
 * class writes its block header and own fields, then calls its base's Save, and Load unwinds the
 * chain in the same order. Only links are stored; LoadEffect, called by the runtime object's
 * constructor on the clone, fetches the effect and, for the glow, two textures from the current
 * document.
 */
#include "scene/KR_FXParticleSystemCtrl.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "scene/KR_FXObj.h"

SafeRelease<IDirect3DTexture9> DocumentPictureTexture(const KR_ImageFileLink& link)
{
    KR_DocResManager* document = CurrentDocument();
    return document ? SafeRelease<IDirect3DTexture9>::Share(document->GetImageTexture(link).CurrentTexture()) : nullptr;
}

void KR_FXParticleSystemCtrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_FXParticleSystemCtrl", 1);
    WriteUsedEffectLink(archive, effectLink);
    KR_BaseSpriteProp::Save(archive);
}

bool KR_FXParticleSystemCtrl::Load(KR_IOF_Archive& archive, int version)
{
    ReadFileLink(archive, effectLink);
    return KR_BaseSpriteProp::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_FXParticleSystemCtrl::LoadEffect()
{
    // A copied description shares its source's effect. Dropping it first leaves the effect null
    // when there is no current document.
    effect.Release();
    if (KR_DocResManager* document = CurrentDocument())
        effect = document->GetEffect(effectLink);
}

void KR_BaseFXCtrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_BaseFXCtrl", 1);
    KR_FXParticleSystemCtrl::Save(archive);
}

bool KR_BaseFXCtrl::Load(KR_IOF_Archive& archive, int version)
{
    return KR_FXParticleSystemCtrl::Load(archive, archive.ReadBaseBlockHeader());
}

KR_ABObj* KR_BaseFXCtrl::CreateObject()
{
    // Clone answers the sprite base type, so the cast holds only if the concrete class overrides
    // Clone to return a copy of itself. The new object owns that copy.
    return new KR_FXObj(static_cast<KR_BaseFXCtrl*>(Clone()));
}

KR_StatBaseFXCtrl::KR_StatBaseFXCtrl()
    : centre(D3DXVECTOR3(DesignWidth() * 0.5f, DesignHeight() * 0.5f, 0.0f))
{
}

void KR_StatBaseFXCtrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_StatBaseFXCtrl", 2);
    archive->WriteFloat(centre.value.x);
    archive->WriteFloat(centre.value.y);
    archive->WriteFloat(centre.value.z);
    archive->WriteUInt(height.value);
    archive->WriteUInt(width.value);
    KR_BaseFXCtrl::Save(archive);
}

bool KR_StatBaseFXCtrl::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadFloat(centre.value.x);
    archive->ReadFloat(centre.value.y);
    archive->ReadFloat(centre.value.z);
    // Version 1 records stop after the centre, leaving both sizes at their present values. Height
    // precedes width, as in Save.
    if (version > 1) {
        archive->ReadUInt(height.value);
        archive->ReadUInt(width.value);
    }
    return KR_BaseFXCtrl::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_StatBaseFXCtrl::LoadEffect()
{
    KR_BaseFXCtrl::LoadEffect();
    // A zero keepGuid marks a layer made new. The runtime object's base constructor has already
    // used the flag to take a fresh GUID, so it can be set here, and later calls leave the centre
    // alone. A design area of 1024 by 768 gives 512 and 384; z is kept.
    if (keepGuid == 0) {
        D3DXVECTOR3 middle = centre.value;
        middle.x = DesignWidth() * 0.5f;
        middle.y = DesignHeight() * 0.5f;
        centre.SetValue(middle);
        keepGuid = 1;
    }
}

void KR_GlowEffectCtrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_GlowEffectCtrl", 1);
    archive->WriteULong(glowColour.value);
    archive->WriteUInt(intensity.value);
    KR_FXParticleSystemCtrl::Save(archive);
}

bool KR_GlowEffectCtrl::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadULong(glowColour.value);
    unsigned int stored = 0;
    archive->ReadUInt(stored);
    // The setter is needed because KR_GlowingObj::Render uses the cached factor, not the stored
    // percentage: 100 at a scale of 0.01 stands for 1.0.
    intensity.SetValue(stored);
    return KR_FXParticleSystemCtrl::Load(archive, archive.ReadBaseBlockHeader());
}

KR_ABObj* KR_GlowEffectCtrl::CreateObject()
{
    return new KR_GlowingObj(static_cast<KR_GlowEffectCtrl*>(Clone()));
}

void KR_GlowEffectCtrl::LoadEffect()
{
    KR_FXParticleSystemCtrl::LoadEffect();
    // The second picture supplies the glow pass and the first the sprites drawn over it; either
    // texture is null without a current document.
    glowTexture = DocumentPictureTexture(secondPicture);
    spriteTexture = DocumentPictureTexture(picture);
}
