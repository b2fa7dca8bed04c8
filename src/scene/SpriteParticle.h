#pragma once
// One sprite of a sprite swarm: a plain record that the swarm's description places and moves.

#include <d3dx9math.h>
#include <windows.h>

class KR_BaseSpriteProp;

struct SpriteParticle
{
    // The creation values: zero vectors, a size scale drawn between the owner's bounds, the full texture, the
    // picture's aspect and the half sizes from it, unit axes. The runtime object calls Reset next.
    void Init(const KR_BaseSpriteProp& owner);
    // Life 1, timers and counters 0, frame -1, the owner's rate with a random sign, the colour for life 1.
    void Reset(const KR_BaseSpriteProp& owner);
    // The timers and the pause pair to 0 (the runtime swarm restarts).
    void ClearTimers();
    // s = sprite size x size scale x 0.5 along the longer side; the other side follows the aspect.
    void SetHalfSizes(unsigned int spriteSize);
    // Alpha trunc(owner's alpha byte x life) (mod 256) with the red, green and blue of the owner's colour.
    void UpdateColour(const KR_BaseSpriteProp& owner);

    D3DXVECTOR3 heading{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};   // pixels per second of the view clock
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};   // centre
    float sizeScale = 1.0f;
    D3DXMATRIX turn{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};   // per-step rotation of the axes
    float vTop = 0.0f;
    float vBottom = 1.0f;
    float uLeft = 0.0f;
    float uRight = 1.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    float aspect = 1.0f;                       // picture height / width (one strip frame's)
    D3DXVECTOR3 widthAxis{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 heightAxis{0.0f, 1.0f, 0.0f};
    float life = 1.0f;                         // 0..1 brightness or life
    float timer = 0.0f;                        // the two times the swarms keep
    float delay = 0.0f;
    int frame = -1;                            // strip frame, or the engaged edge of the edge controls
    int reentry = 0;                           // the counters of the swarms
    float pauseEnd = 0.0f;
    float pauseTimer = 0.0f;
    unsigned char hold = 0;
    DWORD colour = 0;                          // packed ARGB
    float rate = 0.0f;                         // signed rate of change of life or turning
};
