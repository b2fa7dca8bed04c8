/*
 * Implements the node tree: loading, spawning, stepping, filling and drawing. Init must come
 * before Spawn, and Clear lets go of what they made. Spawn hands the particles an emitter made to
 * its children as their parents. Update returns how many picture buffers lie below a node, and
 * FillVertices and Draw then walk the children in reverse with one running index that each picture
 * raises by one. Saved blocks are nested, a derived node's fields coming before its emitter and
 * node blocks.
 */
#include "particles/nodes/ZEL_PtclSys_Node.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "particles/parts/PartsRecords.h"
#include "particles/parts/PtclTransforms.h"
#include "particles/parts/QuadFill.h"
#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "render/KR_ABRender.h"
#include "render/ZEL_TextureSRC.h"

#include <algorithm>
#include <cmath>

ZEL_PtclSys_Node::~ZEL_PtclSys_Node() = default;

void ZEL_PtclSys_Node::Save(KR_IOF_Archive& archive)
{
    SaveNodeBlock(archive);
}

void ZEL_PtclSys_Node::SaveNodeBlock(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSys_Node", 2);
    archive->WriteWString(name);
    // Empty handles are skipped when writing, so they must not be counted either, or Load would
    // look for more items than there are.
    int count = 0;
    for (std::size_t i = 0; i < children.size(); ++i)
        count += children[i] ? 1 : 0;
    archive->WriteInt(count);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i])
            children[i]->Save(archive);
    // No companion maker is registered, so there is never a companion name to write.
    archive->WriteWString(std::wstring());
    count = 0;
    for (std::size_t i = 0; i < effects.size(); ++i)
        count += effects[i] ? 1 : 0;
    archive->WriteInt(count);
    for (std::size_t i = 0; i < effects.size(); ++i)
        if (effects[i])
            effects[i]->Save(archive);
}

bool ZEL_PtclSys_Node::LoadNodeBlock(KR_IOF_Archive& archive)
{
    return Load(archive, archive.ReadBaseBlockHeader());
}

bool ZEL_PtclSys_Node::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadWString(name);
    int count = archive.ReadCount(KR_IOF_Archive::kMinBlockBytes);
    // A failed archive ends the loop at once, whatever count was read.
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        if (ZEL_PtclSys_Node* child = archive.ReadItem<ZEL_PtclSys_Node>()) {
            // The back link is not stored in the record; ToParentSpace needs it to climb to the
            // root.
            child->parent = this;
            children.value.push_back(KR_SafePtr<ZEL_PtclSys_Node>(child));
            // Pushing straight into value bypasses the parameter, so the change is announced by
            // hand.
            children.NotifyChanged(nullptr);
        }
    }
    // Version 1 records end after the children.
    if (version > 1) {
        std::wstring companionName;
        archive->ReadWString(companionName);
        companion = KR_SafePtr<ZEL_IOF_Item>(); // the node registry is empty: no name makes an object
        count = archive.ReadCount(KR_IOF_Archive::kMinBlockBytes);
        for (int i = 0; i < count && !archive.Failed(); ++i) {
            if (ZEL_ParticlSystem_Effect* effect = archive.ReadItem<ZEL_ParticlSystem_Effect>()) {
                effects.value.push_back(KR_SafePtr<ZEL_ParticlSystem_Effect>(effect));
                effects.NotifyChanged(nullptr);
            }
        }
    }
    return true;
}

void ZEL_PtclSys_Node::Init()
{
    ForEachSysNode(children, [](ZEL_PtclSys_Node& child) { child.Init(); });
}

void ZEL_PtclSys_Node::Clear()
{
    ForEachSysNode(children, [](ZEL_PtclSys_Node& child) { child.Clear(); });
}

// A plain node makes no particles and passes the parents it was given on unchanged.
void ZEL_PtclSys_Node::Spawn(const TreeParticleList& parents)
{
    ForEachSysNode(children, [&](ZEL_PtclSys_Node& child) { child.Spawn(parents); });
}

// The reversed order must be the same as in Draw, since the running index is all that pairs a
// picture with its buffer.
void ZEL_PtclSys_Node::FillVertices(ZEL_PtclSys_Obj& mesh, int& index)
{
    ForEachSysNodeReversed(children, [&](ZEL_PtclSys_Node& child) { child.FillVertices(mesh, index); });
}

void ZEL_PtclSys_Node::Draw(ZEL_PtclSys_Obj& mesh, int& index, KR_ABRender& renderer, int* pending)
{
    ForEachSysNodeReversed(children, [&](ZEL_PtclSys_Node& child) { child.Draw(mesh, index, renderer, pending); });
}

