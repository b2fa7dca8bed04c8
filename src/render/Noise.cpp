/*
 * Produces repeatable pseudo-random curves and surfaces from an integer hash, with no tables or
 * stored state. The one-dimensional sum blends two neighbouring lattice values by a cosine; the
 * two-dimensional one first averages each lattice point with its neighbours, then blends four cell
 * corners. Both add octaves of doubling frequency, and the same input gives the same noise.
 */
#include "render/Noise.h"

#include <cmath>

namespace {

// Squares and multiplies along the exponent's bits: 5 is binary 101, so the result takes base and
// base^4. An exponent of 0 gives 1.
double IntegerPower(double base, int exponent)
{
    double result = 1;
    while (exponent > 0) {
        if (exponent & 1)
            result *= base;
        base *= base;
        exponent >>= 1;
    }
    return result;
}

double Smooth(double t)
{
    return 3 * t * t - 2 * t * t * t;
}

} // namespace

double LatticeNoise(int32_t value)
{
    // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined.
    uint32_t n = static_cast<uint32_t>(value);
    n ^= n << 13;
    // The mask leaves 31 bits, so dividing by 2^30 gives a value from 0 to just under 2.
    const uint32_t h = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7fffffffu;
    return 1.0 - static_cast<double>(h) / 1073741824.0;
}

double PerlinNoise1D(int32_t octaves, double t, double scale, double persistence)
{
    double sum = 0;
    for (int i = 0; i < octaves; ++i) {
        const double frequency = IntegerPower(2, i);
        const double amplitude = IntegerPower(persistence, i);
        const double x = frequency * t / scale;
        const int32_t ix = static_cast<int32_t>(x);
        const double frac = x - ix;
        const double left = LatticeNoise(ix);
        const double right = LatticeNoise(static_cast<int32_t>(static_cast<uint32_t>(ix) + 1u));
        // The weight is 0 at the left point, 0.5 halfway and 1 at the right, with a level slope at
        // both ends.
        const double w = (1 - std::cos(frac * 3.1415927)) * 0.5;
        sum += (left * (1 - w) + right * w) * amplitude;
    }
    return sum;
}

double SmoothedNoise2D(double x, double y)
{
    const int32_t i = static_cast<int32_t>(x);
    const int32_t j = static_cast<int32_t>(y);
    const double fx = x - i;
    const double fy = y - j;
    // The sixteen lattice values around the cell, N[dj][di] for i - 1 .. i + 2 and j - 1 .. j + 2.
    double N[4][4];
    // Four 3 x 3 averages would need 36 hashes; sharing this block takes 16. Rows lie 57 apart in
    // the hash input, so (i + 57, j) and (i, j + 1) have the same value.
    for (int dj = 0; dj < 4; ++dj)
        for (int di = 0; di < 4; ++di)
            N[dj][di] = LatticeNoise(static_cast<int32_t>(static_cast<uint32_t>(i + di - 1) +
                                                          57u * static_cast<uint32_t>(j + dj - 1)));
    auto S = [&N](int di, int dj) { // smoothed value at (i + di, j + dj), di and dj in 0..1
        const int c = di + 1, r = dj + 1;
        // The weights add up to 1 (4/16 + 4/8 + 1/4), so averaging cannot leave the hash's range.
        return (N[r - 1][c - 1] + N[r - 1][c + 1] + N[r + 1][c - 1] + N[r + 1][c + 1]) / 16 +
               (N[r][c - 1] + N[r][c + 1] + N[r - 1][c] + N[r + 1][c]) / 8 + N[r][c] / 4;
    };
    // The two weights add up to 1: fx = 0.25 gives 0.84375 and 0.15625.
    const double hx0 = Smooth(1 - fx), hx1 = Smooth(fx);
    const double bottom = S(0, 0) * hx0 + S(1, 0) * hx1;
    const double top = S(0, 1) * hx0 + S(1, 1) * hx1;
    return bottom * Smooth(1 - fy) + top * Smooth(fy);
}

double PerlinNoise2D(const NoiseParams& params, double x, double y)
{
    double sum = 0;
    double amplitude = 1;
    double frequency = params.frequency;
    const double offset = params.offset;
    for (int i = 0; i < params.octaves; ++i) {
        sum += SmoothedNoise2D(frequency * y + offset, frequency * x + offset) * amplitude;
        frequency *= 2;
        amplitude *= params.persistence;
    }
    return sum;
}
