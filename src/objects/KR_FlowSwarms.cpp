/*
 * Carries sprites along a shared drift and hands those that meet an edge of the placement to that
 * edge's control; rain reuses this motion, while grass stands still and sways. OnDirectionChanged
 * turns direction and speed into drift and across, which MoveSprite combines with per-sprite
 * factors kept in heading and velocity.z. Each move then offers the sprite to the four edge
 * controls, whose progress lives in the sprite itself (frame, hold, reentry, pauseTimer, pauseEnd,
 * life), so the controls stay constant during a move. Both flow constructors have to call Bind, as
 * a control without its owner does nothing.
 */
#include "objects/KR_FlowSwarms.h"

#include "archive/KR_IOF_Archive.h"
#include "objects/SwarmTerms.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"
#include "scene/SpriteParticle.h"
#include "timing/ZEL_Timing.h"

#include <cmath>

namespace
{
constexpr float kPi = 3.14159265359f;

int OppositeEdge(int edge)
{
    return edge ^ 1;   // top and bottom, left and right
}

bool Vertical(int edge)
{
    return edge == KR_BoundControl::Top || edge == KR_BoundControl::Bottom;
}
}

// Edge controls

KR_BoundControl::KR_BoundControl(const KR_BoundControl& other)
    : KR_IOF_Item(), mode(other.mode.value), fadeOutTime(other.fadeOutTime.value),
      fadeInTime(other.fadeInTime.value), shortestPause(other.shortestPause.value),
      longestPause(other.longestPause.value)
{
}

void KR_BoundControl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_BoundControl", 1);
    archive->WriteInt(mode.value);
    // The order here is the record layout and has to match the list in Load.
    for (const MediaParamT<unsigned int>* time : {&fadeOutTime, &fadeInTime, &shortestPause, &longestPause})
        archive->WriteUInt(time->value);
}

bool KR_BoundControl::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadInt(mode.value);
    for (MediaParamT<unsigned int>* time : {&fadeOutTime, &fadeInTime, &shortestPause, &longestPause})
        archive->ReadUInt(time->value);
    return !archive.Failed();
}

void KR_BoundControl::Attach(int edge, KR_FlowConstructor* owner)
{
    edgeKind = edge;
    // With a kind outside the four edges the owner stays null, and Apply then refuses the sprite
    // before it looks at the edge.
    m_owner = edge >= Top && edge <= Right ? owner : nullptr;
}

// Half sizes are taken without sign, and touching the edge is not yet outside. With a bottom of
// 600 and a half height of 20, the sprite is outside once y exceeds 620.
bool KR_BoundControl::IsOutside(const SpriteParticle& s, const KR_FlowConstructor& owner) const
{
    const swarm::Placement p = swarm::PlacementOf(owner);
    switch (edgeKind) {
    case Top:
        return p.top > s.position.y + std::fabs(s.halfHeight);
    case Bottom:
        return s.position.y - std::fabs(s.halfHeight) > p.bottom;
    case Left:
        return p.left > s.position.x + std::fabs(s.halfWidth);
    case Right:
        return s.position.x - std::fabs(s.halfWidth) > p.right;
    default:
        return false;
    }
}

// Tests the far side of the sprite instead of the near one: with a bottom of 600 and a half height
// of 20, it crosses once y exceeds 580, long before IsOutside holds.
bool KR_BoundControl::IsCrossing(const SpriteParticle& s, const KR_FlowConstructor& owner) const
{
    const swarm::Placement p = swarm::PlacementOf(owner);
    switch (edgeKind) {
    case Top:
        return p.top > s.position.y - s.halfHeight;
    case Bottom:
        return s.position.y + s.halfHeight > p.bottom;
    case Left:
        return p.left > s.position.x - s.halfWidth;
    case Right:
        return s.position.x + s.halfWidth > p.right;
    default:
        return false;
    }
}

bool KR_BoundControl::Apply(SpriteParticle& sprite, KR_FlowConstructor& owner) const
{
    if (m_owner != &owner)
        return false;   // not attached to this swarm, or to no edge
    // The sprite's frame names the edge that has hold of it, or None when it is free. A held
    // sprite is refused by the other three controls, so two edges cannot work on it at once.
    if (sprite.frame == None)
        return Engage(sprite, owner);
    if (sprite.frame != edgeKind)
        return false;
    KeepEngaged(sprite, owner);
    return true;
}

