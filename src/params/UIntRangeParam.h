// A random range of durations in hundredths of a second.
#pragma once

#include "params/MediaParamT.h"

class UIntRangeParam {
public:
    UIntRangeParam() = default;
    UIntRangeParam(unsigned int low_, unsigned int high_) : low(low_), high(high_) {}

    // A random duration in seconds from low to high (both included); low when high <= low.
    float RandomSeconds() const;

    MediaParamT<unsigned int> low;
    MediaParamT<unsigned int> high;
};
