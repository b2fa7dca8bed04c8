#pragma once
// Vertex-buffer meshes and the managed buffers they are made of.
#include "archive/SafeRelease.h"
#include "render/KR_Frame.h"
#include "render/RenderGlobals.h"
#include "render/VertexFormats.h"

#include <d3d9.h>

// Locks a whole vertex or index buffer (to read only with D3DLOCK_READONLY); null when there is no buffer or the
// lock fails.
template <class T, class Buffer>
T* LockWholeBuffer(Buffer* buffer, DWORD flags = 0)
{
    void* data = nullptr;
    if (!buffer || FAILED(buffer->Lock(0, 0, &data, flags)))
        return nullptr;
    return static_cast<T*>(data);
}

// A whole 16-bit index buffer locked for the life of the lock; indices is null when there is no buffer or the
// lock fails.
class IndexBufferLock {
public:
    explicit IndexBufferLock(IDirect3DIndexBuffer9* buffer, DWORD flags = 0)
        : indices(LockWholeBuffer<WORD>(buffer, flags)), buffer(buffer)
    {
    }
    ~IndexBufferLock()
    {
        if (indices)
            buffer->Unlock();
    }
    IndexBufferLock(const IndexBufferLock&) = delete;
    IndexBufferLock& operator=(const IndexBufferLock&) = delete;

    WORD* const indices;

private:
    IDirect3DIndexBuffer9* const buffer;
};

// Write-only managed buffers of the current device; null when the size is 0, there is no device or creation fails.
IDirect3DVertexBuffer9* CreateManagedVertexBuffer(UINT bytes, DWORD fvf, DWORD usage = D3DUSAGE_WRITEONLY,
                                                  D3DPOOL pool = D3DPOOL_MANAGED);
IDirect3DIndexBuffer9* CreateManagedIndexBuffer16(UINT indexCount);

// A vertex buffer mesh over the vertex layout V.
template <class V>
class KR_SimpleMesh : public KR_Frame {
public:
    using Vertex = V;

    KR_SimpleMesh() = default;
    // Copies share the buffer (a reference each), moves take it over.
    KR_SimpleMesh(const KR_SimpleMesh&) = default;
    KR_SimpleMesh& operator=(const KR_SimpleMesh&) = default;
    KR_SimpleMesh(KR_SimpleMesh&&) noexcept = default;
    KR_SimpleMesh& operator=(KR_SimpleMesh&&) noexcept = default;

    // A new buffer of n vertices (write-only, managed); a triangle list with no primitives yet.
    void CreateVertices(int n)
    {
        RecreateVertexBuffer(n, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
        primitiveType = D3DPT_TRIANGLELIST;
        primitiveCount = 0;
    }

    // Releases the held buffer and creates one for n vertices; n <= 0 or a failed creation leaves the mesh
    // without a buffer and with no vertices.
    void RecreateVertexBuffer(int n, DWORD usage, D3DPOOL pool)
    {
        ReleaseVertexBuffer();
        vertexCount = n > 0 ? n : 0;
        if (vertexCount > 0)
            vertexBuffer.Attach(
                CreateManagedVertexBuffer(static_cast<UINT>(vertexCount) * sizeof(V), V::FVF, usage, pool));
        if (!vertexBuffer)
            vertexCount = 0;
    }

    void ReleaseVertexBuffer() { vertexBuffer.Release(); }

    // Lock of the whole vertex buffer; null (and nothing to write) when there is none or the lock fails.
    V* LockVertices()
    {
        lockedVertices = LockWholeBuffer<V>(vertexBuffer.Get());
        return lockedVertices;
    }
    void UnlockVertices()
    {
        if (lockedVertices) {
            vertexBuffer->Unlock();
            lockedVertices = nullptr;
        }
    }

    SafeRelease<IDirect3DVertexBuffer9> vertexBuffer;
    V* lockedVertices = nullptr;
    int vertexCount = 0;
    int primitiveType = D3DPT_TRIANGLESTRIP;
    int primitiveCount = 0;
};
