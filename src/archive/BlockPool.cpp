#include "archive/BlockPool.h"

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = BlockPool::kLargest / kGranule;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
};

// Blocks of every size class are carved from chunks that are kept for the program's life (never freed, so that
// records released by static destructors still find their free list).
struct Pools {
    SizeClass classes[kClasses];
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

void Refill(Pools& pools, std::size_t index)
{
    const std::size_t blockBytes = (index + 1) * kGranule;
    char* chunk = static_cast<char*>(::operator new(kChunkBytes));
    SizeClass& sizeClass = pools.classes[index];
    for (std::size_t offset = 0; offset + blockBytes <= kChunkBytes; offset += blockBytes) {
        FreeBlock* block = reinterpret_cast<FreeBlock*>(chunk + offset);
        block->next = sizeClass.free;
        sizeClass.free = block;
    }
}

} // namespace

namespace BlockPool {

void* Allocate(std::size_t size)
{
    if (size > kLargest)
        return ::operator new(size);
    Pools& pools = ThePools();
    const std::size_t index = ClassIndex(size);
    if (!pools.classes[index].free)
        Refill(pools, index);
    FreeBlock* block = pools.classes[index].free;
    pools.classes[index].free = block->next;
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
    SizeClass& sizeClass = ThePools().classes[ClassIndex(size)];
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = sizeClass.free;
    sizeClass.free = freed;
}

} // namespace BlockPool
