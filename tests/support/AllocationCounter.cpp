/*
 * Replaces the program's global new and delete so that tests can measure heap use. Blocks are
 * reported to HeapCounting, which keeps the bytes held now, and the highest total seen is kept
 * here. While an AllocationCounter lives, calls to new are also counted; its results sit in
 * globals, so a second counter restarts the first one's count.
 */
#include "AllocationCounter.h"

#include "archive/HeapCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
bool g_counting = false;
int g_count = 0;
std::size_t g_largest = 0;
// Every thread allocates through here (the picture decoder, the sound threads).
std::atomic<std::size_t> g_peak{0};

void Held(void* p)
{
    HeapCounting::Held(p);
    const std::size_t now = HeapCounting::Now().bytes;
    // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
    // value.
    for (std::size_t peak = g_peak; now > peak && !g_peak.compare_exchange_weak(peak, now);) {
    }
}

void Released(void* p)
{
    HeapCounting::Released(p);
}
} // namespace

void* operator new(std::size_t size)
{
    if (g_counting) {
        ++g_count;
        if (size > g_largest)
            g_largest = size;
    }
    // A request for 0 bytes must still yield a non-null pointer.
    if (void* p = std::malloc(size ? size : 1)) {
        Held(p);
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    Released(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Released(p);
    std::free(p);
}

namespace testsupport {

AllocationCounter::AllocationCounter()
{
    g_count = 0;
    g_largest = 0;
    g_counting = true;
}

AllocationCounter::~AllocationCounter()
{
    g_counting = false;
}

int AllocationCounter::Count() const
{
    return g_count;
}

std::size_t AllocationCounter::Largest() const
{
    return g_largest;
}

std::size_t HeapBytes()
{
    return HeapCounting::Now().bytes;
}

std::size_t PeakHeapBytes()
{
    return g_peak;
}

void ResetHeapPeak()
{
    g_peak = HeapCounting::Now().bytes;
}

} // namespace testsupport