// Climbs the parent links and changes v in place. A plain node adds nothing of its own, and
// without a parent v comes back as it was.
D3DXVECTOR3& ZEL_PtclSys_Node::ToParentSpace(D3DXVECTOR3& v)
{
    return parent ? parent->ToParentSpace(v) : v;
}

void ZEL_PtclSysNode_Emitter::Save(KR_IOF_Archive& archive)
{
    SaveEmitterBlock(archive);
}

// Kept apart from Save so that the track and picture nodes can nest this block inside their own;
// calling Save there would start their own block again.
void ZEL_PtclSysNode_Emitter::SaveEmitterBlock(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysNode_Emitter", 1);
    if (physics) {
        physics->Save(archive);
    } else {
        // An emitter without physics is written with an empty point cloud, so that its record stays readable.
        ZEL_PtclSysPhys_PntCloud empty;
        empty.Save(archive);
    }
    SaveNodeBlock(archive);
}

bool ZEL_PtclSysNode_Emitter::Load(KR_IOF_Archive& archive, int version)
{
    physics = KR_SafePtr<ZEL_PtclSysPhys_Points>(archive.ReadItem<ZEL_PtclSysPhys_Points>());
    return LoadNodeBlock(archive);
}

bool ZEL_PtclSysNode_Emitter::LoadEmitterBlock(KR_IOF_Archive& archive)
{
    // The qualified call stays with the emitter's reader even when the object is a derived node,
    // whose own Load would lead back here.
    return ZEL_PtclSysNode_Emitter::Load(archive, archive.ReadBaseBlockHeader());
}

void ZEL_PtclSysNode_Emitter::Clear()
{
    if (physics)
        physics->Clear();
    ZEL_PtclSys_Node::Clear();
}

void ZEL_PtclSysNode_Emitter::Spawn(const TreeParticleList& parents)
{
    // Without physics there are no particles to serve as parents, so the whole subtree is left
    // unspawned.
    if (!physics)
        return;
    const TreeParticleList made = physics->BuildGroups(&parents);
    for (const TreeParticleHandle& p : made) {
        // The node's effects are handed over by address, not copied. The transform is added before
        // the loop below so that the reset can reach it too.
        AddTransform<PtclTr_EffectsVector>(*p, &effects);
        for (const TransformHandle& transform : p->transforms)
            if (transform)
                transform->Reset();
    }
    // The children grow from the particles made here, not from this node's own parents.
    ZEL_PtclSys_Node::Spawn(made);
}

// Steps its own points, then adds up the picture buffers its children ask for. The parents go down
// as received, unlike in the root, which passes its own points.
int ZEL_PtclSysNode_Emitter::Update(float dt, const TreeParticleList& parents)
{
    if (!physics)
        return 0;
    physics->Update(dt);
    int count = 0;
    ForEachSysNode(children, [&](ZEL_PtclSys_Node& child) { count += child.Update(dt, parents); });
    return count;
}

// The result points into the physics object and lasts no longer than that does.
TreeParticleList* ZEL_PtclSysNode_Emitter::ParticleList()
{
    return physics ? &physics->points : nullptr;
}

ZEL_PtclSysNode_Root::ZEL_PtclSysNode_Root(const D3DXVECTOR3& position) : physics(new ZEL_PtclSysPhys_RootPnt(position))
{
}

void ZEL_PtclSysNode_Root::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysNode_Root", 1);
    if (physics) {
        physics->Save(archive);
    } else {
        ZEL_PtclSysPhys_RootPnt empty;
        empty.Save(archive);
    }
    SaveNodeBlock(archive);
}

bool ZEL_PtclSysNode_Root::Load(KR_IOF_Archive& archive, int version)
{
    physics = KR_SafePtr<ZEL_PtclSysPhys_RootPnt>(archive.ReadItem<ZEL_PtclSysPhys_RootPnt>());
    return LoadNodeBlock(archive);
}

// Ignores the list it is given: the root's own points are the first parents of the tree.
void ZEL_PtclSysNode_Root::Spawn(const TreeParticleList&)
{
    if (physics)
        ZEL_PtclSys_Node::Spawn(physics->points);
}

int ZEL_PtclSysNode_Root::Update(float dt, const TreeParticleList&)
{
    if (!physics)
        return 0;
    physics->Update(dt);
    int count = 0;
    ForEachSysNode(children, [&](ZEL_PtclSys_Node& child) { count += child.Update(dt, physics->points); });
    return count;
}

