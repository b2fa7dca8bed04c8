#include "particles/tree/ZEL_PSTree_Leaf.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/parts/PartsRecords.h"
#include "particles/parts/PtclTransforms.h"

ZEL_PSTree_Leaf::ZEL_PSTree_Leaf(const ZEL_PtclSys_GeometryHandle& geometry_) : ZEL_PSTree_Node(geometry_)
{
    width.SetScale(0.01f, 0.0f);
}

const char* ZEL_PSTree_Leaf::BlendTechnique(int mode, int premultiplied)
{
    static const char* const kTechniques[4] = {"BlendNormal", "BlendNormal_AlphaPM", "BlendSum", "BlendSum"};
    return kTechniques[(mode == 1 ? 2 : 0) + (premultiplied != 0 ? 1 : 0)];
}

unsigned int ZEL_PSTree_Leaf::AtlasColumns() const
{
    return texture.Source() ? texture.Source()->Links().columns : 1u;
}

unsigned int ZEL_PSTree_Leaf::AtlasRows() const
{
    return texture.Source() ? texture.Source()->Links().rows : 1u;
}

int ZEL_PSTree_Leaf::Premultiplied() const
{
    return texture.Source() && texture.Source()->Links().flag ? 1 : 0;
}

void ZEL_PSTree_Leaf::OnTextureChanged()
{
    texture.LoadFrames();
    if (geometry)
        geometry->SetAtlas(static_cast<int>(AtlasColumns()), static_cast<int>(AtlasRows()));
}

int ZEL_PSTree_Leaf::NeedsComposedPicture()
{
    // The glow over the composed picture (glow mode 2) is not drawn yet, so the leaf asks for no picture.
    return 0;
}

void ZEL_PSTree_Leaf::SpawnForParent(const TreeParticleHandle& parentParticle)
{
    if (!geometry)
        return;
    m_spawned.clear();
    geometry->SpawnChildren(m_spawned, parentParticle);
    for (const TreeParticleHandle& p : m_spawned)
        AddTransform<PtclTr_Color>(*p, &colour);
    m_spawned.clear();
}

int ZEL_PSTree_Leaf::Update(float dt, const TreeParticleList& parents)
{
    texture.Advance(dt);
    if (geometry)
        geometry->UpdateParticles(dt);
    return 1;
}

void ZEL_PSTree_Leaf::FillVertices(ZEL_PtclSys_Mesh& mesh, int& index)
{
    // The quads are not built yet; the leaf keeps its buffer so that later nodes keep theirs.
    ++index;
}

void ZEL_PSTree_Leaf::Draw(ZEL_PtclSys_Mesh& mesh, int& index, ID3DXEffect* effect, KR_ABRender& renderer, int* pending)
{
    ++index;
}

void ZEL_PSTree_Leaf::CreateDeviceObjects()
{
    OnTextureChanged();
    ZEL_PSTree_Node::CreateDeviceObjects();
}

void ZEL_PSTree_Leaf::Save(KR_IOF_Archive& archive)
{
    SaveLeafBlock(archive);
}

bool ZEL_PSTree_Leaf::Load(KR_IOF_Archive& archive, int version)
{
    return LoadLeafBlock(archive, version);
}

void ZEL_PSTree_Leaf::SaveLeafBlock(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSTree_Leaf", 5);
    WriteUsedEffectLink(archive, effectLink);
    texture.SaveSource(archive);
    archive->WriteUInt(texture.speed.value);
    archive->WriteInt(texture.reverse.value);
    archive->WriteInt(flipV.value);
    archive->WriteInt(flipU.value);
    archive->WriteUInt(size.value);
    archive.WriteColorRampParam(colour);
    archive->WriteInt(blendMode.value);
    archive->WriteInt(glowMode.value);
    archive->WriteUInt(blur.amount.value);
    archive->WriteInt(static_cast<int>(glowColour.value));
    archive->WriteUInt(glowBrightness.value);
    archive->WriteInt(blurPasses.value);
    widthGraph.Save(archive);
    archive->WriteUInt(width.value);
    archive->WriteUInt(width.jitter.value);
    archive->WriteUInt(direction.value);
    archive->WriteUInt(pivotX.value);
    archive->WriteUInt(pivotY.value);
    SaveNodeBlock(archive);
}

bool ZEL_PSTree_Leaf::LoadLeafBlock(KR_IOF_Archive& archive, int version)
{
    archive.ReadFileLink(effectLink);
    if (version >= 2) {
        texture.SetSource(archive.ReadTextureSource());
    } else {
        auto* source = new ZEL_ResIDTex();
        archive.ReadNamedFileLinkData(source->value);
        texture.SetSource(source);
    }
    ReadSetting(archive, texture.speed);
    archive->ReadInt(texture.reverse.value);
    archive->ReadInt(flipV.value);
    archive->ReadInt(flipU.value);
    archive->ReadUInt(size.value);
    archive.ReadColorRampParam(colour);
    archive->ReadInt(blendMode.value);
    archive->ReadInt(glowMode.value);
    archive->ReadUInt(blur.amount.value);
    int glow = 0;
    archive->ReadInt(glow);
    glowColour.value = static_cast<unsigned long>(static_cast<unsigned int>(glow));
    ReadSetting(archive, glowBrightness);
    archive->ReadInt(blurPasses.value);
    if (version >= 4)
        widthGraph.Load(archive);
    if (version >= 3) {
        ReadSetting(archive, width);
        ReadSetting(archive, width.jitter);
        archive->ReadUInt(direction.value);
        direction.UpdateVectors();
    }
    if (version >= 5) {
        ReadSetting(archive, pivotX);
        ReadSetting(archive, pivotY);
    } else {
        pivotX.SetValue(50);
        pivotY.SetValue(50);
    }
    archive.ReadBaseBlockHeader();
    return ZEL_PSTree_Node::Load(archive);
}
