/*
 * Keeps the RGB floats in step with the hue, saturation and brightness parameters. The object
 * registers itself as a control on its own three members, so a setter that changes one of them
 * leads to OnChanged, which recomputes the floats. Set stores all three first and converts once.
 */
#include "params/SmartColorHSB.h"

#include <cmath>

SmartColorHSB::SmartColorHSB() : hue(0u), saturation(0u), brightness(0u)
{
    AttachToParams();
}

SmartColorHSB::SmartColorHSB(const SmartColorHSB& other)
    : MediaControl(), hue(0u), saturation(0u), brightness(0u)
{
    AttachToParams();
    // The RGB floats are derived again from the copied settings, not taken over from the other
    // object.
    Set(other.hue.value, other.saturation.value, other.brightness.value);
}

SmartColorHSB& SmartColorHSB::operator=(const SmartColorHSB& other)
{
    if (this != &other)
        Set(other.hue.value, other.saturation.value, other.brightness.value);
    return *this;
}

SmartColorHSB::~SmartColorHSB()
{
    // The parameters are members: leave their lists before they are destroyed and walk them.
    hue.RemoveControl(this);
    saturation.RemoveControl(this);
    brightness.RemoveControl(this);
}

void SmartColorHSB::AttachToParams()
{
    hue.AddControl(this);
    saturation.AddControl(this);
    brightness.AddControl(this);
}

void SmartColorHSB::Set(unsigned int hue_, unsigned int saturation_, unsigned int brightness_)
{
    hue.Assign(hue_);
    saturation.Assign(saturation_);
    brightness.Assign(brightness_);
    OnChanged(nullptr);
}

void SmartColorHSB::OnChanged(MediaControl*)
{
    valid = 1.0f;
    const float s = static_cast<float>(saturation.value) * 0.01f;
    const float v = static_cast<float>(brightness.value) * 0.01f;
    // Without saturation the hue has no effect: the colour is a grey of the given brightness.
    if (s == 0.0f) {
        red = green = blue = v;
        return;
    }
    // Hue 360 is red again.
    const float h = static_cast<float>(hue.value % 360u) / 60.0f;
    const int i = static_cast<int>(std::floor(h));
    // Position inside the 60 degree sector. Hue 90 at full saturation and brightness gives h 1.5,
    // sector 1 and f 0.5, so q is 0.5 and the colour is (0.5, 1, 0).
    const float f = h - static_cast<float>(i);
    const float p = (1.0f - s) * v;
    const float q = (1.0f - f * s) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    switch (i) {
    case 0: red = v; green = t; blue = p; break;
    case 1: red = q; green = v; blue = p; break;
    case 2: red = p; green = v; blue = t; break;
    case 3: red = p; green = q; blue = v; break;
    case 4: red = t; green = p; blue = v; break;
    default: red = v; green = p; blue = q; break;
    }
}
