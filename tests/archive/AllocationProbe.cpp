/*
 * Backs the program's global allocation operators with malloc and free and notes the largest
 * request while a probe lives. Probes share two file-wide variables, so one at a time may live.
 */
#include "AllocationProbe.h"

#include <cstdlib>
#include <new>

namespace {
bool g_probing = false;
std::size_t g_largest = 0;
} // namespace

// Every plain and array allocation of this test program passes here.
void* operator new(std::size_t size)
{
    if (g_probing && size > g_largest)
        g_largest = size;
    // malloc(0) may return null, so a zero request takes one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace archivetest {

AllocationProbe::AllocationProbe()
{
    g_largest = 0;
    g_probing = true;
}

AllocationProbe::~AllocationProbe()
{
    g_probing = false;
}

std::size_t AllocationProbe::Largest() const
{
    return g_largest;
}

} // namespace archivetest
