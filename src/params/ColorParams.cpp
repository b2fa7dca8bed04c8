/*
 * Turns a COLORREF and an alpha into the two forms drawing needs: a packed ARGB value for vertices
 * and four floats for a shader.
 */
#include "params/ColorParams.h"

#include <d3dx9effect.h>

#include "render/VertexFormats.h"

namespace {

// A channel from 0 to 255 as a byte: 1 or more of full scale gives 255, 0 or less gives 0, else rounded.
DWORD ChannelByte(float channel)
{
    const float unit = channel / 255.0f;
    if (unit >= 1.0f)
        return 255;
    // The negated test also sends NaN to 0, keeping it away from the cast.
    if (!(unit > 0.0f))
        return 0;
    return static_cast<DWORD>(unit * 255.0f + 0.5f);
}

} // namespace

void SetVertexQuadColor(unsigned long colour, float alpha, DX_V::PCT* quad)
{
    const DWORD red = ChannelByte(static_cast<float>(colour & 0xFF));
    const DWORD green = ChannelByte(static_cast<float>((colour >> 8) & 0xFF));
    const DWORD blue = ChannelByte(static_cast<float>((colour >> 16) & 0xFF));
    // Red moves from the low byte to bits 16 to 23: colour 0x0000FF with alpha 255 becomes
    // 0xFFFF0000.
    const DWORD packed = ChannelByte(alpha) << 24 | red << 16 | green << 8 | blue;
    for (int i = 0; i < 4; ++i)
        quad[i].color = packed;
}

void SetEffectColor(ID3DXEffect* effect, const ColorAlphaParam& colour)
{
    if (effect == nullptr)
        return;
    const unsigned long c = colour.colour.value;
    // The cached byte is already the alpha, so 0 % transparency hands over 1.0.
    const float values[4] = {
        static_cast<float>(c & 0xFF) / 255.0f,
        static_cast<float>((c >> 8) & 0xFF) / 255.0f,
        static_cast<float>((c >> 16) & 0xFF) / 255.0f,
        static_cast<float>(colour.transparency.cached) / 255.0f,
    };
    effect->SetFloatArray("Color", values, 4);
}
