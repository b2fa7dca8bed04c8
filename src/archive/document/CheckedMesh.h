#pragma once
// The one way the player hands .x mesh bytes to D3DX: they pass the mesh check first (archive/XMeshCheck.h), and
// bytes it refuses make no mesh, as missing bytes make none.
#include <d3dx9.h>

#include <cstddef>

// The mesh made on the device from the bytes with the options (D3DXMESH_*), and its adjacency when asked for;
// D3DXERR_INVALIDDATA, without calling D3DX, when the check refuses them.
HRESULT LoadCheckedMesh(IDirect3DDevice9* device, const void* bytes, std::size_t size, DWORD options,
                        ID3DXBuffer** adjacency, ID3DXMesh** mesh);

// Test seam: what LoadCheckedMesh calls with bytes that pass the check (D3DXLoadMeshFromXInMemory without
// materials, effect instances or their count). Answers the one it replaces; null puts D3DX's back.
using MeshLoader = HRESULT (*)(IDirect3DDevice9* device, const void* bytes, DWORD size, DWORD options,
                               ID3DXBuffer** adjacency, ID3DXMesh** mesh);
MeshLoader SetMeshLoader(MeshLoader loader);
