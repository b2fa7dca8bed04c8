/*
 * Keeps a set of quad layers for one playing generator and passes each frame's calls on to that
 * generator, which fills and draws them. A layer is three parallel entries: a vertex mesh, the
 * bounds of its quads and a quad count. A rewrite goes SetLayerQuadCount, LockLayer, WriteQuad for
 * each quad, then UnlockLayer; the order matters because WriteQuad drops a quad outside the count
 * or without a lock. The free functions build quads in one shared vertex order and pack their
 * colours.
 */
#include "effects/generator/KR_ParticlesObj.h"

#include "effects/generator/KR_ParticleGenerator.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace {
unsigned int ColourByte(float value)
{
    if (value >= 1.0f)
        return 255;
    // Written as a negation so that NaN, which also fails the test above, ends here as 0 and never
    // reaches the cast, where it would be undefined. Values in between round to nearest: 0.5 gives
    // 127.5 + 0.5 = 128.
    if (!(value > 0.0f))
        return 0;
    return static_cast<unsigned int>(value * 255.0f + 0.5f);
}

DX_V::PCT Vertex(const D3DXVECTOR3& p, float u, float v)
{
    return DX_V::PCT{p.x, p.y, p.z, 0xFFFFFFFF, u, v};
}

// The argument order decides which picture corner a point gets: a and b form the left edge, c and
// d the right one, with a and c at the picture's bottom. The builders below all rely on it.
GenQuad QuadOf(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& d)
{
    return GenQuad{{Vertex(a, 0.0f, 1.0f), Vertex(b, 0.0f, 0.0f), Vertex(c, 1.0f, 1.0f), Vertex(d, 1.0f, 0.0f)}};
}
} // namespace

// A COLORREF holds red in its lowest byte, a D3DCOLOR holds blue there, so the two change places:
// 0x000000FF with alpha 1 becomes 0xFFFF0000.
D3DCOLOR ToD3DColor(unsigned long colour, float alpha)
{
    const unsigned int r = ColourByte(static_cast<float>(colour & 0xFF) / 255.0f);
    const unsigned int g = ColourByte(static_cast<float>((colour >> 8) & 0xFF) / 255.0f);
    const unsigned int b = ColourByte(static_cast<float>((colour >> 16) & 0xFF) / 255.0f);
    return (ColourByte(alpha) << 24) | (r << 16) | (g << 8) | b;
}

GenQuad CentredQuad(const D3DXVECTOR3& c, float w, float h)
{
    const float x0 = c.x - w / 2, x1 = c.x + w / 2, y0 = c.y - h / 2, y1 = c.y + h / 2;
    return QuadOf(D3DXVECTOR3(x0, y1, c.z), D3DXVECTOR3(x0, y0, c.z), D3DXVECTOR3(x1, y1, c.z),
                  D3DXVECTOR3(x1, y0, c.z));
}

GenQuad CornerQuad(const D3DXVECTOR3& c, float w, float h)
{
    return QuadOf(D3DXVECTOR3(c.x, c.y + h, c.z), c, D3DXVECTOR3(c.x + w, c.y + h, c.z),
                  D3DXVECTOR3(c.x + w, c.y, c.z));
}

// Half of each vector goes to either side of the centre, so a u of (40, 0, 0) with s = 1 reaches
// from x - 20 to x + 20.
GenQuad OrientedQuad(const D3DXVECTOR3& c, const D3DXVECTOR3& u, const D3DXVECTOR3& v, float s)
{
    const D3DXVECTOR3 hu = u * (s / 2), hv = v * (s / 2);
    return QuadOf(c - hu + hv, c - hu - hv, c + hu + hv, c + hu - hv);
}

GenQuad SegmentQuad(const D3DXVECTOR3& s, const D3DXVECTOR3& d, float length, float a, float b)
{
    D3DXVECTOR3 p(0.0f, 0.0f, 0.0f);
    // p is half a unit vector across the strip, so p * a on both sides gives a full width of a:
    // direction (100, 0), length 100 and a = 10 put the start corners 5 above and 5 below s. The
    // division does the normalising, so length must be the true length of d; at 0 it is skipped
    // and p stays zero.
    if (length != 0.0f)
        p = D3DXVECTOR3(-d.y / length, d.x / length, 0.0f) * 0.5f;
    return QuadOf(s + p * a, s - p * a, s + d + p * b, s + d - p * b);
}

