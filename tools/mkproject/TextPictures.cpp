/*
 * Turns a line of text into a flat picture or a solid mesh, both from one 5 x 7 dot font.
 * FindGlyph is the shared lookup: DrawTextLine paints each set dot as a square of pixels, and
 * BuildTextMesh, asking through PixelFontCell, makes each set dot a box one unit wide and high.
 * Both advance 6 dots per character, so character i starts at dot 6 * i and one without a glyph
 * leaves a gap. SetTextMesh builds the mesh and packs it into a ZEL_3DTex with its rectangles.
 */
#include "TextPictures.h"

#include "text/ZEL_3DTex.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace mkproject {

namespace {

// The size of each shape in kGlyphs. The blank column between letters is not part of it; the code
// adds it as kCellWidth + 1.
constexpr unsigned kCellWidth = 5;
constexpr unsigned kCellHeight = 7;

// The rows run from top to bottom, and each string must hold kCellWidth characters because the
// readers index it without checking its length. Letters must be listed in upper case, as FindGlyph
// searches for nothing else.
struct Glyph {
    char c;
    const char* rows[kCellHeight];  // '#' set
};

// Our own 5 x 7 letter shapes.
const Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'&', {" ##  ", "#  # ", "# #  ", " #   ", "# # #", "#  # ", " ## #"}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
};

// Lower case finds the upper case shape. A character not in the table, such as a space, gives
// null, which callers must handle.
const Glyph* FindGlyph(char c)
{
    // toupper is undefined for negative values, which a plain char above 127 may be, hence the
    // cast to unsigned char first.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& glyph : kGlyphs)
        if (glyph.c == upper)
            return &glyph;
    return nullptr;
}

} // namespace

// The gap after the last letter is not counted: "AB" at scale 2 is (2 * 6 - 1) * 2 = 22 pixels.
// Empty text returns early because 0 - 1 would wrap around in the unsigned arithmetic.
unsigned TextLineWidth(const std::string& text, unsigned scale)
{
    if (text.empty())
        return 0;
    return static_cast<unsigned>(text.size() * (kCellWidth + 1) - 1) * scale;
}

TextPicture DrawTextLine(const std::string& text, unsigned scale, std::uint32_t colour, unsigned margin,
                         unsigned minWidth, unsigned minHeight)
{
    scale = std::max(scale, 1u);
    const unsigned lineWidth = TextLineWidth(text, scale);
    const unsigned lineHeight = kCellHeight * scale;
    TextPicture picture;
    // The margin is kept on both sides, and the minimum can only enlarge the picture: "AB" at
    // scale 2 with a margin of 3 and no minimum is 28 x 20. The subtractions that centre the text
    // therefore cannot go below zero.
    picture.width = std::max(lineWidth + 2 * margin, minWidth);
    picture.height = std::max(lineHeight + 2 * margin, minHeight);
    // The background has the text's colour at alpha 0, so a filter blending ink with background
    // changes the alpha and not the colour. The alpha of the colour passed in is ignored.
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, colour & 0x00FFFFFFu);
    // When the spare space is odd, the extra pixel falls on the right, and likewise at the bottom.
    const unsigned left = (picture.width - lineWidth) / 2;
    const unsigned top = (picture.height - lineHeight) / 2;
    const std::uint32_t ink = 0xFF000000u | (colour & 0x00FFFFFFu);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = FindGlyph(text[i]);
        if (!glyph)
            continue;
        // Counted from the character's index, not from the glyphs drawn, so a skipped character
        // still takes up its cell.
        const unsigned cellLeft = left + static_cast<unsigned>(i) * (kCellWidth + 1) * scale;
        for (unsigned row = 0; row < kCellHeight; ++row)
            for (unsigned column = 0; column < kCellWidth; ++column) {
                if (glyph->rows[row][column] != '#')
                    continue;
                // One dot becomes scale x scale pixels. For "AB" at scale 2 the last column ends
                // at left + 12 + 8 + 1 = left + 21, the last pixel of the 22-pixel line.
                for (unsigned y = 0; y < scale; ++y)
                    for (unsigned x = 0; x < scale; ++x) {
                        const std::size_t px = cellLeft + column * scale + x;
                        const std::size_t py = top + row * scale + y;
                        picture.pixels[py * picture.width + px] = ink;
                    }
            }
    }
    return picture;
}

