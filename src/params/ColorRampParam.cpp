/*
 * Fills a new ramp with two colours, notifying after each.
 */
#include "params/ColorRampParam.h"

ColorRampParam::ColorRampParam()
{
    for (unsigned long c : {0xFFFFFFul, 0x000000ul}) {
        colours.value.push_back(c);
        colours.NotifyChanged(nullptr);
    }
}