GenQuad QuadFromCorners(const MediaQuad& quad)
{
    return QuadOf(quad.corners[1].value, quad.corners[0].value, quad.corners[3].value, quad.corners[2].value);
}

void SetQuadColor(GenQuad& quad, D3DCOLOR colour)
{
    for (DX_V::PCT& v : quad.v)
        v.color = colour;
}

KR_ParticlesObj::KR_ParticlesObj(KR_ParticleGenerator* clone) : KR_ABObj(clone), generator(clone)
{
    visible = 1;
    // Runs in the constructor's body because the generator calls back through this reference to
    // size its layers, so the layer vectors must already exist.
    generator->CreateDeviceObjects(*this);
}

KR_ParticlesObj::~KR_ParticlesObj() = default;

void KR_ParticlesObj::DrawLayer(KR_ABRender& renderer, int& count)
{
    // Asked before RenderTargets, so an empty frame costs no off-screen pass either. The compose
    // count is passed on only for an object that wants the composed picture.
    if (generator->DrawsNothing(*this)) {
        if (NeedsComposedPicture())
            renderer.SkipComposeLayer(count);
        return;
    }
    generator->RenderTargets(renderer, *this);
    KR_ABObj::DrawLayer(renderer, count);
}

void KR_ParticlesObj::Render(KR_ABRender& renderer)
{
    generator->Render(renderer, *this);
}

int KR_ParticlesObj::NeedsComposedPicture()
{
    return visible && generator->NeedsComposedPicture() ? 1 : 0;
}

void KR_ParticlesObj::Update(float objectTime)
{
    generator->Update(objectTime, *this);
}

bool KR_ParticlesObj::HitTest(const POINT& point) const
{
    return generator->HitTest(point);
}

bool KR_ParticlesObj::GetBounds(std::vector<FloatRect>& bounds) const
{
    // Appends to the caller's list without clearing it, and includes quads that are fully
    // transparent.
    for (std::size_t layer = 0; layer < m_bounds.size(); ++layer) {
        const int count = std::min(m_counts[layer], static_cast<int>(m_bounds[layer].size()));
        for (int i = 0; i < count; ++i) {
            const QuadBounds& q = m_bounds[layer][static_cast<std::size_t>(i)];
            bounds.push_back(FloatRect{q.left, q.top, q.width, q.height});
        }
    }
    return false;
}

void KR_ParticlesObj::SetLayerCount(int n)
{
    // A negative n counts as 0. The three vectors are kept equally long, so an index checked
    // against m_layers is valid in all of them.
    n = std::max(n, 0);
    m_layers.resize(static_cast<std::size_t>(n));
    m_bounds.resize(static_cast<std::size_t>(n));
    m_counts.resize(static_cast<std::size_t>(n), 0);
}

KR_SpriteArrayT<DX_V::PCT>* KR_ParticlesObj::Layer(int layer)
{
    return layer >= 0 && layer < LayerCount() ? &m_layers[static_cast<std::size_t>(layer)] : nullptr;
}

void KR_ParticlesObj::SetLayerQuadCount(int layer, int n)
{
    KR_SpriteArrayT<DX_V::PCT>* mesh = Layer(layer);
    if (!mesh)
        return;
    n = std::clamp(n, 0, kMaxLayerQuads);
    std::vector<QuadBounds>& bounds = m_bounds[static_cast<std::size_t>(layer)];
    // Counts of 100, 40 and 80 in turn need a new buffer only for the 100.
    if (mesh->QuadCapacity() < n) {
        mesh->CreateQuads(n);
        for (QuadBounds& quad : bounds)
            quad.shows = true;   // the new buffer holds none of the quads written
    }
    // Entries added here start with shows set, so a quad that is not yet written counts as
    // visible, just like those marked above.
    bounds.resize(static_cast<std::size_t>(n));
    m_counts[static_cast<std::size_t>(layer)] = n;
}

int KR_ParticlesObj::LayerQuadCount(int layer) const
{
    return layer >= 0 && layer < LayerCount() ? m_counts[static_cast<std::size_t>(layer)] : 0;
}

int KR_ParticlesObj::DrawnQuads(int layer)
{
    KR_SpriteArrayT<DX_V::PCT>* mesh = Layer(layer);
    return mesh ? mesh->QuadsWithinFill(m_counts[static_cast<std::size_t>(layer)]) : 0;
}

int KR_ParticlesObj::LayerQuadCapacity(int layer) const
{
    return layer >= 0 && layer < LayerCount() ? m_layers[static_cast<std::size_t>(layer)].QuadCapacity() : 0;
}

