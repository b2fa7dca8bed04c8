/*
 * Drives four swarms whose sprites brighten and fade through their life value. Rays, sparkles and
 * fog give it a random start at spawn, and each move advances the position, lets swarm::PulseLife
 * change the life and then refreshes the colour, an order that lets the colour follow the new
 * life. Lighting does without the pulse: its move runs a small cycle of flash, decay and random
 * pause, and calls SpawnSprite itself to place each new strike.
 */
#include "objects/KR_PulseSwarms.h"

#include "archive/KR_IOF_Archive.h"
#include "objects/SwarmTerms.h"
#include "params/Random01.h"
#include "scene/SpriteParticle.h"

#include <cmath>

namespace
{
constexpr float kTwoPi = 6.28318530718f;
}

// God rays

void KR_GodRayConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_GodRayConstructor", 1);
    archive->WriteUInt(rayAngle.value);
    KR_ParticleSystemCtrl::Save(archive);
}

bool KR_GodRayConstructor::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadUInt(rayAngle.value);
    return KR_BaseSpriteProp::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_GodRayConstructor::SpawnSprite(SpriteParticle& sprite)
{
    const float w = DesignWidth(), h = DesignHeight();
    sprite.position.x = Random01() * (w * rightFraction - w * leftFraction) + w * leftFraction;
    sprite.velocity = D3DXVECTOR3(Random01() * 20.0f - 10.0f, 0.0f, 0.0f);
    sprite.heading = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    sprite.position.y = h * (bottomFraction - topFraction) * 0.5f;
    sprite.position.z = 0.0f;
    sprite.halfWidth = static_cast<float>(spriteSize.value) * 0.5f;
    sprite.halfHeight = h * 0.5f;
    // Brings the angle into half a turn, so opposite directions lean alike: 45 and 225 both give
    // 135 degrees, a cotangent of -1. An angle of 90 gives an upright ray, and 0 or 180 would run
    // to infinity without the clamp.
    const float base = rayAngle.value < 180 ? 180.0f : 360.0f;
    const float lean = (base - static_cast<float>(rayAngle.value)) * kTwoPi / 360.0f;
    sprite.heightAxis = D3DXVECTOR3(swarm::ClampedCotangent(lean), 1.0f, 0.0f);
    sprite.life = Random01();
}

void KR_GodRayConstructor::MoveSprite(SpriteParticle& sprite)
{
    // A new sideways speed, up to 10 either way, is considered after more than a quarter unit of
    // time, and RandOdd decides whether it is taken.
    if (clockTotal - sprite.timer > 0.25f) {
        sprite.timer = clockTotal;
        if (swarm::RandOdd())
            sprite.velocity = D3DXVECTOR3(Random01() * 20.0f - 10.0f, 0.0f, 0.0f);
    }
    sprite.position.x += sprite.velocity.x * clockStep;
    sprite.position.y += sprite.velocity.y * clockStep;
    swarm::PulseLife(*this, sprite, true);
    sprite.UpdateColour(*this);
}

// Sparkles

KR_SparkleConstructor::KR_SparkleConstructor()
{
    flag = 1;
    timing.flags |= 1;
    trailingValue = 1;
}

void KR_SparkleConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_SparkleConstructor", 1);
    KR_ParticleSystemCtrl::Save(archive);
}

bool KR_SparkleConstructor::Load(KR_IOF_Archive& archive, int version)
{
    return KR_BaseSpriteProp::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_SparkleConstructor::SpawnSprite(SpriteParticle& sprite)
{
    sprite.heading = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    const float vx = Random01() * 50.0f - 25.0f;
    const float vy = Random01() * 50.0f - 25.0f;
    sprite.velocity = D3DXVECTOR3(vx, vy, 0.0f);
    sprite.position = RandomPointInPlacement();
    sprite.life = Random01();
}

void KR_SparkleConstructor::MoveSprite(SpriteParticle& sprite)
{
    sprite.position.x += sprite.velocity.x * clockStep;
    sprite.position.y += sprite.velocity.y * clockStep;
    swarm::PulseLife(*this, sprite, true);
    sprite.UpdateColour(*this);
    // With a size of 40 and a scale of 1, d is 10. Life 0 gives half sizes of 10 by 10, life 0.5
    // gives 15 by 13.75 and life 1 gives 20 by 20, so a sparkle is square at both ends of its
    // pulse and slightly flat in between. It needs the life that PulseLife has just set.
    const float d = static_cast<float>(spriteSize.value) * sprite.sizeScale * 0.25f;
    const float l = sprite.life;
    sprite.halfWidth = d * l + d;
    sprite.halfHeight = (d * l + d) * 0.5f * l + d;
}

// Fog

KR_FogConstructor::KR_FogConstructor()
{
    lifeMinimum = 0.2f;
    lifeMaximum = 1.0f;
    transparency.SetValue(50);
    timing.flags |= 1;
    timing.timeScaling.SetValue(1);
    trailingValue = 2;
}

void KR_FogConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_FogConstructor", 1);
    archive->WriteFloat(horizontalSpeed);
    archive->WriteFloat(verticalSpeed);
    KR_ParticleSystemCtrl::Save(archive);
}

