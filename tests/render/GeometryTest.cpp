/*
 * Checks the geometry behind the meshes as plain arithmetic: index patterns, grid vertices, corner
 * positions, fitting and corner alpha, with results written into arrays and no graphics device set
 * up. One corner order runs through the quad tests: bottom-left, top-left, bottom-right,
 * top-right, in a space where y grows downwards. The index pattern 0 1 2, 2 1 3 turns four such
 * corners into two triangles that face the same way, so a change to the order in one helper has to
 * be matched in the others.
 */
#include "render/ColorQuad.h"
#include "render/GridMesh.h"
#include "render/QuadRect.h"
#include "render/RenderContext.h"
#include "render/ScreenQuad.h"
#include "render/SpriteArray.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<WORD> QuadIndices(int quads)
{
    std::vector<WORD> out(static_cast<size_t>(quads) * 6);
    FillQuadIndices(out.data(), quads);
    return out;
}

std::vector<WORD> GridIndices(int columns, int rows)
{
    // GridTriangleCount and FillGridIndices take points per side, one more than the cells: 2 x 1
    // cells are 3 x 2 points and 4 triangles, so 12 indices.
    std::vector<WORD> out(static_cast<size_t>(GridTriangleCount(columns + 1, rows + 1)) * 3);
    FillGridIndices(out.data(), columns + 1, rows + 1);
    return out;
}

} // namespace

