#pragma once
// Sprite layers that show one picture at one place: the static object (a picture centred on a point and turned
// by an angle, keeping its bounding rectangle), the flower (a static object swaying about its lower end) and the
// discharge (a static object whose picture strip jumps to a random other frame each time it advances).

#include "params/MediaRectangle.h"
#include "scene/KR_ParticleSystemCtrl.h"

class KR_StatObjConstructor : public KR_ParticleSystemCtrl
{
public:
    KR_StatObjConstructor() = default;
    KR_StatObjConstructor(const KR_StatObjConstructor& other);

    // "KR_StatObjConstructor" version 2: the rectangle (edges and centre), the angle, then the sprite record.
    // Version 1 stores the two mirror flags after the angle.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_StatObjConstructor(*this); }

    // The bounding rectangle, corners (left, bottom), (left, top), (right, bottom), (right, top).
    QuadRect ViewQuad() const override;
    bool HitTest(float x, float y) const override { return bounding.Contains(x, y); }
    bool ExportRunFull(const int*) const override { return false; }
    // The picture at the centre, turned by the angle; the rectangle becomes its bounds.
    void SpawnSprite(SpriteParticle& sprite) override;

    MediaRectangle bounding;   // design pixels; extraA and extraB hold the centre
    MediaParamT<unsigned int> angle{0};   // degrees counter-clockwise
    D3DXMATRIX rotation{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class KR_FlowerConstructor : public KR_StatObjConstructor
{
public:
    KR_FlowerConstructor();
    KR_FlowerConstructor(const KR_FlowerConstructor&) = default;

    // "KR_FlowerConstructor" version 1: the sway amplitude, then the static object record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_FlowerConstructor(*this); }

    // The top leans by up to the amplitude in degrees on the sprite clock; the middle of the lower edge stays.
    void MoveSprite(SpriteParticle& sprite) override;
    DWORD ApplyLayerFade(DWORD argb) const override;

    float swayAmplitude = 1.5f;   // degrees
    float keptFloat = 0.0f;       // copied only
};

class KR_DischargeConstructor : public KR_StatObjConstructor
{
public:
    KR_DischargeConstructor() = default;
    KR_DischargeConstructor(const KR_DischargeConstructor&) = default;

    // "KR_DischargeConstructor" version 1: the static object record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_DischargeConstructor(*this); }

    // A random frame other than the given one; 0 for a strip of fewer than two frames.
    int NextFrame(int frame) const override;
};
