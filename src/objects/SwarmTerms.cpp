#include "objects/SwarmTerms.h"

#include "scene/KR_BaseSpriteProp.h"
#include "scene/SpriteParticle.h"

#include <cmath>
#include <cstdlib>

namespace swarm
{
float Rnd()
{
    return static_cast<float>(std::rand()) / 32767.0f;
}

bool RandOdd()
{
    return (std::rand() & 1) != 0;
}

void PulseLife(KR_BaseSpriteProp& owner, SpriteParticle& sprite, bool respawn)
{
    sprite.life += owner.clockStep * sprite.rate;
    if (sprite.life < owner.lifeMinimum) {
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
    double t = std::tan(static_cast<double>(radians));
    if (!std::isfinite(t))
        return 0.0f;
    if (std::fabs(t) < kMinimumTangent)
        t = t < 0.0 ? -kMinimumTangent : kMinimumTangent;
    return static_cast<float>(1.0 / t);
}
}
