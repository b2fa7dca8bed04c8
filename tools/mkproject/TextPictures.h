#pragma once
// Text pictures made in code for the demo's text layers: lines of text in a small pixel font of our own (5 x 7
// cells, capitals, digits and a few marks; lower-case letters are drawn as capitals), scaled up in whole pixels.
#include <cstdint>
#include <string>
#include <vector>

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

} // namespace mkproject
