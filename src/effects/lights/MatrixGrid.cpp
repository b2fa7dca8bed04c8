/*
 * Runs a glyph rain on a grid of packed 32-bit cells: glyph in the low byte, signed countdown in
 * the next, then the Changed and Flicker bits. SpawnStreams arms idle column streams,
 * AdvanceStreams lets them write or erase through WriteCell, and MatrixGlyphCursor walks the cells
 * with VisitCell, which both reports and ages them. Create must come first, since until then cells
 * is empty although the counts say 1 x 1.
 */
#include "effects/lights/MatrixGrid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

std::uint64_t CellsFor(int cellSize, int width, int height)
{
    return static_cast<std::uint64_t>(width / cellSize + 1) * static_cast<std::uint64_t>(height / cellSize + 1);
}

} // namespace

// The source must not return negative numbers: the remainders taken from it serve directly as
// columns and rows.
MatrixGrid::MatrixGrid(RandomSource random_) : random(random_ ? random_ : &std::rand) {}

int MatrixGrid::UsedCellSize(int size, int w, int h)
{
    size = std::max(size, 1);
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (CellsFor(size, w, h) <= kMaxCells)
        return size;
    // The smallest size that fits, between a size that does not and the first doubling that does.
    std::int64_t low = size, high = size;
    // Keeps low at a size that does not fit while high doubles. For 1920 x 1080 and size 4 (481 x
    // 271 = 130351 cells), 8 fits; the bisection then tries 6 (58101, fits) and 5 (83545, too
    // many) and answers 6.
    while (CellsFor(static_cast<int>(std::min<std::int64_t>(high, INT32_MAX)), w, h) > kMaxCells && high < INT32_MAX)
        high *= 2;
    high = std::min<std::int64_t>(high, INT32_MAX);
    while (high - low > 1) {
        const std::int64_t mid = (low + high) / 2;
        (CellsFor(static_cast<int>(mid), w, h) > kMaxCells ? low : high) = mid;
    }
    return static_cast<int>(high);
}

void MatrixGrid::Create(const MatrixSettings& settings, int width_, int height_)
{
    width = std::max(width_, 0);
    height = std::max(height_, 0);
    // The saved size is kept when it fits; only sizes too small for the cap grow.
    cellSize = UsedCellSize(settings.cellSize, width, height);
    // The extra column and row cover a partial cell at the edge and keep both counts at least 1,
    // so the remainders by them are defined.
    columns = width / cellSize + 1;
    rows = height / cellSize + 1;
    cells.assign(static_cast<std::size_t>(columns) * rows, 0);
    streams.assign(static_cast<std::size_t>(columns), Stream{});
    density = settings.density;
    flickerCount = settings.flickerCount;
    glitch = settings.glitch;
    scrollAllowed = settings.headMode != 1;
    dropAllowed = settings.headMode != 0;
    glyphCount = std::max(settings.glyphCount, 0);
}

// Turns density into one-in-N odds for each idle stream on each SpawnStreams call: 20 is first
// below 25, so N is 25; from 90 upwards N is 1.
int MatrixGrid::SpawnRate(int d)
{
    struct Step {
        int below, rate;
    };
    static const Step steps[] = {{10, 85}, {15, 60}, {20, 45}, {25, 25}, {30, 20}, {35, 15}, {45, 10},
                                 {50, 8},  {55, 7},  {65, 5},  {80, 3},  {90, 2}};
    for (const Step& s : steps)
        if (d < s.below)
            return s.rate;
    return 1;
}

void MatrixGrid::MarkFlickerCells()
{
    for (std::uint32_t& cell : cells)
        cell &= ~static_cast<std::uint32_t>(Flicker);
    // The same cell can be picked twice, so fewer cells than picks may end up marked.
    const int picks = std::clamp(flickerCount - 1, 0, CellCount());
    for (int i = 0; i < picks; ++i) {
        const int column = Random() % columns;
        const int row = Random() % rows;
        At(column, row) |= Flicker;
    }
}

// Writes a glyph, or erases with glyph 0. A negative row first scrolls the whole column down by
// one and then writes row 0; a row past the bottom is ignored, which is how a falling head leaves
// the grid.
void MatrixGrid::WriteCell(int glyph, int column, int row)
{
    if (row >= rows)
        return;
    const bool scroll = row < 0;
    if (scroll) {
        // Runs from the bottom up so that each cell copies its upper neighbour before that one is
        // overwritten.
        for (int r = rows - 1; r >= 1; --r) {
            std::uint32_t& cell = At(column, r);
            const std::uint32_t above = At(column, r - 1);
            // A glyph about to be replaced by an empty cell stays with countdown -1, so VisitCell
            // shows it once more as fading and then clears it.
            if (fadeTail && (cell & GlyphMask) && !(above & GlyphMask))
                cell = WithCountdown(cell, -1);
            else
                cell = (cell & ~0xFFFFu) | (above & 0xFFFFu);
            cell |= Changed;
        }
        row = 0;
    }
    std::uint32_t& cell = At(column, row);
    cell = (cell & ~static_cast<std::uint32_t>(GlyphMask)) | (static_cast<std::uint32_t>(glyph) & GlyphMask) | Changed;
    if (glyph != 0)
        cell = WithCountdown(cell, scroll ? 0 : Random() % 2 + 1);
}