bool KR_FogConstructor::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadFloat(horizontalSpeed);
    archive->ReadFloat(verticalSpeed);
    return KR_BaseSpriteProp::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_FogConstructor::SpawnSprite(SpriteParticle& sprite)
{
    sprite.position = RandomPointInPlacement();
    sprite.velocity.x = Random01() * 2.0f * horizontalSpeed - horizontalSpeed;
    sprite.velocity.y = Random01() * 2.0f * verticalSpeed - verticalSpeed;
    sprite.life = Random01();
    // A tiny turn of up to 0.004 radians either way, fixed for the sprite's life until the next
    // spawn and applied once per move.
    D3DXMatrixRotationZ(&sprite.turn, Random01() * 0.008f - 0.004f);
}

void KR_FogConstructor::MoveSprite(SpriteParticle& sprite)
{
    sprite.position.x += sprite.velocity.x * clockStep;
    sprite.position.y += sprite.velocity.y * clockStep;
    swarm::PulseLife(*this, sprite, false);
    const float w = DesignWidth(), h = DesignHeight();
    // The centre is tested, so half the sprite may reach past an edge. The velocity is pointed
    // inwards without moving the sprite, and since the sign is forced, a sprite still outside at
    // the next update keeps coming back.
    if (sprite.position.y > h * bottomFraction)
        sprite.velocity.y = -std::fabs(sprite.velocity.y);
    if (sprite.position.y < h * topFraction)
        sprite.velocity.y = std::fabs(sprite.velocity.y);
    if (sprite.position.x < w * leftFraction)
        sprite.velocity.x = std::fabs(sprite.velocity.x);
    if (sprite.position.x > w * rightFraction)
        sprite.velocity.x = -std::fabs(sprite.velocity.x);
    // The axes are turned in place, so the small turns add up to a slow, steady rotation.
    D3DXVec3TransformNormal(&sprite.widthAxis, &sprite.widthAxis, &sprite.turn);
    D3DXVec3TransformNormal(&sprite.heightAxis, &sprite.heightAxis, &sprite.turn);
    sprite.UpdateColour(*this);
}

// Lighting

KR_LightingConstructor::KR_LightingConstructor()
{
    blendMode.SetValue(1);
    flag = 1;
}

void KR_LightingConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_LightingConstructor", 2);
    archive->WriteUInt(pause.low.value);
    archive->WriteUInt(pause.high.value);
    KR_ParticleSystemCtrl::Save(archive);
}

bool KR_LightingConstructor::Load(KR_IOF_Archive& archive, int version)
{
    // A version 1 record holds no pause, so the limits the object already has stay in force.
    if (version > 1) {
        archive->ReadUInt(pause.low.value);
        archive->ReadUInt(pause.high.value);
    }
    const bool loaded = KR_BaseSpriteProp::Load(archive, archive.ReadBaseBlockHeader());
    // Comes after the base record so that it has the last word: whatever was stored, the swarm
    // ends up on a random timeline.
    timing.flags &= ~1;
    if (timing.Kind() != TimelineRandom)
        timing.SetValue(TimelineRandom);
    return loaded;
}

void KR_LightingConstructor::SpawnSprite(SpriteParticle& sprite)
{
    // The sizes come first because the inset below uses them to choose the position.
    sprite.SetHalfSizes(spriteSize.value);
    sprite.position = RandomPointInPlacementInset(sprite.halfWidth, sprite.halfHeight);
    D3DXMATRIX r;
    // A tilt of up to 22.5 degrees to either side.
    D3DXMatrixRotationZ(&r, Random01() * 0.7853982f - 0.3926991f);
    sprite.widthAxis = swarm::Transformed(r, D3DXVECTOR3(swarm::RandOdd() ? -1.0f : 1.0f, 0.0f, 0.0f));
    sprite.heightAxis = swarm::Transformed(r, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    sprite.life = 0.0f;
}

void KR_LightingConstructor::MoveSprite(SpriteParticle& sprite)
{
    // Any life other than 0 means a flash is burning. It loses 6 per unit of time, so full life
    // lasts about 0.167; the relight is considered after 0.15, just before the end, which makes
    // some strikes flicker.
    if (sprite.life != 0.0f) {
        sprite.life -= clockStep * 6.0f;
        if (clockTotal - sprite.timer > 0.15f) {
            sprite.timer = clockTotal;
            if (swarm::RandOdd())
                sprite.life = 1.0f;
        }
    }
    // A life of exactly 0 means dark and waiting, which the clamp below guarantees after a flash
    // has run out. SpawnSprite sets the life to 0, so the 1 has to be written after it.
    if (sprite.life == 0.0f && sprite.delay < clockLast - sprite.timer) {
        SpawnSprite(sprite);
        sprite.life = 1.0f;
        sprite.timer = clockTotal;
    }
    // Ends the flash and starts the wait with a newly drawn delay. Standing after the strike test,
    // it keeps a spent flash dark for at least this update.
    if (sprite.life < 0.0f) {
        sprite.life = 0.0f;
        sprite.timer = clockLast;
        sprite.delay = pause.RandomSeconds();
    }
    sprite.UpdateColour(*this);
}
