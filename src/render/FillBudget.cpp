/*
 * Turns quads and triangles into fractions of a frame and subtracts them from one remaining
 * allowance. The header's templates place the corners, then the code here measures each triangle's
 * area, divides by the frame area and caps the result at 1. A placed budget clips triangles to the
 * target first; an unplaced one measures them whole. The allowance carries over from call to call,
 * so shapes must be offered in draw order.
 */
#include "render/FillBudget.h"

#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN fails the comparison and gives 1, as zero and negatives do, so the frame area can't be a
// zero divisor.
float AtLeastOne(float extent)
{
    return extent >= 1.0f ? extent : 1.0f;
}

// Twice the signed area of the polygon.
float TwiceArea(const D3DXVECTOR2* points, int n)
{
    // Shoelace sum, its sign depending on winding, so callers take the absolute value. (0,0),
    // (4,0), (0,3) gives 12, an area of 6.
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR2& p = points[i];
        const D3DXVECTOR2& q = points[(i + 1) % n];
        sum += p.x * q.y - q.x * p.y;
    }
    return sum;
}

// The polygon's part where sign x (its x, or y, - bound) >= 0; answers its point count.
int ClipToSide(const D3DXVECTOR2* in, int n, D3DXVECTOR2* out, bool alongY, float bound, float sign)
{
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const D3DXVECTOR2& p = in[i];
        const D3DXVECTOR2& q = in[(i + 1) % n];
        // Sign 1 keeps coordinates at or above the bound, -1 those at or below. An edge from x =
        // -2 to 6 against bound 0 has dp = -2 and dq = 6, so it is cut at -2 / -8 = 0.25 of its
        // length, at x = 0.
        const float dp = sign * ((alongY ? p.y : p.x) - bound);
        const float dq = sign * ((alongY ? q.y : q.x) - bound);
        if (dp >= 0.0f)
            out[kept++] = p;
        if ((dp >= 0.0f) != (dq >= 0.0f))
            out[kept++] = p + (q - p) * (dp / (dp - dq));
    }
    return kept;
}

// The area of the triangle's part on [0, w] x [0, h]; not a number for corners that are not.
float ClippedTriangleArea(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const D3DXVECTOR2& c, float w, float h)
{
    const D3DXVECTOR2 corners[3] = {a, b, c};
    // Infinite corners are refused too; the NaN returned ends up as a full frame in Frames.
    for (const D3DXVECTOR2& p : corners)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return NAN;
    const float left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
    const float top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
    if (left >= 0.0f && right <= w && top >= 0.0f && bottom <= h)
        return 0.5f * std::fabs(TwiceArea(corners, 3));
    if (right <= 0.0f || left >= w || bottom <= 0.0f || top >= h)
        return 0.0f;
    // Each side adds at most one point: from 3 to at most 7.
    D3DXVECTOR2 one[8], other[8];
    // The two arrays alternate because ClipToSide still reads its input while writing; the fourth
    // pass leaves the result in other.
    int n = ClipToSide(corners, 3, one, false, 0.0f, 1.0f);
    n = ClipToSide(one, n, other, false, w, -1.0f);
    n = ClipToSide(other, n, one, true, 0.0f, 1.0f);
    n = ClipToSide(one, n, other, true, h, -1.0f);
    return n >= 3 ? 0.5f * std::fabs(TwiceArea(other, n)) : 0.0f;
}

} // namespace

FillBudget::FillBudget(float frameWidth, float frameHeight)
    : m_width(AtLeastOne(frameWidth)), m_height(AtLeastOne(frameHeight)), m_frameArea(m_width * m_height)
{
}

FillBudget::FillBudget(const D3DXMATRIX& place, float targetWidth, float targetHeight)
    : m_place(place), m_placed(true), m_width(AtLeastOne(targetWidth)), m_height(AtLeastOne(targetHeight)),
      m_frameArea(m_width * m_height)
{
}

FillBudget FillBudget::OnCurrentTarget(const D3DXMATRIX& world)
{
    const RenderContext* context = CurrentRenderContext();
    if (!context)
        return FillBudget(1.0f, 1.0f);
    if (!(context->projectionWidth > 0.0f) || !(context->projectionHeight > 0.0f))
        return FillBudget(context->pictureWidth, context->pictureHeight);
    D3DXMATRIX place;
    context->ComposeWorld(place, world);
    D3DXMatrixMultiply(&place, &place, &context->view);
    return FillBudget(place, context->projectionWidth, context->projectionHeight);
}

float FillBudget::Area(const D3DXVECTOR2 (&c)[3]) const
{
    return m_placed ? ClippedTriangleArea(c[0], c[1], c[2], m_width, m_height) : 0.5f * std::fabs(TwiceArea(c, 3));
}

float FillBudget::Frames(float area) const
{
    // NaN fails the test and counts as 1, so a broken shape costs the maximum instead of nothing.
    const float frames = area / m_frameArea;
    return frames <= 1.0f ? frames : 1.0f;
}

float FillBudget::PlacedQuadFill(const D3DXVECTOR2 (&c)[4]) const
{
    // The cap applies to the sum: two halves of 0.7 frames each count 1, not 1.4.
    const D3DXVECTOR2 first[3] = {c[0], c[1], c[2]};
    const D3DXVECTOR2 second[3] = {c[2], c[1], c[3]};
    return Frames(Area(first) + Area(second));
}

float FillBudget::PlacedTriangleFill(const D3DXVECTOR2 (&c)[3]) const
{
    return Frames(Area(c));
}

bool FillBudget::TakeFill(float fill)
{
    // With 0.5 left, a fill of 0.75 is refused and -1 stored, so a later 0.25, or even 0, is
    // refused as well.
    if (!(fill <= m_left)) {
        m_left = -1.0f; // spent
        return false;
    }
    m_left -= fill;
    return true;
}
