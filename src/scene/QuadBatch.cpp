/*
 * Spreads a number of quads over several meshes and draws them one after another. Resize must come
 * first, since the other methods just walk the chunks it made; after that a frame locks, refills,
 * unlocks and draws.
 */
#include "scene/QuadBatch.h"

#include "render/RenderGlobals.h"

#include <algorithm>

void QuadBatch::Resize(int count)
{
    count = std::max(count, 0);
    const std::size_t chunkCount = static_cast<std::size_t>(count / kChunkQuads + 1);
    chunks.reserve(chunkCount);
    // New chunks are made here because resizing a list of unique_ptr upwards would add null
    // entries; the resize below therefore only trims.
    while (chunks.size() < chunkCount)
        chunks.push_back(std::make_unique<Chunk>());
    chunks.resize(chunkCount);
    for (std::size_t i = 0; i < chunkCount; ++i) {
        // For 20000 quads there are two chunks, of 16383 and 3617. A count of 0 or less leaves one
        // empty chunk.
        const int quads = std::min(count - kChunkQuads * static_cast<int>(i), kChunkQuads);
        KR_SpriteArrayT<DX_V::PCT>& mesh = chunks[i]->mesh;
        mesh.CreateQuads(quads);
        mesh.drawTriangles = mesh.triangleCapacity;
        if (DX_V::PCT* v = mesh.LockVertices()) {
            // The texture coordinates repeat every four vertices, so a refill that keeps this
            // corner order need not write them again.
            static const float corners[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
            for (int k = 0; k < mesh.vertexCount; ++k)
                v[k] = DX_V::PCT{0.0f, 0.0f, 0.0f, 0, corners[k % 4][0], corners[k % 4][1]};
            mesh.UnlockVertices();
        }
        if (i > 0)
            chunks[i]->texture = chunks[0]->texture;
    }
    quadCount = count;
}

void QuadBatch::Lock()
{
    for (const std::unique_ptr<Chunk>& chunk : chunks)
        chunk->mesh.LockVertices();
}

void QuadBatch::Unlock()
{
    for (const std::unique_ptr<Chunk>& chunk : chunks)
        chunk->mesh.UnlockVertices();
}

void QuadBatch::SetTexture(IDirect3DTexture9* texture)
{
    for (const std::unique_ptr<Chunk>& chunk : chunks)
        chunk->texture = SafeRelease<IDirect3DTexture9>::Share(texture);
}

void QuadBatch::Draw()
{
    IDirect3DDevice9* device = CurrentDevice;
    if (!device)
        return;
    for (const std::unique_ptr<Chunk>& chunk : chunks) {
        const KR_SpriteArrayT<DX_V::PCT>& mesh = chunk->mesh;
        // Passes over the empty last chunk and chunks whose buffers are absent.
        if (!mesh.vertexBuffer || !mesh.indexBuffer || mesh.triangleCapacity <= 0)
            continue;
        mesh.Bind(chunk->texture.Get());
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(mesh.vertexCount), 0,
                                     static_cast<UINT>(mesh.triangleCapacity));
    }
}
