/*
 * Stands in for the two partners of a particle-tree walk. The walk passes one running index by
 * reference through the node's FillVertices and Draw; the node logs the value it received and
 * moves the index on by one, so a test can compare the two logs and see whether filling and
 * drawing used the same buffer positions. The renderer answers with empty bodies or fixed values
 * and counts composed layers.
 */
#pragma once
// Shared pieces of the particle-tree tests: a drawing node that records its buffer indices and steps, and a
// renderer that draws nothing.
#include "particles/parts/ZEL_PtclSys_Geometry.h"
#include "particles/tree/ZEL_PSTree_Node.h"
#include "render/KR_ABRender.h"

#include <vector>

// A drawing node over a point geometry: it takes one buffer in each walk and records what it was handed.
class ProbeNode : public ZEL_PSTree_Node {
public:
    ProbeNode() : ZEL_PSTree_Node(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point())) {}

    void Save(KR_IOF_Archive& archive) override {}
    // Only the size of the parent list is kept, so the log stays usable after the list is gone.
    // The result is 1 whatever the geometry did.
    int Update(float dt, const TreeParticleList& parents) override
    {
        steps.push_back(dt);
        parentCounts.push_back(parents.size());
        geometry->UpdateParticles(dt);
        return 1;
    }
    // The post-increment logs the index as received: entering with 3 records 3 and leaves 4 for
    // the next node.
    void FillVertices(ZEL_PtclSys_Mesh&, int& index) override { filled.push_back(index++); }
    void Draw(ZEL_PtclSys_Mesh&, int& index, ID3DXEffect*, KR_ABRender&, int*) override { drawn.push_back(index++); }
    int NeedsComposedPicture() override { return needsPicture; }

    std::vector<float> steps;
    std::vector<std::size_t> parentCounts;
    std::vector<int> filled;
    std::vector<int> drawn;
    // NeedsComposedPicture returns this as it stands, so a test sets it before the walk.
    int needsPicture = 0;
};

class NullRender : public KR_ABRender {
public:
    void PushViewState(int, int, int) override {}
    void PopViewState() override {}
    void DrawIndexedTextured(KR_IndexedMesh<DX_V::PT>&, ID3DXEffect*) override {}
    void DrawTextured(KR_SimpleMesh<DX_V::PT>&, ID3DXEffect*) override {}
    void DrawIndexedRange(KR_IndexedMesh<DX_V::PCT>&, ID3DXEffect*, int, int) override {}
    void DrawIndexedSprites(KR_IndexedMesh<DX_V::PCT>&, ID3DXEffect*) override {}
    void DrawFrameTree(KR_IndexedMesh<DX_V::PNT>&, IDirect3DTexture9*, bool, const std::vector<KR_Frame*>&) override {}
    void DrawSpriteArray(KR_SpriteArrayT<DX_V::PCT>&, IDirect3DTexture9*, IDirect3DTexture9*, int, int) override {}
    void DrawTwoSided(KR_IndexedMesh<DX_V::PNT>&, IDirect3DTexture9*) override {}
    void DrawMirroredMesh(KR_PreparedMesh&, int) override {}
    // The int reference is left untouched, so the count is the only trace of the call.
    void ComposeLayer(int&, bool) override { ++composed; }
    void DrawWithTechnique(KR_IndexedMesh<DX_V::PCT>&, ID3DXEffect*, const char*, int) override {}
    bool HasComposedPicture() override { return false; }
    IDirect3DTexture9* GetComposedTexture() override { return nullptr; }
    KR_SimpleMesh<DX_V::PT>& GetPictureQuad() override { return quad; }
    std::uint32_t GetPictureWidth() override { return 0; }
    std::uint32_t GetPictureHeight() override { return 0; }
    void DrawColorQuad(ScreenQuad*) override {}
    void DrawTexturedQuad(TexturedScreenQuad&) override {}
    void SetPassFlag(PassFlag, bool) override {}

    // GetPictureQuad hands out a reference to this member, so it must not be used after the
    // renderer is gone.
    KR_SimpleMesh<DX_V::PT> quad;
    int composed = 0;
};
