// The colour of a particle over its life.
#pragma once

#include "params/ColorParams.h"
#include "params/ZEL_SmartVector.h"

// An empty colour list is kept as read; whoever picks a colour from it treats it as white.
class ColorRampParam {
public:
    // White then black, mode 0, opacity 0 % (alpha 255).
    ColorRampParam();
    ColorRampParam(const ColorRampParam&) = default;
    ColorRampParam& operator=(const ColorRampParam&) = default;

    MediaParamT<int> mode{0};         // 0 first colour, 1 blend of the first two, 2 pick by life fraction
    MediaParamT<int> randomPhase{0};  // not 0: each particle takes a random point of the ramp
    ZEL_SmartVector<unsigned long> colours;
    UINTSclaleTo<unsigned char> opacity{0, kTransparencyScale, kTransparencyOffset};
};

class KR_IOF_Archive;

// Archive form (params/ParamArchive.cpp): version 1, int count and that many colours, mode, random phase and
// the opacity (read through its setter); a colour count of 0 leaves the list empty.
void ReadColorRampParam(KR_IOF_Archive& archive, ColorRampParam& ramp);
void WriteColorRampParam(KR_IOF_Archive& archive, const ColorRampParam& ramp);
