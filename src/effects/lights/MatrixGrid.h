#pragma once
// The glyph grid of the matrix code light: square cells over the design picture in which streams of glyphs are
// written column by column, older glyphs fade, flicker cells keep changing and glitches flash. Device-free; the
// random source is injected.
#include <cstdint>
#include <vector>

struct MatrixSettings {
    int cellSize = 16;
    int density = 20;
    int flickerCount = 10;
    int glitch = 0;
    int headMode = 0;
    int glyphCount = 1; // glyphs in the strip + 2; 0 draws none
};

// One visible glyph as the glyph cursor reports it. State 2: head (just written, glitching or flickering); 1: trail;
// 0: fading.
struct MatrixGlyph {
    int column = 0;
    int row = 0;
    int glyph = 0;
    int state = 0;
};

class MatrixGrid {
public:
    using RandomSource = int (*)();

    // Cells are capped so that one light's batch stays a few chunks: a smaller cell is made larger until it fits.
    static constexpr std::uint64_t kMaxCells = 65532;

    enum CellBits : std::uint32_t { GlyphMask = 0xFF, Changed = 1u << 16, Flicker = 1u << 17 };

    explicit MatrixGrid(RandomSource random = nullptr);

    // A fresh empty grid over width x height design pixels (negative sizes count as 0).
    void Create(const MatrixSettings& settings, int width, int height);
    // The cell size used for the design: at least 1, grown until the cells fit kMaxCells.
    static int UsedCellSize(int cellSize, int width, int height);
    static int SpawnRate(int density);

    // Clears every flicker mark, then marks (flicker count - 1) random cells (none for 0).
    void MarkFlickerCells();
    void WriteCell(int glyph, int column, int row);
    void AdvanceStreams(bool blank);
    void SpawnStreams();

    // Visits one cell: its countdown and flicker step; true, with the glyph in out, when it held one.
    bool VisitCell(int index, MatrixGlyph& out);

    int CellCount() const { return columns * rows; }
    std::uint32_t Cell(int column, int row) const { return cells[static_cast<std::size_t>(row) * columns + column]; }
    static int Countdown(std::uint32_t cell) { return static_cast<std::int8_t>((cell >> 8) & 0xFF); }
    static std::uint32_t WithCountdown(std::uint32_t cell, int countdown)
    {
        return (cell & ~0xFF00u) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(countdown)) << 8);
    }

    struct Stream {
        int remaining = 0;
        int delay = 0;
        int headRow = 0; // -1: the column scrolls
    };

    int columns = 1, rows = 1, cellSize = 16;
    int width = 0, height = 0;
    int density = 20, flickerCount = 10, glitch = 0;
    bool scrollAllowed = true, dropAllowed = true;
    int glyphCount = 1;
    int glitchDivisor = 10;
    bool fadeTail = true;
    std::vector<std::uint32_t> cells;
    std::vector<Stream> streams;

private:
    int Random() const { return random(); }
    std::uint32_t& At(int column, int row) { return cells[static_cast<std::size_t>(row) * columns + column]; }

    RandomSource random;
};

// The walk over a grid's visible glyphs in one frame, with the glyphs counted in it and in the frame before.
class MatrixGlyphCursor {
public:
    explicit MatrixGlyphCursor(MatrixGrid& grid) : grid(&grid) {}

    // Back to the first cell; this frame's count becomes the last frame's.
    void Reset();
    // The next visible glyph, visiting every cell on the way; false at the end of the grid.
    bool Next(MatrixGlyph& out);

    int shownBefore = 0; // glyphs the last frame showed
    int shownNow = 0;

private:
    MatrixGrid* grid;
    int cell = 0;
};
