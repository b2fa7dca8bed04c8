/*
 * Builds a flat or bent quad as a grid of small textured cells. SetGrid sizes both buffers and
 * fills the indices, but leaves the vertices unwritten, so Build or one of the quad setters has to
 * follow it. The quad setters only reorder corners and attach texture coordinates before Build
 * interpolates them. Vertices are written row by row, the layout the index pattern relies on.
 */
#include "render/GridMesh.h"

#include "params/MediaQuad.h"

#include <algorithm>
#include <utility>

int GridTriangleCount(int a, int b)
{
    // Fewer than two points in either direction form no cell. For 3 x 3 points the formula gives
    // 12 * 2 / 3 = 8, two triangles for each of four cells.
    if (a < 2 || b < 2)
        return 0;
    return (6 * a - 6) * (b - 1) / 3;
}

void FillGridIndices(WORD* out, int a, int b)
{
    for (int j = 0; j + 1 < b; ++j) {
        for (int k = 0; k + 1 < a; ++k) {
            // With 3 points a row, the cell at j = 1, k = 0 has d = 3 and e = 6, giving 3, 4, 6
            // and 6, 4, 7. Both triangles share the diagonal and wind the same way.
            const WORD d = static_cast<WORD>(j * a + k);
            const WORD e = static_cast<WORD>((j + 1) * a + k);
            out[0] = d;
            out[1] = static_cast<WORD>(d + 1);
            out[2] = e;
            out[3] = e;
            out[4] = static_cast<WORD>(d + 1);
            out[5] = static_cast<WORD>(e + 1);
            out += 6;
        }
    }
}

void FillGridVertices(DX_V::PT* out, int columns, int rows, const DX_V::PT& c0, const DX_V::PT& c1,
                      const DX_V::PT& c2, const DX_V::PT& c3)
{
    auto lerp = [](const DX_V::PT& p, const DX_V::PT& q, float f) {
        return DX_V::PT{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f, p.u + (q.u - p.u) * f,
                        p.v + (q.v - p.v) * f};
    };
    // Both loops include their upper bound, since n cells need n + 1 points. Rows and columns must
    // be at least 1, as they are divisors.
    for (int i = 0; i <= rows; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(rows);
        const DX_V::PT L = lerp(c0, c2, s);
        const DX_V::PT R = lerp(c1, c3, s);
        for (int j = 0; j <= columns; ++j)
            *out++ = lerp(L, R, static_cast<float>(j) / static_cast<float>(columns));
    }
}

GridIndexBuffer CreateGridIndexBuffer(int a, int b)
{
    GridIndexBuffer result;
    const int triangles = GridTriangleCount(a, b);
    result.buffer.Attach(CreateManagedIndexBuffer16(static_cast<UINT>(triangles) * 3));
    const IndexBufferLock lock(result.buffer.Get());
    if (!lock.indices) {
        result.buffer.Release();
        return result;
    }
    FillGridIndices(lock.indices, a, b);
    // Set only once the indices are written, so a failed creation or lock reports 0 triangles.
    result.triangleCount = triangles;
    return result;
}

void GridMesh::ClampGrid(int& c, int& r)
{
    // Columns are limited first, leaving room for two rows of points; rows then get what remains.
    // With c = 99, a row has 100 points and r stops at kMaxIndexedVertices / 100 - 1.
    c = std::clamp(c, 1, kMaxIndexedVertices / 2 - 1);
    r = std::clamp(r, 1, kMaxIndexedVertices / (c + 1) - 1);
}

void GridMesh::SetGrid(int c, int r)
{
    ClampGrid(c, r);
    // Stored before the vertex buffer is made, because VertexCountFor reads these members.
    columns = c;
    rows = r;
    RecreateVertexBuffer(VertexCountFor(), D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    primitiveType = D3DPT_TRIANGLELIST;
    primitiveCount = 0;
    GridIndexBuffer grid = CreateGridIndexBuffer(columns + 1, rows + 1);
    indexBuffer = std::move(grid.buffer);
    triangleCapacity = grid.triangleCount;
}

void GridMesh::Build(const DX_V::PT& c0, const DX_V::PT& c1, const DX_V::PT& c2, const DX_V::PT& c3)
{
    if (vertexCount < VertexCountFor())
        return; // no buffer of this grid's size
    DX_V::PT* v = LockVertices();
    if (!v)
        return;
    FillGridVertices(v, columns, rows, c0, c1, c2, c3);
    UnlockVertices();
}

void GridMesh::SetQuadUV(const D3DXVECTOR3 (&q)[4], float u0, float v0, float w, float h)
{
    // Build's c0 to c1 runs along the columns, so the columns climb from the quad's bottom edge to
    // its top and the rows go from left to right. Each corner keeps its own texture coordinate: u0
    // = 0.25 with w = 0.5 puts 0.25 on the left edge and 0.75 on the right.
    Build(DX_V::PT{q[1].x, q[1].y, q[1].z, u0, v0 + h}, DX_V::PT{q[0].x, q[0].y, q[0].z, u0, v0},
          DX_V::PT{q[3].x, q[3].y, q[3].z, u0 + w, v0 + h}, DX_V::PT{q[2].x, q[2].y, q[2].z, u0 + w, v0});
}

void GridMesh::SetQuad(float u, float v, const D3DXVECTOR3 (&q)[4])
{
    SetQuadUV(q, 0, 0, u, v);
}

namespace {
void CornersOf(const MediaQuad& quad, D3DXVECTOR3 (&out)[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = quad.corners[i].value;
}
} // namespace

void GridMesh::SetQuad(float u, float v, const MediaQuad& quad)
{
    D3DXVECTOR3 corners[4];
    CornersOf(quad, corners);
    SetQuad(u, v, corners);
}

void GridMesh::SetQuadUV(const MediaQuad& quad, float uStart, float vStart, float width, float height)
{
    D3DXVECTOR3 corners[4];
    CornersOf(quad, corners);
    SetQuadUV(corners, uStart, vStart, width, height);
}
