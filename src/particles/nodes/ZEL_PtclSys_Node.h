#pragma once
// Nodes of the node system, the second tree engine: a root point, emitters whose physics make and move
// particles for the particles of the node above, and picture nodes that draw their particles as quads.
#include "archive/links/KR_FileLink3.h"
#include "archive/KR_IOF_Item.h"
#include "archive/KR_SafePtr.h"
#include "archive/SafeRelease.h"
#include "params/ColorRampParam.h"
#include "params/MediaParamT.h"
#include "params/ZEL_SmartVector.h"
#include "particles/parts/TreeParticle.h"
#include "particles/parts/ZEL_ParticlSystem_Effect.h"
#include "particles/parts/ZEL_PtclSys_Physics.h"
#include "render/ZEL_AlerterTextureSRC.h"

#include <d3dx9.h>

#include <string>

class KR_ABRender;
class KR_IOF_Archive;
class ZEL_PtclSys_Obj;

class ZEL_PtclSys_Node : public ZEL_IOF_Item {
public:
    ZEL_PtclSys_Node() = default;
    ~ZEL_PtclSys_Node() override;

    void Save(KR_IOF_Archive& archive) override;
    // The node block's fields after its tag: name, children, then (version 2 on) the companion name and effects.
    bool Load(KR_IOF_Archive& archive, int version);

    virtual void Init();
    virtual void Clear();
    virtual void Spawn(const TreeParticleList& parents);
    // Answers the mesh buffers the subtree fills this frame (one per picture node).
    virtual int Update(float dt, const TreeParticleList& parents) { return 0; }
    virtual void FillVertices(ZEL_PtclSys_Obj& mesh, int& index);
    virtual void Draw(ZEL_PtclSys_Obj& mesh, int& index, KR_ABRender& renderer, int* pending);
    virtual D3DXVECTOR3& ToParentSpace(D3DXVECTOR3& v);
    virtual TreeParticleList* ParticleList() { return nullptr; }
    virtual void ApplyRootTransform(D3DXMATRIX& m) {}
    // A node whose physics could not be read is skipped by every walk.
    virtual bool IsUsable() const { return true; }

    std::wstring name;
    ZEL_SmartVectorPtr<ZEL_ParticlSystem_Effect> effects;
    KR_SafePtr<ZEL_IOF_Item> companion; // no maker is registered, so loaded nodes have none
    ZEL_PtclSys_Node* parent = nullptr; // not owned
    ZEL_SmartVectorPtr<ZEL_PtclSys_Node> children;

protected:
    // The "ZEL_PtclSys_Node" block (version 2).
    void SaveNodeBlock(KR_IOF_Archive& archive);
    // The node block through its tag and version.
    bool LoadNodeBlock(KR_IOF_Archive& archive);
};

// Calls f on every usable node of the list, first to last, or from the last to the first.
template <class F>
void ForEachSysNode(const ZEL_SmartVectorPtr<ZEL_PtclSys_Node>& nodes, F&& f)
{
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (ZEL_PtclSys_Node* node = nodes[i].Get(); node && node->IsUsable())
            f(*node);
}

template <class F>
void ForEachSysNodeReversed(const ZEL_SmartVectorPtr<ZEL_PtclSys_Node>& nodes, F&& f)
{
    for (std::size_t i = nodes.size(); i-- > 0;)
        if (ZEL_PtclSys_Node* node = nodes[i].Get(); node && node->IsUsable())
            f(*node);
}

// A node with a physics that makes particles for the new parents and steps them.
class ZEL_PtclSysNode_Emitter : public ZEL_PtclSys_Node {
public:
    ZEL_PtclSysNode_Emitter() = default;
    explicit ZEL_PtclSysNode_Emitter(ZEL_PtclSysPhys_Points* physics_) : physics(physics_) {}

    void Save(KR_IOF_Archive& archive) override;
    // The physics, then the node block.
    bool Load(KR_IOF_Archive& archive, int version);
    void Clear() override;
    // The physics' new particles carry the node's effects, and go to the children.
    void Spawn(const TreeParticleList& parents) override;
    int Update(float dt, const TreeParticleList& parents) override;
    TreeParticleList* ParticleList() override;
    bool IsUsable() const override { return physics.Get() != nullptr; }

    KR_SafePtr<ZEL_PtclSysPhys_Points> physics;

protected:
    // The "ZEL_PtclSysNode_Emitter" block (version 1) with the node block.
    void SaveEmitterBlock(KR_IOF_Archive& archive);
    bool LoadEmitterBlock(KR_IOF_Archive& archive);
};

// The single root of a node-system layer: a root point.
class ZEL_PtclSysNode_Root : public ZEL_PtclSys_Node {
public:
    // The root point at the position (the layer and the reader pass 0).
    explicit ZEL_PtclSysNode_Root(const D3DXVECTOR3& position = D3DXVECTOR3(0.0f, 0.0f, 0.0f));

    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // The children spawn for the root point; the argument is not used.
    void Spawn(const TreeParticleList& parents) override;
    int Update(float dt, const TreeParticleList& parents) override;
    D3DXVECTOR3& ToParentSpace(D3DXVECTOR3& v) override;
    TreeParticleList* ParticleList() override;
    void ApplyRootTransform(D3DXMATRIX& m) override;
    bool IsUsable() const override { return physics.Get() != nullptr; }

    KR_SafePtr<ZEL_PtclSysPhys_RootPnt> physics;
};

// An emitter whose default physics moves its particles along a track.
class ZEL_PtclSysNode_Track : public ZEL_PtclSysNode_Emitter {
public:
    ZEL_PtclSysNode_Track();
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
};

// An emitter that draws its particles as textured quads.
class ZEL_PtclSysNode_Picture : public ZEL_PtclSysNode_Emitter {
public:
    ZEL_PtclSysNode_Picture();

    // The "ZEL_PtclSysNode_Picture" block (version 2), then the emitter block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // The effect, the frames (premultiplied and marked unless the source says they are), the size and the cell
    // aspect; the children are not initialised.
    void Init() override;
    // The particles go, and the effect and frames that Init fetched.
    void Clear() override;
    int Update(float dt, const TreeParticleList& parents) override;
    void FillVertices(ZEL_PtclSys_Obj& mesh, int& index) override;
    void Draw(ZEL_PtclSys_Obj& mesh, int& index, KR_ABRender& renderer, int* pending) override;

    ZEL_AlerterTextureSRC texture;
    MediaParamT<unsigned int> size{0};
    MediaParamT<int> flipV{0};
    MediaParamT<int> flipU{0};
    ColorRampParam colour;
    KR_HLSLEffectFile effectLink{185, L"common_res.dll"};
    SafeRelease<ID3DXEffect> effect;
    D3DXVECTOR3 xAxis{1.0f, 0.0f, 0.0f};
    D3DXVECTOR3 yAxis{0.0f, 1.0f, 0.0f};
};
