/*
 * Turns stored records, module resources and named files into Direct3D textures and mesh buffers,
 * and keeps those worth sharing in maps. LoadTexture and LoadMesh choose the source, with
 * FindModule resolving the record's module. Picture bytes go through the WIC loader first and D3DX
 * second, while meshes are cloned to one vertex layout and copied into plain buffers. Building
 * needs CurrentDevice; without it the loaders answer empty results. One process-wide pointer names
 * the current cache, set by the newest constructor or by MakeCurrent.
 */
#include "archive/document/ResourceCache.h"

#include "archive/NetworkNameGate.h"
#include "archive/ResourceModule.h"
#include "archive/document/CheckedMesh.h"
#include "archive/document/CheckedPicture.h"
#include "archive/document/WicPictureLoader.h"
#include "render/D3DUtils.h"
#include "render/RenderGlobals.h"

#include <d3dx9.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace {

ResourceCache* currentCache = nullptr;

// 32 bytes a vertex: position 12, normal 12 and one pair of texture coordinates 8.
constexpr DWORD MeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr std::uint32_t MissingModuleWidth = 800;
constexpr std::uint32_t MissingModuleHeight = 600;
constexpr std::uint64_t MaxNamedFileBytes = 0x3FFFFFFF; // a named picture or mesh file read whole

int ResourceIdentifier(const StoredResource& record)
{
    // Only the low 16 bits count, so 0x10005 and 5 name the same resource.
    return record.resourceId & 0xFFFF;
}

// One level, the image's format (at its own size where the device allows any size), managed pool, triangle
// filter, no mip filter, no colour key. The common pictures decode faster through WIC into the same texture.
TextureInfo CreateTextureFromBytes(const void* bytes, std::size_t size)
{
    TextureInfo info;
    // The WIC loader takes a 32-bit size, so a larger block is refused before the cast below could
    // cut it.
    if (!CurrentDevice || !bytes || !size || size > UINT_MAX)
        return info;
    const UINT extent = PictureTextureExtent();
    if (LoadWicPicture(CurrentDevice, bytes, static_cast<UINT>(size), extent, info))
        return info;
    TextureRequest request;
    request.width = request.height = extent;
    request.filter = D3DX_FILTER_TRIANGLE;
    D3DXIMAGE_INFO image = {};
    IDirect3DTexture9* texture = nullptr;
    // The size recorded is the image's own, which can differ from the texture's where the device
    // restricts texture sizes.
    if (SUCCEEDED(CreateCheckedTexture(CurrentDevice, bytes, size, request, &image, &texture)))
        info.Adopt(texture, image.Width, image.Height);
    return info;
}

// The file's bytes, read once (never when its name is a network name), made as stored bytes are.
TextureInfo CreateTextureFromFile(const std::wstring& path)
{
    if (!CurrentDevice)
        return TextureInfo();
    const std::vector<unsigned char> bytes = ReadLocalFile(path, MaxNamedFileBytes);
    return CreateTextureFromBytes(bytes.data(), bytes.size());
}

// Copies the mesh's 16-bit indices into the index buffer; false when either cannot be locked.
bool CopyIndices(ID3DXMesh* mesh, IDirect3DIndexBuffer9* indices, DWORD faces)
{
    void* from = nullptr;
    void* to = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &from)))
        return false;
    const bool locked = SUCCEEDED(indices->Lock(0, 0, &to, 0));
    if (locked) {
        // Three 2-byte indices a face: 12 faces take 72 bytes.
        std::memcpy(to, from, faces * 6);
        indices->Unlock();
    }
    mesh->UnlockIndexBuffer();
    return locked;
}

