/*
 * Prepares a textured rectangle in target pixels and binds it for drawing. The setters first take
 * the texture, then replace the vertex buffer and fill it under one lock, so a failed buffer still
 * leaves the new texture held. SetAlpha later rewrites only the alpha of the existing vertices.
 * Bind sets the device state but issues no draw; that is left to the caller.
 */
#include "render/TexturedScreenQuad.h"

#include "render/ColorQuad.h"

#include <utility>

void TexturedScreenQuad::ReleaseTexture()
{
    texture.Release();
}

void TexturedScreenQuad::CreateVertexBuffer()
{
    RecreateVertexBuffer(4, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    primitiveType = D3DPT_TRIANGLESTRIP;
    primitiveCount = 2;
}

void TexturedScreenQuad::SetGeometry(const QuadRect& quad)
{
    if (!lockedVertices)
        return;
    for (int i = 0; i < 4; ++i) {
        const DX_V::PT& c = quad.corners[i];
        DX_V::PRCT& v = lockedVertices[i];
        v.x = c.x;
        v.y = c.y;
        v.z = 0;
        v.rhw = c.z;
        v.u = c.u;
        v.v = c.v;
    }
}

void TexturedScreenQuad::FillWhite(const QuadRect& quad)
{
    CreateVertexBuffer();
    DX_V::PRCT* v = LockVertices();
    if (!v)
        return;
    // Must run between lock and unlock, since it writes through lockedVertices and does nothing
    // when that is null.
    SetGeometry(quad);
    for (int i = 0; i < 4; ++i)
        v[i].color = 0xFFFFFFFF;
    UnlockVertices();
}

void TexturedScreenQuad::SetTexture(IDirect3DTexture9* newTexture, const QuadRect& quad)
{
    // Share leaves the caller's own reference with the caller, whereas SetDefaultTexture moves one
    // in.
    texture = SafeRelease<IDirect3DTexture9>::Share(newTexture);
    FillWhite(quad);
}

void TexturedScreenQuad::SetDefaultTexture(SafeRelease<IDirect3DTexture9> picture, const QuadRect& quad)
{
    texture = std::move(picture);
    FillWhite(quad);
}

void TexturedScreenQuad::SetAlpha(float alpha)
{
    if (!vertexBuffer)
        return;
    DX_V::PRCT* v = LockVertices();
    if (!v)
        return;
    ApplyCornerAlpha(v, alpha, alpha, alpha, alpha);
    UnlockVertices();
}

void TexturedScreenQuad::BuildSplash(SafeRelease<IDirect3DTexture9> picture)
{
    texture = std::move(picture);
    CreateVertexBuffer();
    DX_V::PRCT* v = LockVertices();
    if (!v)
        return;
    // For a back buffer of 1920 x 1080 the side is 720, top 180 and left 600. On a target narrower
    // than the side, left turns negative and the square is cut off equally at both edges.
    const int a = BackBufferHeight * 2 / 3;
    const float side = static_cast<float>(a);
    const float top = static_cast<float>((BackBufferHeight - a) / 2);
    const float left = static_cast<float>((BackBufferWidth - a) / 2);
    // Strip order is bottom-left, top-left, bottom-right, top-right; v is 1 at the bottom because
    // texture rows run downwards.
    const DX_V::PRCT corners[4] = {{left, top + side, 0, 1, 0xFFFFFFFF, 0, 1},
                                   {left, top, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {left + side, top + side, 0, 1, 0xFFFFFFFF, 1, 1},
                                   {left + side, top, 0, 1, 0xFFFFFFFF, 1, 0}};
    for (int i = 0; i < 4; ++i)
        v[i] = corners[i];
    UnlockVertices();
}

void TexturedScreenQuad::Bind() const
{
    if (!CurrentDevice)
        return;
    CurrentDevice->SetTexture(0, texture.Get());
    CurrentDevice->SetFVF(DX_V::PRCT::FVF);
    CurrentDevice->SetStreamSource(0, vertexBuffer.Get(), 0, sizeof(DX_V::PRCT));
}
