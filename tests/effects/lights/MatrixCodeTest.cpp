// The matrix code light without a device: the grid over the design, spawn rates by density, the guarded
// divisions of narrow grids, flicker picks, streams that blank a full grid, glyph colours and the record.
#include "effects/lights/KR_MatrixCodeLight.h"

#include "support/RecordRoundTrip.h"

#include <gtest/gtest.h>

namespace {

// Checks the grid of falling glyph streams, the cursor that reads it and the light that owns it,
// with chosen random sources so that draws can be foreseen or counted. Grid tests build settings
// with Settings(), call Create, and then write, advance or mark cells. Light tests set saved
// values and call RebuildGrid where the grid's settings must follow them. The two counters are
// shared between tests, so a test that checks a count resets it first.
int g_next = 0;
int g_calls = 0;
// 0, 1, 2, ... : every modulo draw walks through its range.
int Counting()
{
    ++g_calls;
    return g_next++;
}
// Takes the first choice of every modulo draw, which fixes places and countdowns while the calls
// are still counted.
int Zero()
{
    ++g_calls;
    return 0;
}

MatrixSettings Settings(int cellSize, int glyphCount = 5)
{
    MatrixSettings s;
    s.cellSize = cellSize;
    s.glyphCount = glyphCount;
    return s;
}

// Create makes size / cellSize + 1 cells each way, so a partly covered last cell is included: 800
// / 16 + 1 = 51 columns and, rounded down, 600 / 16 + 1 = 38 rows.
TEST(MatrixGrid, CellsCoverTheDesignAndTheirCountIsCapped)
{
    struct Case {
        int cellSize, width, height;
        int columns, rows;
    };
    const Case cases[] = {
        {16, 800, 600, 51, 38},  // 1938 quads
        {0, 10, 10, 11, 11},     // a cell size of 0 is 1
        {16, 0, 0, 1, 1},        // no design
        {16, 8, 600, 1, 38},     // narrower than a cell
    };
    for (const Case& c : cases) {
        MatrixGrid grid(&Zero);
        grid.Create(Settings(c.cellSize), c.width, c.height);
        EXPECT_EQ(grid.columns, c.columns) << c.cellSize << " " << c.width;
        EXPECT_EQ(grid.rows, c.rows);
    }
    MatrixGrid grid(&Zero);
    grid.Create(Settings(16), 800, 600);
    EXPECT_EQ(grid.CellCount(), 1938);

    // When the cells are too many, Create raises the cell size: 2 would still give 401 x 301 =
    // 120701 cells, 3 gives 267 x 201 = 53667.
    grid.Create(Settings(1), 800, 600);
    EXPECT_LE(grid.CellCount(), static_cast<int>(MatrixGrid::kMaxCells)) << "a cell size of 1 would give 481401";
    EXPECT_EQ(grid.cellSize, 3);
    // The uncapped cell count of this design does not fit in 32 bits, so the cap must not rest on
    // an int product.
    grid.Create(Settings(1), 1 << 30, 1 << 30);
    EXPECT_LE(grid.CellCount(), static_cast<int>(MatrixGrid::kMaxCells));
}

TEST(MatrixGrid, SpawnRateByDensityWithTheSavedValueClamped)
{
    // The number falls as the density rises, from 85 to 1, and does not reach 0 at the top.
    EXPECT_EQ(MatrixGrid::SpawnRate(1), 85);
    EXPECT_EQ(MatrixGrid::SpawnRate(100), 1);
    EXPECT_EQ(MatrixGrid::SpawnRate(20), 25);
    EXPECT_EQ(MatrixGrid::SpawnRate(64), 5);

    KR_MatrixCodeLight light;
    // RebuildGrid clamps the saved density to 1..100 on its way into the settings.
    for (auto [saved, used] : {std::pair<unsigned, int>{0, 1}, {150, 100}, {20, 20}}) {
        light.density.value = saved;
        light.RebuildGrid();
        EXPECT_EQ(light.settings.density, used) << saved;
    }
}

TEST(MatrixGrid, NarrowAndLowGridsSpawnWithoutDividingByZero)
{
    MatrixSettings s = Settings(16);
    s.glitch = 1;
    s.headMode = 1; // drop: a row among rows / 2
    s.density = 100;
    MatrixGrid grid(&Counting);
    // With one row, rows / 2 is 0, and a modulo by it would stop the program. The 50 rounds with
    // changing draws are the real test; the check after them only confirms a valid head row.
    grid.Create(s, 0, 0); // one cell
    for (int i = 0; i < 50; ++i) {
        grid.AdvanceStreams(false);
        grid.SpawnStreams();
    }
    EXPECT_EQ(grid.streams[0].headRow >= 0, true);
}

TEST(MatrixGrid, FlickerPicksAreClampedToTheCells)
{
    struct Case {
        int flicker, marked;
    };
    // One less than the saved count is picked, limited to the 4 cells, and each pick takes two
    // draws: 3 gives 2 picks and 4 draws, 1000 gives 4 picks and 8 draws.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{3, 2}, Case{1000, 4}}) {
        MatrixSettings s = Settings(16);
        s.flickerCount = c.flicker;
        g_next = 0;
        g_calls = 0;
        MatrixGrid grid(&Counting);
        grid.Create(s, 16, 16); // 2 x 2
        grid.MarkFlickerCells();
        int marked = 0;
        for (std::uint32_t cell : grid.cells)
            marked += (cell & MatrixGrid::Flicker) != 0;
        EXPECT_EQ(g_calls, 2 * std::min(std::max(c.flicker - 1, 0), 4)) << c.flicker;
        // This is an upper bound because two picks can land on the same cell.
        EXPECT_LE(marked, c.marked) << c.flicker;
    }
}

