#pragma once
// Quads in chunks that each stay within 16-bit indices, refilled in place by locking every chunk once a frame.

#include "archive/SafeRelease.h"
#include "render/SpriteArray.h"
#include "render/VertexFormats.h"

#include <memory>
#include <vector>

class QuadBatch
{
public:
    static constexpr int kChunkQuads = kMaxQuadsPerBuffer;   // 16383 quads, 65532 vertices

    struct Chunk
    {
        KR_SpriteArrayT<DX_V::PCT> mesh;
        SafeRelease<IDirect3DTexture9> texture;
    };

    QuadBatch() = default;
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // N / 16383 + 1 chunks of at most 16383 quads each (an exact multiple gets an empty last chunk), every vertex
    // at the origin in colour 0 with its quad corner's texture coordinates; later chunks take the first's texture.
    void Resize(int count);
    // Locks (whole buffers) or unlocks every chunk's vertices; a chunk's lock is its mesh's lockedVertices.
    void Lock();
    void Unlock();
    // Every chunk takes a reference to the texture.
    void SetTexture(IDirect3DTexture9* texture);
    // Every chunk that holds quads, with its texture, as an indexed triangle list.
    void Draw();

    int quadCount = 0;
    std::vector<std::unique_ptr<Chunk>> chunks;
};
