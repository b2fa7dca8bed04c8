/*
 * Simulates a height field and turns it into a refracting, lit triangle strip. SetGrid sizes the
 * field and makes the buffers, Drop pushes velocities down, Step runs Simulate four times and
 * writes the vertices through FillVertices, and Draw submits the strip. The index buffer is filled
 * once per grid, while the vertex buffer has no content until the first successful Step. Heights
 * and velocities live in grid, so the simulation goes on without a device.
 */
#include "effects/lights/WaterSurface.h"

#include "render/MathHelpers.h"
#include "render/RenderGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint32_t kMaxPoints = 65536; // 16-bit indices
constexpr std::uint32_t kMinSide = 4;

// Cuts a side to a whole even number from 4 to largest: 131.7 becomes 130. The callers pass 65536
// / 4 as largest, which leaves room for the other side to be at least 4.
std::uint32_t EvenSide(double value, std::uint32_t largest)
{
    // NaN and negative values give the smallest side; the cast never sees a value beyond the range.
    const double clamped = value >= kMinSide ? std::min(value, static_cast<double>(largest)) : kMinSide;
    return std::max(static_cast<std::uint32_t>(clamped) & ~1u, kMinSide);
}

std::vector<WaterRefraction> MakeRefractionTable()
{
    std::vector<WaterRefraction> table(512);
    for (int i = 0; i < 256; ++i) {
        // The cosine stays below 1, so s1 is above 0 and neither quotient divides by zero. As s1 /
        // s2 is 1.333 throughout, b is about -0.75 in every entry; its minus sign turns the ray
        // away from the light, down into the water.
        const double c1 = i / 256.0;
        const double s1 = std::sin(std::acos(c1));
        const double s2 = s1 / 1.333;
        const double c2 = std::cos(std::asin(s2));
        WaterRefraction& entry = table[256 + i];
        entry.a = static_cast<float>(c2 * (s1 / s2) - c1);
        entry.b = static_cast<float>(-(s2 / s1));
        // The top byte of the 24-bit cube moves into the colour's alpha, and red, green and blue
        // stay 0. For i = 128, 127 cubed is 0x1F417F, giving alpha 0x1F; i = 0 gives 0xFD and i =
        // 255 gives 0.
        const std::uint32_t cube = static_cast<std::uint32_t>((255 - i) * (255 - i) * (255 - i));
        entry.colour = (cube & 0xFFFF0000u) << 8;
    }
    std::fill(table.begin(), table.begin() + 256, table[256]);
    return table;
}

} // namespace

const std::vector<WaterRefraction>& WaterSurface::BuildRefractionTable()
{
    static const std::vector<WaterRefraction> table = MakeRefractionTable();
    return table;
}

WaterGridSize WaterGridFor(float width, float height, float rowFactor, float density)
{
    WaterGridSize size;
    size.columns = EvenSide(static_cast<double>(density) * 128.0, kMaxPoints / kMinSide);
    const double aspect = width > 0 ? static_cast<double>(height) / width : 1.0;
    size.rows = EvenSide(aspect * size.columns * rowFactor, kMaxPoints / kMinSide);
    // Only the columns give way. At 1920 x 1080 with density 4 and row factor 1, 512 x 288 is too
    // many points; 65536 / 288 = 227 becomes 226 columns, or 65088 points.
    if (static_cast<std::uint64_t>(size.columns) * size.rows > kMaxPoints)
        size.columns = EvenSide(kMaxPoints / size.rows, kMaxPoints / kMinSide);
    return size;
}

