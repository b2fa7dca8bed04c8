/*
 * Moves the setting up or down by one through SetValue, passing the source along.
 */
#include "params/ZEL_MediaFloat.h"

void ZEL_MediaFloat::Step(int direction, MediaControl* source)
{
    float next = value;
    if (direction == 0)
        next += 1.0f;
    else if (direction == 1)
        next -= 1.0f;
    else
        return;
    SetValue(next, source);
}