void KR_BoundControl::StartPause(SpriteParticle& sprite, const KR_FlowConstructor& owner) const
{
    // The times are stored in milliseconds and the clock runs in seconds: pauses of 500 and 2000
    // with a draw of 0.5 end 1.25 after clockTotal. The timer starts at clockTotal too and is
    // advanced by KeepEngaged, so the two can be compared directly.
    const float shortest = static_cast<float>(shortestPause.value) * 0.001f;
    const float longest = static_cast<float>(longestPause.value) * 0.001f;
    sprite.pauseEnd = Random01() * (longest - shortest) + shortest + owner.clockTotal;
    sprite.pauseTimer = owner.clockTotal;
    sprite.hold = 1;
}

bool KR_BoundControl::Engage(SpriteParticle& sprite, KR_FlowConstructor& owner) const
{
    switch (mode.value) {
    // Wrapping engages twice. The first time the sprite is still visible and is just marked, so
    // that KeepEngaged can fade it out; once its life is 0 it is released, found outside again
    // here, and moved.
    case Wrap: {
        if (!IsOutside(sprite, owner))
            return false;
        if (sprite.life <= 0.0f) {
            const swarm::Placement p = swarm::PlacementOf(owner);
            const float hw = sprite.halfWidth, hh = sprite.halfHeight;
            switch (edgeKind) {
            // The sprite is placed to overlap the opposite edge by one unit, so it does not count
            // as outside there. Leaving at the top with a bottom of 600 and a half height of 20,
            // it lands at y 619 and its upper side at 599.
            case Top:
                sprite.position.y = hh + p.bottom - 1.0f;
                break;
            case Bottom:
                sprite.position.y = p.top - hh + 1.0f;
                break;
            case Left:
                sprite.position.x = hw + p.right - 1.0f;
                break;
            default:
                sprite.position.x = p.left - hw + 1.0f;
                break;
            }
            // The coordinate along the edge is drawn anew, so sprites do not come back in the same
            // lane.
            if (Vertical(edgeKind))
                sprite.position.x = Random01() * (p.right - p.left) + p.left;
            else
                sprite.position.y = Random01() * (p.bottom - p.top) + p.top;
            // Tells KeepEngaged to wait out the pause and fade in, where it would otherwise fade
            // out.
            sprite.reentry = 1;
        }
        sprite.frame = edgeKind;
        return true;
    }
    case Bounce:
    case BounceWithPause:
        // A plain bounce turns at first contact, while one with a pause lets the sprite leave
        // completely first.
        if (mode.value == Bounce ? !IsCrossing(sprite, owner) : !IsOutside(sprite, owner))
            return false;
        // MoveSprite multiplies the drift by heading, so this reverses the drift across the edge;
        // the wobble part of the velocity is not reversed.
        if (Vertical(edgeKind))
            sprite.heading.y = -sprite.heading.y;
        else
            sprite.heading.x = -sprite.heading.x;
        if (mode.value == BounceWithPause)
            StartPause(sprite, owner);
        sprite.frame = edgeKind;
        return true;
    default:
        return false;
    }
}

