/*
 * Keeps a rotation matrix and two rotated axes in step with an angle in whole degrees, and draws
 * random directions around such an angle. The callback bound in both constructors reruns
 * UpdateVectors after a change through the setter.
 */
#include "params/MediaDirection.h"

#include "params/Random01.h"
#include "render/MathHelpers.h"

#include <cstdlib>

MediaDirection::MediaDirection(unsigned int degrees)
    : MediaParamT<unsigned int>(degrees), callback(this, this, &MediaDirection::UpdateVectors)
{
    // Binding the callback does not call it, so the first vectors are computed here.
    UpdateVectors();
}

MediaDirection::MediaDirection(const MediaDirection& other)
    : MediaParamT<unsigned int>(other), callback(this, this, &MediaDirection::UpdateVectors)
{
    UpdateVectors();
}

MediaDirection& MediaDirection::operator=(const MediaDirection& other)
{
    // SetValue answers false for equal degrees and then notifies nobody, so the vectors are
    // rebuilt by hand.
    if (this != &other && !SetValue(other.value))
        UpdateVectors();
    return *this;
}

void MediaDirection::UpdateVectors()
{
    // The remainder: the same turn, and no sine of a huge angle (which crashes Wine's C runtime).
    D3DXMatrixRotationZ(&rotation, static_cast<float>(value % 360u) * 3.1415927f / 180.0f);
    const D3DXVECTOR4 unitX(1.0f, 0.0f, 0.0f, 0.0f);
    const D3DXVECTOR4 unitY(0.0f, 1.0f, 0.0f, 0.0f);
    D3DXVec4Transform(&axisX, &unitX, &rotation);
    D3DXVec4Transform(&axisY, &unitY, &rotation);
}

D3DXVECTOR3 MediaSector::RandomDirection() const
{
    const float s = static_cast<float>(spread.value);
    const float u = Random01();
    const float offset = u * (s - (-s)) + (-s);
    // With value 90, spread 30 and u = 0.25, offset is -15 and the angle 360 - 75 = 285 degrees, a
    // turn by -75.
    const float angle = WrapRadians((360.0f - (static_cast<float>(value % 360u) + offset)) * 3.1415927f / 180.0f);
    D3DXMATRIX rot;
    D3DXMatrixRotationZ(&rot, angle);
    const D3DXVECTOR3 unitX(1.0f, 0.0f, 0.0f);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &unitX, &rot);
    return out;
}
