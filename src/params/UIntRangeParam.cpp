#include "params/UIntRangeParam.h"

#include <cstdint>
#include <cstdlib>

float UIntRangeParam::RandomSeconds() const
{
    unsigned int r = low.value;
    if (low.value < high.value) {
        // The span in 64 bits: the full range 0..0xFFFFFFFF has 2^32 values.
        const std::uint64_t span = static_cast<std::uint64_t>(high.value) - low.value + 1u;
        r = low.value + static_cast<unsigned int>(static_cast<std::uint64_t>(std::rand()) % span);
    }
    return static_cast<float>(static_cast<double>(r) * 0.01);
}