TEST(MatrixGrid, ScrolledStreamsMoveDownAndAFullGridBlanks)
{
    MatrixGrid grid(&Zero);
    grid.Create(Settings(16), 16, 48); // 2 x 4
    // A row of -1 pushes the column down by one and writes at the top with a countdown of 0; a
    // real row is written in place.
    grid.WriteCell(3, 0, -1);
    EXPECT_EQ(grid.Cell(0, 0) & 0xFF, 3u);
    EXPECT_EQ(MatrixGrid::Countdown(grid.Cell(0, 0)), 0);
    grid.WriteCell(4, 0, -1);
    EXPECT_EQ(grid.Cell(0, 1) & 0xFF, 3u) << "the column scrolled";
    EXPECT_EQ(grid.Cell(0, 0) & 0xFF, 4u);
    grid.WriteCell(2, 1, 1);
    EXPECT_EQ(grid.Cell(1, 1) & 0xFF, 2u);
    EXPECT_EQ(MatrixGrid::Countdown(grid.Cell(1, 1)), 1) << "rand() % 2 + 1 when written at a row";

    // A stream with glyphs to write writes blanks when the last frame showed every cell.
    grid.streams[0].delay = 5;
    // The stream has 5 glyphs left and its head at row 0. One step uses up a glyph and moves the
    // head on even when a blank is written.
    grid.streams[1] = MatrixGrid::Stream{5, 0, 0};
    grid.AdvanceStreams(true);
    EXPECT_EQ(grid.Cell(1, 0) & 0xFF, 0u);
    EXPECT_EQ(grid.streams[1].remaining, 4);
    EXPECT_EQ(grid.streams[1].headRow, 1);

    // Visiting: the glyph at the head is reported with its state; a countdown of -1 erases the glyph.
    MatrixGlyphCursor cursor(grid);
    // The cursor starts in column 0, whose top glyph 4 must have come through the stream step
    // unchanged.
    cursor.Reset();
    MatrixGlyph glyph;
    ASSERT_TRUE(cursor.Next(glyph));
    EXPECT_EQ(glyph.column, 0);
    EXPECT_EQ(glyph.row, 0);
    EXPECT_EQ(glyph.glyph, 4);
    EXPECT_EQ(glyph.state, 1);
}

TEST(MatrixCodeLight, GlyphColoursFollowTheStateBrightnessAndLuminance)
{
    KR_MatrixCodeLight light;
    // Saved colours keep red in the low byte, while GlyphColour returns alpha, red, green and blue
    // from the high byte down.
    light.headColour.value = 0x0000FF;  // red
    light.trailColour.value = 0x00FF00; // green
    // State 2 takes the head colour, 1 the trail colour, and 0 the trail colour at half alpha,
    // 0x7F.
    EXPECT_EQ(light.GlyphColour(MatrixGlyph{0, 0, 1, 2}), 0xFFFF0000u);
    EXPECT_EQ(light.GlyphColour(MatrixGlyph{0, 0, 1, 1}), 0xFF00FF00u);
    EXPECT_EQ(light.GlyphColour(MatrixGlyph{0, 0, 1, 0}), 0x7F00FF00u);
    // The saved brightness counts downwards: 0 is full alpha and 100 is none.
    light.brightness.SetValue(100);
    EXPECT_EQ(light.GlyphColour(MatrixGlyph{0, 0, 1, 2}) >> 24, 0u);

    light.brightness.SetValue(0);
    light.backgroundMode.value = KR_MatrixCodeLight::LuminanceBackground;
    EXPECT_FLOAT_EQ(light.LuminanceAt(3, 3), 1.0f) << "no table reads as full luminance";
    light.luminance.assign(256 * 256, 0.0f);
    EXPECT_EQ(light.GlyphColour(MatrixGlyph{0, 0, 1, 1}) >> 24, 0u) << "a black picture hides trails";
    EXPECT_EQ(light.GlyphColour(MatrixGlyph{0, 0, 1, 2}) >> 24, 255u) << "heads keep the brightness";
}

