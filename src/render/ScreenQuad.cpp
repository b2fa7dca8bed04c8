/*
 * Builds a four-vertex strip in target pixels: Set makes a new buffer, writes positions and colour
 * under one lock and unlocks, while SetCornerAlpha later locks that same buffer to change alpha
 * alone.
 */
#include "render/ScreenQuad.h"

void ScreenQuad::CreateVertexBuffer()
{
    RecreateVertexBuffer(4, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    primitiveType = D3DPT_TRIANGLESTRIP;
    primitiveCount = 2;
}

void ScreenQuad::WritePositions(DX_V::PRC* v, const QuadRect& quad)
{
    for (int i = 0; i < 4; ++i) {
        v[i].x = quad.corners[i].x;
        v[i].y = quad.corners[i].y;
        v[i].z = 0;
        // Depth is fixed at 0, so the corner's z is free to carry the reciprocal w.
        v[i].rhw = quad.corners[i].z;
    }
}

void ScreenQuad::SetPositions(const QuadRect& quad)
{
    if (lockedVertices)
        WritePositions(lockedVertices, quad);
}

void ScreenQuad::Set(const QuadRect& quad, D3DCOLOR argb)
{
    CreateVertexBuffer();
    DX_V::PRC* v = LockVertices();
    // Also taken when the buffer could not be created.
    if (!v)
        return;
    WritePositions(v, quad);
    for (int i = 0; i < 4; ++i)
        v[i].color = argb;
    UnlockVertices();
}

void ScreenQuad::SetCornerAlpha(float a0, float a1, float a2, float a3)
{
    DX_V::PRC* v = LockVertices();
    if (!v)
        return;
    ApplyCornerAlpha(v, a0, a1, a2, a3);
    UnlockVertices();
}
