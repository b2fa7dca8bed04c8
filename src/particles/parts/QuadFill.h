#pragma once
// Filling the quad buffers of the tree engines' runtime objects: growing a buffer to the quads of a frame and
// packing vertex colours.
#include "render/SpriteArray.h"
#include "render/VertexFormats.h"

#include <d3dx9math.h>

// Grows the buffer to n quads when it holds fewer (it never shrinks), n kept to one sprite array; drawTriangles
// becomes 2n (0 when the buffer could not be made). Answers the locked vertices, or null when locking yields
// nothing. Also answers the quads to write in quadCount.
DX_V::PCT* BeginQuadFill(KR_SpriteArrayT<DX_V::PCT>& buffer, int n, int& quadCount);

// The byte of a 0..255 value: truncated, kept to 0..255 (NaN gives 0).
unsigned int ColourByte(float value);
// (alpha << 24) | red << 16 | green << 8 | blue, each part a ColourByte.
D3DCOLOR PackColour(float alpha, const D3DXVECTOR3& rgb);
