/*
 * Runs a particle tree layer, from stored description to drawn frame. CreateObject clones the
 * description, links clone and runtime object to each other, then fetches the effect and spawns
 * the first particles. Each Update steps the tree, sizes the buffers by the count that step
 * returns and fills them. DrawLayer walks the nodes in the same reversed order, so a running index
 * leads each node back to the buffer it filled. Clones share the child nodes and the root particle
 * with their source, so a change to the particles through one is seen by the other.
 */
#include "particles/tree/ZEL_PSTree_Root.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "particles/parts/PartsRecords.h"
#include "render/MathHelpers.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

// The base takes ownership of the clone; tree is a second, typed pointer to the same object and
// must not be deleted here.
ZEL_PtclSys_Mesh::ZEL_PtclSys_Mesh(ZEL_PSTree_Root* clone) : KR_ABObj(clone), tree(clone)
{
}

ZEL_PtclSys_Mesh::~ZEL_PtclSys_Mesh()
{
    m_buffers.clear();
    // The clone is still alive here, because the base part that owns it is destroyed after this
    // body. Its back pointer is cleared only if it still names this object.
    if (tree->mesh == this)
        tree->mesh = nullptr;
    // The nodes are shared with the layer's description: their particles end with the runtime object, so that the
    // slide's end gives their memory back (the next runtime object spawns afresh).
    ForEachNode(tree->children, [](ZEL_PSTree_Node& child) { child.ClearParticles(); });
}

void ZEL_PtclSys_Mesh::Update(float objectTime)
{
    // The step has to come first, since its result is the number of buffers FillTree will index:
    // three first-level trace leaves answer 1 each and get three buffers.
    ResizeBuffers(static_cast<std::size_t>(tree->UpdateTree(objectTime)));
    tree->FillTree(*this);
}

void ZEL_PtclSys_Mesh::DrawLayer(KR_ABRender& renderer, int& count)
{
    tree->DrawTree(*this, renderer, count);
}

int ZEL_PtclSys_Mesh::NeedsComposedPicture()
{
    // Every node draws with the layer's effect: without it no node asks for the picture (nor composes).
    return visible && tree->effect ? tree->NeedsComposedPicture() : 0;
}

void ZEL_PtclSys_Mesh::ResizeBuffers(std::size_t count)
{
    // Buffers below the new count keep their place and are reused, so an unchanged count allocates
    // nothing.
    while (m_buffers.size() > count)
        m_buffers.pop_back();
    while (m_buffers.size() < count)
        m_buffers.push_back(std::make_unique<Buffer>());
}

ZEL_PtclSys_Mesh::Buffer* ZEL_PtclSys_Mesh::BufferAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_buffers.size())
        return nullptr;
    return m_buffers[static_cast<std::size_t>(index)].get();
}

ZEL_PSTree_Root::ZEL_PSTree_Root() : rootParticle(new TreeParticle())
{
    m_rootList.push_back(rootParticle);
}

ZEL_PSTree_Root::ZEL_PSTree_Root(const ZEL_PSTree_Root& other)
    : KR_ABObj_Constructor(other), ZEL_PSTree_Node_Parent(other), effectLink(other.effectLink),
      position(other.position), children(other.children), restart(other.restart), scale(other.scale),
      transparency(other.transparency), spareWord(other.spareWord), speed(other.speed), mesh(other.mesh),
      rootParticle(other.rootParticle), effect(other.effect)
{
    // The list is not copied from the source but built here, so it holds the shared root particle
    // exactly once.
    m_rootList.push_back(rootParticle);
}

ZEL_PSTree_Root::~ZEL_PSTree_Root() = default;

void ZEL_PSTree_Root::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSTree_Root", 4);
    WriteUsedEffectLink(archive, effectLink);
    WriteVector3(archive, position.value);
    archive->WriteUInt(spareWord);
    archive->WriteInt(restart.value);
    archive->WriteUInt(scale.value);
    archive->WriteUInt(transparency.value);
    archive->WriteUInt(speed.value);
    WriteChildNodes(archive, children);
    KR_ABObj_Constructor::Save(archive);
}

