#pragma once
// The swarms that wander inside the placement with velocities of their own: fish (they swim out sideways and
// come back mirrored, bounce off the top and bottom and change speed now and then), ghosts (fish that fade with
// the layer's random timeline and reappear elsewhere after each hidden spell) and birds (fish that never fly
// slower than seven tenths of their speed limits).

#include "scene/KR_ParticleSystemCtrl.h"

class KR_FishConstructor : public KR_ParticleSystemCtrl
{
public:
    KR_FishConstructor() = default;
    KR_FishConstructor(const KR_FishConstructor&) = default;

    // "KR_FishConstructor" version 1: the two speed limits, then the sprite record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_FishConstructor(*this); }

    bool ExportRunFull(const int*) const override { return frameEvent != 0; }
    // A random velocity within the limits, then a random place; a fish swimming left is mirrored.
    void SpawnSprite(SpriteParticle& sprite) override;
    void MoveSprite(SpriteParticle& sprite) override;

    float horizontalSpeed = 80.0f;   // design pixels per unit of view time, either way
    float verticalSpeed = 50.0f;
};

class KR_GhostConstructor : public KR_FishConstructor
{
public:
    KR_GhostConstructor();
    KR_GhostConstructor(const KR_GhostConstructor&) = default;

    // "KR_GhostConstructor" version 2: the fish record. Version 1 played on a timing of its own: it becomes a
    // random timeline with no hidden or shown time and fades of 1.5 s.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_GhostConstructor(*this); }

    void SpawnSprite(SpriteParticle& sprite) override;
    // The fish move; the first sprite moved after a hidden spell is placed anew; life follows the visibility.
    void MoveSprite(SpriteParticle& sprite) override;

    unsigned char wasHidden = 0;   // shared by the sprites of the runtime copy
};

class KR_BirdConstructor : public KR_FishConstructor
{
public:
    KR_BirdConstructor() = default;
    KR_BirdConstructor(const KR_BirdConstructor&) = default;

    // "KR_BirdConstructor" version 1: the fish record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_BaseSpriteProp* Clone() const override { return new KR_BirdConstructor(*this); }

    // The fish move, then at least 0.7 of each speed limit, each velocity keeping its sign.
    void MoveSprite(SpriteParticle& sprite) override;
};
