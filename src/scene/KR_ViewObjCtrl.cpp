/*
 * Holds a layer's rectangle twice, as fractions of the design size and as integer edges, and
 * derives quads and random points from it. The fractions are the master copy: SyncEdges writes the
 * edges from them, and an edge callback writes a fraction back when its edge no longer matches, so
 * the two directions do not chase each other. ViewQuad and the random points read the fractions
 * directly and are not rounded to whole pixels. The layer clock is independent of the placement
 * and is driven by the absolute times passed to it.
 */
#include "scene/KR_ViewObjCtrl.h"

#include "archive/document/DesignFrame.h"
#include "archive/KR_IOF_Archive.h"
#include "params/Random01.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr float kMaxClockStep = 0.2f;

// trunc(size x fraction), the product in float, as an int; a value out of the int range gives the nearest bound,
// one that is not a number 0.
int EdgeOf(float size, float fraction)
{
    const float product = size * fraction;
    const double edge = std::trunc(static_cast<double>(product));
    if (!(edge == edge))
        return 0;
    // Both bounds are tested before the cast, because converting a double outside the int range is
    // undefined.
    if (edge <= -2147483648.0)
        return INT_MIN;
    if (edge >= 2147483647.0)
        return INT_MAX;
    return static_cast<int>(edge);
}

// Rewrites the fraction when the edge differs from the one it already gives, which keeps the part
// lost by truncation. With size 1000 and fraction 0.3337 the edge is 333: receiving 333 leaves
// 0.3337 alone, while 400 makes it 0.4.
void FollowEdge(int edge, float size, float& fraction)
{
    if (size <= 0.0f || edge == EdgeOf(size, fraction))
        return;
    fraction = static_cast<float>(edge) / size;
}
}

KR_ViewObjCtrl::KR_ViewObjCtrl()
{
    Bind();
}

KR_ViewObjCtrl::KR_ViewObjCtrl(const KR_ViewObjCtrl& other)
    : KR_ABObj_Constructor(other), speed(other.speed.value), flag(other.flag), leftFraction(other.leftFraction),
      rightFraction(other.rightFraction), topFraction(other.topFraction), bottomFraction(other.bottomFraction)
{
    Bind();
}

KR_ViewObjCtrl::~KR_ViewObjCtrl()
{
    callbacks.Clear();
}

float KR_ViewObjCtrl::DesignWidth()
{
    return static_cast<float>(GetDesignFrame().designWidth);
}

float KR_ViewObjCtrl::DesignHeight()
{
    return static_cast<float>(GetDesignFrame().designHeight);
}

void KR_ViewObjCtrl::Bind()
{
    // The edges must match the fractions before the callbacks are bound, since binding can run a
    // callback at once. A right edge still at 0 would then turn a rightFraction of 1 into 0.
    SyncEdges();
    callbacks.SetTarget(this);
    callbacks.controls.reserve(4);
    callbacks.AddValueCallback(placement.left, &KR_ViewObjCtrl::OnLeftChanged);
    callbacks.AddValueCallback(placement.right, &KR_ViewObjCtrl::OnRightChanged);
    callbacks.AddValueCallback(placement.top, &KR_ViewObjCtrl::OnTopChanged);
    callbacks.AddValueCallback(placement.bottom, &KR_ViewObjCtrl::OnBottomChanged);
}

void KR_ViewObjCtrl::SyncEdges()
{
    const float w = DesignWidth();
    const float h = DesignHeight();
    placement.left.SetValue(EdgeOf(w, leftFraction));
    placement.right.SetValue(EdgeOf(w, rightFraction));
    placement.top.SetValue(EdgeOf(h, topFraction));
    placement.bottom.SetValue(EdgeOf(h, bottomFraction));
}

void KR_ViewObjCtrl::OnLeftChanged(int edge)
{
    FollowEdge(edge, DesignWidth(), leftFraction);
}

void KR_ViewObjCtrl::OnRightChanged(int edge)
{
    FollowEdge(edge, DesignWidth(), rightFraction);
}

void KR_ViewObjCtrl::OnTopChanged(int edge)
{
    FollowEdge(edge, DesignHeight(), topFraction);
}

void KR_ViewObjCtrl::OnBottomChanged(int edge)
{
    FollowEdge(edge, DesignHeight(), bottomFraction);
}

void KR_ViewObjCtrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ViewObjCtrl", 2);
    WriteMediaRectangle(archive, placement);
    archive->WriteFloat(leftFraction);
    archive->WriteFloat(rightFraction);
    archive->WriteFloat(topFraction);
    archive->WriteFloat(bottomFraction);
    archive->WriteByte(flag);
    archive->WriteUInt(speed.value);
    KR_ABObj_Constructor::Save(archive);
}

bool KR_ViewObjCtrl::Load(KR_IOF_Archive& archive, int version)
{
    // The fractions are read after the edges, so anything an edge callback derives while the
    // rectangle is read is replaced by the stored fractions.
    ReadMediaRectangle(archive, placement);
    archive->ReadFloat(leftFraction);
    archive->ReadFloat(rightFraction);
    archive->ReadFloat(topFraction);
    archive->ReadFloat(bottomFraction);
    archive->ReadByte(flag);
    // A version 1 block has no speed; the value then stays as it was, 50 in a new object.
    if (version > 1)
        archive->ReadUInt(speed.value);
    return KR_ABObj_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_ViewObjCtrl::Reset()
{
    clockStep = 0.0f;
    clockTotal = 0.0f;
    clockLast = 0.0f;
}

void KR_ViewObjCtrl::AdvanceViewClock(float now)
{
    float dt = std::fabs(now - clockLast);
    // The cap also covers the first step after Reset, when clockLast is 0 and now may be large. At
    // speed 50 the factor is 50 x 0.02 = 1, so 0.03 s advances the clock by 0.03, while a gap of 5
    // s advances it by 0.2.
    if (!(dt <= kMaxClockStep))   // also a time that is not a number
        dt = kMaxClockStep;
    clockLast = now;
    clockStep = dt * static_cast<float>(speed.value) * 0.02f;
    clockTotal += clockStep;
}

QuadRect KR_ViewObjCtrl::ViewQuad() const
{
    const float w = DesignWidth();
    const float h = DesignHeight();
    QuadRect quad;
    quad.SetEdges(w * leftFraction, h * topFraction, w * rightFraction, h * bottomFraction);
    for (auto& corner : quad.corners)
        corner.z = 0.0f;
    return quad;
}

D3DXVECTOR3 KR_ViewObjCtrl::RandomPointInPlacement() const
{
    return RandomPointInPlacementInset(0.0f, 0.0f);
}

D3DXVECTOR3 KR_ViewObjCtrl::RandomPointInPlacementInset(float halfWidth, float halfHeight) const
{
    const float w = DesignWidth();
    const float h = DesignHeight();
    const float left = w * leftFraction + halfWidth;
    const float right = w * rightFraction - halfWidth;
    const float top = h * topFraction + halfHeight;
    const float bottom = h * bottomFraction - halfHeight;
    // Separate statements fix the order of the two draws, which constructor arguments would not.
    // An inset wider than half the placement crosses the bounds: 0 to 100 with a half width of 60
    // gives left 60 and right 40, and x falls between those.
    const float x = Random01() * (right - left) + left;
    const float y = Random01() * (bottom - top) + top;
    return D3DXVECTOR3(x, y, 0.0f);
}
