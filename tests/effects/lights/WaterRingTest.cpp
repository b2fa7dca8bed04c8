// The water ring light without a device: the grid sizes, the refraction table, the factors from the saved values,
// the strip's indices, drops and steps with a chosen random source, the drop clock and the record.
#include "effects/lights/KR_WaterRingLight.h"

#include "support/RecordRoundTrip.h"

#include "archive/IOF_Readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Checks the water without a device, from the functions that work out grid size, factors,
// refraction and strip indices up to a surface that is dropped on, stepped and turned into
// vertices. A surface gets its grid from SetGrid before anything else is asked of it. The light
// tests drive the drop clock through Update and tell drops by the number of random calls. That
// counter is shared, so tests that use it reset it first.
int g_randomCalls = 0;
// A drop takes two draws, so the counter shows how many fell, and the zeros put each one at the
// same place.
int CountedZero()
{
    ++g_randomCalls;
    return 0;
}

TEST(WaterGrid, SizesFollowThePictureAndStayEvenAtLeastFourAndWithinSixteenBitIndices)
{
    struct Case {
        float width, height, rowFactor, density;
        std::uint32_t columns, rows;
    };
    // Columns start from 128 * density and rows follow the picture's shape, rounded down to even:
    // 128 * 30 / 22.5 = 170.67 gives 170. At density 1e9 the 12288 rows are 3/4 of 16384, and
    // 65536 / 12288 = 5 columns are made 4.
    const Case cases[] = {
        {40.0f, 30.0f, 1, 1, 128, 96},         // 4:3
        {22.5f, 30.0f, 1, 1, 128, 170},        // 3:4
        {40.0f, 30.0f, 1, 3, 226, 288},        // 384 x 288 is too many: narrowed to 65536 / 288, made even
        {3000.0f, 30.0f, 1, 1, 128, 4},        // a wide picture's rows (1) are made 4
        {0.0f, 30.0f, 1, 1, 128, 128},         // a picture without width counts as square
        {40.0f, 30.0f, 1, 0.0f, 4, 4},         // no columns
        {40.0f, 30.0f, 1, 1e9f, 4, 12288},     // the product would overflow 32 bits
        {1.0f, 3000.0f, 1, 1, 4, 16384},       // rows beyond the points: columns kept at 4
        {40.0f, 30.0f, 1, std::nanf(""), 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " density " << c.density);
        const WaterGridSize size = WaterGridFor(c.width, c.height, c.rowFactor, c.density);
        EXPECT_EQ(size.columns, c.columns);
        EXPECT_EQ(size.rows, c.rows);
        EXPECT_EQ(size.columns % 2, 0u);
        EXPECT_EQ(size.rows % 2, 0u);
        // Indices 0 to 65535 can name 65536 points. The product is taken in 64 bits so that an
        // oversized grid cannot wrap round and pass.
        EXPECT_LE(static_cast<std::uint64_t>(size.columns) * size.rows, 65536u);
    }
}

TEST(WaterRefraction, EntryZeroIsThePalestAndNegativeIndicesRepeatIt)
{
    const std::vector<WaterRefraction>& table = WaterSurface::BuildRefractionTable();
    ASSERT_EQ(table.size(), 512u);
    // Index i is stored at i + 256, so entry 0 sits in the middle and the lower half serves -256
    // to -1.
    const WaterRefraction& zero = table[256];
    // The alpha falls with (255 - i)^3: for entry 0, 255^3 / 65536 = 253, which is 0xFD.
    EXPECT_EQ(zero.colour, 0xFD000000u);
    EXPECT_NEAR(zero.b, -0.7502f, 1e-3f);
    EXPECT_NEAR(zero.a, 0.8817f, 1e-3f);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(table[i].colour, zero.colour);
        EXPECT_EQ(table[i].a, zero.a);
    }
    EXPECT_EQ(table[511].colour, 0u) << "(255 - 255)^3";
}

