/*
 * Pins the numeric behaviour of the noise functions, the rounding helper and the matrix and
 * direction helpers. The noise tests build on one another: the integer hash comes first, the
 * one-dimensional sum is checked against it, and the two-dimensional sum against the smoothed
 * noise. Matrices are judged by their rows or by where they send points. The random directions
 * draw from std::rand, so their tests seed it themselves, and the order and number of draws belong
 * to the expected result.
 */
#include "render/MathHelpers.h"
#include "render/Noise.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xmmintrin.h>

TEST(NoiseTest, LatticeHashValues)
{
    const struct {
        int32_t n;
        double value;
    } cases[] = {
        {0, -0.2817909838631749},     {1, -0.2263730512931943},      {2, 0.29363288078457117},
        {-1, 0.9001262886449695},     {57, 0.20434398483484983},     {58, 0.22372510377317667},
        {-57, -0.16047355998307467},  {12345, -0.8928926484659314},  {2147483647, 0.9001262886449695},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LatticeNoise(c.n), c.value) << c.n;
}

TEST(NoiseTest, PerlinNoise1DValues)
{
    // Octave i samples at 2 to the power i times the base frequency with persistence to the power
    // i as its weight, and neighbouring points are blended with a cosine weight. For t = -0.75
    // octave 0 has the fraction -0.75 and weight 0.854 between points 0 and 1, about -0.2345;
    // octave 1 at -1.5 takes the mean of points -1 and 0, 0.3092, times 0.5. The sum is about
    // -0.0799. With zero or negative octaves the sum stays 0.
    const struct {
        int octaves;
        double t, scale, persistence, value;
    } cases[] = {
        {1, 0, 1, 0.5, -0.2817909838631749},
        {3, 0, 1, 0.5, -0.2817909838631749 * (1 + 0.5 + 0.25)}, // every octave at the lattice point 0
        {1, 0.5, 1, 0.5, -0.25408201693519517},
        {4, 1.3, 2, 0.6, -0.46996683487600915},
        {2, -0.75, 1, 0.5, -0.07990499959758476}, // truncation toward zero: the pair (0, 1)
        {0, 5, 1, 0.5, 0},
        {-3, 5, 1, 0.5, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PerlinNoise1D(c.octaves, c.t, c.scale, c.persistence), c.value, 1e-12)
            << c.octaves << " octaves at " << c.t;
}

TEST(NoiseTest, PerlinNoise1DIsContinuousAtLatticePoints)
{
    // At non-negative lattice points (truncation makes the pairs of negative inputs differ from flooring).
    for (int k = 0; k <= 4; ++k) {
        const double at = PerlinNoise1D(1, k, 1, 0.5);
        EXPECT_DOUBLE_EQ(at, LatticeNoise(k));
        EXPECT_NEAR(PerlinNoise1D(1, k + 1e-7, 1, 0.5), at, 1e-6) << k;
        if (k > 0) {
            EXPECT_NEAR(PerlinNoise1D(1, k - 1e-7, 1, 0.5), at, 1e-6) << k;
        }
    }
    EXPECT_DOUBLE_EQ(PerlinNoise1D(1, -3, 1, 0.5), LatticeNoise(-3));
}

TEST(NoiseTest, SmoothedNoise2DValues)
{
    const struct {
        double x, y, value;
    } cases[] = {
        {0, 0, 0.007429826073348522}, // at a lattice point: the smoothed lattice value itself
        {3, 5, -0.25226922053843737},
        {0.25, 0.75, 0.08851457446326094},
        {10.5, -2.25, 0.05775634240126237},
        {-1.5, 0.5, 0.0729172327555716},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SmoothedNoise2D(c.x, c.y), c.value, 1e-12) << c.x << ", " << c.y;
}

TEST(NoiseTest, PerlinNoise2DExchangesTheCoordinates)
{
    // The first two cases differ only in the order of 2 and 7 and yield different values, so a
    // dropped exchange could not pass unnoticed. A fourth field of 0 gives 0, and with 1 the
    // result below is a single SmoothedNoise2D sample.
    const struct {
        NoiseParams params;
        double x, y, value;
    } cases[] = {
        {{0.5, 0.1, 99, 3, 0}, 2, 7, -0.1724006186104566},
        {{0.5, 0.1, 99, 3, 0}, 7, 2, 0.10120885882346332},
        {{0.7, 0.05, 1, 4, 10}, 33, -12, 0.7217973528623527},
        {{0.5, 1, 1, 0, 0}, 1, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PerlinNoise2D(c.params, c.x, c.y), c.value, 1e-12) << c.x << ", " << c.y;
    const NoiseParams one{0.5, 1, 1, 1, 0};
    EXPECT_DOUBLE_EQ(PerlinNoise2D(one, 0.25, 0.75), SmoothedNoise2D(0.75, 0.25));
}

TEST(RoundToIntTest, TiesGoToEvenInTheDefaultMode)
{
    const struct {
        float value;
        int rounded;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0}, {1.5f, 2},
                 {2.4999f, 2}, {2.5001f, 3}, {-0.4f, 0}, {1e6f + 0.5f, 1000000}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundToInt(c.value), c.rounded) << c.value;
}

TEST(RoundToIntTest, FollowsTheCurrentRoundingMode)
{
    const unsigned int saved = _MM_GET_ROUNDING_MODE();
    // A plain cast would truncate -2.2 to -2, while rounding down gives -3. The mode belongs to
    // the thread and outlives the test, so it has to be put back; the checks in between are EXPECT
    // ones, which do not return early.
    _MM_SET_ROUNDING_MODE(_MM_ROUND_DOWN);
    EXPECT_EQ(RoundToInt(2.7f), 2);
    EXPECT_EQ(RoundToInt(-2.2f), -3);
    _MM_SET_ROUNDING_MODE(saved);
}

namespace {
void ExpectRows(const D3DXMATRIX& m, const float (&rows)[2][4], const char* what)
{
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-6f) << what << " row " << r << " col " << c;
    EXPECT_EQ(m._33, 1.0f);
    EXPECT_EQ(m._44, 1.0f);
    EXPECT_EQ(m._31, 0.0f);
    EXPECT_EQ(m._43, 0.0f);
}
} // namespace

