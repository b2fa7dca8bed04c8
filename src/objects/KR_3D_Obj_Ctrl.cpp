/*
 * Turns a stored model description into animated instances and keeps the two in step. The runtime
 * array takes a clone of the description, has it build the drawable parts, then creates or deletes
 * instances as the count changes and binds their frames to those parts. The array owns the frame
 * trees while the parts only point into them, so the parts' lists must be cleared or refilled
 * whenever frames are deleted.
 */
#include "objects/KR_3D_Obj_Ctrl.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/document/MeshBuffers.h"
#include "render/KR_ABRender.h"

#include <algorithm>

void MeshNode::SetMeshAndTexture(const KR_MeshFile& meshLink, const KR_ImageFileLink& imageLink)
{
    KR_DocResManager* document = CurrentDocument();
    if (!document)
        return;
    IDirect3DTexture9* picture = document->GetImageTexture(imageLink.key).CurrentTexture();
    if (picture != texture.Get())
        texture = SafeRelease<IDirect3DTexture9>::Share(picture);
    TakeMesh(document->GetMesh(meshLink.key, sizeof(DX_V::PNT)));
}

void MeshNode::TakeMesh(const MeshBuffers& buffers)
{
    mesh.vertexBuffer = buffers.vertices;
    mesh.indexBuffer = buffers.indices;
    mesh.vertexCount = static_cast<int>(buffers.vertexCount);
    mesh.primitiveCount = static_cast<int>(buffers.faceCount);
    // Without an index buffer the capacity is 0, even when the record reports faces.
    mesh.triangleCapacity = buffers.indices ? static_cast<int>(buffers.faceCount) : 0;
    mesh.primitiveType = D3DPT_TRIANGLELIST;
    mesh.pivot[0] = buffers.boundingCentre.x;
    mesh.pivot[1] = buffers.boundingCentre.y;
    mesh.pivot[2] = buffers.boundingCentre.z;
    mesh.pivot[3] = buffers.boundingRadius;
}

void DeleteFrameTree(KR_Frame* frame)
{
    if (!frame)
        return;
    for (KR_Frame* child : frame->children)
        DeleteFrameTree(child);
    // The list is emptied before the frame goes, so its destructor finds no pointers to the
    // children just deleted.
    frame->children.clear();
    delete frame;
}

KR_3D_Obj_Ctrl::KR_3D_Obj_Ctrl()
{
    speed.Assign(50);
}

KR_3D_Obj_Ctrl::KR_3D_Obj_Ctrl(const KR_3D_Obj_Ctrl& other)
    : KR_ViewObjCtrl(other), count(other.count.value), size(other.size.value), texture(other.texture),
      mesh(other.mesh)
{
}

void KR_3D_Obj_Ctrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_3D_Obj_Ctrl", 1);
    archive->WriteUInt(count.value);
    archive->WriteUInt(size.value);
    WriteUsedImageLink(archive, texture);
    WriteUsedEffectLink(archive, mesh);
    KR_ViewObjCtrl::Save(archive);
}

bool KR_3D_Obj_Ctrl::Load(KR_IOF_Archive& archive, int /*version*/)
{
    archive->ReadUInt(count.value);
    archive->ReadUInt(size.value);
    ReadImageFileLink(archive, texture);
    ReadFileLink(archive, mesh);
    // A failed read of this block stops here, before the next block header is taken from the
    // archive.
    if (archive.Failed())
        return false;
    return KR_ViewObjCtrl::Load(archive, archive.ReadBaseBlockHeader());
}

KR_ABObj* KR_3D_Obj_Ctrl::CreateObject()
{
    return new KR_3DObjArray(Clone());
}

KR_3DObjArray::KR_3DObjArray(KR_3D_Obj_Ctrl* clone_) : KR_ABObj(clone_), clone(clone_)
{
    // The parts are built before the callback is registered, because OnCountChanged binds
    // instances into these nodes.
    clone->BuildParts(nodes);
    callbacks.SetTarget(this);
    callbacks.AddValueCallback(clone->count, &KR_3DObjArray::OnCountChanged);
}

KR_3DObjArray::~KR_3DObjArray()
{
    // These lists hold non-owning pointers into the trees that are deleted next.
    for (MeshNode& node : nodes)
        node.frames.clear();
    for (KR_Frame* instance : instances)
        DeleteFrameTree(instance);
    instances.clear();
    callbacks.Clear();
}

void KR_3DObjArray::OnCountChanged(unsigned int n)
{
    n = std::min(n, kMaxInstances);
    while (instances.size() < n)
        instances.push_back(clone->CreateAnimators());
    if (instances.size() > n) {
        // With 5 instances and n = 2, removed is 3: the first three trees are deleted, then their
        // slots erased, and the two newest stay.
        const auto removed = static_cast<std::ptrdiff_t>(instances.size() - n);
        for (auto it = instances.begin(); it != instances.begin() + removed; ++it)
            DeleteFrameTree(*it);
        instances.erase(instances.begin(), instances.begin() + removed);
    }
    // Binding comes last, since the parts' lists may still point at frames deleted above.
    clone->BindInstances(instances, nodes);
}

void KR_3DObjArray::Update(float objectTime)
{
    clone->AdvanceViewClock(objectTime);
    for (KR_Frame* instance : instances)
        instance->UpdateWorld(nullptr);
}

void KR_3DObjArray::Render(KR_ABRender& renderer)
{
    for (MeshNode& node : nodes)
        renderer.DrawFrameTree(node.mesh, node.texture.Get(), node.twoSided, node.frames);
}

bool KR_3DObjArray::HitTest(const POINT& point) const
{
    return clone->HitTest(static_cast<float>(point.x), static_cast<float>(point.y));
}