// Copies every vertex of the mesh's own stride into vertexSize bytes (its first bytes, the rest zero) and computes
// the bounding sphere of the positions; false when either buffer cannot be locked.
bool CopyVertices(ID3DXMesh* mesh, IDirect3DVertexBuffer9* vertices, DWORD count, UINT vertexSize, MeshBuffers& result)
{
    const DWORD stride = mesh->GetNumBytesPerVertex();
    void* from = nullptr;
    void* to = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &from)))
        return false;
    const bool locked = SUCCEEDED(vertices->Lock(0, 0, &to, 0));
    if (locked) {
        const auto* source = static_cast<const unsigned char*>(from);
        auto* target = static_cast<unsigned char*>(to);
        // With a 32-byte source, a vertexSize of 40 copies 32 bytes and zeroes 8, while 24 copies
        // 24 and drops the texture coordinates.
        const UINT common = std::min<UINT>(vertexSize, stride);
        for (DWORD i = 0; i < count; ++i, source += stride, target += vertexSize) {
            std::memcpy(target, source, common);
            std::memset(target + common, 0, vertexSize - common);
        }
        vertices->Unlock();
        // Runs on the source, before it is unlocked: the target is write-only. The position comes
        // first in each vertex, so the buffer's start and stride are enough to find them all.
        D3DXComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(from), count, stride, &result.boundingCentre,
                                  &result.boundingRadius);
    }
    mesh->UnlockVertexBuffer();
    return locked;
}

// Managed, write-only copies of a mesh with 16-bit indices; empty when anything fails.
MeshBuffers CopyMeshBuffers(ID3DXMesh* mesh, UINT vertexSize)
{
    MeshBuffers result;
    const DWORD faces = mesh->GetNumFaces();
    const DWORD vertexCount = mesh->GetNumVertices();
    // CopyIndices assumes 2-byte indices, so a 32-bit mesh is turned away here, as are counts that
    // would ask for a buffer of zero bytes.
    if ((mesh->GetOptions() & D3DXMESH_32BIT) || !faces || !vertexCount || !vertexSize)
        return result;
    if (FAILED(CurrentDevice->CreateIndexBuffer(faces * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                result.indices.Out(), nullptr)) ||
        FAILED(CurrentDevice->CreateVertexBuffer(vertexSize * vertexCount, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                                 result.vertices.Out(), nullptr)) ||
        !CopyIndices(mesh, result.indices.Get(), faces) ||
        !CopyVertices(mesh, result.vertices.Get(), vertexCount, vertexSize, result)) {
        // Drops whatever was made before the failure, such as an index buffer without its vertex
        // buffer, so that callers can test one buffer to know about both.
        result.Reset();
        return result;
    }
    result.vertexCount = vertexCount;
    result.faceCount = faces;
    return result;
}

// Clone to position + normal + one texture coordinate, normals, optimisation (its failure keeps the mesh as it is:
// the platform may not offer vertex-cache ordering), then the copy into buffers.
MeshBuffers ConvertMesh(ID3DXMesh* loaded, ID3DXBuffer* adjacency, UINT vertexSize)
{
    MeshBuffers result;
    SafeRelease<ID3DXMesh> clone;
    if (FAILED(loaded->CloneMeshFVF(D3DXMESH_SYSTEMMEM, MeshFvf, CurrentDevice, clone.Out())) || !clone)
        return result;
    const DWORD* adjacent = adjacency ? static_cast<const DWORD*>(adjacency->GetBufferPointer()) : nullptr;
    // The clone keeps the face order, so the loaded adjacency still fits it. The optimisation
    // below reorders faces, so the normals must be computed first.
    D3DXComputeNormals(clone.Get(), adjacent);
    clone->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_COMPACT, adjacent, nullptr,
                           nullptr, nullptr);
    return CopyMeshBuffers(clone.Get(), vertexSize);
}

} // namespace

// Loads into system memory, since the mesh is only read by the processor on its way to the final
// buffers. A vertexSize of 0 gives an empty result.
MeshBuffers BuildMeshFromMemory(const void* bytes, DWORD size, UINT vertexSize)
{
    MeshBuffers result;
    if (!CurrentDevice || !bytes || !size)
        return result;
    SafeRelease<ID3DXMesh> loaded;
    SafeRelease<ID3DXBuffer> adjacency;
    if (SUCCEEDED(LoadCheckedMesh(CurrentDevice, bytes, size, D3DXMESH_SYSTEMMEM, adjacency.Out(), loaded.Out())) &&
        loaded)
        result = ConvertMesh(loaded.Get(), adjacency.Get(), vertexSize);
    return result;
}

