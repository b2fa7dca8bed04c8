/*
 * Builds and edits a four-vertex colour strip in place. Apart from SetRect, which needs the caller
 * to hold the lock, the editing methods lock, write and unlock by themselves, and do nothing if
 * the lock fails.
 */
#include "render/ColorQuad.h"

void ColorQuad::CreateVertexBuffer()
{
    RecreateVertexBuffer(4, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    primitiveType = D3DPT_TRIANGLESTRIP;
    primitiveCount = 2;
}

void ColorQuad::WriteRect(DX_V::PC* v, const FloatRect& r)
{
    // Strip order, left side first: x 10, y 20, w 30, h 40 gives (10, 60), (10, 20), (40, 60),
    // (40, 20).
    const float xs[4] = {r.x, r.x, r.x + r.w, r.x + r.w};
    const float ys[4] = {r.y + r.h, r.y, r.y + r.h, r.y};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].z = 0;
    }
}

void ColorQuad::SetRect(const FloatRect& rect)
{
    if (lockedVertices)
        WriteRect(lockedVertices, rect);
}

void ColorQuad::SetRectAndColor(const FloatRect& rect, D3DCOLOR argb)
{
    // The buffer is replaced, so earlier colours and alphas are lost and all four must be written.
    CreateVertexBuffer();
    DX_V::PC* v = LockVertices();
    if (!v)
        return;
    WriteRect(v, rect);
    for (int i = 0; i < 4; ++i)
        v[i].color = argb;
    UnlockVertices();
}

void ColorQuad::SetColorKeepAlpha(D3DCOLOR rgb)
{
    DX_V::PC* v = LockVertices();
    if (!v)
        return;
    // Takes alpha from the vertex and RGB from the argument: 0x80112233 with 0xFF445566 becomes
    // 0x80445566.
    for (int i = 0; i < 4; ++i)
        v[i].color = (v[i].color & 0xFF000000) | (rgb & 0x00FFFFFF);
    UnlockVertices();
}

void ColorQuad::SetCornerAlpha(float a0, float a1, float a2, float a3)
{
    DX_V::PC* v = LockVertices();
    if (!v)
        return;
    ApplyCornerAlpha(v, a0, a1, a2, a3);
    UnlockVertices();
}

void ColorQuad::SetCornerAlpha(int vertex, float alpha)
{
    DX_V::PC* v = LockVertices();
    if (!v)
        return;
    ApplyVertexAlpha(v, vertex, alpha);
    UnlockVertices();
}

void ColorQuad::SetCorners(const D3DXVECTOR2 (&positions)[4])
{
    DX_V::PC* v = LockVertices();
    if (!v)
        return;
    for (int i = 0; i < 4; ++i) {
        v[i].x = positions[i].x;
        v[i].y = positions[i].y;
        v[i].z = 0;
    }
    UnlockVertices();
}
