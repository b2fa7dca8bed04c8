#pragma once
// Rules shared by the sprite swarms: the random fraction, the life pulse, a cotangent that stays finite, the
// placement in design pixels and axis transforms.

#include <d3dx9math.h>

class KR_BaseSpriteProp;
class KR_ViewObjCtrl;
struct SpriteParticle;

namespace swarm
{
// True when the next rand() is odd.
bool RandOdd();

// L += view step x rate. Below the minimum: respawned (when asked), L = minimum and the rate turns; above the
// maximum: L = maximum and the rate turns.
void PulseLife(KR_BaseSpriteProp& owner, SpriteParticle& sprite, bool respawn);

// 1 / tan(radians) with the tangent kept at least tan(1 degree) from 0, so angles at multiples of 180 degrees lean
// by a large but finite amount.
float ClampedCotangent(float radians);

// The base's fade (alpha times the timeline's visibility) in visibility mode 1; the colour unchanged otherwise.
unsigned long FadedInVisibilityModeOne(const KR_BaseSpriteProp& owner, unsigned long argb);

// The lean of a swaying picture: 1 / tan((180 - (s x amplitude + 90)) degrees), clamped as above.
float SwayLean(float s, float amplitude);

// The placement of a view-placed layer in design pixels (y grows downwards).
struct Placement
{
    float left, right, top, bottom;
};
Placement PlacementOf(const KR_ViewObjCtrl& owner);

// v x m for a direction (row vectors, no translation).
D3DXVECTOR3 Transformed(const D3DXMATRIX& m, const D3DXVECTOR3& v);
}
