// Angles from a project or grown from a speed reach the sine and the rotation matrices reduced: ordinary angles
// give the very same numbers, huge ones a finite turn, infinite and NaN ones no turn at all.
#include "render/MathHelpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

bool Finite(const D3DXMATRIX& m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.m[i / 4][i % 4]))
            return false;
    return true;
}
bool Finite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST(AngleWrapTest, OrdinaryAnglesAreKeptBitForBit)
{
    for (float r : {0.0f, -0.0f, 1e-30f, 0.5f, -3.1415927f, 6.2831855f, 100.25f, -4000.75f, 62831.0f})
        EXPECT_TRUE(SameBits(WrapRadians(r), r)) << r;
    for (double r : {0.1, -7.25, 60000.5})
        EXPECT_EQ(WrapRadians(r), r) << r;
    for (float d : {0.0f, 45.0f, 359.0f, 720.5f, -3600000.0f})
        EXPECT_TRUE(SameBits(WrapGrowingDegrees(d), d)) << d;
    for (float d : {0.0f, 45.0f, 359.5f, -180.0f})
        EXPECT_TRUE(SameBits(WrapDegrees(d), d)) << d;
}

TEST(AngleWrapTest, HugeInfiniteAndNaNAnglesBecomeOrdinaryTurns)
{
    const struct {
        float angle;
        bool turnsByNothing;
    } cases[] = {
        {1e7f, false},   {-2e7f, false}, {3.4e38f, false}, {-3.4e38f, false}, {4294967295.0f, false},
        {kInf, true},    {-kInf, true},  {kNaN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const float r = WrapRadians(c.angle);
        EXPECT_TRUE(std::isfinite(r));
        EXPECT_LE(std::fabs(r), 6.2831855f);
        const float g = WrapGrowingDegrees(c.angle);
        EXPECT_TRUE(std::isfinite(g));
        EXPECT_LE(std::fabs(g), 360.0f);
        const float d = WrapDegrees(c.angle);
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_LT(std::fabs(d), 360.0f);
        if (c.turnsByNothing) {
            EXPECT_EQ(r, 0.0f);
            EXPECT_EQ(g, 0.0f);
            EXPECT_EQ(d, 0.0f);
        }
        EXPECT_TRUE(std::isfinite(std::sin(r)));
        EXPECT_TRUE(std::isfinite(std::cos(static_cast<double>(r))));
    }
    // Whole turns beyond the limit come back to the same turn.
    EXPECT_NEAR(WrapRadians(1e6 * 6.283185307179586 + 1.0), 1.0, 1e-6);
    EXPECT_NEAR(WrapGrowingDegrees(360.0f * 65536.0f + 90.0f), 90.0f, 1e-3f);
}

// The rotation helpers take degrees straight from the layers: a huge, infinite or NaN angle gives a finite matrix
// (no turn for the last two), and the random directions still take their one or two draws.
TEST(AngleWrapTest, RotationHelpersStayFiniteForAnyAngle)
{
    const D3DXVECTOR3 pivot(3.0f, 4.0f, 0.0f), axis(0.0f, 0.0f, 1.0f);
    D3DXMATRIX identityAbout;
    RotationAboutPointMatrix(&identityAbout, pivot, 0.0f, axis);
    for (float angle : {1e9f, -3e38f, 4294967295.0f, kInf, -kInf, kNaN}) {
        SCOPED_TRACE(angle);
        D3DXMATRIX m;
        RotationAboutPointMatrix(&m, pivot, angle, axis);
        EXPECT_TRUE(Finite(m));
        if (!std::isfinite(angle)) {
            EXPECT_EQ(std::memcmp(&m, &identityAbout, sizeof m), 0);
        }

        std::srand(7);
        D3DXVECTOR3 v;
        RandomDirectionInSector(&v, 2.0f, angle, angle + 10.0f);
        EXPECT_TRUE(Finite(v));
        EXPECT_NEAR(D3DXVec3Length(&v), 2.0f, 1e-4f);
        RandomDirectionInCone(&v, 2.0f, -angle, angle);
        EXPECT_TRUE(Finite(v));
        const int next = std::rand();
        std::srand(7);
        std::rand();
        std::rand();
        std::rand();
        EXPECT_EQ(next, std::rand()) << "three draws";
    }
}

// Ordinary angles turn exactly as before the reduction: the helpers' matrices for a few angles, bit for bit.
TEST(AngleWrapTest, RotationHelpersTurnOrdinaryAnglesUnchanged)
{
    const D3DXVECTOR3 pivot(3.0f, 4.0f, 0.0f), axis(0.0f, 0.0f, 1.0f);
    for (float angle : {0.0f, 30.0f, -135.0f, 359.0f, 7200.5f}) {
        SCOPED_TRACE(angle);
        D3DXMATRIX m, to, rotation, back;
        RotationAboutPointMatrix(&m, pivot, angle, axis);
        D3DXMatrixTranslation(&to, -pivot.x, -pivot.y, -pivot.z);
        D3DXMatrixRotationAxis(&rotation, &axis, angle * 2 * 3.1415927f / 360);
        D3DXMatrixTranslation(&back, pivot.x, pivot.y, pivot.z);
        const D3DXMATRIX expected = to * rotation * back;
        EXPECT_EQ(std::memcmp(&m, &expected, sizeof m), 0);
    }
}
