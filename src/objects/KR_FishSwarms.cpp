/*
 * Gives each sprite a velocity of its own, and builds ghosts and birds on that one motion.
 * SpawnSprite draws velocity and place; MoveSprite advances them by clockStep, turns the sprite at
 * the edges and now and then redraws its speed. The ghost and bird moves run the fish move first
 * and adjust its result, so a change there reaches all three. The sign of halfWidth is the mirror
 * flag and has to agree with the horizontal velocity.
 */
#include "objects/KR_FishSwarms.h"

#include "archive/KR_IOF_Archive.h"
#include "objects/SwarmTerms.h"
#include "params/Random01.h"
#include "scene/SpriteParticle.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <cmath>

namespace
{
constexpr int kHiddenState = 1;
}

// Fish

void KR_FishConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_FishConstructor", 1);
    archive->WriteFloat(horizontalSpeed);
    archive->WriteFloat(verticalSpeed);
    KR_ParticleSystemCtrl::Save(archive);
}

bool KR_FishConstructor::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadFloat(horizontalSpeed);
    archive->ReadFloat(verticalSpeed);
    return KR_BaseSpriteProp::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_FishConstructor::SpawnSprite(SpriteParticle& sprite)
{
    const float a = horizontalSpeed, b = verticalSpeed;
    // Spread evenly to both sides of zero: a limit of 80 gives -80 to 80.
    const float vx = Random01() * 2.0f * a - a;
    const float vy = Random01() * 2.0f * b - b;
    sprite.velocity = D3DXVECTOR3(vx, vy, 0.0f);
    sprite.heading = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    sprite.position = RandomPointInPlacement();
    sprite.SetHalfSizes(spriteSize.value);
    sprite.UpdateColour(*this);
    // Has to follow SetHalfSizes, which sets the half width negated here.
    if (vx < 0.0f)
        sprite.halfWidth = -sprite.halfWidth;
}

void KR_FishConstructor::MoveSprite(SpriteParticle& sprite)
{
    D3DXVECTOR3& v = sprite.velocity;
    D3DXVECTOR3& p = sprite.position;
    p.x += v.x * clockStep;
    p.y += v.y * clockStep;
    const swarm::Placement edges = swarm::PlacementOf(*this);
    const float hw = std::fabs(sprite.halfWidth), hh = sprite.halfHeight;
    // Turned only once wholly outside, so a fish swims out of view before it comes back.
    if (edges.left > p.x + hw) {
        // The sign is forced, not flipped: the fish can still be outside at the next update, and a
        // second flip would send it away again.
        v.x = std::fabs(v.x);
        sprite.halfWidth = hw;
        frameEvent = 1;
    } else if (p.x - hw > edges.right) {
        v.x = -std::fabs(v.x);
        sprite.halfWidth = -hw;
        frameEvent = 1;
    }
    // Unlike the sides, top and bottom act as soon as the sprite reaches over them: with a top of
    // 0 and a half height of 20, it turns once y is less than 20.
    if (edges.top > p.y - hh) {
        v.y = std::fabs(v.y);
        frameEvent = 1;
    } else if (p.y + hh > edges.bottom) {
        v.y = -std::fabs(v.y);
        frameEvent = 1;
    }
    if (clockLast - sprite.timer > 1.0f) {
        sprite.timer = clockLast;
        if (swarm::RandOdd()) {
            const float a = horizontalSpeed, b = verticalSpeed;
            // The horizontal sign is kept, so halfWidth needs no change; the vertical one may
            // turn.
            v.x = std::copysign(Random01() * 2.0f * a - a, v.x);
            v.y = Random01() * 2.0f * b - b;
            v.z = 0.0f;
            frameEvent = 1;
        }
    }
}

// Ghosts

KR_GhostConstructor::KR_GhostConstructor()
{
    horizontalSpeed = 50.0f;
    verticalSpeed = 50.0f;
    rate = 0.66f;
    transparency.SetValue(50);
    sizeScaleMinimum = 1.0f;
    sizeScaleMaximum = 1.0f;
    timing.flags |= 1;
    trailingValue = 2;
    timing.timeScaling.SetValue(1);
}

void KR_GhostConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_GhostConstructor", 2);
    KR_FishConstructor::Save(archive);
}

bool KR_GhostConstructor::Load(KR_IOF_Archive& archive, int version)
{
    const bool loaded = KR_FishConstructor::Load(archive, archive.ReadBaseBlockHeader());
    if (version < 2 && !archive.Failed())
        UseRandomTimeline(timing, 0, 0, 0, 150, 150);   // the ghosts' own fades of 1.5 s
    return loaded;
}

void KR_GhostConstructor::SpawnSprite(SpriteParticle& sprite)
{
    KR_FishConstructor::SpawnSprite(sprite);
    sprite.life = Random01();
}

void KR_GhostConstructor::MoveSprite(SpriteParticle& sprite)
{
    KR_FishConstructor::MoveSprite(sprite);
    const ZEL_Timing* timeline = timing.Current();
    if (timeline != nullptr && timeline->State() == kHiddenState) {
        wasHidden = 1;
    } else if (wasHidden) {
        KR_FishConstructor::SpawnSprite(sprite);
        sprite.life = Random01();
        frameEvent = 1;
        wasHidden = 0;
    }
    sprite.life = timeline != nullptr ? timeline->Visibility() : 1.0f;
    sprite.UpdateColour(*this);
}

// Birds

void KR_BirdConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_BirdConstructor", 1);
    KR_FishConstructor::Save(archive);
}

bool KR_BirdConstructor::Load(KR_IOF_Archive& archive, int)
{
    return KR_FishConstructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_BirdConstructor::MoveSprite(SpriteParticle& sprite)
{
    KR_FishConstructor::MoveSprite(sprite);
    const float a = horizontalSpeed, b = verticalSpeed;
    D3DXVECTOR3& v = sprite.velocity;
    // Maps 0 to 0.7 of the limit onto 0.7 to 1 of it: with a limit of 50, a speed of 0 becomes 35
    // and 17.5 becomes 42.5. A lifted speed then fails this test and is left alone until the fish
    // move redraws it.
    if (std::fabs(v.y) < 0.7f * b)
        v.y = std::copysign(std::fabs(v.y) * 0.3f / 0.7f + 0.7f * b, v.y);
    // Drawn anew instead of mapped: 56 to 80 for a limit of 80. The kept sign still matches the
    // mirrored half width.
    if (std::fabs(v.x) < 0.7f * a)
        v.x = std::copysign(Random01() * (a - 0.7f * a) + 0.7f * a, v.x);
}
