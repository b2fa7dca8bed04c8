#pragma once
// Arrays of four-vertex quads with a fixed index pattern.
#include "render/FillBudget.h"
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
        fillCounted = -1;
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

    // The vertices locked for writing: their quads' fill is counted again when they are next drawn.
    V* LockVertices()
    {
        fillCounted = -1;
        return KR_SimpleMesh<V>::LockVertices();
    }

    // How many of the first quadCount quads draw within the fill budget on the current target (render/FillBudget.h):
    // counted at the first call after the vertices were written, which the draw makes under its view and with the
    // mesh's world, and kept until the next write. All of them while the vertices cannot be read.
    int QuadsWithinFill(int quadCount)
    {
        quadCount = std::clamp(quadCount, 0, this->vertexCount / 4);
        return CountWithinFill(quadCount, false, [&](FillBudget& budget, const V* vertices) {
            return budget.TakeQuads(vertices, quadCount);
        });
    }
    // drawTriangles, less the quads past the fill budget.
    int DrawnTriangles() { return 2 * QuadsWithinFill(drawTriangles / 2); }
    // The same for the first triangles of the mesh's own index list (a mesh that is no array of quads).
    int TrianglesWithinFill(int triangles)
    {
        triangles = std::clamp(triangles, 0, this->triangleCapacity);
        return CountWithinFill(triangles, true, [&](FillBudget& budget, const V* vertices) {
            IndexBufferLock indices(this->indexBuffer.Get(), D3DLOCK_READONLY);
            return indices.indices ? budget.TakeTriangles(vertices, this->vertexCount, indices.indices, triangles)
                                   : triangles;
        });
    }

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
    int fillCounted = -1; // the quads or triangles last counted (-1: none since the vertices were written)
    bool fillOfTriangles = false;
    int fillKept = 0; // how many of them drew within the budget

private:
    // All of count quads (or triangles) when no more of them than the budget's frames can pass it, else the last
    // count when it was of as many, else count(budget, vertices) over the vertices read.
    template <class Count>
    int CountWithinFill(int count, bool triangles, Count&& countWithin)
    {
        if (count <= static_cast<int>(FillBudget::kFrames))
            return count;
        if (count == fillCounted && triangles == fillOfTriangles)
            return fillKept;
        const V* read = this->lockedVertices ? nullptr : LockWholeBuffer<V>(this->vertexBuffer.Get(), D3DLOCK_READONLY);
        const V* vertices = this->lockedVertices ? this->lockedVertices : read;
        if (!vertices)
            return count;
        FillBudget budget = FillBudget::OnCurrentTarget(this->world);
        fillKept = countWithin(budget, vertices);
        fillCounted = count;
        fillOfTriangles = triangles;
        if (read)
            this->vertexBuffer->Unlock();
        return fillKept;
    }
};
