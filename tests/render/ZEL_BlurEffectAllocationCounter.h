#pragma once

namespace blurtest {

// Counts the allocations of this test program made while it lives (every plain and array new passes through
// the counting operator new of ZEL_BlurEffectAllocationCounter.cpp).
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    int Count() const;
};

} // namespace blurtest
