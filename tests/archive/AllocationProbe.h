#pragma once
#include <cstddef>

namespace archivetest {

// Records the largest single allocation made while it lives.
class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    std::size_t Largest() const;
};

} // namespace archivetest
