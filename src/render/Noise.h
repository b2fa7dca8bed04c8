#pragma once
// Lattice and Perlin noise for noise transforms.
#include <cstdint>

// What a per-particle noise transform keeps; the caller multiplies the noise by the amplitude.
struct NoiseParams {
    double persistence = 0;
    double frequency = 0;
    double amplitude = 0;
    int32_t octaves = 0;
    int32_t offset = 0;
};

// Lattice hash in (-1, 1] of a 32-bit integer (wrapping arithmetic).
double LatticeNoise(int32_t n);

// Sum over octaves i of cosine-interpolated lattice noise at 2^i * t / scale, weighted persistence^i.
double PerlinNoise1D(int32_t octaves, double t, double scale, double persistence);
// Octaves of the smoothed lattice noise at (frequency * y + offset, frequency * x + offset), frequency doubling.
double PerlinNoise2D(const NoiseParams& params, double x, double y);
// Smoothed lattice noise in about [-1, 1], blended with 3t^2 - 2t^3 between the four cell corners.
double SmoothedNoise2D(double x, double y);
