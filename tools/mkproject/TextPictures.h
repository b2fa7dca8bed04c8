#pragma once
// Text drawn in code for the demo's text layers: pictures of a line in a tiny pixel font of our own (5 x 7 cells,
// capitals, digits and a little punctuation; lower case is drawn as capitals), and the extruded mesh of a line
// built from the same cells.
#include <cstdint>
#include <string>
#include <vector>

namespace mkproject {

// The glyph of a character: 7 rows of 5 bits, the top row first, bit 4 the leftmost cell; blank for characters
// the font lacks.
const std::uint8_t* PixelGlyph(char c);

// A picture of the text: every font cell a square of cell x cell pixels in the colour (0xRRGGBB) with a soft edge,
// one cell between letters and a margin of cells around, transparent elsewhere.
struct TextPicture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint32_t> pixels;   // 0xAARRGGBB, row by row from the top
};
TextPicture DrawTextPicture(const std::string& text, int cell, std::uint32_t colour, int margin = 2);

// The text as a lit mesh of position, normal and texture coordinate: every font cell a box of one mesh unit,
// depth units deep, y up, the first letter's left edge at x 0 and the baseline row at y 0; the faces of letter i
// carry the attribute i + 1. Blank characters still count as letters (with no faces).
struct TextMesh {
    std::vector<float> vertices;   // 8 floats per vertex
    std::vector<std::uint16_t> indices;
    std::vector<std::uint32_t> attributes;   // one per face
    // The letters' extents in mesh units: left, bottom, right, top.
    struct Box {
        float left, bottom, right, top;
    };
    std::vector<Box> letters;
    Box text{0, 0, 0, 0};
};
TextMesh BuildTextMesh(const std::string& text, float depth);

} // namespace mkproject
