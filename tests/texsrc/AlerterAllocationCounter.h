#pragma once

namespace texsrctest {

// Counts the allocations of this test program made while it lives (every plain and array new passes through
// the counting operator new of AlerterAllocationCounter.cpp).
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    int Count() const;
};

} // namespace texsrctest
