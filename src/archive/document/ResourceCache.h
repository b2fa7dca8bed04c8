#pragma once
// The resource cache of one document: textures and mesh buffers made from stored bytes, files and module resources,
// each made once, on the current device. The cache of the document made last is the process-wide current cache.
#include "archive/document/MeshBuffers.h"
#include "archive/NamedData.h"
#include "archive/document/PictureDecodeAhead.h"
#include "archive/SafeRelease.h"
#include "render/TextureInfo.h"

#include <windows.h>
#include <d3d9.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class ResourceCache {
public:
    // The program's own "QRN" resource that GetBuiltinTexture hands out (a 512 x 512 image).
    static constexpr int BuiltinTextureId = 2;

    // A new cache becomes the current one.
    ResourceCache();
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;
    // Releases every texture and buffer; a destroyed cache is no longer current.
    ~ResourceCache();

    static ResourceCache* Current();
    static void MakeCurrent(ResourceCache* cache);

    // The texture of a record (a new reference for the caller): from its bytes (a named record with bytes, never
    // cached), its file (cached by path) or its module's "QRN" resource (cached by module and identifier); a record
    // whose module cannot be loaded uses its bytes, cached by module path and identifier, sized 800 x 600 when they
    // make no texture.
    TextureInfo LoadTexture(const StoredResource& record);
    // A new texture from encoded image bytes with the image's size; no texture when creation fails. Bytes that
    // DecodeAhead was given are made from the pixels decoded meanwhile.
    TextureInfo LoadTextureFromMemory(const void* bytes, int size);
    // Begins decoding a picture that is soon to be loaded from these bytes, which stay where they are for the whole
    // run (the program's own resources), so that its load only fills the texture.
    void DecodeAhead(const void* bytes, int size);
    // Waits up to the time for the picture DecodeAhead was given; whether its pixels are ready to be taken.
    bool DecodedAhead(unsigned milliseconds) { return m_decodeAhead.WaitDecoded(milliseconds); }
    // Cached by path; a failed creation is tried again on the next call. Files are opened at their local path
    // (archive/NetworkNameGate.h): a network name makes no texture, as a missing file makes none.
    TextureInfo LoadTextureFromFile(const std::wstring& path);
    // Lets go of the file and module textures that nobody but the cache holds any more (their document let go of
    // them): the next request makes them again.
    void ReleaseUnheld();
    // The program's own resource "QRN" 2 with a full mip chain, made once; null when it cannot be made.
    SafeRelease<IDirect3DTexture9> GetBuiltinTexture();
    // The mesh of a .x record with vertexSize bytes a vertex: from its module's "QRN" resource (cached by
    // identifier), else from its bytes or the file that it names (not cached). Empty when nothing parses.
    MeshBuffers LoadMesh(const StoredResource& record, UINT vertexSize);
    // The module of a record's source path (null for an empty path: the program's own resources). False when it
    // cannot be loaded; that is not remembered.
    bool FindModule(const std::wstring& path, HMODULE& module);

    std::map<int, SafeRelease<IDirect3DTexture9>> builtinTextures;
    std::map<std::wstring, TextureInfo> fileTextures;
    std::map<std::pair<HMODULE, int>, TextureInfo> moduleTextures;
    std::map<std::pair<std::wstring, int>, TextureInfo> pathTextures;
    std::map<int, std::vector<MeshBuffers>> meshLists;
    std::map<std::wstring, HMODULE> modules;

private:
    PictureDecodeAhead m_decodeAhead;
};

// Creates a texture from the program's own resource of type "QRN" into the holder (releasing what it held): one
// level, or a full mip chain. S_OK, the creation's failure code, or E_FAIL when the resource is missing.
HRESULT LoadTextureResource(int id, SafeRelease<IDirect3DTexture9>& holder, bool fullChain);

// A mesh from .x bytes (text, binary or compressed) that pass the mesh check (archive/document/CheckedMesh.h):
// position, normal and one texture coordinate, normals computed, optimised where the platform allows, copied into
// managed buffers of vertexSize bytes a vertex.
MeshBuffers BuildMeshFromMemory(const void* bytes, DWORD size, UINT vertexSize);
// The same from the .x file at the path's local path, read once (ReadLocalFile); empty for a network name or a file
// that cannot be read.
MeshBuffers BuildMeshFromFile(const std::wstring& path, UINT vertexSize);
