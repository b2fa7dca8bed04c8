#pragma once
// Nodes of a particle tree. Every node owns a geometry that makes its particles for the particles of its parent
// node; those particles carry the particles of the node's children. Inner nodes (stems) draw nothing; drawing
// nodes fill and draw one buffer of the layer's runtime mesh each, both walks going from the last child to the
// first with a running buffer index.
#include "archive/KR_IOF_Item.h"
#include "archive/KR_SafePtr.h"
#include "params/ZEL_SmartVector.h"
#include "particles/parts/TreeParticle.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"

#include <d3dx9.h>

#include <string>

class KR_ABRender;
class KR_IOF_Archive;
class ZEL_PtclSys_Mesh;
class ZEL_PSTree_Node;

// What nodes and the tree layer share as parents of nodes.
class ZEL_PSTree_Node_Parent {
public:
    // Makes the child create its particles again for all of this parent's current particles.
    virtual void RespawnChild(ZEL_PSTree_Node& child) = 0;
    virtual void SetParent(ZEL_PSTree_Node_Parent* parent_) { parent = parent_; }

    ZEL_PSTree_Node_Parent* parent = nullptr; // not owned; null in the layer

protected:
    ~ZEL_PSTree_Node_Parent() = default;
};

using ZEL_PtclSys_GeometryHandle = KR_SafePtr<ZEL_PtclSys_Geometry>;

class ZEL_PSTree_Node : public ZEL_IOF_Item, public ZEL_PSTree_Node_Parent {
public:
    // Shares the geometry handle (which may hold no geometry).
    explicit ZEL_PSTree_Node(const ZEL_PtclSys_GeometryHandle& geometry_ = ZEL_PtclSys_GeometryHandle());
    ~ZEL_PSTree_Node() override;

    // Kills the particles (they leave at the next step) and has the parent spawn a fresh set at once.
    virtual void Restart();
    // How many nodes of the subtree draw over the composed slide picture.
    virtual int NeedsComposedPicture() { return 0; }
    // SpawnForParent for every element, the list's size read anew each time.
    virtual void SpawnForParents(const TreeParticleList& parents);
    // The geometry's children of the new parent, handed on to every child node.
    virtual void SpawnForParent(const TreeParticleHandle& parent);
    // One step for the parent node's live particles; answers the mesh buffers the subtree fills.
    virtual int Update(float dt, const TreeParticleList& parents) = 0;
    // A drawing node takes the buffer at index and increments it.
    virtual void FillVertices(ZEL_PtclSys_Mesh& mesh, int& index) = 0;
    // The effect is the layer's, borrowed for the call; pending is the renderer's pending composed-picture count.
    virtual void Draw(ZEL_PtclSys_Mesh& mesh, int& index, ID3DXEffect* effect, KR_ABRender& renderer, int* pending) = 0;
    virtual void CreateDeviceObjects();
    virtual void ClearParticles();
    // Hooks for an outside control object; nothing binds through them here.
    virtual bool BindControl(void* control) { return false; }
    virtual bool UnbindControl(void* control) { return false; }
    // A node without its geometry (one whose record could not be read) is skipped by every walk.
    virtual bool IsUsable() const;

    void RespawnChild(ZEL_PSTree_Node& child) override;
    // Stores the parent and the node's depth (links up to the layer, 0 directly under it) in the geometry.
    void SetParent(ZEL_PSTree_Node_Parent* parent_) override;

    // The node block's fields after its tag and version: name, geometry, children.
    bool Load(KR_IOF_Archive& archive);

    std::wstring name;
    ZEL_PtclSys_GeometryHandle geometry;
    ZEL_SmartVectorPtr<ZEL_PSTree_Node> children;

protected:
    // The "ZEL_PSTree_Node" block that ends every node record.
    void SaveNodeBlock(KR_IOF_Archive& archive);

    TreeParticleList m_spawned; // the children of the parent being spawned for; kept for its capacity
};

// The usable node of a child handle, or null.
inline ZEL_PSTree_Node* UsableNode(const KR_SafePtr<ZEL_PSTree_Node>& handle)
{
    ZEL_PSTree_Node* node = handle.Get();
    return node && node->IsUsable() ? node : nullptr;
}

// Calls f on every usable node of the list, from the last to the first (the order of the buffer walks).
template <class F>
void ForEachNodeReversed(const ZEL_SmartVectorPtr<ZEL_PSTree_Node>& nodes, F&& f)
{
    for (std::size_t i = nodes.size(); i-- > 0;)
        if (ZEL_PSTree_Node* node = UsableNode(nodes[i]))
            f(*node);
}

// Calls f on every usable node of the list, first to last.
template <class F>
void ForEachNode(const ZEL_SmartVectorPtr<ZEL_PSTree_Node>& nodes, F&& f)
{
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (ZEL_PSTree_Node* node = UsableNode(nodes[i]))
            f(*node);
}

// Reads a counted list of node records into the list (appended, each with notification); records of another
// family, and a count the archive cannot hold, add nothing.
void ReadChildNodes(KR_IOF_Archive& archive, ZEL_SmartVectorPtr<ZEL_PSTree_Node>& nodes);
void WriteChildNodes(KR_IOF_Archive& archive, const ZEL_SmartVectorPtr<ZEL_PSTree_Node>& nodes);

// An inner node: its particles carry its children's and are never drawn.
class ZEL_PSTree_Stem : public ZEL_PSTree_Node {
public:
    using ZEL_PSTree_Node::ZEL_PSTree_Node;

    void Save(KR_IOF_Archive& archive) override;
    // Reads the node block (its tag and version are not checked).
    bool Load(KR_IOF_Archive& archive, int version);
    int NeedsComposedPicture() override;
    int Update(float dt, const TreeParticleList& parents) override;
    void FillVertices(ZEL_PtclSys_Mesh& mesh, int& index) override;
    void Draw(ZEL_PtclSys_Mesh& mesh, int& index, ID3DXEffect* effect, KR_ABRender& renderer, int* pending) override;

private:
    TreeParticleList m_emitted; // this step's new particles; kept for its capacity
};
