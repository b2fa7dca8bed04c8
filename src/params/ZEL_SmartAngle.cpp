/*
 * Keeps the radians, rotation and direction derived from a whole-degree value, through a callback
 * bound to this object.
 */
#include "params/ZEL_SmartAngle.h"

ZEL_SmartAngle::ZEL_SmartAngle(unsigned int degrees)
    : MediaParamT<unsigned int>(degrees), callback(this, this, &ZEL_SmartAngle::UpdateVectors)
{
    UpdateVectors();
}

ZEL_SmartAngle::ZEL_SmartAngle(const ZEL_SmartAngle& other)
    : MediaParamT<unsigned int>(other), callback(this, this, &ZEL_SmartAngle::UpdateVectors)
{
    UpdateVectors();
}

ZEL_SmartAngle& ZEL_SmartAngle::operator=(const ZEL_SmartAngle& other)
{
    // SetValue answers false for an equal value; the vectors are then computed here directly.
    if (this != &other && !SetValue(other.value))
        UpdateVectors();
    return *this;
}

void ZEL_SmartAngle::UpdateVectors()
{
    const float turned = static_cast<float>(value % 360u) * 3.1415927f / 180.0f;
    // 90 degrees gives about 4.712, so direction becomes (0, -1, 0, 0).
    radians = 6.2831855f - turned;
    D3DXMatrixRotationZ(&rotation, radians);
    const D3DXVECTOR4 unitX(1.0f, 0.0f, 0.0f, 0.0f);
    D3DXVec4Transform(&direction, &unitX, &rotation);
}
