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

} // namespace testsupport
