// The player's global operator new and delete: the C runtime's heap, each block counted (archive/HeapCount.h), so
// that the player can report what its heap holds. A steady frame allocates nothing, so the count costs only where
// the player loads. Linked into the player's programs alone; the tests count through their own allocation counter.
#include "archive/HeapCount.h"

#include <cstdlib>
#include <new>

void* operator new(std::size_t size)
{
    if (void* block = std::malloc(size ? size : 1)) {
        HeapCounting::Held(block);
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    HeapCounting::Released(block);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    HeapCounting::Released(block);
    std::free(block);
}
