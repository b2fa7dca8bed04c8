/*
 * Builds matrices and vectors for turning, scaling and scattering things in space. The random
 * directions share TurnAboutZ, the cone adding a second turn about Y, and each angle given in
 * degrees is converted to radians and passed through WrapRadians before D3DX sees it. The helpers
 * keep no state and return the pointer the caller passed, so calls can be nested.
 */
#include "render/MathHelpers.h"

#include "params/Random01.h"

#include <cmath>
#include <cstdlib>
#include <xmmintrin.h>

namespace {
constexpr float kPi = 3.1415927f;

void TurnAboutZ(D3DXVECTOR3* out, float length, float angleDegrees)
{
    D3DXMATRIX rotation;
    // The minus sign turns positive angles towards negative y: 90 degrees takes (length, 0, 0) to
    // (0, -length, 0), which is upwards where y grows down.
    D3DXMatrixRotationZ(&rotation, WrapRadians(angleDegrees * -kPi / 180));
    const D3DXVECTOR3 base(length, 0, 0);
    D3DXVec3TransformCoord(out, &base, &rotation);
}
} // namespace

D3DXMATRIX* RotationAboutPointMatrix(D3DXMATRIX* out, const D3DXVECTOR3& p, float angle, const D3DXVECTOR3& axis)
{
    D3DXMATRIX to, rotation, back;
    D3DXMatrixTranslation(&to, -p.x, -p.y, -p.z);
    D3DXMatrixRotationAxis(&rotation, &axis, WrapRadians(angle * 2 * kPi / 360));
    D3DXMatrixTranslation(&back, p.x, p.y, p.z);
    *out = to * rotation * back;
    return out;
}

D3DXMATRIX* ScalingAboutPointMatrix(D3DXMATRIX* out, const D3DXVECTOR3& p, float sx, float sy, float sz)
{
    D3DXMATRIX to, scaling, back;
    D3DXMatrixTranslation(&to, -p.x, -p.y, -p.z);
    D3DXMatrixScaling(&scaling, sx, sy, sz);
    D3DXMatrixTranslation(&back, p.x, p.y, p.z);
    *out = to * (scaling * back);
    return out;
}

D3DXVECTOR3* RandomDirectionInSector(D3DXVECTOR3* out, float length, float a, float b)
{
    TurnAboutZ(out, length, Random01() * (b - a) + a);
    return out;
}

D3DXVECTOR3* RandomDirectionInCone(D3DXVECTOR3* out, float length, float a, float b)
{
    const float spread = b - a;
    TurnAboutZ(out, length, Random01() * spread + a);
    // With a = 30 and b = 90 the spread is 60, so the second angle runs from -30 to 30, centred on
    // zero whatever a is.
    const float low = spread * -0.5f;
    const float angleY = Random01() * (spread * 0.5f - low) + low;
    D3DXMATRIX rotation;
    D3DXMatrixRotationY(&rotation, WrapRadians(angleY * kPi / 180));
    const D3DXVECTOR3 sector = *out;
    D3DXVec3TransformCoord(out, &sector, &rotation);
    return out;
}

D3DXMATRIX* RotationFromTo(D3DXVECTOR3 d1, D3DXVECTOR3 d2, D3DXMATRIX* out)
{
    // The directions are by-value copies, so normalising them in place leaves the caller's vectors
    // alone.
    D3DXVec3Normalize(&d1, &d1);
    D3DXVec3Normalize(&d2, &d2);
    return RotationFromToNormalized(out, d1, d2);
}

D3DXMATRIX* RotationFromToNormalized(D3DXMATRIX* out, const D3DXVECTOR3& d1, const D3DXVECTOR3& d2)
{
    D3DXMatrixIdentity(out);
    const float cx = d1.y * d2.z - d1.z * d2.y;
    const float cy = d1.z * d2.x - d1.x * d2.z;
    const float cz = d1.x * d2.y - d1.y * d2.x;
    const float m = std::sqrt(cx * cx + cy * cy + cz * cz);
    // The negated test also catches NaN; opposite directions have no cross product either and
    // leave the identity.
    if (!(m > 0))
        return out;
    const float c = d1.x * d2.x + d1.y * d2.y + d1.z * d2.z;
    const float s = std::copysign(m, cz);
    out->_11 = c;
    out->_12 = -s;
    out->_21 = s;
    out->_22 = c;
    return out;
}

int RoundToInt(float value)
{
    // In the default mode 2.5 gives 2 and 3.5 gives 4; NaN or a value outside the int range gives
    // INT_MIN.
    return _mm_cvtss_si32(_mm_set_ss(value));
}
