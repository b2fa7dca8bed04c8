#pragma once
// Matrix and direction helpers of the drawing code.
#include <d3dx9.h>

#include <cmath>

// Matrix compositions about a point, random emitter directions and rotations between directions.
// Row-vector convention (A * B applies A first); angles in degrees. Random draws use rand().

// a / b, or the fallback when b is 0 or the quotient is not finite (a divisor of no size, a value that is not a
// number).
inline float SafeRatio(float a, float b, float fallback = 0.0f)
{
    if (b == 0.0f)
        return fallback;
    const float q = a / b;
    return std::isfinite(q) ? q : fallback;
}

// Translation(-p) * RotationAxis(axis, angle) * Translation(p).
D3DXMATRIX* RotationAboutPointMatrix(D3DXMATRIX* out, const D3DXVECTOR3& point, float angleDegrees,
                                     const D3DXVECTOR3& axis);
// Translation(-p) * Scaling(sx, sy, sz) * Translation(p).
D3DXMATRIX* ScalingAboutPointMatrix(D3DXMATRIX* out, const D3DXVECTOR3& point, float sx, float sy, float sz);

// (length, 0, 0) turned about Z by minus an angle drawn uniformly in [a, b]. One rand() draw.
D3DXVECTOR3* RandomDirectionInSector(D3DXVECTOR3* out, float length, float a, float b);
// The sector direction, then turned about Y by an angle drawn in [-(b - a) / 2, (b - a) / 2]. Two draws.
D3DXVECTOR3* RandomDirectionInCone(D3DXVECTOR3* out, float length, float a, float b);

// A rotation about Z that turns d1 towards d2 as seen from their cross product's Z sign; identity when the
// directions are parallel (or degenerate). The directions are normalised first.
D3DXMATRIX* RotationFromTo(D3DXVECTOR3 d1, D3DXVECTOR3 d2, D3DXMATRIX* out);
D3DXMATRIX* RotationFromToNormalized(D3DXMATRIX* out, const D3DXVECTOR3& d1, const D3DXVECTOR3& d2);

// The same turn in (-360, 360) degrees. Wine's C runtime crashes on the sine of a huge angle, so an angle read
// from a project is reduced before it becomes a rotation; an infinite or NaN angle turns by nothing.
inline float WrapDegrees(float degrees)
{
    if (!std::isfinite(degrees))
        return 0.0f;
    return std::fmod(degrees, 360.0f);
}

// An angle from a project or one that grows with time, for the sine or a rotation: unchanged up to 10000 turns
// (far below where the sine fails, so ordinary angles give the very same result), brought back by whole turns
// beyond, and 0 when infinite or NaN. A phase advanced every frame is kept this way so that it stays precise.
inline double ReduceTurns(double angle, double turn)
{
    if (!std::isfinite(angle))
        return 0.0;
    if (std::fabs(angle) <= 10000.0 * turn)
        return angle;
    return std::fmod(angle, turn);
}
inline double WrapRadians(double radians)
{
    return ReduceTurns(radians, 6.283185307179586);
}
inline float WrapRadians(float radians)
{
    return static_cast<float>(ReduceTurns(radians, 6.283185307179586));
}
inline float WrapGrowingDegrees(float degrees)
{
    return static_cast<float>(ReduceTurns(degrees, 360.0));
}

// One step of dt of a body turning at a steady acceleration with timeLeft seconds of its turn to go: the
// acceleration acts for that time at most, so a step longer than what is left ends the turn on its new velocity
// and goes on at it. Returns the way travelled; the acceleration is dropped once a step goes past the turn's end.
inline D3DXVECTOR3 SteerStep(D3DXVECTOR3& velocity, D3DXVECTOR3& acceleration, float& timeLeft, float dt)
{
    const float turning = dt < timeLeft ? dt : (timeLeft > 0.0f ? timeLeft : 0.0f);
    const D3DXVECTOR3 way = velocity * dt + acceleration * (turning * (dt - 0.5f * turning));
    velocity += acceleration * turning;
    timeLeft -= dt;
    if (timeLeft < 0.0f) {
        acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        timeLeft = 0.0f;
    }
    return way;
}

// Rounds with the processor's current rounding mode (to nearest, ties to even, by default).
int RoundToInt(float value);