// Ends the climb by subtracting the root position: with the root at (100, 50, 0), the point (120,
// 80, 0) becomes (20, 30, 0).
D3DXVECTOR3& ZEL_PtclSysNode_Root::ToParentSpace(D3DXVECTOR3& v)
{
    if (physics)
        v -= physics->position.value;
    return v;
}

TreeParticleList* ZEL_PtclSysNode_Root::ParticleList()
{
    return physics ? &physics->points : nullptr;
}

void ZEL_PtclSysNode_Root::ApplyRootTransform(D3DXMATRIX& m)
{
    if (!physics)
        return;
    const D3DXVECTOR3& p = physics->position.value;
    D3DXMATRIX translation;
    D3DXMatrixTranslation(&translation, p.x, p.y, p.z);
    // D3DX multiplies row vectors from the left, so the translation acts after m: a point that m
    // sends to (10, 0, 0) ends at (110, 50, 0) for a root at (100, 50, 0).
    m = m * translation;
}

ZEL_PtclSysNode_Track::ZEL_PtclSysNode_Track() : ZEL_PtclSysNode_Emitter(new ZEL_PtclSysPhys_Track())
{
}

// Adds no fields of its own, just an outer header by which the reader can tell a track from a
// plain emitter.
void ZEL_PtclSysNode_Track::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysNode_Track", 1);
    SaveEmitterBlock(archive);
}

bool ZEL_PtclSysNode_Track::Load(KR_IOF_Archive& archive, int version)
{
    return LoadEmitterBlock(archive);
}

ZEL_PtclSysNode_Picture::ZEL_PtclSysNode_Picture() : ZEL_PtclSysNode_Emitter(new ZEL_PtclSysPhys_PntCloud())
{
}

void ZEL_PtclSysNode_Picture::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysNode_Picture", 2);
    WriteUsedEffectLink(archive, effectLink);
    texture.SaveSource(archive);
    archive->WriteUInt(texture.speed.value);
    archive->WriteInt(texture.reverse.value);
    archive->WriteUInt(size.value);
    archive->WriteInt(flipV.value);
    archive->WriteInt(flipU.value);
    WriteColorRampParam(archive, colour);
    SaveEmitterBlock(archive);
}

// Reads in exactly the order Save writes, as the fields carry no names.
bool ZEL_PtclSysNode_Picture::Load(KR_IOF_Archive& archive, int version)
{
    ReadFileLink(archive, effectLink);
    texture.SetSource(archive.ReadTextureSource());
    ReadSetting(archive, texture.speed);
    archive->ReadInt(texture.reverse.value);
    archive->ReadUInt(size.value);
    archive->ReadInt(flipV.value);
    archive->ReadInt(flipU.value);
    ReadColorRampParam(archive, colour);
    if (version >= 2)
        return LoadEmitterBlock(archive);
    // In version 1 the emitter's fields follow directly, without a block header of their own, so
    // none may be read here.
    return ZEL_PtclSysNode_Emitter::Load(archive, version);
}

void ZEL_PtclSysNode_Picture::Init()
{
    // Released first, so that without a current document no effect from an earlier Init stays
    // behind.
    effect.Release();
    if (KR_DocResManager* document = CurrentDocument())
        effect = document->GetEffect(effectLink);
    texture.LoadFrames(CurrentDocument());
    const ZEL_TextureSRC* source = texture.Source();
    if (source && source->Links().flag == 0)
        for (TextureFrames& frames : texture.frames)
            frames.PremultiplyAlpha();
    // Without frames the size and the axes stay as they are.
    if (texture.frames.empty() || !source)
        return;
    const TextureFrames& first = texture.frames.front();
    // A size of 0 takes the image width. The value is written into the parameter, so a later Init
    // finds it set and keeps it.
    if (size.value == 0)
        size.SetValue(first.imageWidth);
    // A stored 0 counts as one column or row, which also keeps the division below valid.
    const unsigned int columns = source->Links().columns ? source->Links().columns : 1u;
    const unsigned int rows = source->Links().rows ? source->Links().rows : 1u;
    // Gives the height of one sheet cell relative to its width. An 800 x 400 sheet has aspect 0.5;
    // with 4 columns and 2 rows its cells are 200 x 200, and 4 x 0.5 / 2 = 1.
    yAxis.y = static_cast<float>(columns) * first.aspect / static_cast<float>(rows);
}

void ZEL_PtclSysNode_Picture::Clear()
{
    effect.Release();
    texture.frames.clear();
    ZEL_PtclSysNode_Emitter::Clear();
}

int ZEL_PtclSysNode_Picture::Update(float dt, const TreeParticleList& parents)
{
    texture.Advance(dt);
    if (physics)
        physics->Update(dt);
    // One buffer is claimed even without physics or frames, because FillVertices and Draw move the
    // index on in those cases too.
    return 1;
}

