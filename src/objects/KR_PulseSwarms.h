#pragma once
// The sprite swarms that scatter their sprites over the placement and let them pulse: god rays (tall leaning
// strips drifting sideways), sparkles, fog (slow drifting, turning patches that bounce inside the placement) and
// lighting (flashes at random places after random pauses).

#include "params/UIntRangeParam.h"
#include "scene/KR_ParticleSystemCtrl.h"

class KR_GodRayConstructor : public KR_ParticleSystemCtrl
{
public:
    KR_GodRayConstructor() = default;
    KR_GodRayConstructor(const KR_GodRayConstructor&) = default;

    // "KR_GodRayConstructor" version 1: the ray angle, then the sprite record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_GodRayConstructor(*this); }

    void SpawnSprite(SpriteParticle& sprite) override;
    void MoveSprite(SpriteParticle& sprite) override;

    MediaParamT<unsigned int> rayAngle{80};   // degrees; 90 is upright
};

class KR_SparkleConstructor : public KR_ParticleSystemCtrl
{
public:
    KR_SparkleConstructor();
    KR_SparkleConstructor(const KR_SparkleConstructor&) = default;

    // "KR_SparkleConstructor" version 1: the sprite record only.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_SparkleConstructor(*this); }

    void SpawnSprite(SpriteParticle& sprite) override;
    void MoveSprite(SpriteParticle& sprite) override;
};

class KR_FogConstructor : public KR_ParticleSystemCtrl
{
public:
    KR_FogConstructor();
    KR_FogConstructor(const KR_FogConstructor&) = default;

    // "KR_FogConstructor" version 1: the two speed limits, then the sprite record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_FogConstructor(*this); }

    void SpawnSprite(SpriteParticle& sprite) override;
    void MoveSprite(SpriteParticle& sprite) override;

    float horizontalSpeed = 40.0f;   // design pixels per unit of view time, either way
    float verticalSpeed = 40.0f;
};

class KR_LightingConstructor : public KR_ParticleSystemCtrl
{
public:
    KR_LightingConstructor();
    KR_LightingConstructor(const KR_LightingConstructor&) = default;

    // "KR_LightingConstructor" version 2: the shortest and longest pause, then the sprite record. Version 1 has
    // no pauses. A read description always plays on a random timeline.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_LightingConstructor(*this); }

    void SpawnSprite(SpriteParticle& sprite) override;
    void MoveSprite(SpriteParticle& sprite) override;
    // Flashes are not faded with the timeline.
    DWORD ApplyLayerFade(DWORD argb) const override { return argb; }

    UIntRangeParam pause{100, 500};   // hundredths of a second between flashes
};