// Winds one strip inwards, ring by ring, pairing the points of the outer edge with those one step
// further in. On a 4 x 4 grid the top gives 0 4 1 5 2 6 3 7, the right side 7 6 11 10 15 14, the
// bottom 14 10 13 9 12 8 and the left side 8 9 4 5; the next ring starts with 5 9.
void BuildWaterSpiral(std::uint32_t nx, std::uint32_t ny, std::vector<std::uint16_t>& indices)
{
    const std::int64_t vertexCount = static_cast<std::int64_t>(nx) * ny;
    const std::size_t count = static_cast<std::size_t>(vertexCount * 2);
    indices.assign(count, 0);
    std::size_t n = 0;
    auto emit = [&](std::int64_t index) {
        // Surplus indices are dropped, so the last ring cannot write past the end of the buffer.
        if (n < count)
            indices[n++] = index >= 0 && index < vertexCount ? static_cast<std::uint16_t>(index) : 0;
    };
    const std::int64_t w = nx;
    std::int64_t c = nx, d = ny, e = 0, g = 0;
    while (n < count) {
        const std::size_t before = n;
        std::int64_t h = g + 1;
        for (std::int64_t k = 0; k < c; ++k, ++e) {
            emit(e + w * g);
            emit(e + w * h);
        }
        for (std::int64_t k = 0; k < d - 1; ++k, ++h) {
            emit(h * w + e - 1);
            emit(h * w + e - 2);
        }
        e -= 2;
        g = h - 2;
        for (std::int64_t k = 0; k < c - 1; ++k, --e) {
            emit(e + (h - 1) * w);
            emit(e + g * w);
        }
        for (std::int64_t k = 0; k < d - 2; ++k, --g) {
            emit(g * w + e + 1);
            emit(g * w + e + 2);
        }
        // The next ring loses one point on each side, so both lengths shrink by 2 and its corner
        // moves one point right and down.
        d -= 2;
        c -= 2;
        e += 2;
        g += 1;
        if (n == before)
            break; // the spiral has closed; the rest stays 0
    }
}

// The 16 points match the default 4 x 4 counts in the header, so the surface can be stepped before
// SetGrid.
WaterSurface::WaterSurface(RandomSource random_) : random(random_ ? random_ : &std::rand), grid(16, Point{0, 0}) {}

int WaterSurface::Random() const
{
    return random();
}

void WaterSurface::SetGrid(float width_, float height_, float rowFactor, float density)
{
    const WaterGridSize size = WaterGridFor(width_, height_, rowFactor, density);
    columns = size.columns;
    rows = size.rows;
    vertexCount = columns * rows;
    indexCount = vertexCount * 2;
    // A size of 0 or less becomes 1 because FillVertices divides by both.
    width = width_ > 0 ? width_ : 1.0f;
    height = height_ > 0 ? height_ : 1.0f;
    grid.assign(vertexCount, Point{0, 0});
    // CreateBuffers only makes what is missing, so buffers of the old size must go first. Its
    // result is not passed on here; without buffers Step skips the vertices and Draw returns an
    // error.
    ReleaseBuffers();
    if (CurrentDevice)
        CreateBuffers();
}

HRESULT WaterSurface::CreateBuffers()
{
    if (!CurrentDevice)
        return D3DERR_INVALIDCALL;
    if (!indexBuffer) {
        HRESULT hr = CurrentDevice->CreateIndexBuffer(indexCount * sizeof(std::uint16_t), D3DUSAGE_WRITEONLY,
                                                      D3DFMT_INDEX16, D3DPOOL_MANAGED, indexBuffer.Out(), nullptr);
        if (FAILED(hr))
            return hr;
        std::vector<std::uint16_t> indices;
        BuildWaterSpiral(columns, rows, indices);
        void* bytes = nullptr;
        hr = indexBuffer->Lock(0, 0, &bytes, 0);
        if (FAILED(hr))
            return hr;
        std::memcpy(bytes, indices.data(), indices.size() * sizeof(std::uint16_t));
        indexBuffer->Unlock();
    }
    if (!vertexBuffer) {
        // Managed, not dynamic: here a dynamic or default-pool buffer makes the driver set aside tens of megabytes
        // that it keeps after the buffer is gone.
        const HRESULT hr = CurrentDevice->CreateVertexBuffer(vertexCount * sizeof(WaterVertex), D3DUSAGE_WRITEONLY,
                                                             WaterVertex::FVF, D3DPOOL_MANAGED, vertexBuffer.Out(),
                                                             nullptr);
        if (FAILED(hr))
            return hr;
    }
    return 0;
}