TEST(WaterFactors, SavedValuesGiveTheSurfaceFactors)
{
    struct Case {
        unsigned calmness;
        float damping;
    };
    // Up to a calmness of 50 the damping rises in a straight line from 0.9 to 0.99: 49 gives 0.9 +
    // 0.09 * 49 / 50 = 0.9882. From 50 to 100 it gains only another 0.009.
    for (const Case& c : {Case{50, 0.99f}, Case{0, 0.9f}, Case{49, 0.98820f}, Case{100, 0.999f}}) {
        const WaterFactors f = WaterFactorsFor(0, 0, 0, 50, c.calmness, 20);
        EXPECT_NEAR(f.damping, c.damping, 1e-5f) << c.calmness;
    }
    const WaterFactors f = WaterFactorsFor(50, 100, 200, 50, 50, 20);
    EXPECT_FLOAT_EQ(f.step, 2.0f);
    EXPECT_FLOAT_EQ(f.rowFactor, 2.0f);
    // A density of 3 asks for 3 * 128 = 384 columns, so such a saved value relies on the point
    // limit in WaterGridFor.
    EXPECT_FLOAT_EQ(f.density, 3.0f);
    EXPECT_FLOAT_EQ(f.drop, 0.45f);
    EXPECT_FLOAT_EQ(f.refraction, 0.2f);
}

TEST(WaterSpiral, CoversEveryPointWithinTheGrid)
{
    for (auto [nx, ny] : {std::pair<unsigned, unsigned>{4, 4}, {6, 4}, {4, 10}, {128, 96}, {16384, 4}}) {
        SCOPED_TRACE(testing::Message() << nx << " x " << ny);
        std::vector<std::uint16_t> indices;
        BuildWaterSpiral(nx, ny, indices);
        ASSERT_EQ(indices.size(), 2u * nx * ny);
        // A point missing from the strip would be simulated but not drawn. The 16384 x 4 grid has
        // 65536 points, so its highest index is the last that 16 bits can hold.
        std::vector<bool> seen(nx * ny, false);
        for (std::uint16_t i : indices) {
            ASSERT_LT(i, nx * ny);
            seen[i] = true;
        }
        for (std::size_t v = 0; v < seen.size(); ++v)
            EXPECT_TRUE(seen[v]) << v;
    }
    std::vector<std::uint16_t> indices;
    BuildWaterSpiral(4, 4, indices);
    // The strip runs along row 0 and alternates with the point one row on, which is 4 indices
    // further in a grid of 4 columns.
    const std::vector<std::uint16_t> first = {0, 4, 1, 5, 2, 6, 3, 7};
    EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.begin() + 8), first);
}

TEST(WaterSurfaceStep, ADropLowersItsNeighbourhoodAndTheMeanStaysZero)
{
    g_randomCalls = 0;
    WaterSurface surface(&CountedZero);
    surface.SetGrid(40, 30, 1, 1);
    surface.Drop();
    EXPECT_EQ(g_randomCalls, 2) << "column, then row";
    // Draws of 0 centre the drop on (1, 1), so its 3 x 3 points stay inside the grid. The weights,
    // 1/4 in the middle, 1/8 beside it and 1/16 at the corners, add up to 1.
    EXPECT_FLOAT_EQ(surface.Velocity(1, 1), -0.5f * 0.25f);
    EXPECT_FLOAT_EQ(surface.Velocity(1, 2), -0.5f * 0.125f);
    EXPECT_FLOAT_EQ(surface.Velocity(2, 2), -0.5f * 0.0625f);
    EXPECT_FLOAT_EQ(surface.Velocity(3, 3), 0.0f);

    for (int i = 0; i < 20; ++i)
        surface.Step(D3DXVECTOR3(0, 120, 0));
    // Summed in double so that rounding over 128 x 96 = 12288 points does not look like a drift of
    // the mean.
    double sum = 0;
    float deepest = 0;
    for (std::uint32_t r = 0; r < surface.rows; ++r)
        for (std::uint32_t c = 0; c < surface.columns; ++c) {
            sum += surface.Height(r, c);
            deepest = std::min(deepest, surface.Height(r, c));
        }
    // The drop pushes all its points down, so the mean would sink if the steps did not balance it.
    EXPECT_NEAR(sum / (surface.columns * surface.rows), 0.0, 1e-6);
    EXPECT_LT(deepest, -1e-4f) << "the ring has spread";
    // The two points mirror each other across the diagonal through the drop's centre at (1, 1).
    EXPECT_NEAR(surface.Height(5, 7), surface.Height(7, 5), 1e-4f) << "rings are round";
}

