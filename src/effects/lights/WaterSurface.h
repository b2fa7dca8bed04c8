#pragma once
// The water of the water ring light: a height field of nx x ny points simulated on the processor, drops that push
// it down at random places, and the vertices of its refracted and lit surface, drawn as one indexed triangle strip
// that spirals inwards. The simulation, the grid size, the indices and the vertex fill work without a device.
#include "archive/SafeRelease.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdint>
#include <vector>

// One entry of the refraction table: the refracted direction is (a N + L) x b, coloured by the entry.
struct WaterRefraction {
    float a = 0;
    float b = 0;
    std::uint32_t colour = 0;
};

// The vertex of the surface: position, normal, colour, texture coordinate (XYZ|NORMAL|DIFFUSE|TEX1, 36 bytes).
struct WaterVertex {
    static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(WaterVertex) == 36, "the surface's vertices are 36 bytes");

struct WaterGridSize {
    std::uint32_t columns = 4;
    std::uint32_t rows = 4;
};

// The grid for water of width x height: 128 x density columns, rows by the aspect and the row factor, both even and
// at least 4, at most 65536 points in all (the columns narrowed to fit). A width of 0 counts as square water.
WaterGridSize WaterGridFor(float width, float height, float rowFactor, float density);

// The strip's indices for an nx x ny grid (2 nx ny of them); any index outside the grid is 0.
void BuildWaterSpiral(std::uint32_t columns, std::uint32_t rows, std::vector<std::uint16_t>& indices);

class WaterSurface {
public:
    using RandomSource = int (*)();

    // 1 x 1 water on a 4 x 4 grid; rand() of the C runtime unless another source is given.
    explicit WaterSurface(RandomSource random = nullptr);
    WaterSurface(const WaterSurface&) = delete;
    WaterSurface& operator=(const WaterSurface&) = delete;

    // The process-wide refraction table, built on the first call: 512 entries for a signed index -256..255
    // (index + 256); -256..-1 repeat entry 0.
    static const std::vector<WaterRefraction>& BuildRefractionTable();

    // A flat grid for the size (WaterGridFor); the device buffers are made again when there is a device.
    void SetGrid(float width, float height, float rowFactor, float density);
    // Index and vertex buffers (managed pool) when missing: the first failing call's error, else 0.
    HRESULT CreateBuffers();
    void ReleaseBuffers();

    // One drop at a random inner point.
    void Drop();
    // Four simulation steps; then the vertex buffer, when there is one, is filled for the light position (the
    // error of a failed lock, else 0).
    HRESULT Step(const D3DXVECTOR3& light);
    // One simulation step.
    void Simulate();
    // The vertices of the current heights, vertexCount of them.
    void FillVertices(const D3DXVECTOR3& light, WaterVertex* out) const;
    // Draws the strip with the texture set on stage 0 by the caller.
    HRESULT Draw() const;

    float Height(std::uint32_t row, std::uint32_t column) const { return grid[row * columns + column].height; }
    float Velocity(std::uint32_t row, std::uint32_t column) const { return grid[row * columns + column].velocity; }

    float width = 1, height = 1;
    float stepFactor = 1.0f, dropStrength = 0.5f, damping = 0.99f, refractionDepth = 0.2f;
    std::uint32_t columns = 4, rows = 4;
    std::uint32_t vertexCount = 16, indexCount = 32;
    float lastSum = 0;
    SafeRelease<IDirect3DIndexBuffer9> indexBuffer;
    SafeRelease<IDirect3DVertexBuffer9> vertexBuffer;

private:
    struct Point {
        float height;
        float velocity;
    };
    int Random() const;

    RandomSource random;
    std::vector<Point> grid;
};
