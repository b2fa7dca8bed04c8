#pragma once
// Text pictures made in code for the demo's text layers: lines of text in a small pixel font of our own (5 x 7
// cells, capitals, digits and a few marks; lower-case letters are drawn as capitals), scaled up in whole pixels.
#include <cstdint>
#include <string>
#include <vector>

class ZEL_3DTex;

namespace mkproject {

struct TextPicture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row by row from the top, straight alpha
};

// The text in colour (0xRRGGBB) on transparent texels: each font pixel a scale x scale block, one empty font
// column between letters, margin transparent pixels around the line; the picture is at least minWidth x minHeight
// with the line centred in it. Characters the font lacks are left blank.
TextPicture DrawTextLine(const std::string& text, unsigned scale, std::uint32_t colour, unsigned margin = 2,
                         unsigned minWidth = 0, unsigned minHeight = 0);

// The width in pixels the line takes without margins.
unsigned TextLineWidth(const std::string& text, unsigned scale);

// Whether the font cell (column 0 to 4 from the left, row 0 to 6 from the top) of the character is set.
bool PixelFontCell(char c, unsigned column, unsigned row);

// The text as a lit mesh of position, normal and texture coordinate (8 floats a vertex): every set font cell a box
// of one mesh unit, depth units deep behind z 0, y up, the first letter's left edge at x 0 and the bottom row at
// y 0; the faces of letter i carry the attribute i + 1 (characters without cells still count as letters).
struct TextMesh {
    struct Box {
        float left, bottom, right, top;
    };
    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint32_t> attributes;   // one per face
    std::vector<Box> letters;                // each letter's extent in mesh units
    Box text{0, 0, 0, 0};
};
TextMesh BuildTextMesh(const std::string& text, float depth);

// The 3D text's mesh, stored in its record, of the line in our font: its depth, text and letter rectangles (mesh
// units) and one letter matrix a letter.
void SetTextMesh(ZEL_3DTex& text, const std::string& line, float depth);

} // namespace mkproject