TEST(RotationFromToTest, RotatesAboutZWithTheSignOfTheCrossProductsZ)
{
    const float s = std::sqrt(0.5f);
    // D3DX puts row vectors on the left, so a row is the image of an axis: for the case "x to y",
    // X goes to (0, -1, 0) and Y to (1, 0, 0). Equal, opposite and zero vectors have a zero cross
    // product and yield the identity.
    const struct {
        D3DXVECTOR3 d1, d2;
        float rows[2][4];
        const char* what;
    } cases[] = {
        {{1, 0, 0}, {1, 0, 0}, {{1, 0, 0, 0}, {0, 1, 0, 0}}, "equal"},
        {{1, 0, 0}, {-1, 0, 0}, {{1, 0, 0, 0}, {0, 1, 0, 0}}, "opposite"},
        {{0, 0, 0}, {0, 1, 0}, {{1, 0, 0, 0}, {0, 1, 0, 0}}, "zero"},
        {{1, 0, 0}, {0, 1, 0}, {{0, -1, 0, 0}, {1, 0, 0, 0}}, "x to y"},
        {{0, 1, 0}, {1, 0, 0}, {{0, 1, 0, 0}, {-1, 0, 0, 0}}, "y to x"},
        {{1, 0, 0}, {s, s, 0}, {{s, -s, 0, 0}, {s, s, 0, 0}}, "45 degrees"},
        // a cross product along Y only: the sign of its zero Z is positive
        {{1, 0, 0}, {0, 0, 1}, {{0, -1, 0, 0}, {1, 0, 0, 0}}, "x to z"},
    };
    for (const auto& c : cases) {
        D3DXMATRIX m;
        RotationFromToNormalized(&m, c.d1, c.d2);
        ExpectRows(m, c.rows, c.what);
    }
    D3DXMATRIX m;
    RotationFromTo(D3DXVECTOR3(5, 0, 0), D3DXVECTOR3(0, 3, 0), &m);
    ExpectRows(m, cases[3].rows, "normalised first");
}

