/*
 * Runs a tree of particle nodes as one layer. CreateObject clones the description, whose copy
 * shares the tree, then prepares and spawns that tree. Each Update steps it, sizes the buffers to
 * the count it returns and has it fill them; DrawLayer walks it again. A running index from 0
 * links nodes to buffers, so filling and drawing must visit the nodes in the same order.
 */
#include "particles/nodes/ZEL_PtclSys_Constructor.h"

#include "archive/KR_IOF_Archive.h"
#include "timing/ZEL_SmartTiming.h"
#include "timing/ZEL_Timing.h"

ZEL_PtclSys_Constructor::ZEL_PtclSys_Constructor() : root(new ZEL_PtclSysNode_Root())
{
}

ZEL_PtclSys_Constructor::~ZEL_PtclSys_Constructor() = default;

void ZEL_PtclSys_Constructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSys_Constructor", 1);
    if (root) {
        root->Save(archive);
    } else {
        // Load expects a root item first, so a default one stands in for an empty handle.
        ZEL_PtclSysNode_Root empty;
        empty.Save(archive);
    }
    KR_ABObj_Constructor::Save(archive);
}

bool ZEL_PtclSys_Constructor::Load(KR_IOF_Archive& archive, int version)
{
    root = KR_SafePtr<ZEL_PtclSysNode_Root>(archive.ReadItem<ZEL_PtclSysNode_Root>());
    return KR_ABObj_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

KR_ABObj* ZEL_PtclSys_Constructor::CreateObject()
{
    ZEL_PtclSys_Constructor* clone = Clone();
    auto* runtime = new ZEL_PtclSys_Obj(clone);
    if (ZEL_PtclSysNode_Root* node = clone->root.Get(); node && node->IsUsable()) {
        node->Init();
        // The root spawns from its own points, so an empty parent list is enough.
        node->Spawn(TreeParticleList());
    }
    return runtime;
}

ZEL_PtclSys_Constructor* ZEL_PtclSys_Constructor::Clone() const
{
    return new ZEL_PtclSys_Constructor(*this);
}

ZEL_PtclSys_Obj::ZEL_PtclSys_Obj(ZEL_PtclSys_Constructor* clone) : KR_ABObj(clone), system(clone)
{
}

ZEL_PtclSys_Obj::~ZEL_PtclSys_Obj()
{
    m_buffers.clear();
    // The clone is still alive here, as the KR_ABObj part that owns it is destroyed after this
    // body.
    if (ZEL_PtclSysNode_Root* node = system->root.Get())
        node->Clear();
}

void ZEL_PtclSys_Obj::Update(float objectTime)
{
    ZEL_PtclSysNode_Root* node = system->root.Get();
    if (!node || !node->IsUsable())
        return;
    system->speed.Advance(objectTime);
    const ZEL_Timing* timeline = system->timing.Current();
    const float visibility = timeline ? timeline->Visibility() : 1.0f;
    const int count = node->Update(system->speed.step, m_noParents);
    // Set before the filling, which multiplies parent alphas into the vertex colours.
    if (system->timing.timeScaling.value == 1 && !node->physics->points.empty() && node->physics->points[0])
        node->physics->points[0]->f[TreeParticle::Alpha] = visibility;
    // A negative count would turn into a huge size in the cast.
    ResizeBuffers(static_cast<std::size_t>(count > 0 ? count : 0));
    int index = 0;
    node->FillVertices(*this, index);
}

void ZEL_PtclSys_Obj::DrawLayer(KR_ABRender& renderer, int& count)
{
    ZEL_PtclSysNode_Root* node = system->root.Get();
    if (!node || !node->IsUsable())
        return;
    int index = 0;
    node->Draw(*this, index, renderer, &count);
}

void ZEL_PtclSys_Obj::ResizeBuffers(std::size_t count)
{
    // Buffers below the new count survive, so a steady tree keeps them from frame to frame.
    while (m_buffers.size() > count)
        m_buffers.pop_back();
    while (m_buffers.size() < count)
        m_buffers.push_back(std::make_unique<Buffer>());
}

ZEL_PtclSys_Obj::Buffer* ZEL_PtclSys_Obj::BufferAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_buffers.size())
        return nullptr;
    return m_buffers[static_cast<std::size_t>(index)].get();
}