TEST(QuadIndexPattern, SixIndicesPerQuadInStripCornerOrder)
{
    struct Case {
        int quads;
        std::vector<WORD> indices;
    };
    const Case cases[] = {
        {0, {}},
        {1, {0, 1, 2, 2, 1, 3}},
        {3, {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuadIndices(c.quads), c.indices) << c.quads << " quads";
}

TEST(QuadIndexPattern, LastQuadOfAFullBufferStaysInside16Bits)
{
    const std::vector<WORD> indices = QuadIndices(kMaxQuadsPerBuffer);
    const size_t last = indices.size() - 6;
    EXPECT_EQ(indices[last], 4 * (kMaxQuadsPerBuffer - 1));
    EXPECT_EQ(indices[last + 5], 4 * (kMaxQuadsPerBuffer - 1) + 3);
    // The quad cap expected by the device tests is 16383, which gives 65532 vertices and a highest
    // index of 65531.
    EXPECT_LT(4 * kMaxQuadsPerBuffer, 65536);
}

TEST(GridIndexPattern, SixIndicesPerCellRowByRow)
{
    struct Case {
        int columns, rows;
        std::vector<WORD> indices;
    };
    const Case cases[] = {
        {1, 1, {0, 1, 2, 2, 1, 3}},
        {2, 1, {0, 1, 3, 3, 1, 4, 1, 2, 4, 4, 2, 5}},
        {1, 2, {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridIndices(c.columns, c.rows), c.indices) << c.columns << " x " << c.rows;
    EXPECT_EQ(GridTriangleCount(5, 4), 2 * 4 * 3);
    EXPECT_EQ(GridTriangleCount(1, 4), 0);
}

TEST(GridIndexPattern, ClampKeepsEveryPointAddressable)
{
    struct Case {
        int columns, rows, wantColumns, wantRows;
    };
    // Both sides are held to at least 1, and the columns are settled before the rows take what is
    // left: 100000 columns become 32767, that is 32768 points, and 65536 / 32768 leaves 2 rows of
    // points, one row of cells.
    const Case cases[] = {
        {0, 0, 1, 1},
        {-5, 3, 1, 3},
        {255, 255, 255, 255},
        {255, 300, 255, 255}, // 256 x 256 points is the most
        {100000, 7, 32767, 1},
        {1, 100000, 1, 32767},
    };
    for (const Case& c : cases) {
        int columns = c.columns, rows = c.rows;
        GridMesh::ClampGrid(columns, rows);
        EXPECT_EQ(columns, c.wantColumns) << c.columns << " x " << c.rows;
        EXPECT_EQ(rows, c.wantRows) << c.columns << " x " << c.rows;
        EXPECT_LE((columns + 1) * (rows + 1), 65536);
    }
}

TEST(GridVertices, InterpolateBetweenTheFourCornersRowByRow)
{
    // Corners in QuadRect order: bottom-left, top-left, bottom-right, top-right.
    const DX_V::PT c0{0, 20, 0, 0, 1}, c1{0, 0, 0, 0, 0}, c2{40, 20, 0, 1, 1}, c3{40, 0, 0, 1, 0};
    std::vector<DX_V::PT> v(3 * 3);
    FillGridVertices(v.data(), 2, 2, c0, c1, c2, c3);
    // With 2 columns a step of i skips 3 vertices: index 6 is c2 itself, and index 4 = 1 * 3 + 1
    // is the centre, where positions and texture coordinates are halfway between the corners.
    struct Expect {
        int index;
        float x, y, u, v;
    };
    // Vertex i * (columns + 1) + j: i walks from c0 towards c2, j from that edge towards c1 - c3.
    const Expect expected[] = {
        {0, 0, 20, 0, 1}, {1, 0, 10, 0, 0.5f}, {2, 0, 0, 0, 0},   {3, 20, 20, 0.5f, 1},
        {4, 20, 10, 0.5f, 0.5f}, {6, 40, 20, 1, 1}, {8, 40, 0, 1, 0},
    };
    for (const Expect& e : expected) {
        EXPECT_FLOAT_EQ(v[e.index].x, e.x) << e.index;
        EXPECT_FLOAT_EQ(v[e.index].y, e.y) << e.index;
        EXPECT_FLOAT_EQ(v[e.index].u, e.u) << e.index;
        EXPECT_FLOAT_EQ(v[e.index].v, e.v) << e.index;
    }
}

TEST(QuadRectTest, ConstructedCornersAndFitPicture)
{
    const QuadRect q;
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.corners[i].z, 1.0f);
        EXPECT_EQ(q.corners[i].u, uv[i][0]);
        EXPECT_EQ(q.corners[i].v, uv[i][1]);
    }
    struct Case {
        UINT pw, ph;
        int w, h;
        float left, top, right, bottom;
    };
    // The smaller of the two ratios sets the scale and the rest is split evenly. For 400 x 300 in
    // 1920 x 1080 that is min(4.8, 3.6) = 3.6, so 1440 x 1080 with (1920 - 1440) / 2 = 240 left
    // free at either side.
    const Case cases[] = {
        {200, 100, 100, 100, 0, 25, 100, 75},
        {100, 200, 100, 100, 25, 0, 75, 100},
        {160, 90, 160, 90, 0, 0, 160, 90},
        {400, 300, 1920, 1080, 240, 0, 1680, 1080},
        {0, 100, 64, 32, 0, 0, 64, 32}, // no picture: the whole area
    };
    for (const Case& c : cases) {
        QuadRect r;
        r.FitPicture(c.pw, c.ph, c.w, c.h);
        EXPECT_FLOAT_EQ(r.Left(), c.left) << c.pw << "x" << c.ph;
        EXPECT_FLOAT_EQ(r.Top(), c.top) << c.pw << "x" << c.ph;
        EXPECT_FLOAT_EQ(r.Right(), c.right) << c.pw << "x" << c.ph;
        EXPECT_FLOAT_EQ(r.Bottom(), c.bottom) << c.pw << "x" << c.ph;
        EXPECT_EQ(r.corners[0].x, r.corners[1].x);
        EXPECT_EQ(r.corners[0].y, r.corners[2].y);
    }
}

TEST(QuadRectTest, ScaleToATargetScalesEveryCorner)
{
    QuadRect r;
    r.FitPicture(200, 100, 100, 100);
    // The first two arguments are the old size and the last two the new one, so x grows by 300 /
    // 100 = 3 and y shrinks by 50 / 100: the top edge at 25 moves to 12.5.
    r.ScaleTo(100, 100, 300, 50);
    EXPECT_FLOAT_EQ(r.Left(), 0);
    EXPECT_FLOAT_EQ(r.Top(), 12.5f);
    EXPECT_FLOAT_EQ(r.Right(), 300);
    EXPECT_FLOAT_EQ(r.Bottom(), 37.5f);
}

TEST(ColorQuadTest, RectCornersInStripOrder)
{
    DX_V::PC v[4] = {};
    ColorQuad::WriteRect(v, FloatRect{10, 20, 30, 40});
    const float expected[4][2] = {{10, 60}, {10, 20}, {40, 60}, {40, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].z, 0.0f);
    }
}

TEST(ColorQuadTest, CornerAlphaCrossesTheMiddleVerticesAndKeepsRgb)
{
    struct Case {
        float a0, a1, a2, a3;
        DWORD alphas[4];
    };
    // The second argument lands on vertex 2 and the third on vertex 1. Scaling to a byte
    // truncates, so 0.5 * 255 = 127.5 gives 127, and values outside 0 to 1 are clamped: 2 gives
    // 255 and -1 gives 0.
    const Case cases[] = {
        {1, 0, 0, 0, {255, 0, 0, 0}},
        {0, 1, 0, 0, {0, 0, 255, 0}},
        {0, 0, 1, 0, {0, 255, 0, 0}},
        {0, 0, 0, 1, {0, 0, 0, 255}},
        {0.5f, 0.5f, 0.5f, 0.5f, {127, 127, 127, 127}},
        {2, -1, 1, 1, {255, 255, 0, 255}}, // out of range clamps
    };
    for (const Case& c : cases) {
        DX_V::PRC v[4] = {};
        for (DX_V::PRC& p : v)
            p.color = 0x80123456;
        ApplyCornerAlpha(v, c.a0, c.a1, c.a2, c.a3);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].color >> 24, c.alphas[i]) << c.a0 << c.a1 << c.a2 << c.a3 << " vertex " << i;
            EXPECT_EQ(v[i].color & 0xFFFFFF, 0x123456u);
        }
    }
}