// A position outside the cell counts as not set, as does a character without a glyph.
// BuildTextMesh relies on this when it asks for neighbours beyond a letter's edge.
bool PixelFontCell(char c, unsigned column, unsigned row)
{
    const Glyph* glyph = FindGlyph(c);
    return glyph && column < kCellWidth && row < kCellHeight && glyph->rows[row][column] == '#';
}

// One dot is one unit, with the text's lower left corner at the origin, y upwards and the body
// reaching from z = 0 back to -depth. Quads share no vertices, as each has its own normal, and no
// back faces are made. The "-" sign has three dots in a row: 3 fronts, 3 tops, 3 bottoms and 2
// ends make 11 quads, so 44 vertices and 22 faces.
TextMesh BuildTextMesh(const std::string& text, float depth)
{
    TextMesh mesh;
    // One quad: four corners with their normal, two faces of the letter's attribute (0, 1, 2 and 2, 1, 3).
    auto quad = [&mesh](const float (&corners)[4][3], const float (&normal)[3], std::uint32_t attribute) {
        // A vertex is 8 floats (position, normal, texture coordinates), so this is the index of
        // the quad's first corner. Indices have 16 bits, which limits a text to 65536 vertices.
        const auto first = static_cast<std::uint16_t>(mesh.vertices.size() / 8);
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
            mesh.vertices.insert(mesh.vertices.end(), {corners[i][0], corners[i][1], corners[i][2], normal[0],
                                                       normal[1], normal[2], uv[i][0], uv[i][1]});
        // Corner 3 must lie opposite corner 0, and corners 0, 1, 2 must run counter-clockwise from
        // outside; the second face then does too. A quad starting at vertex 4 gets 4, 5, 6 and 6,
        // 5, 7.
        for (std::uint16_t i : {0, 1, 2, 2, 1, 3})
            mesh.indices.push_back(static_cast<std::uint16_t>(first + i));
        mesh.attributes.insert(mesh.attributes.end(), {attribute, attribute});
    };
    // Neighbours may be at -1 or one past the edge; both count as empty, so the dots on a letter's
    // rim get their sides.
    const auto set = [](char c, int column, int row) {
        return column >= 0 && row >= 0 && PixelFontCell(c, static_cast<unsigned>(column), static_cast<unsigned>(row));
    };
    const int w = static_cast<int>(kCellWidth), h = static_cast<int>(kCellHeight);
    for (std::size_t letter = 0; letter < text.size(); ++letter) {
        const char c = text[letter];
        const float left = static_cast<float>(letter * (kCellWidth + 1));
        // Letters count from 1, and a character without a glyph uses up its number, so the
        // attribute minus 1 is the index in the text and in mesh.letters.
        const auto attribute = static_cast<std::uint32_t>(letter + 1);
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column) {
                if (!set(c, column, row))
                    continue;
                const float x0 = left + static_cast<float>(column), x1 = x0 + 1.0f;
                // Font rows count downwards and y upwards: row 0 spans y 6 to 7 and row 6 spans y
                // 0 to 1.
                const float y0 = static_cast<float>(h - 1 - row), y1 = y0 + 1.0f;
                const float z0 = 0.0f, z1 = -depth;
                // The front, and the sides no set neighbour covers; each triangle counter-clockwise seen from
                // outside, as the player culls.
                quad({{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}, {0, 0, 1}, attribute);
                // Row - 1 is the dot above, so this side faces up. Sides between two set dots
                // would lie hidden inside the letter and are left out.
                if (!set(c, column, row - 1))
                    quad({{x0, y1, z0}, {x1, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}, {0, 1, 0}, attribute);
                if (!set(c, column, row + 1))
                    quad({{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z0}, {x1, y0, z1}}, {0, -1, 0}, attribute);
                if (!set(c, column - 1, row))
                    quad({{x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, {x0, y1, z1}}, {-1, 0, 0}, attribute);
                if (!set(c, column + 1, row))
                    quad({{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z0}, {x1, y1, z1}}, {1, 0, 0}, attribute);
            }
        // Added for each character, also one without dots, so the boxes match the text by index.
        // The second letter's box spans x 6 to 11 and y 0 to 7, the whole cell whatever its shape.
        mesh.letters.push_back({left, 0.0f, left + static_cast<float>(w), static_cast<float>(h)});
    }
    // The same width as TextLineWidth at scale 1, with the same guard against wrapping on empty
    // text.
    const float width = text.empty() ? 0.0f : static_cast<float>(text.size() * (kCellWidth + 1) - 1);
    mesh.text = {0.0f, 0.0f, width, static_cast<float>(h)};
    return mesh;
}

namespace {

// The corners go up the left side and then up the right, an order unlike that of the front quads
// in BuildTextMesh. The rectangle lies at z = 0, the plane of the letters' fronts.
void SetRectangle(MediaQuad& quad, const TextMesh::Box& box)
{
    quad.corners[0].value = D3DXVECTOR3(box.left, box.bottom, 0.0f);
    quad.corners[1].value = D3DXVECTOR3(box.left, box.top, 0.0f);
    quad.corners[2].value = D3DXVECTOR3(box.right, box.bottom, 0.0f);
    quad.corners[3].value = D3DXVECTOR3(box.right, box.top, 0.0f);
}

} // namespace

void SetTextMesh(ZEL_3DTex& text, const std::string& line, float depth)
{
    const TextMesh mesh = BuildTextMesh(line, depth);
    // Stores the depth as a step number n with depth = 0.001 + 0.004 * n, rounded to the nearest:
    // 0.101 gives 25, and 0 gives 0. The mesh itself keeps the exact depth.
    text.depth.SetValue(static_cast<unsigned>((depth - 0.001f) / 0.004f + 0.5f));
    SetRectangle(text.textRectangle, mesh.text);
    text.letterRectangles.resize(mesh.letters.size());
    for (std::size_t i = 0; i < mesh.letters.size(); ++i)
        SetRectangle(text.letterRectangles[i], mesh.letters[i]);
    // One matrix for each letter, to match the rectangles; no values are set here.
    text.letterMatrices.resize(mesh.letters.size());
    ZEL_3DTex::MeshBlock& block = text.authoredMesh;
    // There is one attribute per face and there are 8 floats per vertex, so both counts follow
    // from the array sizes.
    block.faces = static_cast<int>(mesh.attributes.size());
    block.vertices = static_cast<int>(mesh.vertices.size() / 8);
    // Floats take 4 bytes, indices 2 and attributes 4. For "-" that is 1408 + 132 + 88 = 1628
    // bytes.
    const std::size_t vertexBytes = mesh.vertices.size() * 4, indexBytes = mesh.indices.size() * 2;
    block.bytes.resize(vertexBytes + indexBytes + mesh.attributes.size() * 4);
    // The three arrays follow each other without padding: vertices, indices, attributes. Where
    // each begins follows from the two counts alone, so this order and the counts must change
    // together.
    std::memcpy(block.bytes.data(), mesh.vertices.data(), vertexBytes);
    std::memcpy(block.bytes.data() + vertexBytes, mesh.indices.data(), indexBytes);
    std::memcpy(block.bytes.data() + vertexBytes + indexBytes, mesh.attributes.data(), mesh.attributes.size() * 4);
}

} // namespace mkproject
