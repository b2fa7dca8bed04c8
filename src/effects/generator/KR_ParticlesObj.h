#pragma once
// The runtime object of every generator description: it owns the description's clone and a set of quad layers
// (textured quads of position, colour and one texture coordinate) that the generator rewrites and draws itself.
// Also the quad builders and the colour rule the generators share.
#include "effects/generator/GenParticle.h"
#include "params/ColorParams.h"
#include "params/MediaQuad.h"
#include "render/SpriteArray.h"
#include "render/VertexFormats.h"
#include "scene/KR_ABObj.h"

#include <d3dx9.h>

#include <vector>

class KR_ParticleGenerator;

struct QuadBounds {
    float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
    // Whether a vertex of the quad is not fully transparent; a quad not written since its buffer was made counts.
    bool shows = true;
};

// Four vertices: bottom-left, top-left, bottom-right, top-right of an unrotated quad (y grows downwards).
struct GenQuad {
    DX_V::PCT v[4];
};

// The packed vertex colour of a COLORREF and an alpha: each of red, green, blue (/ 255) and alpha is 255 at 1 or
// more, 0 at 0 or less, else value x 255 + 0.5 truncated.
D3DCOLOR ToD3DColor(unsigned long colour, float alpha);

// Quad builders: white vertices, texture coordinates (0, 1), (0, 0), (1, 1), (1, 0) unless stated.
GenQuad CentredQuad(const D3DXVECTOR3& centre, float width, float height);
GenQuad CornerQuad(const D3DXVECTOR3& corner, float width, float height);
GenQuad OrientedQuad(const D3DXVECTOR3& centre, const D3DXVECTOR3& u, const D3DXVECTOR3& v, float size);
// A strip from start along direction (of the given length), widths a at the start and b at the end; texture
// coordinates are the caller's (left 0). A length of 0 gives a quad of no area at the start.
GenQuad SegmentQuad(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, float length, float a, float b);
// Corners 1, 0, 3, 2 of the quad.
GenQuad QuadFromCorners(const MediaQuad& quad);
void SetQuadColor(GenQuad& quad, D3DCOLOR colour);

class KR_ParticlesObj : public KR_ABObj {
public:
    // A layer holds at most what 16-bit indices address in one buffer.
    static constexpr int kMaxLayerQuads = kMaxQuadsPerBuffer;

    // Registers the clone, then lets it make its device objects (layers, textures, effect).
    explicit KR_ParticlesObj(KR_ParticleGenerator* clone);
    ~KR_ParticlesObj() override;

    // A layer whose generator has nothing to draw this frame spends its vote for the composed picture without a
    // compose step: the slide is composed the same way whether or not anything glows.
    void DrawLayer(KR_ABRender& renderer, int& count) override;
    void Render(KR_ABRender& renderer) override;
    int NeedsComposedPicture() override;
    void Update(float objectTime) override;
    bool HitTest(const POINT& point) const override;
    // The bounds of every quad of every layer, layer by layer; false.
    bool GetBounds(std::vector<FloatRect>& bounds) const override;

    // n layers (new ones empty, count 0).
    void SetLayerCount(int n);
    int LayerCount() const { return static_cast<int>(m_layers.size()); }
    // Grows the layer's mesh when it holds fewer than n quads (never shrinks it); n is kept within
    // kMaxLayerQuads. The bounds follow, the count becomes n.
    void SetLayerQuadCount(int layer, int n);
    int LayerQuadCount(int layer) const;
    // The quads of the layer that draw: its count, but none from the first past the fill budget on
    // (render/FillBudget.h), counted at the layer's first draw after a write. Every generator draws this many.
    int DrawnQuads(int layer);
    int LayerQuadCapacity(int layer) const;
    // Whether a quad within the layer's count is not fully transparent.
    bool LayerShows(int layer) const;
    // Locks the layer's whole vertex buffer; false when the layer does not exist or the lock fails.
    bool LockLayer(int layer);
    // Locks both layers, or neither when one of them does not lock.
    bool LockLayers(int first, int second);
    // Copies the quad into the locked layer at index (within the count and the buffer) and keeps its bounds.
    void WriteQuad(int layer, int index, const GenQuad& quad);
    void UnlockLayer(int layer);
    // A centred quad of channel 1 x size, coloured with alpha = channel 2 x opacity x the colour's alpha.
    void WriteParticleQuad(int layer, int index, const GenParticle& p, float size, float opacity,
                           const ColorAlphaParam& colour);
    // A quad of channel 1 x a by channel 1 x b turned by channel 4, alpha = channel 2 x c x the colour's alpha,
    // into layer 0.
    void WriteRotatedParticleQuad(int index, const GenParticle& p, float a, float b, float c,
                                  const ColorAlphaParam& colour);

    KR_SpriteArrayT<DX_V::PCT>* Layer(int layer);
    const std::vector<QuadBounds>& Bounds(int layer) const { return m_bounds[static_cast<std::size_t>(layer)]; }

    KR_ParticleGenerator* generator;   // the clone, owned by the KR_ABObj part

private:
    std::vector<KR_SpriteArrayT<DX_V::PCT>> m_layers;
    std::vector<std::vector<QuadBounds>> m_bounds;
    std::vector<int> m_counts;
};