TEST(MatrixCodeLight, AGlyphPictureWithoutWidthDrawsNoGlyphs)
{
    g_calls = 0;
    KR_MatrixCodeLight light(&Zero);
    light.RebuildGrid();
    EXPECT_EQ(light.settings.glyphCount, 1) << "the default before the picture is known";
    // Settings and grid each hold the glyph count, so both are set. A draw modulo 0 would divide
    // by zero, so UpdateGlyphs must stop before its first draw.
    light.settings.glyphCount = 0;
    light.grid.glyphCount = 0;
    g_calls = 0;
    light.UpdateGlyphs();
    EXPECT_EQ(g_calls, 0);
}

TEST(MatrixCodeLightRecord, RoundTripsAndReadsOlderVersions)
{
    KR_MatrixCodeLight light;
    light.cellSize.value = 12;
    light.density.value = 70;
    light.flickerCells.value = 5;
    light.glitches.value = 1;
    light.backgroundMode.value = 1;
    light.headMode.value = 0;
    light.trailColour.value = 0x00FF00;
    light.headColour.value = 0xFFFFFF;
    // Comes back as the factor 1 - 25 / 100 = 0.75.
    light.brightness.SetValue(25);
    light.glyphImage.key = ResourceKey(L"glyphs.png", 9);
    light.glyphsOverLayers.value = 1;
    std::unique_ptr<KR_MatrixCodeLight> back =
        testsupport::RoundTrip<KR_MatrixCodeLight>(light, L"KR_MatrixCodeLight", 3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->cellSize.value, 12u);
    EXPECT_EQ(back->density.value, 70u);
    EXPECT_EQ(back->flickerCells.value, 5u);
    EXPECT_EQ(back->glitches.value, 1);
    EXPECT_EQ(back->backgroundMode.value, 1);
    EXPECT_EQ(back->headMode.value, 0);
    EXPECT_EQ(back->trailColour.value, 0x00FF00ul);
    EXPECT_EQ(back->headColour.value, 0xFFFFFFul);
    EXPECT_FLOAT_EQ(back->brightness.cached, 0.75f);
    EXPECT_EQ(back->glyphImage.key, light.glyphImage.key);
    EXPECT_EQ(back->glyphsOverLayers.value, 1);

    // The older records are written by hand in reading order: three unsigned values, five ints,
    // the brightness, the glyph link from version 2 on, and the base light last. A value out of
    // place would shift everything read after it.
    for (int version : {1, 2}) {
        testsupport::ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"KR_MatrixCodeLight", version);
        for (unsigned v : {8u, 30u, 4u})
            a->WriteUInt(v);
        for (int v : {0, 2, 1, 0x00FF00, 0xFFFFFF})
            a->WriteInt(v);
        a->WriteUInt(50);
        if (version > 1)
            WriteFileLink(a, light.glyphImage);
        KR_2D_Light base;
        base.Save(a);
        std::unique_ptr<KR_MatrixCodeLight> old =
            testsupport::ReadBack<KR_MatrixCodeLight>(writer.Bytes(), &KR_IOF_Archive::ReadLight);
        ASSERT_NE(old, nullptr) << version;
        EXPECT_EQ(old->cellSize.value, 8u);
        EXPECT_EQ(old->headMode.value, 1);
        EXPECT_FLOAT_EQ(old->brightness.cached, 0.5f);
        EXPECT_EQ(old->glyphsOverLayers.value, 0);
        // Version 1 has no link, so the default glyph image stays.
        EXPECT_EQ(old->glyphImage.key, version > 1 ? light.glyphImage.key : ResourceKey(L"common_res.dll", 40));
    }
}

} // namespace
