#pragma once
// The sprite-swarm description that the concrete swarms derive from: its runtime object is the sprite array.

#include "scene/KR_BaseSpriteProp.h"

class KR_ParticleSystemCtrl : public KR_BaseSpriteProp
{
public:
    KR_ParticleSystemCtrl() = default;
    KR_ParticleSystemCtrl(const KR_ParticleSystemCtrl&) = default;

    // Files legacy pictures first, then a KR_SpriteArrayObj over a clone.
    KR_ABObj* CreateObject() override;
};
