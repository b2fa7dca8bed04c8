#pragma once
// A mesh as the resource cache hands it out: managed vertex and 16-bit index buffers, counts and bounding sphere.
#include "archive/SafeRelease.h"

#include <d3dx9.h>

#include <cstdint>

struct MeshBuffers {
    // Releases both buffers and returns to the empty record.
    void Reset();

    SafeRelease<IDirect3DVertexBuffer9> vertices;
    SafeRelease<IDirect3DIndexBuffer9> indices;
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    float boundingRadius = 0.0f;
    D3DXVECTOR3 boundingCentre = {0.0f, 0.0f, 0.0f};
};
