/*
 * Places one picture at a stored centre and derives the rest from it. Spawning sets the sprite's
 * position, half sizes and turned axes, then rewrites the bounding edges that the view quad and
 * the hit test answer from. The rotation matrix built there is kept, and the flower's move step
 * reuses it together with the sprite's width axis, so a spawn has to come before a move. Each Save
 * writes its own block and then its base's, and Load reads them back in that order.
 */
#include "objects/KR_StaticSwarms.h"

#include "archive/KR_IOF_Archive.h"
#include "objects/SwarmTerms.h"
#include "render/MathHelpers.h"
#include "scene/SpriteParticle.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr float kPi = 3.14159265359f;

// trunc(value) as an int, kept in the int range.
int EdgeValue(float value)
{
    // NaN is the one value unequal to itself; it would pass both range checks below and reach a
    // cast with no defined result.
    if (!(value == value))
        return 0;
    if (value <= -2147483648.0f)
        return INT_MIN;
    // The int maximum has no exact float and rounds up to 2147483648, so equality must be caught
    // here too.
    if (value >= 2147483647.0f)
        return INT_MAX;
    return static_cast<int>(value);
}
}

// Static object

KR_StatObjConstructor::KR_StatObjConstructor(const KR_StatObjConstructor& other)
    : KR_ParticleSystemCtrl(other), bounding(other.bounding), angle(other.angle.value), rotation(other.rotation)
{
}

void KR_StatObjConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_StatObjConstructor", 2);
    WriteMediaRectangle(archive, bounding);
    archive->WriteUInt(angle.value);
    KR_ParticleSystemCtrl::Save(archive);
}

bool KR_StatObjConstructor::Load(KR_IOF_Archive& archive, int version)
{
    ReadMediaRectangle(archive, bounding);
    archive->ReadUInt(angle.value);
    // These two fields have to be consumed before the base header, or the archive would be read
    // from the wrong position.
    if (version < 2) {
        archive->ReadInt(verticalMirror.value);
        archive->ReadInt(horizontalMirror.value);
    }
    return KR_BaseSpriteProp::Load(archive, archive.ReadBaseBlockHeader());
}

QuadRect KR_StatObjConstructor::ViewQuad() const
{
    QuadRect quad;
    quad.SetEdges(static_cast<float>(bounding.left.value), static_cast<float>(bounding.top.value),
                  static_cast<float>(bounding.right.value), static_cast<float>(bounding.bottom.value));
    for (auto& corner : quad.corners)
        corner.z = 0.0f;
    return quad;
}

void KR_StatObjConstructor::SpawnSprite(SpriteParticle& sprite)
{
    sprite.position.x = static_cast<float>(bounding.extraA.value);
    sprite.position.y = static_cast<float>(bounding.extraB.value);
    sprite.SetHalfSizes(spriteSize.value);
    sprite.UpdateColour(*this);
    // The angle is negated because y grows downwards: 90 turns the width axis from (1, 0) to (0,
    // -1), which points up on the screen. The remainder is taken while the angle is still an
    // integer, so large angles lose no precision.
    D3DXMatrixRotationZ(&rotation, -static_cast<float>(angle.value % 360u) * kPi / 180.0f);
    sprite.widthAxis = swarm::Transformed(rotation, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    sprite.heightAxis = swarm::Transformed(rotation, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    const float hw = sprite.halfWidth, hh = sprite.halfHeight;
    const float x = sprite.position.x, y = sprite.position.y;
    // Each half extent sums what both axes contribute in that direction. A picture with half sizes
    // 30 and 10 turned by 90 degrees gets halfX = 0 + 10 and halfY = 0 + 30.
    const float halfX = std::fabs(hw * sprite.widthAxis.x) + std::fabs(hh * sprite.heightAxis.x);
    const float halfY = std::fabs(hh * sprite.heightAxis.y) + std::fabs(hw * sprite.widthAxis.y);
    bounding.left.SetValue(EdgeValue(x - halfX));
    bounding.right.SetValue(EdgeValue(x + halfX));
    bounding.top.SetValue(EdgeValue(y - halfY));
    bounding.bottom.SetValue(EdgeValue(y + halfY));
}

// Flower

KR_FlowerConstructor::KR_FlowerConstructor()
{
    timing.flags |= 1;
    trailingValue = 6;
    timing.timeScaling.SetValue(ZEL_SmartTiming::ScaleTimeByVisibility);
}

void KR_FlowerConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_FlowerConstructor", 1);
    archive->WriteFloat(swayAmplitude);
    KR_StatObjConstructor::Save(archive);
}

bool KR_FlowerConstructor::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadFloat(swayAmplitude);
    return KR_StatObjConstructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_FlowerConstructor::MoveSprite(SpriteParticle& sprite)
{
    const float phase = sprite.velocity.y;   // 0 from the static object's spawn
    // The lean is the sideways shift per unit of height: amplitude 1.5 with a sine of 1 gives
    // about 0.026.
    const float c = swarm::SwayLean(std::sin(WrapRadians(frameSpeed.total + phase)), swayAmplitude);
    sprite.heightAxis = swarm::Transformed(rotation, D3DXVECTOR3(c, 1.0f, 0.0f));
    const float lean = sprite.halfHeight * c;
    // Shearing alone would move top and bottom in opposite directions, so the centre shifts back
    // by the bottom's share. With half height 100 and lean 0.026, an upright picture's centre
    // moves by -2.6, its lower edge stays and its top moves by -5.2.
    sprite.position.x = static_cast<float>(bounding.extraA.value) - sprite.widthAxis.x * lean;
    sprite.position.y = static_cast<float>(bounding.extraB.value) - sprite.widthAxis.y * lean;
}

DWORD KR_FlowerConstructor::ApplyLayerFade(DWORD argb) const
{
    return swarm::FadedInVisibilityModeOne(*this, argb);
}

// Discharge

void KR_DischargeConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_DischargeConstructor", 1);
    KR_StatObjConstructor::Save(archive);
}

bool KR_DischargeConstructor::Load(KR_IOF_Archive& archive, int)
{
    return KR_StatObjConstructor::Load(archive, archive.ReadBaseBlockHeader());
}

int KR_DischargeConstructor::NextFrame(int frame) const
{
    // A single frame would keep the loop below running forever, and a count of 0 would divide by
    // zero.
    if (frameCount < 2)
        return 0;   // no other frame to jump to
    // Draws again until the frame differs: with 4 frames and frame 2 showing, a draw of 6 gives 2
    // and is repeated, while 7 gives 3 and is taken.
    int next = frame;
    while (next == frame)
        next = static_cast<int>(static_cast<unsigned int>(std::rand()) % frameCount);
    return next;
}
