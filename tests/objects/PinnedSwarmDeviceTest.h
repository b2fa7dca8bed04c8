#pragma once
// The device slide of the swarm pixel tests (16 x 8 picture, one picture pixel 8 x 8 screen pixels from row 16) with
// a layer pinned at the picture's centre, and a real device reset.
#include "scene/SpriteSwarmDeviceFixture.h"

#include "scene/KR_ParticleSystemCtrl.h"
#include "scene/KR_SpriteArrayObj.h"
#include "scene/SpriteParticle.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace objectstest
{
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

inline int ScreenX(float x)
{
    return static_cast<int>(x * 8.0f);
}
inline int ScreenY(float y)
{
    return 16 + static_cast<int>(y * 8.0f);
}

class PinnedSwarmDeviceTest : public scenetest::SpriteSwarmDeviceTest
{
protected:
    // One opaque, still sprite 4 pixels wide at full life showing the sprite picture, in a placement of no width at
    // the picture's centre and of the given height around it.
    KR_SpriteArrayObj& Add(KR_ParticleSystemCtrl& description, float top = 0.5f, float bottom = 0.5f)
    {
        description.spriteSize.value = 4;
        description.spriteCount.value = 1;
        description.transparency.SetValue(0);
        description.rate = 0.0f;
        description.sizeScaleMinimum = description.sizeScaleMaximum = 1.0f;
        description.leftFraction = description.rightFraction = 0.5f;
        description.topFraction = top;
        description.bottomFraction = bottom;
        description.picture.key = kSpritePicture;
        auto* swarm = static_cast<KR_SpriteArrayObj*>(description.CreateObject());
        layers.emplace_back(swarm);
        swarm->sprites[0].velocity.x = swarm->sprites[0].velocity.y = 0.0f;
        swarm->sprites[0].life = 1.0f;
        return *swarm;
    }

    void ResetAll() { ResetUnit(*light); }
};
}
