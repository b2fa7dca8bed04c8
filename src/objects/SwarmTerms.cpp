/*
 * Small stateless helpers that the swarms call while spawning, moving and fading sprites. The sway
 * lean is built on the clamped cotangent, which keeps the resulting axes finite.
 */
#include "objects/SwarmTerms.h"

#include "render/MathHelpers.h"
#include "scene/KR_BaseSpriteProp.h"
#include "scene/KR_ViewObjCtrl.h"
#include "scene/SpriteParticle.h"

#include <cmath>
#include <cstdlib>

namespace swarm
{
bool RandOdd()
{
    return (std::rand() & 1) != 0;
}

void PulseLife(KR_BaseSpriteProp& owner, SpriteParticle& sprite, bool respawn)
{
    sprite.life += owner.clockStep * sprite.rate;
    if (sprite.life < owner.lifeMinimum) {
        // The respawn runs first, so the minimum set below replaces any life it leaves, and the
        // turn applies to the rate it leaves.
        if (respawn)
            owner.SpawnSprite(sprite);
        sprite.life = owner.lifeMinimum;
        sprite.rate = -sprite.rate;
    } else if (sprite.life > owner.lifeMaximum) {
        sprite.life = owner.lifeMaximum;
        sprite.rate = -sprite.rate;
    }
}

float ClampedCotangent(float radians)
{
    const double kMinimumTangent = 0.017455064928217585;   // tan(1 degree)
    if (!std::isfinite(radians))
        return 0.0f;
    double t = std::tan(WrapRadians(static_cast<double>(radians)));
    if (!std::isfinite(t))
        return 0.0f;
    // The sign is kept, so the lean does not flip sides near a multiple of 180 degrees; a tangent
    // of 0 counts as positive and gives about 57.3.
    if (std::fabs(t) < kMinimumTangent)
        t = t < 0.0 ? -kMinimumTangent : kMinimumTangent;
    return static_cast<float>(1.0 / t);
}

unsigned long FadedInVisibilityModeOne(const KR_BaseSpriteProp& owner, unsigned long argb)
{
    // The qualified name bypasses virtual dispatch; an override such as the flower's calls this
    // function and would otherwise recurse without end.
    return owner.timing.timeScaling.value == 1 ? owner.KR_BaseSpriteProp::ApplyLayerFade(argb) : argb;
}

float SwayLean(float s, float amplitude)
{
    return ClampedCotangent((180.0f - (s * amplitude + 90.0f)) * 6.28318530718f / 360.0f);
}

Placement PlacementOf(const KR_ViewObjCtrl& owner)
{
    const float w = KR_ViewObjCtrl::DesignWidth(), h = KR_ViewObjCtrl::DesignHeight();
    return Placement{w * owner.leftFraction, w * owner.rightFraction, h * owner.topFraction, h * owner.bottomFraction};
}

D3DXVECTOR3 Transformed(const D3DXMATRIX& m, const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}
}
