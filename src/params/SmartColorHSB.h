// A colour set as hue, saturation and brightness and also held as RGB floats.
#pragma once

#include "params/MediaParamT.h"

// The object observes its own three parameters and converts to RGB on every change through their setters.
class SmartColorHSB : public MediaControl {
public:
    SmartColorHSB();
    SmartColorHSB(const SmartColorHSB& other);
    SmartColorHSB& operator=(const SmartColorHSB& other);
    ~SmartColorHSB() override;

    // Stores the three values directly (each undo snapshot follows) and converts once.
    void Set(unsigned int hue_, unsigned int saturation_, unsigned int brightness_);
    // The conversion: hue in degrees (taken modulo 360), saturation and brightness in percent.
    void OnChanged(MediaControl* source) override;

    MediaParamT<unsigned int> hue;
    MediaParamT<unsigned int> saturation;
    MediaParamT<unsigned int> brightness;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float valid = 0.0f;  // 1.0 after every conversion; archived with the colour

private:
    void AttachToParams();
};

class KR_IOF_Archive;

// Archive form (params/ParamArchive.cpp): hue, saturation and brightness as unsigned values, then red, green,
// blue and valid as floats, all stored directly.
void ReadSmartColorHSB(KR_IOF_Archive& archive, SmartColorHSB& colour);
void WriteSmartColorHSB(KR_IOF_Archive& archive, const SmartColorHSB& colour);