void WaterSurface::ReleaseBuffers()
{
    indexBuffer.Release();
    vertexBuffer.Release();
}

void WaterSurface::Drop()
{
    // Stays between 1 and columns - 2, so the eight neighbours lie inside the grid; the unsigned
    // cast keeps the remainder from being negative.
    const std::uint32_t c = static_cast<std::uint32_t>(Random()) % (columns - 2) + 1;
    const std::uint32_t r = static_cast<std::uint32_t>(Random()) % (rows - 2) + 1;
    auto lower = [&](std::uint32_t row, std::uint32_t column, float share) {
        grid[row * columns + column].velocity -= dropStrength * share;
    };
    // The nine shares add up to 1 (0.25 + 4 x 0.125 + 4 x 0.0625), so a drop takes exactly
    // dropStrength of velocity in total. The heights follow in the next Simulate.
    lower(r, c, 0.25f);
    lower(r, c - 1, 0.125f);
    lower(r, c + 1, 0.125f);
    lower(r - 1, c, 0.125f);
    lower(r + 1, c, 0.125f);
    lower(r - 1, c - 1, 0.0625f);
    lower(r + 1, c + 1, 0.0625f);
    lower(r - 1, c + 1, 0.0625f);
    lower(r + 1, c - 1, 0.0625f);
}

// Pulls each point towards the weighted mean of its eight neighbours. The first pass changes
// velocities and the second moves the heights, so inner points all work from the heights of the
// previous step whatever the sweep order.
void WaterSurface::Simulate()
{
    float sum = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            Point& p = grid[r * columns + c];
            // The first and last rows and the first column are held flat. The last column is
            // simulated, with column 0 as its right neighbour.
            if (r == 0 || r == rows - 1 || c == 0) {
                p = Point{0, 0};
                continue;
            }
            const std::uint32_t right = c + 1 < columns ? c + 1 : 0;
            auto h = [&](std::uint32_t row, std::uint32_t column) { return grid[row * columns + column].height; };
            const float diagonals = h(r - 1, c - 1) + h(r - 1, right) + h(r + 1, c - 1) + h(r + 1, right);
            const float edges = h(r - 1, c) + h(r + 1, c) + h(r, c - 1) + h(r, right);
            // The weights add up to 1 (4/12 + 4/6). A resting point at -1 among flat neighbours
            // has u = 0 and gains velocity 0.25.
            const float u = diagonals * 0.083333336f + edges * 0.16666667f;
            p.velocity = (u - p.height) * 0.25f + damping * p.velocity;
            sum += p.height + p.velocity;
        }
    }
    lastSum = sum;
    // Taking off the mean keeps the water level from drifting; with stepFactor 1 the new heights
    // add up to zero apart from rounding.
    const float mean = sum / static_cast<float>(vertexCount);
    for (Point& p : grid)
        p.height = p.height + p.velocity * stepFactor - mean;
}

HRESULT WaterSurface::Step(const D3DXVECTOR3& light)
{
    // The water moves on even when there is no vertex buffer or its lock fails; only the vertices
    // are then left as they were.
    for (int i = 0; i < 4; ++i)
        Simulate();
    if (!vertexBuffer)
        return 0;
    void* bytes = nullptr;
    const HRESULT hr = vertexBuffer->Lock(0, 0, &bytes, 0);
    if (FAILED(hr))
        return hr;
    FillVertices(light, static_cast<WaterVertex*>(bytes));
    vertexBuffer->Unlock();
    return 0;
}