void MatrixGrid::AdvanceStreams(bool blank)
{
    if (glyphCount <= 0)
        return;
    for (int c = 0; c < columns; ++c) {
        Stream& s = streams[static_cast<std::size_t>(c)];
        if (s.delay > 0) {
            --s.delay;
        } else {
            // A stream that has run out keeps writing blanks at its head, which wipes the column
            // until SpawnStreams arms it again.
            if (s.remaining <= 0) {
                WriteCell(0, c, s.headRow);
            } else {
                WriteCell(blank ? 0 : Random() % glyphCount + 1, c, s.headRow);
                --s.remaining;
            }
            if (s.headRow >= 0)
                ++s.headRow;
        }
        if (Random() % 10 == 0)
            s.delay = Random() % 5 + Random() % 5;
    }
}

void MatrixGrid::SpawnStreams()
{
    if (glitch) {
        // A grid narrower than two cells has no glitches.
        const int spread = columns / 2 * glitchDivisor;
        // With 80 columns and divisor 10, spread is 400; a remainder of 125 gives 12 - 1 = 11
        // tries. Remainders below 20 give none.
        const int k = spread > 0 ? (Random() % spread) / glitchDivisor - 1 : -1;
        for (int i = 0; i < k; ++i) {
            const int column = Random() % columns;
            const int row = Random() % rows;
            std::uint32_t& cell = At(column, row);
            if ((cell & GlyphMask) && Countdown(cell) == 0)
                cell = WithCountdown(cell, Random() % 20) | Changed;
        }
    }
    const int rate = SpawnRate(std::clamp(density, 1, 100));
    for (Stream& s : streams) {
        if (s.remaining > 0 || Random() % rate != 0)
            continue;
        s.remaining = Random() % rows + 3;
        s.delay = Random() % 5 + Random() % 5;
        if (Random() % 4 != 0)
            s.remaining = 0; // three of four streams erase
        // With both modes allowed a coin decides: a drop starts its head in the upper half,
        // otherwise -1 makes the column scroll.
        const bool drop = dropAllowed && (!scrollAllowed || (Random() & 1));
        s.headRow = drop ? Random() % std::max(rows / 2, 1) : -1;
    }
    if (Random() % 500 == 0)
        MarkFlickerCells();
}

bool MatrixGrid::VisitCell(int index, MatrixGlyph& out)
{
    std::uint32_t& cell = cells[static_cast<std::size_t>(index)];
    const int glyph = static_cast<int>(cell & GlyphMask);
    const int countdown = Countdown(cell);
    if (glyph) {
        out.column = index % columns;
        out.row = index / columns;
        out.glyph = glyph;
        // The state is taken before the countdown step below. A cell written with countdown 2
        // shows as head on two visits and as trail from the third.
        out.state = countdown > 0 || (cell & Flicker) ? 2 : countdown == 0 ? 1 : 0;
    }
    if (cell & Changed) {
        // Changed is set again while a countdown runs, so a cell at rest is no longer stepped.
        cell &= ~static_cast<std::uint32_t>(Changed);
        if (countdown > 0) {
            cell = WithCountdown(cell, countdown - 1) | Changed;
        } else if (countdown < 0) {
            cell = WithCountdown(cell, countdown + 1) | Changed;
            if (countdown == -1)
                cell &= ~static_cast<std::uint32_t>(GlyphMask);
        }
    }
    // The new glyph is for the next visit, as out already holds the old one.
    if ((cell & Flicker) && (cell & GlyphMask) && glyphCount > 0)
        cell = (cell & ~static_cast<std::uint32_t>(GlyphMask)) |
               (static_cast<std::uint32_t>(Random() % glyphCount) & GlyphMask) | Changed;
    return glyph != 0;
}

// Needed before each walk: once Next has reached the end, it answers false until the cell index is
// back at 0.
void MatrixGlyphCursor::Reset()
{
    cell = 0;
    shownBefore = shownNow;
    shownNow = 0;
}

// Walking is not a pure read, because each visited cell ages by one step; a second walk in one
// frame would run the countdowns twice as fast.
bool MatrixGlyphCursor::Next(MatrixGlyph& out)
{
    const int count = grid->CellCount();
    while (cell < count) {
        if (grid->VisitCell(cell++, out)) {
            ++shownNow;
            return true;
        }
    }
    return false;
}
