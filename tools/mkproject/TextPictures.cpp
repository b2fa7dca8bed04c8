#include "TextPictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace mkproject {

namespace {

constexpr int kCellsWide = 5, kCellsHigh = 7;

struct Glyph {
    char c;
    std::uint8_t rows[kCellsHigh];
};

// Our own 5 x 7 cells.
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
};

constexpr std::uint8_t kBlank[kCellsHigh] = {};

bool Lit(const std::uint8_t* glyph, int column, int row)
{
    return column >= 0 && column < kCellsWide && row >= 0 && row < kCellsHigh &&
           (glyph[row] >> (kCellsWide - 1 - column) & 1) != 0;
}

} // namespace

const std::uint8_t* PixelGlyph(char c)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kGlyphs)
        if (g.c == upper)
            return g.rows;
    return kBlank;
}

TextPicture DrawTextPicture(const std::string& text, int cell, std::uint32_t colour, int margin)
{
    TextPicture picture;
    const int cellsWide = static_cast<int>(text.size()) * (kCellsWide + 1) - 1 + 2 * margin;
    const int cellsHigh = kCellsHigh + 2 * margin;
    picture.width = static_cast<unsigned>(std::max(cellsWide, 1) * cell);
    picture.height = static_cast<unsigned>(cellsHigh * cell);
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, colour & 0xFFFFFF);
    for (unsigned y = 0; y < picture.height; ++y)
        for (unsigned x = 0; x < picture.width; ++x) {
            // The cell under the pixel and the distance to the nearest lit cell's square, for a soft edge.
            const float fx = (static_cast<float>(x) + 0.5f) / static_cast<float>(cell) - static_cast<float>(margin);
            const float fy = (static_cast<float>(y) + 0.5f) / static_cast<float>(cell) - static_cast<float>(margin);
            float coverage = 0.0f;
            const int cx = static_cast<int>(std::floor(fx)), cy = static_cast<int>(std::floor(fy));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int column = cx + dx, row = cy + dy;
                    if (column < 0 || row < 0)
                        continue;
                    const int letter = column / (kCellsWide + 1), inLetter = column % (kCellsWide + 1);
                    if (letter >= static_cast<int>(text.size()) || !Lit(PixelGlyph(text[letter]), inLetter, row))
                        continue;
                    const float ox = std::max({static_cast<float>(column) - fx, fx - static_cast<float>(column + 1),
                                               0.0f});
                    const float oy = std::max({static_cast<float>(row) - fy, fy - static_cast<float>(row + 1), 0.0f});
                    const float outside = std::sqrt(ox * ox + oy * oy) * static_cast<float>(cell);
                    coverage = std::max(coverage, std::clamp(1.0f - outside / 1.5f, 0.0f, 1.0f));
                }
            const auto alpha = static_cast<std::uint32_t>(coverage * 255.0f + 0.5f);
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = (alpha << 24) | (colour & 0xFFFFFF);
        }
    return picture;
}

TextMesh BuildTextMesh(const std::string& text, float depth)
{
    TextMesh mesh;
    // One quad: four corners and their shared normal, two faces of the letter's attribute.
    auto quad = [&mesh](const float (&corners)[4][3], const float (&normal)[3], std::uint32_t attribute) {
        const auto first = static_cast<std::uint16_t>(mesh.vertices.size() / 8);
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
            mesh.vertices.insert(mesh.vertices.end(), {corners[i][0], corners[i][1], corners[i][2], normal[0],
                                                       normal[1], normal[2], uv[i][0], uv[i][1]});
        for (std::uint16_t i : {0, 1, 2, 2, 1, 3})
            mesh.indices.push_back(static_cast<std::uint16_t>(first + i));
        mesh.attributes.insert(mesh.attributes.end(), {attribute, attribute});
    };
    for (std::size_t letter = 0; letter < text.size(); ++letter) {
        const std::uint8_t* glyph = PixelGlyph(text[letter]);
        const float left = static_cast<float>(letter * (kCellsWide + 1));
        const auto attribute = static_cast<std::uint32_t>(letter + 1);
        for (int row = 0; row < kCellsHigh; ++row)
            for (int column = 0; column < kCellsWide; ++column) {
                if (!Lit(glyph, column, row))
                    continue;
                const float x0 = left + static_cast<float>(column), x1 = x0 + 1.0f;
                const float y0 = static_cast<float>(kCellsHigh - 1 - row), y1 = y0 + 1.0f;
                const float z0 = 0.0f, z1 = -depth;   // the front at z 0, the back behind it
                // The front, and the sides that no lit neighbour covers; each triangle wound counter-clockwise
                // seen from outside, as the player culls.
                quad({{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}, {0, 0, 1}, attribute);
                if (!Lit(glyph, column, row - 1))
                    quad({{x0, y1, z0}, {x1, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}, {0, 1, 0}, attribute);
                if (!Lit(glyph, column, row + 1))
                    quad({{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z0}, {x1, y0, z1}}, {0, -1, 0}, attribute);
                if (!Lit(glyph, column - 1, row))
                    quad({{x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, {x0, y1, z1}}, {-1, 0, 0}, attribute);
                if (!Lit(glyph, column + 1, row))
                    quad({{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z0}, {x1, y1, z1}}, {1, 0, 0}, attribute);
            }
        mesh.letters.push_back({left, 0.0f, left + kCellsWide, static_cast<float>(kCellsHigh)});
    }
    const float width = text.empty() ? 0.0f : static_cast<float>(text.size() * (kCellsWide + 1) - 1);
    mesh.text = {0.0f, 0.0f, width, static_cast<float>(kCellsHigh)};
    return mesh;
}

} // namespace mkproject
