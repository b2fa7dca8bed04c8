#pragma once
// Meshes with a 16-bit index buffer.
#include "render/D3DUtils.h"
#include "render/RenderContext.h"
#include "render/SimpleMesh.h"

#include <algorithm>
#include <d3dx9.h>

// A mesh over V with a 16-bit index buffer.
template <class V>
class KR_IndexedMesh : public KR_SimpleMesh<V> {
    using Base = KR_SimpleMesh<V>;

public:
    KR_IndexedMesh() = default;
    KR_IndexedMesh(const KR_IndexedMesh&) = default;
    KR_IndexedMesh& operator=(const KR_IndexedMesh&) = default;
    KR_IndexedMesh(KR_IndexedMesh&&) noexcept = default;
    KR_IndexedMesh& operator=(KR_IndexedMesh&&) noexcept = default;

    // Grows the buffers only when the request exceeds what they hold (not the last, possibly smaller, request:
    // callers make room and then reserve what they wrote, every frame); the counts then describe the request.
    // Vertex counts are limited to what 16-bit indices address.
    void Reserve(int vertices, int triangles)
    {
        vertices = std::clamp(vertices, 0, kMaxIndexedVertices);
        triangles = std::clamp(triangles, 0, kMaxTriangles);
        if (HeldTriangles() < triangles) {
            ReleaseIndexBuffer();
            indexBuffer.Attach(CreateManagedIndexBuffer16(static_cast<UINT>(triangles) * 3));
        }
        triangleCapacity = indexBuffer ? triangles : 0;
        if (HeldVertices() < vertices)
            this->RecreateVertexBuffer(vertices, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
        else
            this->vertexCount = vertices;
        this->primitiveCount = 0;
        this->primitiveType = D3DPT_TRIANGLELIST;
    }

    // Triangles and vertices the held buffers have room for (0 without a buffer).
    int HeldTriangles() const
    {
        D3DINDEXBUFFER_DESC desc = {};
        return indexBuffer && SUCCEEDED(indexBuffer->GetDesc(&desc)) ? static_cast<int>(desc.Size / (3 * sizeof(WORD)))
                                                                    : 0;
    }
    int HeldVertices() const
    {
        D3DVERTEXBUFFER_DESC desc = {};
        return this->vertexBuffer && SUCCEEDED(this->vertexBuffer->GetDesc(&desc))
                   ? static_cast<int>(desc.Size / sizeof(V))
                   : 0;
    }

    void ReleaseIndexBuffer() { indexBuffer.Release(); }

    // Releases both buffers; the mesh stays usable and empty.
    void ReleaseBuffers()
    {
        ReleaseIndexBuffer();
        this->ReleaseVertexBuffer();
        this->vertexCount = 0;
        triangleCapacity = 0;
    }

    WORD* LockIndices()
    {
        lockedIndices = LockWholeBuffer<WORD>(indexBuffer.Get());
        return lockedIndices;
    }
    void UnlockIndices()
    {
        if (lockedIndices) {
            indexBuffer->Unlock();
            lockedIndices = nullptr;
        }
    }

    // Sets texture stage 0, the indices, the vertex format and stream 0 for a following indexed draw.
    void Bind(IDirect3DBaseTexture9* texture) const
    {
        if (!CurrentDevice)
            return;
        CurrentDevice->SetTexture(0, texture);
        CurrentDevice->SetIndices(indexBuffer.Get());
        CurrentDevice->SetFVF(V::FVF);
        CurrentDevice->SetStreamSource(0, this->vertexBuffer.Get(), 0, sizeof(V));
    }

    // Draws `triangles` (at most the index capacity) through every pass of the named technique, with view and
    // projection of the current render context and the world composed through it.
    void DrawWithTechnique(ID3DXEffect* effect, const char* technique, int triangles)
    {
        RenderContext* context = CurrentRenderContext();
        triangles = std::min(triangles, triangleCapacity);
        if (!effect || !context || !CurrentDevice || !indexBuffer || !this->vertexBuffer || triangles <= 0)
            return;
        CurrentDevice->SetTransform(D3DTS_VIEW, &context->view);
        CurrentDevice->SetTransform(D3DTS_PROJECTION, &context->projection);
        context->SetWorld(this->world);
        effect->SetTechnique(technique);
        UINT passes = 0;
        if (FAILED(BeginEffect(effect, passes)))
            return;
        for (UINT i = 0; i < passes; ++i) {
            effect->BeginPass(i);
            CurrentDevice->SetIndices(indexBuffer.Get());
            CurrentDevice->SetFVF(V::FVF);
            CurrentDevice->SetStreamSource(0, this->vertexBuffer.Get(), 0, sizeof(V));
            CurrentDevice->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(this->primitiveType), 0, 0,
                                                static_cast<UINT>(this->vertexCount), 0, static_cast<UINT>(triangles));
            effect->EndPass();
        }
        effect->End();
    }

    static constexpr int kMaxTriangles = 1 << 20;

    SafeRelease<IDirect3DIndexBuffer9> indexBuffer;
    int triangleCapacity = 0;
    WORD* lockedIndices = nullptr;
};

// Releases the buffers of every mesh in [first, last); the meshes stay valid and empty.
template <class V>
void DestroyIndexedMeshRange(KR_IndexedMesh<V>* first, KR_IndexedMesh<V>* last)
{
    for (; first != last; ++first)
        first->ReleaseBuffers();
}