TEST(ScreenQuadTest, PositionsTakeRhwFromCornerZ)
{
    QuadRect q;
    q.SetEdges(5, 6, 25, 36);
    q.corners[2].z = 0.5f;
    DX_V::PRC v[4] = {};
    v[3].color = 0xFF00FF00;
    ScreenQuad::WritePositions(v, q);
    EXPECT_EQ(v[0].x, 5.0f);
    EXPECT_EQ(v[0].y, 36.0f);
    EXPECT_EQ(v[3].x, 25.0f);
    EXPECT_EQ(v[3].y, 6.0f);
    EXPECT_EQ(v[2].rhw, 0.5f);
    EXPECT_EQ(v[1].rhw, 1.0f);
    EXPECT_EQ(v[1].z, 0.0f);
    EXPECT_EQ(v[3].color, 0xFF00FF00u);
}

TEST(BorderBars, ReachAThousandUnitsBeyondEachEdgeAndOverlapAtCorners)
{
    struct Case {
        int bar;
        float corners[4][2];
    };
    const float w = 200, h = 100;
    // With w = 200 and h = 100 bar 0 spans x -1000 to 1200 above the area and bar 3 spans y -1000
    // to 1100 to its right, so both cover the square beyond the top right corner. In all four rows
    // the first three corners turn the same way, which keeps the bars alike under back-face
    // culling.
    const Case cases[] = {
        {0, {{w + 1000, -1000}, {w + 1000, 0}, {-1000, -1000}, {-1000, 0}}},
        {1, {{-1000, -1000}, {0, -1000}, {-1000, h + 1000}, {0, h + 1000}}},
        {2, {{-1000, h + 1000}, {-1000, h}, {w + 1000, h + 1000}, {w + 1000, h}}},
        {3, {{w + 1000, h + 1000}, {w, h + 1000}, {w + 1000, -1000}, {w, -1000}}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR2 out[4];
        BorderBarCorners(c.bar, w, h, out);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i].x, c.corners[i][0]) << "bar " << c.bar << " corner " << i;
            EXPECT_EQ(out[i].y, c.corners[i][1]) << "bar " << c.bar << " corner " << i;
        }
    }
}
