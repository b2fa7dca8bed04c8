/*
 * Holds the behaviour shared by tree nodes and the stem that passes work down to its children.
 * Particles spawned in one node become the parents for the next level, so spawning runs from the
 * top of the tree downwards. On each step a stem emits, lets its children spawn for the new
 * particles, moves its own and then steps the children. The buffer count that Update returns has
 * to agree with the indices taken by FillVertices and Draw. Records are nested: every node writes
 * its geometry and then its children.
 */
#include "particles/tree/ZEL_PSTree_Node.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"

ZEL_PSTree_Node::ZEL_PSTree_Node(const ZEL_PtclSys_GeometryHandle& geometry_) : geometry(geometry_)
{
}

ZEL_PSTree_Node::~ZEL_PSTree_Node() = default;

bool ZEL_PSTree_Node::IsUsable() const
{
    return geometry.Get() != nullptr;
}

void ZEL_PSTree_Node::Restart()
{
    // Killing precedes the respawn, so the fresh particles are not killed with the old ones.
    if (geometry)
        geometry->KillAll();
    if (parent)
        parent->RespawnChild(*this);
}

void ZEL_PSTree_Node::SpawnForParents(const TreeParticleList& parents)
{
    for (std::size_t i = 0; i < parents.size(); ++i)
        SpawnForParent(parents[i]);
}

void ZEL_PSTree_Node::SpawnForParent(const TreeParticleHandle& parentParticle)
{
    // A full geometry stops the whole branch here, since the children would have no new parents.
    if (!geometry || geometry->IsFull())
        return;
    m_spawned.clear();
    geometry->SpawnChildren(m_spawned, parentParticle);
    // Each node fills its own m_spawned, so the recursion into the children leaves this list
    // intact while they read it.
    ForEachNode(children, [this](ZEL_PSTree_Node& child) { child.SpawnForParents(m_spawned); });
    m_spawned.clear();
}

void ZEL_PSTree_Node::CreateDeviceObjects()
{
    ForEachNode(children, [](ZEL_PSTree_Node& child) { child.CreateDeviceObjects(); });
}

void ZEL_PSTree_Node::ClearParticles()
{
    if (geometry)
        geometry->ClearAll();
    ForEachNode(children, [](ZEL_PSTree_Node& child) { child.ClearParticles(); });
}

void ZEL_PSTree_Node::RespawnChild(ZEL_PSTree_Node& child)
{
    if (geometry && child.IsUsable())
        child.SpawnForParents(geometry->particles);
}

void ZEL_PSTree_Node::SetParent(ZEL_PSTree_Node_Parent* parent_)
{
    parent = parent_;
    int depth = 0;
    // Counts the nodes between this one and the layer, whose own parent is null: directly under
    // the layer gives 0, under a stem that hangs from the layer gives 1.
    for (const ZEL_PSTree_Node_Parent* link = parent; link && link->parent; link = link->parent)
        ++depth;
    if (geometry)
        geometry->depth = depth;
}

void ReadChildNodes(KR_IOF_Archive& archive, ZEL_SmartVectorPtr<ZEL_PSTree_Node>& nodes)
{
    const int count = archive.ReadCount(KR_IOF_Archive::kMinBlockBytes);
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        if (ZEL_PSTree_Node* node = archive.ReadItem<ZEL_PSTree_Node>()) {
            nodes.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(node));
            nodes.NotifyChanged(nullptr);
        }
    }
}

void WriteChildNodes(KR_IOF_Archive& archive, const ZEL_SmartVectorPtr<ZEL_PSTree_Node>& nodes)
{
    int count = 0;
    // Empty handles are left out of the count because they write no record, and the reader takes
    // the count as the number of records that follow. Nodes without geometry do count and are
    // saved.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        count += nodes[i] ? 1 : 0;
    archive->WriteInt(count);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i])
            nodes[i]->Save(archive);
}

bool ZEL_PSTree_Node::Load(KR_IOF_Archive& archive)
{
    archive->ReadWString(name);
    // If no geometry can be read the handle stays empty and IsUsable answers false, but the
    // children are still read so that the archive position moves past them.
    geometry = ZEL_PtclSys_GeometryHandle(archive.ReadItem<ZEL_PtclSys_Geometry>());
    ReadChildNodes(archive, children);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i])
            children[i]->SetParent(this);
    return true;
}

void ZEL_PSTree_Node::SaveNodeBlock(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSTree_Node", 1);
    archive->WriteWString(name);
    if (geometry) {
        geometry->Save(archive);
    } else {
        // A node without geometry is written with a default point geometry, so that its record stays readable.
        ZEL_PSGeometry_Point point;
        // Load always expects a geometry between the name and the children.
        point.Save(archive);
    }
    WriteChildNodes(archive, children);
}

void ZEL_PSTree_Stem::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSTree_Stem", 1);
    SaveNodeBlock(archive);
}

bool ZEL_PSTree_Stem::Load(KR_IOF_Archive& archive, int version)
{
    archive.ReadBaseBlockHeader();
    return ZEL_PSTree_Node::Load(archive);
}

int ZEL_PSTree_Stem::NeedsComposedPicture()
{
    int count = 0;
    ForEachNode(children, [&count](ZEL_PSTree_Node& child) { count += child.NeedsComposedPicture(); });
    return count;
}

int ZEL_PSTree_Stem::Update(float dt, const TreeParticleList& parents)
{
    if (!geometry)
        return 0;
    // New particles are gathered in a list of their own, so that children spawn only for these and
    // not again for the older ones.
    m_emitted.clear();
    for (const TreeParticleHandle& p : parents)
        geometry->EmitForParent(m_emitted, dt, p);
    ForEachNode(children, [this](ZEL_PSTree_Node& child) { child.SpawnForParents(m_emitted); });
    m_emitted.clear();
    // The particles move before the children step, so the children see this step's list and
    // positions of their parents.
    geometry->UpdateParticles(dt);
    int count = 0;
    ForEachNode(children, [&](ZEL_PSTree_Node& child) { count += child.Update(dt, geometry->particles); });
    return count;
}

void ZEL_PSTree_Stem::FillVertices(ZEL_PtclSys_Mesh& mesh, int& index)
{
    // Draw must walk in the same order, or buffers would go to the wrong nodes. With two leaves
    // the second takes the first index and the first the next, so the first child is drawn last,
    // over its sibling.
    ForEachNodeReversed(children, [&](ZEL_PSTree_Node& child) { child.FillVertices(mesh, index); });
}

void ZEL_PSTree_Stem::Draw(ZEL_PtclSys_Mesh& mesh, int& index, ID3DXEffect* effect, KR_ABRender& renderer, int* pending)
{
    ForEachNodeReversed(children, [&](ZEL_PSTree_Node& child) { child.Draw(mesh, index, effect, renderer, pending); });
}