TEST(MathHelpersTest, RotationAndScalingAboutAPoint)
{
    D3DXMATRIX m;
    const D3DXVECTOR3 p(10, 20, 0), z(0, 0, 1);
    RotationAboutPointMatrix(&m, p, 90, z);
    D3DXVECTOR3 out;
    const D3DXVECTOR3 a(11, 20, 0);
    D3DXVec3TransformCoord(&out, &p, &m);
    EXPECT_NEAR(out.x, 10, 1e-4f);
    EXPECT_NEAR(out.y, 20, 1e-4f);
    D3DXVec3TransformCoord(&out, &a, &m);
    EXPECT_NEAR(out.x, 10, 1e-4f); // (1, 0) about the point by +90 degrees about Z
    EXPECT_NEAR(out.y, 21, 1e-4f);

    ScalingAboutPointMatrix(&m, p, 2, 3, 1);
    D3DXVec3TransformCoord(&out, &a, &m);
    EXPECT_NEAR(out.x, 12, 1e-4f);
    EXPECT_NEAR(out.y, 20, 1e-4f);
    const D3DXVECTOR3 b(10, 21, 0);
    D3DXVec3TransformCoord(&out, &b, &m);
    EXPECT_NEAR(out.y, 23, 1e-4f);
}

TEST(MathHelpersTest, RandomDirectionsInSectorAndCone)
{
    std::srand(7);
    D3DXVECTOR3 v;
    for (int i = 0; i < 20; ++i) {
        // With both limits at 90 the random draw has no effect, which exposes the sign convention:
        // an angle t points to (cos t, -sin t).
        RandomDirectionInSector(&v, 3, 90, 90);
        EXPECT_NEAR(v.x, 0, 1e-5f);
        EXPECT_NEAR(v.y, -3, 1e-5f);
        EXPECT_NEAR(v.z, 0, 1e-5f);
    }
    // Angles drawn in [0, 90]: the direction stays in the quadrant x >= 0, y <= 0 and keeps its length.
    for (int i = 0; i < 200; ++i) {
        RandomDirectionInSector(&v, 2, 0, 90);
        EXPECT_GE(v.x, -1e-5f);
        EXPECT_LE(v.y, 1e-5f);
        EXPECT_NEAR(D3DXVec3Length(&v), 2, 1e-4f);
    }
    // A cone of spread 60 about the X axis: the angle from X is at most sqrt(2) * 30 degrees, both Z signs occur.
    bool positiveZ = false, negativeZ = false;
    for (int i = 0; i < 200; ++i) {
        RandomDirectionInCone(&v, 1, -30, 30);
        EXPECT_NEAR(D3DXVec3Length(&v), 1, 1e-4f);
        // Both turns are at most 30 degrees, so x is at least cos 30 * cos 30 = 0.75; the bound
        // cos 43 is about 0.731.
        EXPECT_GE(v.x, std::cos(43.0f * 3.1415927f / 180));
        positiveZ |= v.z > 0.05f;
        negativeZ |= v.z < -0.05f;
    }
    EXPECT_TRUE(positiveZ && negativeZ);
    // Both draws replay after srand with the same seed; the cone uses exactly two.
    std::srand(11);
    D3DXVECTOR3 first;
    RandomDirectionInCone(&first, 1, 10, 50);
    const int next = std::rand();
    std::srand(11);
    RandomDirectionInCone(&v, 1, 10, 50);
    EXPECT_EQ(v, first);
    EXPECT_EQ(std::rand(), next);
}

TEST(MathHelpersTest, ConeDirectionFromKnownDraws)
{
    // Replays the two draws of the cone by hand: Z turn by minus the first angle, Y turn by the second.
    std::srand(3);
    // The two declarators are evaluated in order, so r1 receives the first draw. 32767 is RAND_MAX
    // in the Microsoft runtime, which makes the range 0 to 1.
    const float r1 = static_cast<float>(std::rand() / 32767.0), r2 = static_cast<float>(std::rand() / 32767.0);
    const float a = 20, b = 80, spread = b - a;
    const float angleZ = (r1 * spread + a) * -3.1415927f / 180;
    // The second turn is centred on zero and depends only on the spread: here 60 wide, it runs
    // from -30 to 30 degrees, while the first runs from -20 to -80.
    const float angleY = (r2 * spread - spread * 0.5f) * 3.1415927f / 180;
    const D3DXVECTOR3 expected(std::cos(angleZ) * std::cos(angleY) * 4, std::sin(angleZ) * 4,
                               -std::cos(angleZ) * std::sin(angleY) * 4);
    std::srand(3);
    D3DXVECTOR3 v;
    RandomDirectionInCone(&v, 4, a, b);
    EXPECT_NEAR(v.x, expected.x, 1e-4f);
    EXPECT_NEAR(v.y, expected.y, 1e-4f);
    EXPECT_NEAR(v.z, expected.z, 1e-4f);
}
