#pragma once
// Arrays of four-vertex quads with a fixed index pattern.
#include "render/IndexedMesh.h"

// Six indices per quad i: 4i, 4i+1, 4i+2, 4i+2, 4i+1, 4i+3 (corners bottom-left, top-left, bottom-right, top-right).
void FillQuadIndices(WORD* out, int quadCount);

// The box about vertex positions; empty until a position is added.
struct VertexBox {
    void Clear() { empty = true; }
    void Add(float x, float y, float z)
    {
        if (empty) {
            low = high = D3DXVECTOR3(x, y, z);
            empty = false;
            return;
        }
        low.x = std::min(low.x, x), low.y = std::min(low.y, y), low.z = std::min(low.z, z);
        high.x = std::max(high.x, x), high.y = std::max(high.y, y), high.z = std::max(high.z, z);
    }

    D3DXVECTOR3 low{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 high{0.0f, 0.0f, 0.0f};
    bool empty = true;
};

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

    // While the vertices are locked: quadBounds := the box about the first 4 x quadCount vertices (at most those
    // held), which a pass that reaches only as far as these quads (a blur of them) may keep to. Unknown (known
    // false) without locked vertices.
    void MeasureQuads(int quadCount)
    {
        quadBounds.Clear();
        boundsKnown = this->lockedVertices != nullptr;
        if (!boundsKnown)
            return;
        const int vertices = std::min(4 * std::max(quadCount, 0), this->vertexCount);
        for (int i = 0; i < vertices; ++i)
            quadBounds.Add(this->lockedVertices[i].x, this->lockedVertices[i].y, this->lockedVertices[i].z);
    }

    // Draws drawTriangles (at most the created capacity).
    void DrawWithTechnique(ID3DXEffect* effect, const char* technique)
    {
        KR_IndexedMesh<V>::DrawWithTechnique(effect, technique, drawTriangles);
    }

    int drawTriangles = 0;
    VertexBox quadBounds;
    bool boundsKnown = false;
};