void KR_BoundControl::KeepEngaged(SpriteParticle& sprite, KR_FlowConstructor& owner) const
{
    const float step = owner.clockStep;
    const swarm::Placement p = swarm::PlacementOf(owner);
    const float hw = sprite.halfWidth, hh = sprite.halfHeight;
    float& x = sprite.position.x;
    float& y = sprite.position.y;
    switch (mode.value) {
    case Wrap:
        if (sprite.reentry == 0) {
            if (sprite.life > 0.0f) {
                // The share of life lost per update: a fade of 500 ms takes 2 per second, so full
                // life lasts half a second. A time of 0 takes all the remaining life at once and
                // avoids the division.
                const float fade = fadeOutTime.value != 0 ? 1000.0f / static_cast<float>(fadeOutTime.value) * step
                                                          : sprite.life;
                sprite.life = std::fmax(sprite.life - fade, 0.0f);
            } else {
                // Held out of sight; the next update finds it outside and moves it to the opposite edge.
                sprite.frame = None;
                StartPause(sprite, owner);
            }
        } else {
            sprite.pauseTimer += step;
            // Movement resumes as soon as the pause is over, so the sprite drifts inwards while it
            // fades in.
            if (sprite.pauseEnd < sprite.pauseTimer) {
                sprite.hold = 0;
                if (sprite.life < 1.0f) {
                    sprite.life = fadeInTime.value != 0
                                      ? std::fmin(sprite.life + 1000.0f / static_cast<float>(fadeInTime.value) * step,
                                                  1.0f)
                                      : 1.0f;
                }
                // Until life is full the edge keeps the sprite, which stops any edge from starting
                // another fade-out halfway through.
                if (sprite.life >= 1.0f) {
                    sprite.frame = None;
                    sprite.reentry = 0;
                }
            }
        }
        break;
    case Bounce:
        // The sprite is put one unit inside the edge, so that the crossing test below fails and
        // lets it go. With a bottom of 600 and a half height of 20, a y of 585 becomes 579.
        if (Vertical(edgeKind)) {
            if (y > p.bottom - hh)
                y = p.bottom - hh - 1.0f;
            if (y < hh + p.top)
                y = hh + p.top + 1.0f;
        } else {
            if (x > p.right - hw)
                x = p.right - hw - 1.0f;
            if (x < hw + p.left)
                x = hw + p.left + 1.0f;
        }
        if (!IsCrossing(sprite, owner))
            sprite.frame = None;
        break;
    case BounceWithPause:
        // Keeps the waiting sprite one unit short of wholly outside: with a right edge of 800 and
        // a half width of 10, an x of 815 becomes 809. When the pause ends IsOutside is then
        // false, and the sprite is released rather than caught again.
        if (Vertical(edgeKind)) {
            if (y > hh + p.bottom)
                y = hh + p.bottom - 1.0f;
            if (y < p.top - hh)
                y = p.top - hh + 1.0f;
        } else {
            if (x > hw + p.right)
                x = hw + p.right - 1.0f;
            if (x < p.left - hw)
                x = p.left - hw + 1.0f;
        }
        sprite.pauseTimer += step;
        if (sprite.pauseEnd >= sprite.pauseTimer)
            break;
        sprite.hold = 0;
        if (!IsOutside(sprite, owner))
            sprite.frame = None;
        break;
    default:
        break;
    }
}

// Flow

KR_FlowConstructor::KR_FlowConstructor()
{
    timing.flags |= 1;
    trailingValue = 1;
    frameEvent = 0;
    Bind();
}

KR_FlowConstructor::KR_FlowConstructor(const KR_FlowConstructor& other)
    : KR_ParticleSystemCtrl(other), direction(other.direction.value), wobble(other.wobble),
      wobbleFrequency(other.wobbleFrequency), flowSpeed(other.flowSpeed), orientation(other.orientation.value),
      bounds{other.bounds[0], other.bounds[1], other.bounds[2], other.bounds[3]}, rotation(other.rotation),
      drift(other.drift), across(other.across)
{
    // The copied controls come without an owner and the callback still has to be registered for
    // this object, so a copy needs its own Bind.
    Bind();
}

KR_FlowConstructor::~KR_FlowConstructor()
{
    // The callbacks are dropped while the parameters they are registered on still exist.
    m_callbacks.Clear();
}

void KR_FlowConstructor::Bind()
{
    for (int edge = KR_BoundControl::Top; edge <= KR_BoundControl::Right; ++edge)
        bounds[edge].Attach(edge, this);
    m_callbacks.SetTarget(this);
    m_callbacks.AddValueCallback(direction, &KR_FlowConstructor::OnDirectionChanged);
}

void KR_FlowConstructor::OnDirectionChanged(unsigned int degrees)
{
    // On screen y grows downwards, so the counter-clockwise angle is subtracted from 360. A
    // direction of 270 gives a turn of 90 degrees: drift points to positive y, which is down, and
    // across to negative x.
    D3DXMatrixRotationZ(&rotation, (360.0f - static_cast<float>(degrees % 360u)) * kPi / 180.0f);
    drift = swarm::Transformed(rotation, D3DXVECTOR3(flowSpeed, 0.0f, 0.0f));
    across = swarm::Transformed(rotation, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
}

void KR_FlowConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_FlowConstructor", 4);
    archive->WriteUInt(direction.value);
    archive->WriteUInt(wobble.value);
    archive->WriteUInt(wobbleFrequency.value);
    archive->WriteFloat(flowSpeed);
    archive->WriteInt(orientation.value);
    for (KR_BoundControl& bound : bounds)
        bound.Save(archive);
    KR_ParticleSystemCtrl::Save(archive);
}

