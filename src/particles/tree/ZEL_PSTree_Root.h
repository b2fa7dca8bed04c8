#pragma once
// The particle tree layer: a slide layer owning the first-level nodes of a node tree and the one root particle
// that carries all first-level particles. Its runtime object steps the tree once per frame and draws it, every
// drawing node into a mesh buffer of its own.
#include "archive/links/KR_FileLink3.h"
#include "archive/SafeRelease.h"
#include "params/MediaParamT.h"
#include "params/MediaSpeedParam.h"
#include "params/UINTSclaleTo.h"
#include "params/ZEL_SmartVector.h"
#include "particles/tree/ZEL_PSTree_Node.h"
#include "render/SpriteArray.h"
#include "render/VertexFormats.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"

#include <d3dx9.h>

#include <cstdint>
#include <memory>
#include <vector>

class ZEL_PSTree_Root;

// The runtime object of a particle tree layer.
class ZEL_PtclSys_Mesh : public KR_ABObj {
public:
    using Buffer = KR_SpriteArrayT<DX_V::PCT>;

    // Takes ownership of the clone.
    explicit ZEL_PtclSys_Mesh(ZEL_PSTree_Root* clone);
    ~ZEL_PtclSys_Mesh() override;

    void Update(float objectTime) override;
    // The nodes compose the picture themselves when they need it.
    void DrawLayer(KR_ABRender& renderer, int& count) override;
    int NeedsComposedPicture() override;

    // count buffers: new ones empty, surplus ones destroyed from the end.
    void ResizeBuffers(std::size_t count);
    // The buffer of a drawing node's running index; null outside the vector.
    Buffer* BufferAt(int index) const;
    std::size_t BufferCount() const { return m_buffers.size(); }

    ZEL_PSTree_Root* tree; // the clone, owned through the KR_ABObj part

private:
    std::vector<std::unique_ptr<Buffer>> m_buffers;
};

class ZEL_PSTree_Root : public KR_ABObj_Constructor, public ZEL_PSTree_Node_Parent {
public:
    // The position starts at (0, 0, 0).
    ZEL_PSTree_Root();
    // Shares the node tree, the root particle and the effect.
    ZEL_PSTree_Root(const ZEL_PSTree_Root& other);
    ~ZEL_PSTree_Root() override;

    // The "ZEL_PSTree_Root" block (version 4), then the layer description's block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // With the restart flag set: the particles are thrown away and spawned anew.
    void Reset() override;
    int GetKind() const override { return 8; }
    KR_ABObj* CreateObject() override;

    // The effect; the centre of the picture for a layer made new; the nodes' device objects and first particles.
    virtual void CreateDeviceObjects();
    virtual ZEL_PSTree_Root* Clone() const;

    void RespawnChild(ZEL_PSTree_Node& child) override;

    // One frame at the layer's time: the clock, the root particle, the nodes' step; answers the buffers needed.
    int UpdateTree(float time);
    // Fills, or draws, every drawing node's buffer (children from the last to the first, index from 0).
    void FillTree(ZEL_PtclSys_Mesh& mesh);
    void DrawTree(ZEL_PtclSys_Mesh& mesh, KR_ABRender& renderer, int& pending);
    int NeedsComposedPicture();

    KR_HLSLEffectFile effectLink{185, L"common_res.dll"};
    MediaParamT<D3DXVECTOR3> position{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    ZEL_SmartVectorPtr<ZEL_PSTree_Node> children;
    MediaParamT<int> restart{1};
    UINTSclaleTo<float> scale{100, 0.01f, 0.0f};
    UINTSclaleTo<float> transparency{0, -0.01f, 1.0f}; // the root particle's alpha
    std::uint32_t spareWord = 0;
    MediaSpeedParam speed{100, 0.01f};
    ZEL_PtclSys_Mesh* mesh = nullptr;
    TreeParticleHandle rootParticle;
    SafeRelease<ID3DXEffect> effect;

private:
    TreeParticleList m_rootList; // the root particle alone: the parents of the first-level nodes
};
