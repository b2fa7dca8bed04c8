/*
 * Checks mesh bytes, then loads them through g_loader, which is never null because SetMeshLoader
 * turns null into the D3DX loader.
 */
#include "archive/document/CheckedMesh.h"

#include "archive/XMeshCheck.h"

#include <climits>

namespace {

HRESULT LoadWithD3DX(IDirect3DDevice9* device, const void* bytes, DWORD size, DWORD options, ID3DXBuffer** adjacency,
                     ID3DXMesh** mesh)
{
    return D3DXLoadMeshFromXInMemory(bytes, size, options, device, adjacency, nullptr, nullptr, nullptr, mesh);
}

MeshLoader g_loader = LoadWithD3DX;

} // namespace

HRESULT LoadCheckedMesh(IDirect3DDevice9* device, const void* bytes, std::size_t size, DWORD options,
                        ID3DXBuffer** adjacency, ID3DXMesh** mesh)
{
    *mesh = nullptr;
    // Adjacency is optional; both outputs are cleared before the tests, so a refusal leaves the
    // caller no stale pointer.
    if (adjacency)
        *adjacency = nullptr;
    // The tests stop at the first failure, so XMeshFault runs only on non-null bytes.
    if (!device || !bytes || size > ULONG_MAX || XMeshFault(bytes, size))
        return D3DXERR_INVALIDDATA;
    return g_loader(device, bytes, static_cast<DWORD>(size), options, adjacency, mesh);
}

MeshLoader SetMeshLoader(MeshLoader loader)
{
    const MeshLoader replaced = g_loader;
    g_loader = loader ? loader : LoadWithD3DX;
    return replaced;
}
