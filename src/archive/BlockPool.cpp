#include "archive/BlockPool.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = BlockPool::kLargest / kGranule;
constexpr std::size_t kChunkBytes = 64 * 1024;
// Empty chunks a size class keeps for the particles born next (a steady frame that frees and takes blocks across
// a chunk's edge allocates nothing); more are given back at once.
constexpr std::size_t kKeptEmpty = 16;

struct FreeBlock {
    FreeBlock* next;
};

// The head of a chunk; its blocks follow. A chunk with a free or uncarved block is on its class's list of chunks
// with room.
struct Chunk {
    Chunk* prev = nullptr;
    Chunk* next = nullptr;
    FreeBlock* free = nullptr;
    std::size_t live = 0;   // blocks handed out
    std::size_t carved = 0; // bytes of blocks carved so far
    std::size_t index = 0;  // the size class
    bool hasRoom = false;
};

constexpr std::size_t kHeadBytes = (sizeof(Chunk) + kGranule - 1) / kGranule * kGranule;

struct SizeClass {
    Chunk* withRoom = nullptr;
    std::size_t empty = 0; // chunks of the class without a live block
};

// Never destroyed, so that records released by static destructors still find their chunks.
struct Pools {
    SizeClass classes[kClasses];
    std::vector<Chunk*> chunks; // every chunk, by address
};

Pools& ThePools()
{
    static Pools* pools = new Pools;
    return *pools;
}

std::size_t ClassIndex(std::size_t size)
{
    return size == 0 ? 0 : (size - 1) / kGranule;
}

std::size_t BlockBytes(std::size_t index)
{
    return (index + 1) * kGranule;
}

void PushRoom(SizeClass& sizeClass, Chunk* chunk)
{
    chunk->hasRoom = true;
    chunk->prev = nullptr;
    chunk->next = sizeClass.withRoom;
    if (sizeClass.withRoom)
        sizeClass.withRoom->prev = chunk;
    sizeClass.withRoom = chunk;
}

void RemoveRoom(SizeClass& sizeClass, Chunk* chunk)
{
    if (chunk->prev)
        chunk->prev->next = chunk->next;
    else
        sizeClass.withRoom = chunk->next;
    if (chunk->next)
        chunk->next->prev = chunk->prev;
    chunk->prev = chunk->next = nullptr;
    chunk->hasRoom = false;
}

bool Full(const Chunk* chunk)
{
    return !chunk->free && kHeadBytes + chunk->carved + BlockBytes(chunk->index) > kChunkBytes;
}

Chunk* NewChunk(Pools& pools, std::size_t index)
{
    void* memory = ::operator new(kChunkBytes);
    const auto at = std::upper_bound(pools.chunks.begin(), pools.chunks.end(), memory,
                                     [](const void* p, const Chunk* c) { return std::less<const void*>()(p, c); });
    try {
        pools.chunks.insert(at, static_cast<Chunk*>(memory));
    } catch (...) {
        ::operator delete(memory);
        throw;
    }
    Chunk* chunk = new (memory) Chunk;
    chunk->index = index;
    ++pools.classes[index].empty;
    PushRoom(pools.classes[index], chunk);
    return chunk;
}

void DeleteChunk(Pools& pools, Chunk* chunk)
{
    SizeClass& sizeClass = pools.classes[chunk->index];
    if (chunk->hasRoom)
        RemoveRoom(sizeClass, chunk);
    --sizeClass.empty;
    const auto at = std::lower_bound(pools.chunks.begin(), pools.chunks.end(), chunk,
                                     [](const Chunk* c, const Chunk* p) { return std::less<const Chunk*>()(c, p); });
    if (at != pools.chunks.end() && *at == chunk)
        pools.chunks.erase(at);
    chunk->~Chunk();
    ::operator delete(static_cast<void*>(chunk));
}

// The chunk that holds the block.
Chunk* ChunkOf(Pools& pools, const void* block)
{
    const auto at = std::upper_bound(pools.chunks.begin(), pools.chunks.end(), block,
                                     [](const void* p, const Chunk* c) { return std::less<const void*>()(p, c); });
    return at == pools.chunks.begin() ? nullptr : *(at - 1);
}

} // namespace

namespace BlockPool {

void* Allocate(std::size_t size)
{
    if (size > kLargest)
        return ::operator new(size);
    Pools& pools = ThePools();
    const std::size_t index = ClassIndex(size);
    SizeClass& sizeClass = pools.classes[index];
    Chunk* chunk = sizeClass.withRoom ? sizeClass.withRoom : NewChunk(pools, index);
    void* block;
    if (chunk->free) {
        block = chunk->free;
        chunk->free = chunk->free->next;
    } else {
        block = reinterpret_cast<char*>(chunk) + kHeadBytes + chunk->carved;
        chunk->carved += BlockBytes(index);
    }
    if (chunk->live++ == 0)
        --sizeClass.empty;
    if (Full(chunk))
        RemoveRoom(sizeClass, chunk);
    return block;
}

void Free(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    if (size > kLargest) {
        ::operator delete(block);
        return;
    }
    Pools& pools = ThePools();
    Chunk* chunk = ChunkOf(pools, block);
    SizeClass& sizeClass = pools.classes[chunk->index];
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = chunk->free;
    chunk->free = freed;
    if (!chunk->hasRoom)
        PushRoom(sizeClass, chunk);
    if (--chunk->live == 0 && ++sizeClass.empty > kKeptEmpty)
        DeleteChunk(pools, chunk);
}

void ReleaseUnused() noexcept
{
    Pools& pools = ThePools();
    std::vector<Chunk*>& chunks = pools.chunks;
    for (std::size_t i = chunks.size(); i-- > 0;)
        if (chunks[i]->live == 0)
            DeleteChunk(pools, chunks[i]);
}

std::size_t HeldBytes() noexcept
{
    return ThePools().chunks.size() * kChunkBytes;
}

std::size_t LiveBlocks() noexcept
{
    std::size_t live = 0;
    for (const Chunk* chunk : ThePools().chunks)
        live += chunk->live;
    return live;
}

} // namespace BlockPool
