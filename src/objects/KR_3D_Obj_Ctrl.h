#pragma once
// 3D object layers: a number of instances of a small articulated model (butterflies, a clock) over the slide. The
// description builds the model's mesh parts and one instance at a time (a tree of frames with animators); the
// runtime array owns the instances and draws every part once per frame it is bound to.

#include "archive/links/KR_FileLink3.h"
#include "archive/links/KR_ImageFileLink.h"
#include "archive/SafeRelease.h"
#include "params/ParamCallbackList.h"
#include "render/IndexedMesh.h"
#include "render/VertexFormats.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ViewObjCtrl.h"

#include <vector>

struct MeshBuffers;

// One drawable part of a model: its mesh (the frame heading it carries the bounding sphere: pivot x, y, z, radius),
// its texture and the instance frames it is drawn at (not owned).
struct MeshNode {
    // The link's picture (its current frame) and mesh from the current document; a link that names nothing leaves
    // the texture or buffers empty.
    void SetMeshAndTexture(const KR_MeshFile& meshLink, const KR_ImageFileLink& imageLink);
    // Shares the buffers of a mesh record (stride 32: position, normal, one texture coordinate).
    void TakeMesh(const MeshBuffers& buffers);

    KR_IndexedMesh<DX_V::PNT> mesh;
    SafeRelease<IDirect3DTexture9> texture;
    bool twoSided = false;
    std::vector<KR_Frame*> frames;
};

// Deletes an instance: its child frames (and theirs) first, then the frame itself; each frame deletes its animator.
void DeleteFrameTree(KR_Frame* frame);

class KR_3D_Obj_Ctrl : public KR_ViewObjCtrl {
public:
    KR_3D_Obj_Ctrl();
    KR_3D_Obj_Ctrl(const KR_3D_Obj_Ctrl& other);

    // The subclass writes its own block first; this writes "KR_3D_Obj_Ctrl" version 1, then the view block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    KR_ABObj* CreateObject() override;

    // Sizes the node vector and sets each node's mesh and texture.
    virtual void BuildParts(std::vector<MeshNode>& nodes) = 0;
    // Fills the nodes' frame lists from the instances.
    virtual void BindInstances(const std::vector<KR_Frame*>& instances, std::vector<MeshNode>& nodes) {}
    // One new instance: the root frame with its children and animators.
    virtual KR_Frame* CreateAnimators() = 0;
    virtual bool IsPlacedByItsOwnRectangle() const { return false; }
    virtual KR_3D_Obj_Ctrl* Clone() const = 0;

    MediaParamT<unsigned int> count{1};
    MediaParamT<unsigned int> size{50};
    KR_ImageFileLink texture;
    KR_MeshFile mesh;
};

class KR_3DObjArray : public KR_ABObj {
public:
    // Instances beyond this many are not built (a count read from a project can be anything).
    static constexpr unsigned kMaxInstances = 1000;

    explicit KR_3DObjArray(KR_3D_Obj_Ctrl* clone);
    ~KR_3DObjArray() override;

    void Render(KR_ABRender& renderer) override;
    // Advances the description's clock (speed value x 0.02 per second, at most 0.2 s a step) and the instances.
    void Update(float objectTime) override;
    bool HitTest(const POINT& point) const override;

    const std::vector<KR_Frame*>& Instances() const { return instances; }
    const std::vector<MeshNode>& Nodes() const { return nodes; }

private:
    // Adds instances at the back or removes the oldest from the front until there are n, then binds them.
    void OnCountChanged(unsigned int n);

    KR_3D_Obj_Ctrl* clone;
    std::vector<KR_Frame*> instances;   // owned roots, oldest first
    std::vector<MeshNode> nodes;
    ParamCallbackList callbacks;
};
