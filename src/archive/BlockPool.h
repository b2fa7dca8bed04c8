#pragma once
// Recycled memory for small records (particles and their routines and transforms, list nodes, handle boxes): a
// steady frame that kills and bears particles takes its blocks from free lists and allocates nothing. The chunks
// the blocks are carved from grow only while more records live at once than ever before; a chunk whose records
// are all gone is given back once a size class holds more than a few such chunks, and every one at ReleaseUnused
// (a slide's end), so that one slide of very many particles does not keep its memory for the rest of the run.
#include <cstddef>
#include <new>

namespace BlockPool {

// A block of at least size bytes; sizes above kLargest go to the global operator new.
void* Allocate(std::size_t size);
// Gives back a block of Allocate(size).
void Free(void* block, std::size_t size) noexcept;
// Gives every chunk that holds no live block back to the global operator delete.
void ReleaseUnused() noexcept;
// The bytes of the chunks held now.
std::size_t HeldBytes() noexcept;
// The blocks handed out and not given back.
std::size_t LiveBlocks() noexcept;

constexpr std::size_t kLargest = 1024;

} // namespace BlockPool

// Class-scope new and delete through the pool; the sized delete receives the dynamic type's size.
struct PooledObject {
    static void* operator new(std::size_t size) { return BlockPool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { BlockPool::Free(block, size); }
};

// A standard allocator over the pool, for the engine's lists.
template <class T>
struct PoolAllocator {
    using value_type = T;

    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n) { return static_cast<T*>(BlockPool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { BlockPool::Free(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const PoolAllocator<U>&) const noexcept
    {
        return false;
    }
};
