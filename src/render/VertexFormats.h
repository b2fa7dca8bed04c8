#pragma once
// The vertex layouts of meshes and quads.
#include <d3d9.h>

// Vertex layouts of every mesh and quad. All fields are 32-bit and unpadded; FVF and stride go with each.
namespace DX_V {

// Position, colour, one texture coordinate: sprites, particle quads, quad batches.
struct PCT {
    static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x142
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

// Position and one texture coordinate: the background picture quad and grid meshes.
struct PT {
    static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_TEX1; // 0x102
    float x, y, z;
    float u, v;
};

// Position and colour: colour quads (border bars).
struct PC {
    static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE; // 0x42
    float x, y, z;
    D3DCOLOR color;
};

// Pre-transformed position and colour: screen-space colour quads.
struct PRC {
    static constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE; // 0x44
    float x, y, z, rhw;
    D3DCOLOR color;
};

// Pre-transformed position, colour and one texture coordinate: textured screen quads.
struct PRCT {
    static constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x144
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

// Position, normal and one texture coordinate: 3D meshes.
struct PNT {
    static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1; // 0x112
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Position and two texture coordinates: the bump-mapped planes of the 2D lights.
struct PT2 {
    static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_TEX2; // 0x202
    float x, y, z;
    float u0, v0;
    float u1, v1;
};

static_assert(sizeof(PCT) == 24 && sizeof(PT) == 20 && sizeof(PC) == 16);
static_assert(sizeof(PRC) == 20 && sizeof(PRCT) == 28 && sizeof(PNT) == 32);
static_assert(sizeof(PT2) == 28);

} // namespace DX_V

// What 16-bit indices can address: one quad buffer holds at most this many quads, a grid this many points.
constexpr int kMaxQuadsPerBuffer = 16383;
constexpr int kMaxIndexedVertices = 65536;
