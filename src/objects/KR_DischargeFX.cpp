/*
 * Draws a jagged electric bolt by laying one sprite along each segment of a random path from start
 * to end. Two paths are kept, and the drawn one is a blend that moves from A toward B until B
 * takes A's place and a new B is made. UpdateGlow must run before the sprites of an update are
 * moved, because MoveSprite gives out segments in call order from a counter that UpdateGlow
 * resets. The view clock drives the blend, while a separate clock reading times the flicker.
 */
#include "objects/KR_DischargeFX.h"

#include "archive/KR_IOF_Archive.h"
#include "objects/SwarmTerms.h"
#include "params/Random01.h"
#include "scene/SpriteParticle.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kBoltInterval = 0.1f;

// The unit vector along v, or the fallback when v has no length (start and end in one place).
D3DXVECTOR3 UnitOr(const D3DXVECTOR3& v, const D3DXVECTOR3& fallback)
{
    const float length = D3DXVec3Length(&v);
    // Written as a negated comparison so that a NaN length also takes the fallback; the second
    // test catches an infinite one.
    if (!(length > 1e-6f) || !std::isfinite(length))
        return fallback;
    return v / length;
}

D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t)
{
    return a + (b - a) * t;
}
}

KR_DischargeFXConstructor::KR_DischargeFXConstructor()
{
    effectLink = KR_HLSLEffectFile(kEffectId, L"common_res.dll");
    // The sprite size is the thickness of the bolt, as each sprite's length comes from its
    // segment.
    spriteSize.value = 50;
    blendMode.SetValue(1);
    colour.SetValue(0xFFFFCCul);
    glowColour.SetValue(0xFF9900ul);
}

void KR_DischargeFXConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_DischargeFXConstructor", 1);
    for (const D3DXVECTOR3* point : {&start.value, &end.value}) {
        archive->WriteFloat(point->x);
        archive->WriteFloat(point->y);
        archive->WriteFloat(point->z);
    }
    archive->WriteUInt(jaggedness.value);
    archive->WriteInt(glowKind.value);
    archive->WriteUInt(flickerRate.value);
    archive->WriteUInt(morphSpeed.value);
    KR_GlowEffectCtrl::Save(archive);
}

