#pragma once
// The fill bound of a layer's quads: what the quads that one layer draws from one buffer may cover in a frame, so
// that no stored count and size (a damaged project: the most quads, each of a huge size) stalls the frame.
//
// The budget is 64 frames. A quad counts the area of its two triangles (corners 0 1 2 and 2 1 3, the pattern of
// every quad buffer) in frames, at most one: no screen shows more of it than the whole frame. The frame is the render
// target, the quads placed on it as the draw places them and counted by their part on it, or (the sprite chain's)
// the design frame, the quads counted whole in its units. Quads are counted in draw order; once the next one would
// pass the budget, it and all after it draw nothing that frame. A real slide's busiest layer covers a few frames.
#include <d3d9.h>
#include <d3dx9math.h>

class FillBudget {
public:
    static constexpr float kFrames = 64.0f;

    // Quads counted whole, in frames of width x height (each at least 1) of their own x and y.
    FillBudget(float frameWidth, float frameHeight);
    // Quads placed by the world through the current render context as it draws, counted by the part of them on its
    // target (the frame), in target pixels: what the device fills, whatever space the quads were written in. Before
    // the context has a projection, whole in frames of its picture; without a context, in frames of 1 x 1.
    static FillBudget OnCurrentTarget(const D3DXMATRIX& world);

    // The frames a quad of corners 0 to 3 counts (at most 1; 1 for an area that is not a number). P is anything
    // with x, y and z: a position or a vertex.
    template <class P>
    float QuadFill(const P* corners) const
    {
        D3DXVECTOR2 placed[4];
        for (int k = 0; k < 4; ++k)
            placed[k] = Place(corners[k].x, corners[k].y, corners[k].z);
        return PlacedQuadFill(placed);
    }

    // The frames a triangle counts, as a quad does.
    template <class P>
    float TriangleFill(const P& a, const P& b, const P& c) const
    {
        const D3DXVECTOR2 placed[3] = {Place(a.x, a.y, a.z), Place(b.x, b.y, b.z), Place(c.x, c.y, c.z)};
        return PlacedTriangleFill(placed);
    }

    // The next quad in draw order: true, its fill taken, while it fits in what is left; once one does not, false
    // for it and every quad after it.
    template <class P>
    bool Take(const P* corners)
    {
        return TakeFill(QuadFill(corners));
    }

    // Takes quads 0 to count - 1 of the vertices (four a quad) in order; answers how many fit before the first that
    // did not (all of them when all did).
    template <class V>
    int TakeQuads(const V* vertices, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!Take(vertices + 4 * i))
                return i;
        return count > 0 ? count : 0;
    }

    // The same for the triangles of a triangle list (three indices each) over vertexCount vertices; a triangle with
    // an index past them counts a whole frame.
    template <class V>
    int TakeTriangles(const V* vertices, int vertexCount, const WORD* indices, int count)
    {
        for (int i = 0; i < count; ++i) {
            const WORD* t = indices + 3 * i;
            const bool held = t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount;
            if (!TakeFill(held ? TriangleFill(vertices[t[0]], vertices[t[1]], vertices[t[2]]) : 1.0f))
                return i;
        }
        return count > 0 ? count : 0;
    }

private:
    FillBudget(const D3DXMATRIX& place, float targetWidth, float targetHeight);

    D3DXVECTOR2 Place(float x, float y, float z) const
    {
        if (!m_placed)
            return D3DXVECTOR2(x, y);
        const D3DXMATRIX& m = m_place;
        return D3DXVECTOR2(x * m._11 + y * m._21 + z * m._31 + m._41, x * m._12 + y * m._22 + z * m._32 + m._42);
    }
    float PlacedQuadFill(const D3DXVECTOR2 (&corners)[4]) const;
    float PlacedTriangleFill(const D3DXVECTOR2 (&corners)[3]) const;
    // The area of a triangle (its part on the target when placed), and an area in frames, at most 1.
    float Area(const D3DXVECTOR2 (&corners)[3]) const;
    float Frames(float area) const;
    bool TakeFill(float fill);

    D3DXMATRIX m_place;    // to target pixels, when placed
    bool m_placed = false; // placed on a target and clipped to it
    float m_width, m_height;
    float m_frameArea;
    float m_left = kFrames;
};