void ZEL_PtclSysNode_Picture::FillVertices(ZEL_PtclSys_Obj& mesh, int& index)
{
    // The index moves on before any early return; otherwise the pictures after this one would use
    // the wrong buffers.
    ZEL_PtclSys_Obj::Buffer* buffer = mesh.BufferAt(index++);
    ZEL_PtclSysPhys_Points* points = physics.Get();
    if (!buffer || !points)
        return;
    const TreeParticleList& particles = points->points;
    int quads = 0;
    // Sets quads to the number that may be written, and the loop below keeps to that instead of
    // the particle count.
    DX_V::PCT* out = BeginQuadFill(*buffer, static_cast<int>(particles.size()), quads);
    if (!out)
        return;
    const TextureFrames* first = texture.frames.empty() ? nullptr : &texture.frames.front();
    // The scales are the far edges of the coordinates used; without a frame the full range up to 1
    // is taken.
    float uLeft = 0.0f, uRight = first ? first->uScale : 1.0f;
    float vBottom = first ? first->vScale : 1.0f, vTop = 0.0f;
    if (flipU.value != 0)
        std::swap(uLeft, uRight);
    if (flipV.value != 0)
        std::swap(vBottom, vTop);
    // Order is left bottom, left top, right bottom, right top, the same as in corners below, where
    // +hy is the bottom edge.
    const float us[4] = {uLeft, uLeft, uRight, uRight};
    const float vs[4] = {vBottom, vTop, vBottom, vTop};
    const float s = static_cast<float>(size.value);
    const D3DXVECTOR3 x = xAxis * s;
    const D3DXVECTOR3 y = yAxis * s;
    const unsigned long rgb = colour.colours.value.empty() ? 0xFFFFFFul : colour.colours.value.front();
    // The lowest byte goes to x, the next to y and the third to z; an empty colour list counts as
    // white.
    const D3DXVECTOR3 channels(static_cast<float>(rgb & 0xFF), static_cast<float>((rgb >> 8) & 0xFF),
                               static_cast<float>((rgb >> 16) & 0xFF));
    const float opacity = static_cast<float>(colour.opacity.cached);
    for (int i = 0; i < quads; ++i) {
        const TreeParticle& p = *particles[static_cast<std::size_t>(i)];
        const D3DXMATRIX m = p.NodeWorldMatrix();
        D3DXVECTOR3 c, hx, hy;
        const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
        D3DXVec3TransformCoord(&c, &origin, &m);
        // Transformed as a normal, the axis takes the matrix's rotation and scale but not its
        // translation, which the centre already carries.
        D3DXVec3TransformNormal(&hx, &x, &m);
        D3DXVec3TransformNormal(&hy, &y, &m);
        hx *= 0.5f;
        hy *= 0.5f;
        // The particle's own alpha is applied here, so the chain starts at its parent. Opacity 200
        // with an own alpha of 0.5 and a chain of 0.5 gives 50.
        float alpha = opacity * p.f[TreeParticle::Alpha];
        if (const TreeParticle* up = p.Parent())
            alpha *= up->ChainAlpha();
        const D3DCOLOR colourValue = PackColour(std::round(alpha), channels);
        const D3DXVECTOR3 corners[4] = {c - hx + hy, c - hx - hy, c + hx + hy, c + hx - hy};
        for (int k = 0; k < 4; ++k) {
            DX_V::PCT& v = out[4 * i + k];
            v.x = corners[k].x;
            v.y = corners[k].y;
            v.z = corners[k].z;
            v.color = colourValue;
            v.u = us[k];
            v.v = vs[k];
        }
    }
    buffer->UnlockVertices();
}

void ZEL_PtclSysNode_Picture::Draw(ZEL_PtclSys_Obj& mesh, int& index, KR_ABRender& renderer, int* pending)
{
    // Takes its slot before the checks, as FillVertices does, so a picture that cannot draw does
    // not shift the others.
    ZEL_PtclSys_Obj::Buffer* buffer = mesh.BufferAt(index++);
    if (!buffer || !effect || texture.frames.empty())
        return;
    IDirect3DTexture9* current = texture.frames.front().CurrentTexture();
    effect->SetTexture("Texture0", current);
    // The technique follows the mark on the texture itself. Blending a premultiplied texture the
    // ordinary way would apply its alpha twice and darken soft edges.
    renderer.DrawWithTechnique(*buffer, effect.Get(),
                               IsMarkedPremultiplied(current) ? "BlendNormal_AlphaPM" : "BlendNormal",
                               buffer->DrawnTriangles());
}