bool KR_FlowConstructor::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadUInt(direction.value);
    unsigned int stored = 0;
    archive->ReadUInt(stored);
    // Set through SetValue because MoveSprite works with the cached value, which has to follow the
    // loaded one.
    wobble.SetValue(stored);
    archive->ReadUInt(stored);
    wobbleFrequency.SetValue(stored);
    archive->ReadFloat(flowSpeed);
    // The yes/no of version 2 maps to two of the four orientations. A version 1 record leaves the
    // orientation the object already has.
    if (version == 2) {
        int turned = 0;
        archive->ReadInt(turned);
        orientation.SetValue(turned != 0 ? AlongDirection : Upright);
    } else if (version > 2) {
        archive->ReadInt(orientation.value);
    }
    if (version > 3) {
        for (KR_BoundControl& bound : bounds)
            bound.Load(archive, archive.ReadBaseBlockHeader());
    }
    return KR_BaseSpriteProp::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_FlowConstructor::SetSpawnAxes(SpriteParticle& sprite) const
{
    if (orientation.value == AlongDirection) {
        sprite.widthAxis = swarm::Transformed(rotation, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
        sprite.heightAxis = swarm::Transformed(rotation, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    } else if (orientation.value == Upright) {
        sprite.widthAxis = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
        sprite.heightAxis = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    }
}

void KR_FlowConstructor::SpawnSprite(SpriteParticle& sprite)
{
    sprite.heading = D3DXVECTOR3(1.0f, 1.0f, 0.0f);
    // The z of the velocity is no depth speed: it stores the wobble factor, from -1 to 1, which
    // MoveSprite redraws.
    sprite.velocity = D3DXVECTOR3(0.0f, 0.0f, Random01() * 2.0f - 1.0f);
    sprite.position = RandomPointInPlacement();
    sprite.SetHalfSizes(spriteSize.value);
    sprite.UpdateColour(*this);
    SetSpawnAxes(sprite);
}

void KR_FlowConstructor::MoveSprite(SpriteParticle& sprite)
{
    const float s = sprite.sizeScale, w = wobble.cached;
    float& c = sprite.velocity.z;
    // With a drift of (0, 2000), across (-1, 0), a factor of 0.5, a wobble of 30 and a size scale
    // of 0.5, the velocity is (-7.5, 1000). Smaller sprites move slower, which makes them look
    // farther away.
    sprite.velocity.x = (across.x * c * w + drift.x * sprite.heading.x) * s;
    sprite.velocity.y = (drift.y * sprite.heading.y + across.y * c * w) * s;
    // A held sprite keeps its place, but its velocity is still worked out because the mirrored
    // orientations below read its sign.
    if (sprite.hold == 0) {
        sprite.position.x += sprite.velocity.x * clockStep;
        sprite.position.y += sprite.velocity.y * clockStep;
    }
    // The first control to handle the sprite ends the round, so at a corner the order top, bottom,
    // left, right decides.
    for (const KR_BoundControl& bound : bounds) {
        if (bound.Apply(sprite, *this))
            break;
    }
    frameEvent |= sprite.hold;
    if (orientation.value == MirroredByVx) {
        sprite.widthAxis = D3DXVECTOR3(std::copysign(1.0f, sprite.velocity.x), 0.0f, 0.0f);
        sprite.heightAxis = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    } else if (orientation.value == FlippedByVy) {
        sprite.widthAxis = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
        sprite.heightAxis = D3DXVECTOR3(0.0f, std::copysign(1.0f, sprite.velocity.y), 0.0f);
    }
    const float frequency = wobbleFrequency.cached;
    // A frequency of 0 freezes the wobble factor and must not reach the division. At 0.25 a redraw
    // is considered after more than 4 units of time.
    if (frequency > 0.0f && clockTotal - sprite.timer > 1.0f / frequency) {
        sprite.timer = clockTotal;
        if (swarm::RandOdd())
            c = Random01() * 2.0f - 1.0f;
    }
    sprite.UpdateColour(*this);
}

unsigned int KR_FlowConstructor::SpriteCount() const
{
    const unsigned int count = spriteCount.value;
    const ZEL_Timing* timeline = timing.Current();
    if (timing.timeScaling.value != 0 || count < 2 || timeline == nullptr)
        return count;
    const float drawn = static_cast<float>(count) * timeline->Visibility();
    // The fraction is cut off: 10 sprites at a visibility of 0.25 give 2. The tests on both sides
    // keep a negative value away from the unsigned cast and the result within the count.
    return drawn > 0.0f ? static_cast<unsigned int>(std::fmin(drawn, static_cast<float>(count))) : 0u;
}

DWORD KR_FlowConstructor::ApplyLayerFade(DWORD argb) const
{
    return swarm::FadedInVisibilityModeOne(*this, argb);
}

// Rain

KR_RainConstructor::KR_RainConstructor()
{
    direction.SetValue(270);
    wobble.SetValue(0);
    flowSpeed = 2000.0f;
    sizeScaleMinimum = 0.5f;
    sizeScaleMaximum = 1.0f;
    orientation.SetValue(AlongDirection);
    D3DXMatrixRotationZ(&rainMatrix, 4.712389f);
}

void KR_RainConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_RainConstructor", 1);
    KR_FlowConstructor::Save(archive);
}

bool KR_RainConstructor::Load(KR_IOF_Archive& archive, int)
{
    return KR_FlowConstructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_RainConstructor::SpawnSprite(SpriteParticle& sprite)
{
    KR_FlowConstructor::SpawnSprite(sprite);
    sprite.life = Random01();
    sprite.SetHalfSizes(spriteSize.value);
    sprite.UpdateColour(*this);
    SetSpawnAxes(sprite);
    // Follows SetSpawnAxes, which rebuilds the axes, so the extra turn is applied just once. At
    // direction 270 the flow turns by 90 degrees and this adds 270, which leaves the picture
    // upright.
    if (orientation.value == AlongDirection) {
        sprite.widthAxis = swarm::Transformed(rainMatrix, sprite.widthAxis);
        sprite.heightAxis = swarm::Transformed(rainMatrix, sprite.heightAxis);
    }
}

void KR_RainConstructor::MoveSprite(SpriteParticle& sprite)
{
    // The pulse has a life of its own: it is put aside here and restored after the move, so
    // PulseLife goes on from where it stopped.
    const float life = sprite.life;
    sprite.life = 1.0f;
    KR_FlowConstructor::MoveSprite(sprite);
    sprite.life = life;
    swarm::PulseLife(*this, sprite, true);
    sprite.UpdateColour(*this);
}

// Grass

KR_GrassConstructor::KR_GrassConstructor()
{
    timing.flags |= 1;
    trailingValue = 6;
    timing.timeScaling.SetValue(ZEL_SmartTiming::ScaleTimeByVisibility);
}

void KR_GrassConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_GrassConstructor", 1);
    archive->WriteFloat(swayAmplitude);
    KR_ParticleSystemCtrl::Save(archive);
}

bool KR_GrassConstructor::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadFloat(swayAmplitude);
    return KR_BaseSpriteProp::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_GrassConstructor::SpawnSprite(SpriteParticle& sprite)
{
    const swarm::Placement p = swarm::PlacementOf(*this);
    sprite.position.x = Random01() * (p.right - p.left) + p.left;
    // The root has to be remembered, because MoveSprite shifts position.x with every sway.
    sprite.velocity.z = sprite.position.x;
    // Reads the half height, so that must be set before the spawn; the lower side then rests on
    // the bottom edge.
    sprite.position.y = p.bottom - sprite.halfHeight;
    sprite.velocity.y = Random01() * kPi / 2.0f;
    sprite.widthAxis = D3DXVECTOR3(swarm::RandOdd() ? -1.0f : 1.0f, 0.0f, 0.0f);
}

void KR_GrassConstructor::MoveSprite(SpriteParticle& sprite)
{
    const float w = DesignWidth();
    // One full wave spans the design width, so a blade a quarter of the way across runs a quarter
    // period ahead of one at the left. A width of 0 gives all blades the same turn.
    const float turn = w != 0.0f ? sprite.position.x / w * 2.0f * kPi : 0.0f;
    const float c = swarm::SwayLean(std::sin(WrapRadians(clockTotal + sprite.velocity.y + turn)), swayAmplitude);
    sprite.heightAxis = D3DXVECTOR3(c, 1.0f, 0.0f);
    // The slanted axis pushes the lower end sideways by halfHeight times the lean, and the centre
    // moves back by as much. With a half height of 100 and a lean of 0.05, the centre sits 5 left
    // of the root and the tip 10 left.
    sprite.position.x = sprite.velocity.z - sprite.halfHeight * c;
}

DWORD KR_GrassConstructor::ApplyLayerFade(DWORD argb) const
{
    return swarm::FadedInVisibilityModeOne(*this, argb);
}
