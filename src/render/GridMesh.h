#pragma once
// Subdivided textured grids and their index patterns.
#include "render/IndexedMesh.h"

class MediaQuad;

// Triangle count of a grid of a x b points: 2 (a - 1)(b - 1).
int GridTriangleCount(int pointsPerRow, int pointRows);
// Six indices per cell: d, d + 1, e, e, d + 1, e + 1 with d = j a + k, e = (j + 1) a + k.
void FillGridIndices(WORD* out, int pointsPerRow, int pointRows);
// (columns + 1) x (rows + 1) vertices interpolated between four corners in QuadRect order: for row i and
// column j, s = i / rows and t = j / columns, L = c0 + (c2 - c0) s, R = c1 + (c3 - c1) s, vertex = L + (R - L) t.
void FillGridVertices(DX_V::PT* out, int columns, int rows, const DX_V::PT& c0, const DX_V::PT& c1,
                      const DX_V::PT& c2, const DX_V::PT& c3);

struct GridIndexBuffer {
    SafeRelease<IDirect3DIndexBuffer9> buffer;
    int triangleCount = 0;
};
// A filled 16-bit index buffer for a x b points; no buffer when creation or the lock fails.
GridIndexBuffer CreateGridIndexBuffer(int pointsPerRow, int pointRows);

// A subdivided textured grid (XYZ and TEX1).
class GridMesh : public KR_IndexedMesh<DX_V::PT> {
public:
    // Columns and rows are at least 1 and limited so that the grid's points stay addressable by 16-bit indices.
    static void ClampGrid(int& columns, int& rows);

    // New vertex and index buffers for the (clamped) grid.
    void SetGrid(int columns, int rows);
    // Fills the grid between four corners in QuadRect order.
    void Build(const DX_V::PT& c0, const DX_V::PT& c1, const DX_V::PT& c2, const DX_V::PT& c3);
    // Fills the grid over a quad given as corner 0 top left, 1 bottom left, 2 top right, 3 bottom right,
    // with texture extent (u, v), or with the texture rectangle (uStart, vStart, width, height).
    void SetQuad(float u, float v, const D3DXVECTOR3 (&quad)[4]);
    void SetQuadUV(const D3DXVECTOR3 (&quad)[4], float uStart, float vStart, float width, float height);
    void SetQuad(float u, float v, const MediaQuad& quad);
    void SetQuadUV(const MediaQuad& quad, float uStart, float vStart, float width, float height);

    int VertexCountFor() const { return (columns + 1) * (rows + 1); }

    int columns = 1;
    int rows = 1;
};
