#pragma once
// The node-system layer: a slide layer owning one root node. Its runtime object steps the node tree once per
// frame, keeps one mesh buffer per picture node and lets the tree fill and draw them.
#include "archive/KR_SafePtr.h"
#include "params/MediaSpeedParam.h"
#include "particles/nodes/ZEL_PtclSys_Node.h"
#include "render/SpriteArray.h"
#include "render/VertexFormats.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"

#include <memory>
#include <vector>

class ZEL_PtclSys_Constructor : public KR_ABObj_Constructor {
public:
    // A root node with its root point at 0.
    ZEL_PtclSys_Constructor();
    // Shares the node tree; copies the speed with its clock.
    ZEL_PtclSys_Constructor(const ZEL_PtclSys_Constructor& other) = default;
    ~ZEL_PtclSys_Constructor() override;

    // The "ZEL_PtclSys_Constructor" block (version 1): the root, then the layer description's block.
    void Save(KR_IOF_Archive& archive) override;
    // A root of another kind, or none, leaves the root handle empty; the speed is not stored.
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ABObj* CreateObject() override;
    virtual ZEL_PtclSys_Constructor* Clone() const;

    KR_SafePtr<ZEL_PtclSysNode_Root> root;
    MediaSpeedParam speed{100, 0.01f};
};

class ZEL_PtclSys_Obj : public KR_ABObj {
public:
    using Buffer = KR_SpriteArrayT<DX_V::PCT>;

    // Takes ownership of the clone.
    explicit ZEL_PtclSys_Obj(ZEL_PtclSys_Constructor* clone);
    // The node tree, which the description shares, lets go of its particles and device objects: the next runtime
    // object made from the description starts from the tree as the first did.
    ~ZEL_PtclSys_Obj() override;

    // The clock (the first update steps as any other), the tree's step, the root point's alpha from the
    // timeline's visibility when the timing's time scaling is 1, the buffers and their filling. A layer without
    // a root does nothing.
    void Update(float objectTime) override;
    void DrawLayer(KR_ABRender& renderer, int& count) override;

    void ResizeBuffers(std::size_t count);
    // The buffer of a picture node's running index; null outside the vector.
    Buffer* BufferAt(int index) const;
    std::size_t BufferCount() const { return m_buffers.size(); }

    ZEL_PtclSys_Constructor* system; // the clone, owned through the KR_ABObj part

private:
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    const TreeParticleList m_noParents;
};
