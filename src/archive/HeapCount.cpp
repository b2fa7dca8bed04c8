#include "archive/HeapCount.h"

#include <malloc.h>

#include <atomic>

namespace {
// Every thread allocates through the counting operator new (the picture decoder, the sound threads).
std::atomic<std::size_t> g_bytes{0};
std::atomic<std::size_t> g_blocks{0};
} // namespace

namespace HeapCounting {

void Held(void* block) noexcept
{
    g_bytes.fetch_add(_msize(block), std::memory_order_relaxed);
    g_blocks.fetch_add(1, std::memory_order_relaxed);
}

void Released(void* block) noexcept
{
    if (!block)
        return;
    g_bytes.fetch_sub(_msize(block), std::memory_order_relaxed);
    g_blocks.fetch_sub(1, std::memory_order_relaxed);
}

HeapCount Now() noexcept
{
    HeapCount count;
    count.bytes = g_bytes.load(std::memory_order_relaxed);
    count.blocks = g_blocks.load(std::memory_order_relaxed);
    return count;
}

} // namespace HeapCounting
