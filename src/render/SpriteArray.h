#pragma once
// Arrays of four-vertex quads with a fixed index pattern.
#include "render/IndexedMesh.h"

// Six indices per quad i: 4i, 4i+1, 4i+2, 4i+2, 4i+1, 4i+3 (corners bottom-left, top-left, bottom-right, top-right).
void FillQuadIndices(WORD* out, int quadCount);

// An array of quads of four vertices each, with a fixed quad index pattern.
template <class V>
class KR_SpriteArrayT : public KR_IndexedMesh<V> {
public:
    using KR_IndexedMesh<V>::DrawWithTechnique;

    // Buffers for n quads (at most kMaxQuadsPerBuffer); the index pattern is written once here.
    void CreateQuads(int n)
    {
        n = std::clamp(n, 0, kMaxQuadsPerBuffer);
        this->CreateVertices(4 * n);
        this->ReleaseIndexBuffer();
        this->triangleCapacity = 0;
        if (!this->vertexBuffer)
            return;
        this->indexBuffer.Attach(CreateManagedIndexBuffer16(static_cast<UINT>(n) * 6));
        if (!this->indexBuffer)
            return;
        WORD* indices = this->LockIndices();
        if (!indices) {
            this->ReleaseIndexBuffer(); // nothing is drawn from unfilled indices
            return;
        }
        FillQuadIndices(indices, n);
        this->UnlockIndices();
        this->triangleCapacity = 2 * n;
    }

    int QuadCapacity() const { return this->triangleCapacity / 2; }

    // Draws drawTriangles (at most the created capacity).
    void DrawWithTechnique(ID3DXEffect* effect, const char* technique)
    {
        KR_IndexedMesh<V>::DrawWithTechnique(effect, technique, drawTriangles);
    }

    int drawTriangles = 0;
};