// A file that gives no bytes ends as an empty result through the size check of
// BuildMeshFromMemory.
MeshBuffers BuildMeshFromFile(const std::wstring& path, UINT vertexSize)
{
    if (!CurrentDevice)
        return MeshBuffers();
    const std::vector<unsigned char> bytes = ReadLocalFile(path, MaxNamedFileBytes);
    return BuildMeshFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), vertexSize);
}

// Loads a picture from the program's own resources. The holder is emptied first, so after a
// failure it never still holds the earlier texture; fullChain asks for every mip level down to 1 x
// 1 instead of one.
HRESULT LoadTextureResource(int id, SafeRelease<IDirect3DTexture9>& holder, bool fullChain)
{
    holder.Release();
    const ResourceBytes bytes = FindResourceBytes(nullptr, id, QrnResourceType);
    if (!bytes || !CurrentDevice)
        return E_FAIL;
    TextureRequest request;
    request.levels = fullChain ? D3DX_DEFAULT : 1;
    request.mipFilter = fullChain ? D3DX_DEFAULT : D3DX_FILTER_NONE;
    const HRESULT hr = CreateCheckedTexture(CurrentDevice, bytes.data, bytes.size, request, nullptr, holder.Out());
    if (FAILED(hr))
        return hr;
    return holder ? S_OK : E_FAIL;
}

ResourceCache::ResourceCache()
{
    currentCache = this;
}

ResourceCache::~ResourceCache()
{
    // A newer cache may have taken the slot since, and destroying this one must not clear it.
    if (currentCache == this)
        currentCache = nullptr;
}

ResourceCache* ResourceCache::Current()
{
    return currentCache;
}

// Stores the pointer without owning it; null leaves no current cache.
void ResourceCache::MakeCurrent(ResourceCache* cache)
{
    currentCache = cache;
}

// Answers true with a null module for an empty path, meaning the program itself, so callers must
// test the result and not the handle. A module that fails to load is not remembered and is tried
// again at the next call.
bool ResourceCache::FindModule(const std::wstring& path, HMODULE& module)
{
    auto found = modules.find(path);
    if (found != modules.end()) {
        module = found->second;
        return true;
    }
    if (path.empty()) {
        module = nullptr;
        modules.emplace(path, module);
        return true;
    }
    module = LoadResourceModule(path);
    if (!module)
        return false;
    modules.emplace(path, module);
    return true;
}

TextureInfo ResourceCache::LoadTextureFromMemory(const void* bytes, int size)
{
    if (size <= 0)
        return TextureInfo();
    DecodedPicture decoded;
    TextureInfo info;
    // The device is checked before Take, because Take gives the pixels up and without a device
    // they would be lost. When no finished decode matches, or its texture cannot be made, the
    // bytes are decoded here.
    if (CurrentDevice && m_decodeAhead.Take(bytes, static_cast<UINT>(size), decoded) &&
        LoadDecodedPicture(CurrentDevice, decoded, PictureTextureExtent(), info))
        return info;
    return CreateTextureFromBytes(bytes, static_cast<UINT>(size));
}

// The bytes must stay in place for the run, and LoadTextureFromMemory must later get the same
// address and size to find the result.
void ResourceCache::DecodeAhead(const void* bytes, int size)
{
    if (size > 0)
        m_decodeAhead.Request(bytes, static_cast<UINT>(size));
}

namespace {

// Erases the entries whose texture only the entry holds.
template <class Map>
void EraseUnheld(Map& textures)
{
    for (auto entry = textures.begin(); entry != textures.end();) {
        IDirect3DTexture9* texture = entry->second.texture.Get();
        bool alone = false;
        if (texture) {
            texture->AddRef();
            // Release answers the count that remains after undoing the AddRef: 1 means that only
            // this entry holds the texture, 2 or more that someone else does too. Entries without
            // a texture are kept.
            alone = texture->Release() == 1;
        }
        entry = alone ? textures.erase(entry) : std::next(entry);
    }
}

} // namespace

