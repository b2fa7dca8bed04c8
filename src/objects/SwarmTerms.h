#pragma once
// Rules shared by the sprite swarms: the random fraction, the life pulse and a cotangent that stays finite.

class KR_BaseSpriteProp;
struct SpriteParticle;

namespace swarm
{
// rand() / 32767, in [0, 1].
float Rnd();
// True when the next rand() is odd.
bool RandOdd();

// L += view step x rate. Below the minimum: respawned (when asked), L = minimum and the rate turns; above the
// maximum: L = maximum and the rate turns.
void PulseLife(KR_BaseSpriteProp& owner, SpriteParticle& sprite, bool respawn);

// 1 / tan(radians) with the tangent kept at least tan(1 degree) from 0, so angles at multiples of 180 degrees lean
// by a large but finite amount.
float ClampedCotangent(float radians);
}