TEST(WaterSurfaceStep, FlatWaterShowsThePictureWithItsRefraction)
{
    WaterSurface surface;
    surface.SetGrid(40, 30, 1, 1);
    // FillVertices gets a bare pointer and no length, so the caller must provide vertexCount
    // vertices.
    std::vector<WaterVertex> vertices(surface.vertexCount);
    surface.FillVertices(D3DXVECTOR3(0, 120, 0), vertices.data());
    for (const WaterVertex& v : vertices) {
        ASSERT_TRUE(std::isfinite(v.u) && std::isfinite(v.v));
        EXPECT_FLOAT_EQ(v.normal.y, 1.0f);
        // Refraction may shift the coordinates slightly past the picture's edges, hence bounds
        // wider than 0 to 1.
        EXPECT_GT(v.u, -0.1f);
        EXPECT_LT(v.u, 1.1f);
    }
    const WaterVertex& corner = vertices[0];
    // The surface is centred on the origin, so its first corner lies at minus half of 40 and minus
    // half of 30.
    EXPECT_FLOAT_EQ(corner.position.x, -20.0f);
    EXPECT_FLOAT_EQ(corner.position.z, -15.0f);
    EXPECT_LT(corner.u, 0.1f);
    EXPECT_LT(corner.v, 0.1f);
}

TEST(WaterRingLight, DropsFollowTheRateAndTheClockRestartsWhenTimeRunsBack)
{
    g_randomCalls = 0;
    KR_WaterRingLight light(&CountedZero);
    light.surface.SetGrid(40, 30, 1, 1);
    // The saved rate is per minute, so drops are 60 / 60 = 1 second apart: 0.5 is too early and
    // 1.1 is due.
    light.dropRate.SetValue(60); // one a second
    light.Update(0.5f);
    EXPECT_EQ(g_randomCalls, 0);
    light.Update(1.1f);
    EXPECT_EQ(g_randomCalls, 2);
    // The next wait is counted from the frame that dropped, not from the due time of 1.0.
    EXPECT_FLOAT_EQ(light.lastDropTime, 1.1f);
    light.Update(0.2f); // the slide starts again
    // The clock moves back without a drop. Had it stayed at 1.1, the next drop would wait until
    // 2.1; from 0.2, the update at 1.3 is due.
    EXPECT_FLOAT_EQ(light.lastDropTime, 0.2f);
    light.Update(1.3f);
    EXPECT_EQ(g_randomCalls, 4);

    light.dropRate.SetValue(0);
    for (float t = 2; t < 100; t += 7)
        light.Update(t);
    EXPECT_EQ(g_randomCalls, 4) << "a rate of 0 never drops";
}

TEST(WaterRingLightRecord, RoundTripsAndReadsVersionOne)
{
    KR_WaterRingLight light;
    light.waveSpeed.value = 7;
    light.rowDensity.value = 8;
    light.gridDensity.value = 9;
    light.dropStrength.value = 10;
    light.calmness.value = 11;
    light.refractionDepth.value = 12;
    light.dropRate.SetValue(120);
    light.specularIntensity.SetValue(40);
    light.specularPower.SetValue(10);
    light.wholeScene.value = 1;
    light.image.key = ResourceKey(L"lake.png", 3);
    std::unique_ptr<KR_WaterRingLight> back =
        testsupport::RoundTrip<KR_WaterRingLight>(light, L"KR_WaterRingLight", 2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->waveSpeed.value, 7u);
    EXPECT_EQ(back->rowDensity.value, 8u);
    EXPECT_EQ(back->gridDensity.value, 9u);
    EXPECT_EQ(back->dropStrength.value, 10u);
    EXPECT_EQ(back->calmness.value, 11u);
    EXPECT_EQ(back->refractionDepth.value, 12u);
    EXPECT_FLOAT_EQ(back->dropRate.cached, 2.0f) << "set with notification: drops per second";
    EXPECT_FLOAT_EQ(back->specularIntensity.cached, 0.4f);
    EXPECT_FLOAT_EQ(back->specularPower.cached, 8.0f);
    EXPECT_EQ(back->wholeScene.value, 1);
    EXPECT_EQ(back->image.key, light.image.key);

    // A version 1 record holds only wholeScene and then the base light, so the other values keep a
    // new light's defaults.
    testsupport::ArchiveWriter writer;
    writer.Archive().WriteBlockHeader(L"KR_WaterRingLight", 1);
    writer.Archive()->WriteInt(1);
    KR_2D_Light base;
    base.Save(writer.Archive());
    std::unique_ptr<KR_WaterRingLight> old =
        testsupport::ReadBack<KR_WaterRingLight>(writer.Bytes(), &KR_IOF_Archive::ReadLight);
    ASSERT_NE(old, nullptr) << "the light registry reads the tag";
    EXPECT_EQ(old->wholeScene.value, 1);
    EXPECT_EQ(old->calmness.value, 50u) << "version 1 keeps the defaults";
    // The default must reach the cached rate as well: 0.5 a second is 30 a minute.
    EXPECT_NEAR(old->dropRate.cached, 0.5f, 1e-6f);
}

} // namespace
