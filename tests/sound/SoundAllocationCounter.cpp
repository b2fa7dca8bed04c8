/*
 * Replaces the program's global operator new and delete with malloc and free, and counts
 * allocations while g_counting is set.
 */
#include "SoundAllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
bool g_counting = false;
int g_count = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (g_counting)
        ++g_count;
    // malloc(0) may return null, which would be taken for exhaustion here.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace soundtest {

AllocationCounter::AllocationCounter()
{
    g_count = 0;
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

} // namespace soundtest