void WaterSurface::FillVertices(const D3DXVECTOR3& light, WaterVertex* out) const
{
    const std::vector<WaterRefraction>& table = BuildRefractionTable();
    // Both sides have at least 4 points, so the divisors cannot be 0, and the water spans -width /
    // 2 to width / 2 around the origin.
    const float dx = width / static_cast<float>(columns - 1);
    const float dz = height / static_cast<float>(rows - 1);
    const float inverseWidth = 1.0f / width, inverseHeight = 1.0f / height;
    const float shrink = 1.0f - refractionDepth * 0.05f;
    for (std::uint32_t r = 0; r < rows; ++r) {
        // Neighbours wrap around at the borders, so edge points need no case of their own.
        const std::uint32_t up = r > 0 ? r - 1 : rows - 1;
        const std::uint32_t down = r + 1 < rows ? r + 1 : 0;
        const float z = -height * 0.5f + static_cast<float>(r) * dz;
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::uint32_t left = c > 0 ? c - 1 : columns - 1;
            const std::uint32_t right = c + 1 < columns ? c + 1 : 0;
            const float x = -width * 0.5f + static_cast<float>(c) * dx;
            const float hUL = Height(up, left), hU = Height(up, c), hUR = Height(up, right);
            const float hL = Height(r, left), h = Height(r, c), hR = Height(r, right);
            const float hDL = Height(down, left), hD = Height(down, c), hDR = Height(down, right);
            // The slope is the sum of the three left heights less the three right ones, and
            // likewise up less down for gz; flat water gives the normal (0, 1, 0).
            const float gx = (hL - hR) + (hUL - hDR) - (hUR - hDL);
            const float gz = (hU - hD) + (hUL - hDR) + (hUR - hDL);
            D3DXVECTOR3 normal(gx, 1.0f, gz);
            D3DXVec3Normalize(&normal, &normal);
            const D3DXVECTOR3 position(x, h, z);
            D3DXVECTOR3 toLight = light - position;
            D3DXVec3Normalize(&toLight, &toLight);
            // A point at the light (or a NaN) still finds an entry.
            const int index = std::clamp(RoundToInt(D3DXVec3Dot(&normal, &toLight) * 255.0f), -256, 255);
            const WaterRefraction& entry = table[static_cast<std::size_t>(index + 256)];
            const D3DXVECTOR3 refracted = (entry.a * normal + toLight) * entry.b;
            const D3DXVECTOR3 q(x, h - 20.0f, z);
            // Finds where the ray from the point meets a sphere of radius 35 about (0, 20, 0),
            // treating refracted as a unit vector. For flat water at the origin and a ray straight
            // down, b is 40, the discriminant 4900 and the distance (70 - 40) / 2 = 15, scaled to
            // 3 by a depth of 0.2. A negative discriminant is raised to 0 so that the root stays
            // defined.
            const float b = 2.0f * D3DXVec3Dot(&refracted, &q);
            const float discriminant = std::max(b * b - 4.0f * (D3DXVec3Dot(&q, &q) - 1225.0f), 0.0f);
            const float t = (std::sqrt(discriminant) - b) * 0.5f * refractionDepth;
            WaterVertex& v = out[r * columns + c];
            v.position = position;
            v.normal = normal;
            v.colour = entry.colour;
            // Shrinks the picture about its middle as the depth grows, leaving a margin for the
            // shift: at depth 0.2 the factor is 0.99, and an unshifted left edge reads u = 0.005.
            v.u = shrink * ((refracted.x * t + x) * inverseWidth) + 0.5f;
            v.v = shrink * ((refracted.z * t + z) * inverseHeight) + 0.5f;
        }
    }
}

// Stops at the first failing call and returns its error. The vertex format, stream and indices it
// sets stay on the device afterwards.
HRESULT WaterSurface::Draw() const
{
    if (!CurrentDevice || !indexBuffer || !vertexBuffer)
        return D3DERR_INVALIDCALL;
    HRESULT hr = CurrentDevice->SetFVF(WaterVertex::FVF);
    if (SUCCEEDED(hr))
        hr = CurrentDevice->SetStreamSource(0, vertexBuffer.Get(), 0, sizeof(WaterVertex));
    if (SUCCEEDED(hr))
        hr = CurrentDevice->SetIndices(indexBuffer.Get());
    // A strip of n indices holds n - 2 triangles: 30 for the 32 indices of a 4 x 4 grid.
    if (SUCCEEDED(hr))
        hr = CurrentDevice->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, vertexCount, 0, indexCount - 2);
    return hr;
}