bool ZEL_PSTree_Root::Load(KR_IOF_Archive& archive, int version)
{
    ReadFileLink(archive, effectLink);
    position.value = ReadVector3(archive);
    archive->ReadUInt(spareWord);
    // Settings that an older block lacks keep the values they had before loading. On a new object,
    // a version 1 block thus leaves restart at 1, scale and speed at 100 and transparency at 0.
    // The reading order must stay that of Save.
    if (version > 1)
        archive->ReadInt(restart.value);
    if (version > 2) {
        ReadSetting(archive, scale);
        ReadSetting(archive, transparency);
    }
    if (version > 3)
        ReadSetting(archive, speed);
    ReadChildNodes(archive, children);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i])
            children[i]->SetParent(this);
    return KR_ABObj_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void ZEL_PSTree_Root::Reset()
{
    // With the flag at 0 the running particles simply carry on. Otherwise the old ones go first
    // and the root's age returns to 0 before the nodes spawn from it.
    if (restart.value == 0)
        return;
    ForEachNode(children, [](ZEL_PSTree_Node& child) { child.ClearParticles(); });
    rootParticle->f[TreeParticle::Age] = 0.0f;
    ForEachNode(children, [this](ZEL_PSTree_Node& child) { child.SpawnForParent(rootParticle); });
}

KR_ABObj* ZEL_PSTree_Root::CreateObject()
{
    // Clone is virtual, but ZEL_PtclSysPreset does not override it, so a preset also runs as a
    // plain tree layer. The mesh pointer copied from the source is replaced before the nodes
    // create their device objects.
    ZEL_PSTree_Root* clone = Clone();
    auto* runtime = new ZEL_PtclSys_Mesh(clone);
    clone->mesh = runtime;
    clone->CreateDeviceObjects();
    return runtime;
}

void ZEL_PSTree_Root::CreateDeviceObjects()
{
    // Drops the effect shared through the copy. Without a current document it stays empty, and
    // NeedsComposedPicture then answers 0.
    effect.Release();
    if (KR_DocResManager* document = CurrentDocument())
        effect = document->GetEffect(effectLink);
    // Only a zero keepGuid moves the layer to the centre, for example (960, 540, 0) in a 1920 by
    // 1080 picture; otherwise the loaded position stands.
    if (keepGuid == 0) {
        if (const RenderContext* context = CurrentRenderContext())
            position.SetValue(D3DXVECTOR3(context->pictureWidth * 0.5f, context->pictureHeight * 0.5f, 0.0f));
    }
    ForEachNode(children, [this](ZEL_PSTree_Node& child) {
        child.CreateDeviceObjects();
        child.SpawnForParent(rootParticle);
        child.SetParent(this);
    });
}

ZEL_PSTree_Root* ZEL_PSTree_Root::Clone() const
{
    return new ZEL_PSTree_Root(*this);
}

void ZEL_PSTree_Root::RespawnChild(ZEL_PSTree_Node& child)
{
    if (child.IsUsable())
        child.SpawnForParent(rootParticle);
}

int ZEL_PSTree_Root::UpdateTree(float time)
{
    // A total of 0 marks a clock that has not run yet. The first step is forced to 0, so particles
    // just spawned are not moved on by the layer's time.
    const bool first = speed.total == 0.0f;
    speed.Advance(time);
    const float step = first ? 0.0f : speed.step;

    TreeParticle& root = *rootParticle;
    // The root particle must be up to date before the nodes step, as they receive it as their
    // parent. Scaling is about the layer's position: with k = 2 and position (100, 50), a point at
    // (110, 50) lands at (120, 50).
    root.Pos() = position.value;
    root.f[TreeParticle::Alpha] = transparency.cached;
    const float k = scale.cached;
    ScalingAboutPointMatrix(&root.world, position.value, k, k, k);

    int count = 0;
    ForEachNode(children, [&](ZEL_PSTree_Node& child) { count += child.Update(step, m_rootList); });
    // Added after the nodes' step, so during it they see the root's age at the start of the frame.
    root.f[TreeParticle::Age] += step;
    return count;
}

void ZEL_PSTree_Root::FillTree(ZEL_PtclSys_Mesh& target)
{
    // The nodes advance index themselves through the reference; DrawTree must keep this order and
    // start, or nodes would draw each other's buffers.
    int index = 0;
    ForEachNodeReversed(children, [&](ZEL_PSTree_Node& child) { child.FillVertices(target, index); });
}

void ZEL_PSTree_Root::DrawTree(ZEL_PtclSys_Mesh& target, KR_ABRender& renderer, int& pending)
{
    int index = 0;
    ForEachNodeReversed(children,
                        [&](ZEL_PSTree_Node& child) { child.Draw(target, index, effect.Get(), renderer, &pending); });
}

int ZEL_PSTree_Root::NeedsComposedPicture()
{
    int count = 0;
    ForEachNodeReversed(children, [&count](ZEL_PSTree_Node& child) { count += child.NeedsComposedPicture(); });
    return count;
}
