#pragma once
// A mesh as the resource cache hands it out: managed vertex and 16-bit index buffers, counts and bounding sphere.
#include <d3dx9.h>

#include <cstdint>

struct MeshBuffers {
    MeshBuffers() = default;
    MeshBuffers(const MeshBuffers& other);
    MeshBuffers& operator=(const MeshBuffers& other);
    ~MeshBuffers();

    // Releases both buffers and returns to the empty record.
    void Reset();

    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    float boundingRadius = 0.0f;
    D3DXVECTOR3 boundingCentre = {0.0f, 0.0f, 0.0f};
};
