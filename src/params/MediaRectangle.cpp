/*
 * Folds changes of six separate parameters into notifications of one rectangle, and tests points
 * against its edges. A part's setter reaches PartChanged, which passes the change on at once, or
 * only marks it while operator= runs.
 */
#include "params/MediaRectangle.h"

#include <d3dx9math.h>

#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

// The parts are built with this as their owner, so later changes of the copy reach the copy's
// observers.
MediaRectangle::MediaRectangle(const MediaRectangle& other)
    : MediaParam(), left(this, other.left.value), right(this, other.right.value), top(this, other.top.value),
      bottom(this, other.bottom.value), extraA(this, other.extraA.value), extraB(this, other.extraB.value)
{
}

MediaRectangle& MediaRectangle::operator=(const MediaRectangle& other)
{
    if (this == &other)
        return *this;
    ++m_assigning;
    m_changed = false;
    left.SetValue(other.left.value);
    right.SetValue(other.right.value);
    top.SetValue(other.top.value);
    bottom.SetValue(other.bottom.value);
    extraA.SetValue(other.extraA.value);
    extraB.SetValue(other.extraB.value);
    --m_assigning;
    // When all six values were equal, no setter notified and nobody is told here either.
    if (m_changed)
        NotifyChanged(nullptr);
    return *this;
}

void MediaRectangle::PartChanged(MediaControl* source)
{
    if (m_assigning > 0)
        m_changed = true;
    else
        NotifyChanged(source);
}

bool HitTestPoint(float x, float y, D3DXVECTOR4& p)
{
    const RenderContext* context = CurrentRenderContext();
    if (context == nullptr)
        return false;
    const D3DXVECTOR4 point(x, y, 0.0f, 1.0f);
    D3DXVECTOR4 viewPoint;
    // The inverse view must come first, then the hit-test matrix; w = 1 lets their translations
    // act on the point.
    D3DXVec4Transform(&viewPoint, &point, &context->inverseView);
    D3DXVec4Transform(&p, &viewPoint, &context->hitTestMatrix);
    return true;
}

bool MediaRectangle::Contains(float x, float y) const
{
    D3DXVECTOR4 p;
    if (!HitTestPoint(x, y, p))
        return false;
    return static_cast<float>(left.value) <= p.x && p.x <= static_cast<float>(right.value) &&
           static_cast<float>(top.value) <= p.y && p.y <= static_cast<float>(bottom.value);
}
