#pragma once
// Counting the test program's allocations, to show that a steady frame allocates nothing.
#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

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

// Runs the frame warmUp times, then count times more, and expects those count frames to allocate nothing. A frame
// that takes an int is given its number, from 0 at the first warm-up frame.
template <class Frame>
void ExpectSteadyFramesAllocateNothing(Frame&& frame, int warmUp, int count)
{
    const auto run = [&frame](int number) {
        if constexpr (std::is_invocable_v<Frame&, int>)
            frame(number);
        else
            frame();
    };
    for (int number = 0; number < warmUp; ++number)
        run(number);
    int allocations = 0;
    std::size_t largest = 0;
    {
        AllocationCounter counter;
        for (int number = warmUp; number < warmUp + count; ++number)
            run(number);
        allocations = counter.Count();
        largest = counter.Largest();
    }
    EXPECT_EQ(allocations, 0) << "in " << count << " frames after " << warmUp << " to warm up; the largest took "
                              << largest << " bytes";
}

// The bytes that the program's plain and array new hold now, and the most they held since the peak was last reset.
std::size_t HeapBytes();
std::size_t PeakHeapBytes();
void ResetHeapPeak();

} // namespace testsupport