bool KR_ParticlesObj::LayerShows(int layer) const
{
    if (layer < 0 || layer >= LayerCount())
        return false;
    const std::vector<QuadBounds>& bounds = m_bounds[static_cast<std::size_t>(layer)];
    // A count of 0 shows nothing, even if the buffer still holds quads from an earlier frame.
    const std::size_t count = std::min(static_cast<std::size_t>(m_counts[static_cast<std::size_t>(layer)]), bounds.size());
    return std::any_of(bounds.begin(), bounds.begin() + static_cast<std::ptrdiff_t>(count),
                       [](const QuadBounds& quad) { return quad.shows; });
}

bool KR_ParticlesObj::LockLayer(int layer)
{
    KR_SpriteArrayT<DX_V::PCT>* mesh = Layer(layer);
    return mesh && mesh->LockVertices() != nullptr;
}

bool KR_ParticlesObj::LockLayers(int first, int second)
{
    if (!LockLayer(first))
        return false;
    if (LockLayer(second))
        return true;
    // The first lock is given back, so a false answer leaves the caller nothing to unlock.
    UnlockLayer(first);
    return false;
}

void KR_ParticlesObj::WriteQuad(int layer, int index, const GenQuad& quad)
{
    KR_SpriteArrayT<DX_V::PCT>* mesh = Layer(layer);
    const std::size_t l = static_cast<std::size_t>(layer);
    // The mesh test must come first: it rejects a bad layer index before m_counts is read with it.
    if (!mesh || !mesh->lockedVertices || index < 0 || index >= m_counts[l] || index >= mesh->QuadCapacity())
        return;
    std::copy(quad.v, quad.v + 4, mesh->lockedVertices + 4 * index);
    // The box starts at one vertex and grows over the four, so a turned quad gets the upright box
    // around it. Corners (10, 30), (10, 10), (50, 30) and (50, 10) give left 10, top 10, width 40,
    // height 20.
    float left = quad.v[0].x, top = quad.v[0].y, right = left, bottom = top;
    bool shows = false;
    for (const DX_V::PCT& v : quad.v) {
        left = std::min(left, v.x);
        top = std::min(top, v.y);
        right = std::max(right, v.x);
        bottom = std::max(bottom, v.y);
        shows = shows || (v.color >> 24) != 0;
    }
    m_bounds[l][static_cast<std::size_t>(index)] = QuadBounds{left, top, right - left, bottom - top, shows};
}

void KR_ParticlesObj::UnlockLayer(int layer)
{
    if (KR_SpriteArrayT<DX_V::PCT>* mesh = Layer(layer))
        mesh->UnlockVertices();
}

void KR_ParticlesObj::WriteParticleQuad(int layer, int index, const GenParticle& p, float size, float opacity,
                                        const ColorAlphaParam& colour)
{
    const float extent = p.channels[ChannelScale] * size;
    GenQuad quad = CentredQuad(p.position, extent, extent);
    // The three alphas multiply: 0.5 on the particle, opacity 1 and a colour alpha of 128 give 64
    // / 255, packed as 64.
    const float alpha = p.channels[ChannelAlpha] * opacity * static_cast<float>(colour.Alpha()) / 255.0f;
    SetQuadColor(quad, ToD3DColor(colour.colour.value, alpha));
    WriteQuad(layer, index, quad);
}

void KR_ParticlesObj::WriteRotatedParticleQuad(int index, const GenParticle& p, float a, float b, float c,
                                               const ColorAlphaParam& colour)
{
    const float scale = p.channels[ChannelScale];
    const float angle = WrapRadians(p.channels[ChannelAngle]);
    const float cs = std::cos(angle), sn = std::sin(angle);
    // (x, y) turned about Z by the angle, row-vector convention: (x cos - y sin, x sin + y cos).
    const D3DXVECTOR3 u(scale * a * cs, scale * a * sn, 0.0f);
    const D3DXVECTOR3 v(-scale * b * sn, scale * b * cs, 0.0f);
    // u and v already carry the scaled width and height, hence the size of 1. As y grows
    // downwards, a positive angle turns clockwise on screen: a quarter turn points u down.
    GenQuad quad = OrientedQuad(p.position, u, v, 1.0f);
    const float alpha = p.channels[ChannelAlpha] * c * static_cast<float>(colour.Alpha()) / 255.0f;
    SetQuadColor(quad, ToD3DColor(colour.colour.value, alpha));
    WriteQuad(0, index, quad);
}
