/*
 * Readies a sprite buffer for a number of quads, two triangles each, and packs float colour
 * channels into one D3DCOLOR.
 */
#include "particles/parts/QuadFill.h"

#include <algorithm>

DX_V::PCT* BeginQuadFill(KR_SpriteArrayT<DX_V::PCT>& buffer, int n, int& quadCount)
{
    n = std::clamp(n, 0, kMaxQuadsPerBuffer);
    if (buffer.triangleCapacity < 2 * n) {
        buffer.ReleaseVertexBuffer();
        buffer.CreateQuads(n);
    }
    quadCount = std::min(n, buffer.QuadCapacity());
    buffer.drawTriangles = 2 * quadCount;
    if (quadCount == 0)
        return nullptr;
    return buffer.LockVertices();
}

unsigned int ColourByte(float value)
{
    // Negated because every comparison with NaN is false: NaN leaves here and never reaches the
    // cast, which is undefined for it.
    if (!(value > 0.0f))
        return 0u;
    return value >= 255.0f ? 255u : static_cast<unsigned int>(value);
}

D3DCOLOR PackColour(float alpha, const D3DXVECTOR3& rgb)
{
    return (ColourByte(alpha) << 24) | (ColourByte(rgb.x) << 16) | (ColourByte(rgb.y) << 8) | ColourByte(rgb.z);
}