bool KR_DischargeFXConstructor::Load(KR_IOF_Archive& archive, int)
{
    for (D3DXVECTOR3* point : {&start.value, &end.value}) {
        archive->ReadFloat(point->x);
        archive->ReadFloat(point->y);
        archive->ReadFloat(point->z);
    }
    unsigned int stored = 0;
    // The number goes through SetValue so that the cached value used when drawing is brought up to
    // date with it.
    archive->ReadUInt(stored);
    jaggedness.SetValue(stored);
    archive->ReadInt(glowKind.value);
    archive->ReadUInt(stored);
    flickerRate.SetValue(stored);
    archive->ReadUInt(stored);
    morphSpeed.SetValue(stored);
    return KR_GlowEffectCtrl::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_DischargeFXConstructor::Reset()
{
    KR_GlowEffectCtrl::Reset();
    // The bolt timer is compared with the view clock, so both return to 0 together. A timer left
    // at its old value would hold back new bolts until the clock had caught up.
    lastBoltTime = 0.0f;
    clockStep = 0.0f;
    clockTotal = 0.0f;
    clockLast = 0.0f;
}

void KR_DischargeFXConstructor::MakeBolt(std::vector<Segment>& bolt) const
{
    const std::size_t n = std::min<std::size_t>(bolt.size(), spriteCount.value);
    if (n == 0)
        return;
    const D3DXVECTOR3 s = start.value, e = end.value;
    // One perpendicular serves the whole bolt, so all its sprites widen in the same direction.
    // With start and end in one place it falls back to the Y axis.
    const D3DXVECTOR3 across = UnitOr(D3DXVECTOR3(e.y - s.y, s.x - e.x, 0.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    const float j = jaggedness.cached;
    D3DXVECTOR3 p = s;
    for (std::size_t i = 0; i < n; ++i) {
        const D3DXVECTOR3 d = e - p;
        // Each step is the remaining distance divided by the remaining segments, measured again
        // from where the path has got to. For 100 pixels in 4 segments the first step is 25; if it
        // veers off to (22.4, 11.2), the next is 78.4 / 3 = 26.1.
        const float length = D3DXVec3Length(&d) / static_cast<float>(n - i);
        D3DXVECTOR3 heading = d;
        // Jaggedness 0.5 can turn a direction of (100, 0) into (100, 50), about 27 degrees off.
        // The last segment is not disturbed and covers all the distance left, so the bolt ends
        // exactly at the end point.
        if (i + 1 != n) {
            const float r1 = Random01() * 2.0f * j - j;
            const float r2 = Random01() * 2.0f * j - j;
            heading = D3DXVECTOR3(d.x + r1 * d.y, d.y + r2 * d.x, 2.0f * d.z);
        }
        Segment& segment = bolt[i];
        segment.direction = UnitOr(heading, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
        segment.perpendicular = across;
        const D3DXVECTOR3 next = p + segment.direction * length;
        segment.centre = (p + next) * 0.5f;
        segment.length = length;
        p = next;
    }
}

void KR_DischargeFXConstructor::SpawnSprite(SpriteParticle&)
{
    // Every spawn makes a new pair of bolts (the last pair made is shown). Beyond kMaxRemadeBolts segments only a
    // spawn that finds the bolts of another length makes them: a swarm of n sprites is then made in n segments'
    // work rather than n squared.
    const bool sized = boltA.size() == spriteCount.value && boltB.size() == spriteCount.value;
    if (sized && spriteCount.value > kMaxRemadeBolts)
        return;
    // MakeBolt fills no more segments than the list already holds, so both lists are sized first.
    boltA.resize(spriteCount.value);
    boltB.resize(spriteCount.value);
    MakeBolt(boltA);
    MakeBolt(boltB);
}

void KR_DischargeFXConstructor::UpdateGlow()
{
    segmentCounter = 0;
    if (clockTotal - lastBoltTime > kBoltInterval) {
        // The timer takes the current clock rather than adding the interval, so a long pause leads
        // to one new bolt and not a burst of them.
        lastBoltTime = clockTotal;
        boltA = boltB;
        MakeBolt(boltB);
    }
}

void KR_DischargeFXConstructor::MoveSprite(SpriteParticle& sprite)
{
    // The segment depends on the call order alone, so each sprite must be moved once per update. A
    // sprite without a segment in both bolts is left as it was.
    const std::size_t k = static_cast<std::size_t>(segmentCounter++);
    if (k >= boltA.size() || k >= boltB.size())
        return;
    // With a cached morph speed of 5, t has grown to 0.5 when the 0.1 interval ends, which is
    // halfway from A to B.
    const float t = (clockTotal - lastBoltTime) * morphSpeed.cached;
    const Segment& a = boltA[k];
    const Segment& b = boltB[k];
    sprite.widthAxis = Lerp(a.direction, b.direction, t);
    sprite.heightAxis = Lerp(a.perpendicular, b.perpendicular, t);
    sprite.halfWidth = (a.length + (b.length - a.length) * t) * 0.5f;
    sprite.halfHeight = static_cast<float>(spriteSize.value) * 0.5f;
    sprite.position = Lerp(a.centre, b.centre, t);
    sprite.heading = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    sprite.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // Two random choices, which half of the picture and whether it is upside down, give four
    // looks. Each sprite has its own timer and draws for itself.
    if (FlickerInterval() < clockLast - sprite.timer) {
        sprite.timer = clockLast;
        if (swarm::RandOdd()) {
            sprite.vTop = 0.0f;
            sprite.vBottom = 0.5f;
        } else {
            sprite.vTop = 0.5f;
            sprite.vBottom = 1.0f;
        }
        if (swarm::RandOdd())
            std::swap(sprite.vTop, sprite.vBottom);
    }
    // Inner sprites show the middle of the picture, the first adds its left end and the last its
    // right end, so the bolt is capped just at its tips. A bolt of one sprite shows the full
    // width.
    sprite.uLeft = k == 0 ? 0.0f : 0.195f;
    sprite.uRight = k + 1 == spriteCount.value ? 1.0f : 0.805f;
    sprite.UpdateColour(*this);
}

void KR_DischargeFXConstructor::LoadEffect()
{
    const int id = glowKind.value != 0 ? kGlowPictureId : kPlainPictureId;
    // The picture is chosen before the base call because that call loads the textures.
    picture = KR_ImageFileLink(ResourceKey(L"common_res.dll", id));
    KR_GlowEffectCtrl::LoadEffect();
}
