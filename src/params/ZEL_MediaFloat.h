// A float setting that can be stepped by whole units.
#pragma once

#include "params/MediaParamT.h"

class ZEL_MediaFloat : public MediaParamT<float> {
public:
    ZEL_MediaFloat() : MediaParamT<float>(0.0f) {}
    explicit ZEL_MediaFloat(float v) : MediaParamT<float>(v) {}
    using MediaParamT<float>::operator=;

    // Direction 0 adds 1.0, direction 1 subtracts 1.0, any other does nothing; notifies only on a change.
    void Step(int direction, MediaControl* source) override;
};
