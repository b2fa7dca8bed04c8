#pragma once

namespace soundtest {

// Counts the allocations of this test program made while it lives (every plain and array new passes through the
// counting operator new of SoundAllocationCounter.cpp).
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    int Count() const;
};

} // namespace soundtest
