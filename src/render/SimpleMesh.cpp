/*
 * Creates vertex and 16-bit index buffers on the current device and passes the new reference to
 * the caller, who must release or attach it.
 */
#include "render/SimpleMesh.h"

IDirect3DVertexBuffer9* CreateManagedVertexBuffer(UINT bytes, DWORD fvf, DWORD usage, D3DPOOL pool)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (bytes == 0 || !CurrentDevice)
        return nullptr;
    if (FAILED(CurrentDevice->CreateVertexBuffer(bytes, usage, fvf, pool, &buffer, nullptr)))
        return nullptr;
    return buffer;
}

IDirect3DIndexBuffer9* CreateManagedIndexBuffer16(UINT indexCount)
{
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (indexCount == 0 || !CurrentDevice)
        return nullptr;
    // The length is in bytes: 6 indices take 12. Being 16-bit, they reach vertex 65535 at most.
    if (FAILED(CurrentDevice->CreateIndexBuffer(indexCount * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                D3DPOOL_MANAGED, &buffer, nullptr)))
        return nullptr;
    return buffer;
}
