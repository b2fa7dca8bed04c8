#pragma once
// Colour quads in world space and the alpha pattern of a four-vertex quad.
#include "render/QuadRect.h"
#include "render/SimpleMesh.h"

#include <d3dx9.h>

// The alpha byte of one vertex (0 bottom-left, 1 top-left, 2 bottom-right, 3 top-right) from a 0..1 value,
// clamped; RGB kept; another index changes nothing.
template <class V>
void ApplyVertexAlpha(V* vertices, int vertex, float alpha)
{
    if (vertex < 0 || vertex > 3)
        return;
    const float a = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
    const DWORD byte = static_cast<DWORD>(static_cast<int>(a * 255));
    vertices[vertex].color = (vertices[vertex].color & 0x00FFFFFF) | (byte << 24);
}

// Alpha bytes of a four-vertex quad from 0..1 values, in the crossing order a0, a2, a1, a3 over the vertices
// (bottom-left, top-left, bottom-right, top-right); RGB kept.
template <class V>
void ApplyCornerAlpha(V* vertices, float a0, float a1, float a2, float a3)
{
    const float alphas[4] = {a0, a2, a1, a3};
    for (int i = 0; i < 4; ++i)
        ApplyVertexAlpha(vertices, i, alphas[i]);
}

// A colour quad in world space (XYZ and DIFFUSE), a strip of two triangles.
class ColorQuad : public KR_SimpleMesh<DX_V::PC> {
public:
    // A new 4-vertex buffer replaces the held one.
    void CreateVertexBuffer();
    // Writes corners (x, y + h), (x, y), (x + w, y + h), (x + w, y) at z 0 into the locked buffer.
    void SetRect(const FloatRect& rect);
    static void WriteRect(DX_V::PC* vertices, const FloatRect& rect);
    // New buffer, the rectangle and one colour for all four vertices.
    void SetRectAndColor(const FloatRect& rect, D3DCOLOR argb);
    void SetColorKeepAlpha(D3DCOLOR rgb);
    void SetCornerAlpha(float a0, float a1, float a2, float a3);
    // The alpha of one vertex in strip order (0 bottom-left, 1 top-left, 2 bottom-right, 3 top-right).
    void SetCornerAlpha(int vertex, float alpha);
    // Writes the four positions in vertex order (z 0), colours kept; nothing without a buffer.
    void SetCorners(const D3DXVECTOR2 (&positions)[4]);
};
