#pragma once
// Pre-transformed colour quads.
#include "render/ColorQuad.h"

// A pre-transformed colour quad (XYZRHW and DIFFUSE), a strip of two triangles.
class ScreenQuad : public KR_SimpleMesh<DX_V::PRC> {
public:
    void CreateVertexBuffer();
    // Vertex i := (x, y, 0, rhw = z) of corner i into the locked buffer; colours untouched.
    void SetPositions(const QuadRect& quad);
    static void WritePositions(DX_V::PRC* vertices, const QuadRect& quad);
    // New buffer, the positions and one colour.
    void Set(const QuadRect& quad, D3DCOLOR argb);
    void SetCornerAlpha(float a0, float a1, float a2, float a3);
};