// Built-in textures and meshes are left alone; an erased texture is made again when it is next
// asked for.
void ResourceCache::ReleaseUnheld()
{
    EraseUnheld(fileTextures);
    EraseUnheld(moduleTextures);
    EraseUnheld(pathTextures);
}

TextureInfo ResourceCache::LoadTextureFromFile(const std::wstring& path)
{
    TextureInfo& entry = fileTextures[path];
    // A failed load leaves an entry without a texture, so the next call tries the file again.
    if (!entry.texture)
        entry = CreateTextureFromFile(path);
    return entry;
}

TextureInfo ResourceCache::LoadTexture(const StoredResource& record)
{
    // A named record uses its stored bytes before its file. Textures made from stored bytes here
    // are not kept in a map, so each call makes a new one.
    if (!record.name.empty())
        return record.Data() ? LoadTextureFromMemory(record.Data(), record.Size()) : LoadTextureFromFile(record.name);

    const int id = ResourceIdentifier(record);
    HMODULE module = nullptr;
    if (FindModule(record.sourcePath, module)) {
        // Keyed by module handle and identifier, so records that name the same resource share one
        // texture.
        TextureInfo& entry = moduleTextures[{module, id}];
        if (!entry.texture) {
            const ResourceBytes bytes = FindResourceBytes(module, id, QrnResourceType);
            entry = CreateTextureFromBytes(bytes.data, bytes.size);
            // The module is there but gives no usable picture, so the record's own bytes are the
            // fallback.
            if (!entry.texture)
                entry = LoadTextureFromMemory(record.Data(), record.Size());
        }
        return entry;
    }
    // Without a handle the path itself is the key, which keeps these textures apart from those
    // read out of a module.
    TextureInfo& entry = pathTextures[{record.sourcePath, id}];
    if (!entry.texture) {
        entry = LoadTextureFromMemory(record.Data(), record.Size());
        // Gives the caller a size to work with, 800 x 600, but no texture; the missing texture
        // makes the next call try the bytes again.
        if (!entry.texture)
            entry.Assign(nullptr, MissingModuleWidth, MissingModuleHeight);
    }
    return entry;
}

// Made with a full mip chain at the first request and shared afterwards; a failure leaves the
// entry empty, so it is tried again.
SafeRelease<IDirect3DTexture9> ResourceCache::GetBuiltinTexture()
{
    SafeRelease<IDirect3DTexture9>& entry = builtinTextures[BuiltinTextureId];
    if (!entry)
        LoadTextureResource(BuiltinTextureId, entry, true);
    return entry;
}

// Looks in the module first, then in the record's bytes, then in the named file. Once the module
// holds the resource its answer is final: bytes that give no mesh return empty buffers without
// trying the other sources.
MeshBuffers ResourceCache::LoadMesh(const StoredResource& record, UINT vertexSize)
{
    const int id = ResourceIdentifier(record);
    std::vector<MeshBuffers>& cached = meshLists[id];
    if (cached.size() == 1)
        return cached.front();
    HMODULE module = nullptr;
    if (FindModule(record.sourcePath, module)) {
        const ResourceBytes bytes = FindResourceBytes(module, id, QrnResourceType);
        if (bytes) {
            MeshBuffers mesh = BuildMeshFromMemory(bytes.data, bytes.size, vertexSize);
            // Only a mesh that was built is kept, so the list holds one entry or none and a
            // failure is tried again.
            if (mesh.vertices)
                cached.push_back(mesh);
            return mesh;
        }
    }
    // Meshes from the record or a file are not kept here, so each call builds new buffers and the
    // caller has to hold on to them.
    if (record.Data())
        return BuildMeshFromMemory(record.Data(), static_cast<DWORD>(record.Size()), vertexSize);
    return BuildMeshFromFile(record.name, vertexSize);
}
