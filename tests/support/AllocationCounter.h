#pragma once
// Counting the test program's allocations, to show that a steady frame allocates nothing.
#include <cstddef>

namespace testsupport {

// Counts the allocations of the test program made while it lives, and the largest of them. Every plain and array
// new of a test program passes through the counting operator new of AllocationCounter.cpp.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    int Count() const;
    std::size_t Largest() const;
};

// The bytes that the program's plain and array new hold now, and the most they held since the peak was last reset.
std::size_t HeapBytes();
std::size_t PeakHeapBytes();
void ResetHeapPeak();

} // namespace testsupport
