/*
 * Gives one swarm sprite its starting state and derives its size and colour from the swarm's
 * description. Init settles the geometry and Reset the life, counters and rate. SetHalfSizes works
 * from the size scale and aspect already in the record, and UpdateColour from its current life, so
 * a change to one of those shows only after the matching call.
 */
#include "scene/SpriteParticle.h"

#include "archive/document/KR_DocResManager.h"
#include "params/Random01.h"
#include "scene/KR_BaseSpriteProp.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Height / width of the owner's picture: the animated image's frames, else the document's picture record; 1
// without a document. A strip's frame is frame count times narrower.
float PictureAspect(const KR_BaseSpriteProp& owner)
{
    float aspect = 1.0f;
    if (KR_DocResManager* document = CurrentDocument()) {
        if (owner.pictureSource == KR_BaseSpriteProp::kAnimatedImage)
            aspect = document->GetImageFrames(owner.picture, D3DX_FILTER_NONE).aspect;
        else
            aspect = document->GetImageTexture(owner.picture).aspect;
    }
    // A NaN, infinite or negative aspect would spread into the half sizes, so it becomes 1. Zero
    // passes and gives a half height of 0.
    if (!std::isfinite(aspect) || aspect < 0.0f)
        aspect = 1.0f;
    // A strip of 4 frames with a height / width of 0.25 has frames of aspect 1.
    if (owner.stripFlag)
        aspect *= static_cast<float>(owner.FrameDivisor());
    return aspect;
}
}

void SpriteParticle::Init(const KR_BaseSpriteProp& owner)
{
    heading = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    sizeScale = Random01() * (owner.sizeScaleMaximum - owner.sizeScaleMinimum) + owner.sizeScaleMinimum;
    D3DXMatrixIdentity(&turn);
    vTop = 0.0f;
    vBottom = 1.0f;
    uLeft = 0.0f;
    uRight = 1.0f;
    aspect = PictureAspect(owner);
    // Needs sizeScale and aspect, so both are set above.
    SetHalfSizes(owner.spriteSize.value);
    widthAxis = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    heightAxis = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
}

void SpriteParticle::SetHalfSizes(unsigned int spriteSize)
{
    // Size 100 at scale 1 gives s = 50: aspect 0.5 makes the halves 50 wide and 25 high, aspect 2
    // makes them 25 wide and 50 high. The division is reached only when aspect is not below 1, so
    // never with zero.
    const float s = static_cast<float>(spriteSize) * sizeScale * 0.5f;
    if (aspect < 1.0f) {
        halfWidth = s;
        halfHeight = s * aspect;
    } else {
        halfHeight = s;
        halfWidth = s / aspect;
    }
}

void SpriteParticle::Reset(const KR_BaseSpriteProp& owner)
{
    life = 1.0f;
    timer = 0.0f;
    delay = 0.0f;
    frame = -1;
    reentry = 0;
    pauseEnd = 0.0f;
    pauseTimer = 0.0f;
    hold = 0;
    rate = (std::rand() & 1) ? -owner.rate : owner.rate;
    // Comes after life is set, since the alpha is taken from it.
    UpdateColour(owner);
}

void SpriteParticle::ClearTimers()
{
    timer = 0.0f;
    delay = 0.0f;
    pauseEnd = 0.0f;
    pauseTimer = 0.0f;
}

void SpriteParticle::UpdateColour(const KR_BaseSpriteProp& owner)
{
    const float a = static_cast<float>(owner.transparency.cached) * life;
    // Converting a float outside the int range is undefined, hence the check first. The mask keeps
    // the low byte: 255 x 0.5 gives 127, while 256 would wrap to 0.
    const DWORD alpha = std::isfinite(a) && std::fabs(a) < 2147483647.0f
                            ? static_cast<DWORD>(static_cast<int>(a)) & 0xFFu
                            : 0u;
    // A COLORREF has red in its low byte and the packed colour has blue there, so the two change
    // places: 0x00112233 with alpha 0xFF becomes 0xFF332211.
    const unsigned long c = owner.colour.value;
    colour = (alpha << 24) | (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) |
             static_cast<DWORD>(GetBValue(c));
}
