/*
 * Turns the particles of its geometry into textured quads, up to one per particle, and draws them
 * over an optional blurred glow. Spawning attaches the colour ramp, Update advances the texture
 * and the particles, FillVertices writes the quads and Draw renders them. Filling and drawing each
 * consume one buffer index, which matches the 1 that Update returns. The glow depends on the blur
 * surface, which is first made in CreateDeviceObjects and then follows the glow mode. The block is
 * written and read in one field order, with gaps for older versions.
 */
#include "particles/tree/ZEL_PSTree_Leaf.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/document/ZEL_DocResManager.h"
#include "params/Random01.h"
#include "particles/parts/QuadFill.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "render/KR_ABRender.h"
#include "particles/parts/PartsRecords.h"
#include "particles/parts/PtclTransforms.h"

#include <algorithm>
#include <cstdlib>

ZEL_PSTree_Leaf::ZEL_PSTree_Leaf(const ZEL_PtclSys_GeometryHandle& geometry_) : ZEL_PSTree_Node(geometry_)
{
    // The width is a percentage: the default 100 becomes a factor of 1.0.
    width.SetScale(0.01f, 0.0f);
}

const char* ZEL_PSTree_Leaf::BlendTechnique(int mode, int premultiplied)
{
    static const char* const kTechniques[4] = {"BlendNormal", "BlendNormal_AlphaPM", "BlendSum", "BlendSum"};
    // The mode picks the pair and the flag the entry inside it: mode 0 with the flag set gives
    // index 1, BlendNormal_AlphaPM. Additive blending uses BlendSum at both 2 and 3, so the flag
    // makes no difference there.
    return kTechniques[(mode == 1 ? 2 : 0) + (premultiplied != 0 ? 1 : 0)];
}

unsigned int ZEL_PSTree_Leaf::AtlasColumns() const
{
    // The lower bound of 1 also keeps the row count, clamped the same way, usable as a divisor in
    // CellAspect.
    return texture.Source() ? std::max(texture.Source()->Links().columns, 1u) : 1u;
}

unsigned int ZEL_PSTree_Leaf::AtlasRows() const
{
    return texture.Source() ? std::max(texture.Source()->Links().rows, 1u) : 1u;
}

int ZEL_PSTree_Leaf::Premultiplied() const
{
    return texture.Source() && texture.Source()->Links().flag ? 1 : 0;
}

const TextureFrames* ZEL_PSTree_Leaf::FirstFrames() const
{
    return texture.frames.empty() ? nullptr : &texture.frames.front();
}

IDirect3DTexture9* ZEL_PSTree_Leaf::FrameTexture(std::size_t i) const
{
    return i < texture.frames.size() ? texture.frames[i].CurrentTexture() : nullptr;
}

float ZEL_PSTree_Leaf::CellAspect() const
{
    const TextureFrames* frames = FirstFrames();
    const float aspect = frames ? frames->aspect : 1.0f;
    // Height over width of one cell: a texture of aspect 1 cut into 4 columns and 2 rows has cells
    // twice as high as wide, so the result is 2.
    return static_cast<float>(AtlasColumns()) * aspect / static_cast<float>(AtlasRows());
}

void ZEL_PSTree_Leaf::OnTextureChanged()
{
    texture.LoadFrames(CurrentDocument());
    if (geometry)
        geometry->SetAtlas(static_cast<int>(AtlasColumns()), static_cast<int>(AtlasRows()));
}

bool ZEL_PSTree_Leaf::CanDrawGlow() const
{
    // MakeGlowTargets can leave a surface without an effect when there is no current document, so
    // a glow mode alone is not enough.
    return glowMode.value > 0 && blur && blur->targetA && blur->targetB && blur->effect;
}

int ZEL_PSTree_Leaf::NeedsComposedPicture()
{
    // The glow over the composed picture; a leaf that cannot draw its glow asks for nothing.
    return glowMode.value == 2 && CanDrawGlow() ? 1 : 0;
}

void ZEL_PSTree_Leaf::SpawnForParent(const TreeParticleHandle& parentParticle)
{
    if (!geometry || geometry->IsFull())
        return;
    m_spawned.clear();
    // The list is a member reused between calls, so it is cleared before the spawn and again
    // afterwards, which also lets go of the particle handles.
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
    // The index moves on before any early return; otherwise the nodes filled after this one would
    // write into the wrong buffers.
    ZEL_PtclSys_Mesh::Buffer* buffer = mesh.BufferAt(index++);
    if (!buffer || !geometry)
        return;
    const TreeParticleList& particles = geometry->particles;
    int quads = 0;
    // The number of quads comes back from the call and bounds the loop below, not the particle
    // count.
    DX_V::PCT* out = BeginQuadFill(*buffer, static_cast<int>(particles.size()), quads);
    if (!out)
        return;

    const TextureFrames* frames = FirstFrames();
    const float s = static_cast<float>(size.value);
    const float h = s * CellAspect();
    const D3DXMATRIX& d = direction.rotation;
    D3DXMATRIX dInverse;
    // The transpose of a pure rotation is its inverse, which is cheaper than a general inversion.
    D3DXMatrixTranspose(&dInverse, &d);
    D3DXMATRIX t;
    // The pivot is a fraction of the quad measured from its centre. A stored 50 gives 0 and no
    // shift; 100 gives 0.5, which moves the quad left by s / 2 and puts its right edge on the
    // particle.
    D3DXMatrixTranslation(&t, -pivotX.cached * s, -pivotY.cached * s * CellAspect(), 0.0f);
    D3DXMATRIX td;
    D3DXMatrixMultiply(&td, &t, &d);

    const float uScale = frames ? frames->uScale : 1.0f;
    const float vScale = frames ? frames->vScale : 1.0f;
    float uLeft = 0.0f, uRight = uScale, vBottom = vScale, vTop = 0.0f;
    // A flip exchanges texture edges only, so the corners and the triangle winding stay as they
    // are.
    if (flipU.value != 0)
        std::swap(uLeft, uRight);
    if (flipV.value != 0)
        std::swap(vBottom, vTop);
    // Corners run upper left, lower left, upper right, lower right, and us and vs below must keep
    // that order. The corners with positive y take vBottom.
    const D3DXVECTOR3 corners[4] = {{-s / 2, h / 2, 0.0f}, {-s / 2, -h / 2, 0.0f}, {s / 2, h / 2, 0.0f},
                                    {s / 2, -h / 2, 0.0f}};
    const float us[4] = {uLeft, uLeft, uRight, uRight};
    const float vs[4] = {vBottom, vTop, vBottom, vTop};
    const float j = width.jitter.cached;
    const float w = width.cached;
    const float opacity = static_cast<float>(colour.opacity.cached);

    for (int i = 0; i < quads; ++i) {
        const TreeParticle& p = *particles[static_cast<std::size_t>(i)];
        // A particle's own alpha is multiplied by that of its chain of parents, so children fade
        // along with the particle that carries them. First-level particles have no parent and skip
        // that factor.
        float alpha = opacity * p.f[TreeParticle::Alpha];
        if (const TreeParticle* up = p.Parent())
            alpha *= up->ChainAlpha();
        const float u = Random01();
        // The jitter value is the lowest share of the width that can be drawn: with j = 0.25 and w
        // = 2 the result lies between 0.5 and 2, and with j = 1 it is w itself. The draw is
        // repeated for every particle on each fill, so a jittered width varies from fill to fill.
        const float r = (u * (1.0f - j) + j) * w;
        const float g = widthGraph.Value(p.f[TreeParticle::RelativeAge]);
        D3DXMATRIX stretch, m;
        D3DXMatrixScaling(&stretch, g * r, 1.0f, 1.0f);
        // Vectors multiply from the left, so the quad is shifted by its pivot, turned into the
        // direction's frame, scaled along x there and turned back. The stretch therefore runs
        // along the chosen direction while the quad keeps its orientation.
        D3DXMatrixMultiply(&m, &td, &stretch);
        D3DXMatrixMultiply(&m, &m, &dInverse);
        D3DXMatrixMultiply(&m, &m, &p.local);
        const D3DXVECTOR3 at = p.WorldPosition();
        const D3DCOLOR c = PackColour(alpha, p.v[TreeParticle::Colour]);
        for (int k = 0; k < 4; ++k) {
            D3DXVECTOR3 corner;
            D3DXVec3TransformCoord(&corner, &corners[k], &m);
            // The position is added after the local matrix, which thus works about the particle's
            // own point, and before the world matrix, which carries shape and position together.
            corner += at;
            D3DXVec3TransformCoord(&corner, &corner, &p.world);
            DX_V::PCT& v = out[4 * i + k];
            v.x = corner.x;
            v.y = corner.y;
            v.z = corner.z;
            v.color = c;
            // The first two atlas values scale the coordinate to a cell and the last two move it
            // there: scale 0.25 and offset 0.5 map u from 0..1 to 0.5..0.75.
            v.u = us[k] * p.atlas[0] + p.atlas[2];
            v.v = vs[k] * p.atlas[1] + p.atlas[3];
        }
    }
    // The glow blurs no further than the quads reach.
    buffer->MeasureQuads(quads);
    buffer->UnlockVertices();
}

void ZEL_PSTree_Leaf::ComposeWhenNeeded(KR_ABRender& renderer, ID3DXEffect* effect, int* pending)
{
    // The layer asks for the picture only with its effect.
    if (pending && effect && NeedsComposedPicture() != 0)
        renderer.ComposeLayer(*pending, false);
}

void ZEL_PSTree_Leaf::Draw(ZEL_PtclSys_Mesh& mesh, int& index, ID3DXEffect* effect, KR_ABRender& renderer, int* pending)
{
    // Composing comes before the glow is drawn, because DrawGlow looks for the composed picture.
    // The index is then taken even if nothing is drawn, in step with FillVertices.
    ComposeWhenNeeded(renderer, effect, pending);
    ZEL_PtclSys_Mesh::Buffer* buffer = mesh.BufferAt(index++);
    if (!buffer || !effect)
        return;
    // The glow goes first so that the quads lie on top of it.
    DrawGlow(*buffer, effect, renderer);
    DrawQuads(*buffer, effect, renderer);
}

void ZEL_PSTree_Leaf::DrawQuads(KR_SpriteArrayT<DX_V::PCT>& buffer, ID3DXEffect* effect, KR_ABRender& renderer)
{
    effect->SetTexture("Texture0", FrameTexture(0));
    renderer.DrawWithTechnique(buffer, effect, BlendTechnique(blendMode.value, Premultiplied()),
                               DrawnTriangles(buffer));
}

void ZEL_PSTree_Leaf::DrawGlow(KR_SpriteArrayT<DX_V::PCT>& buffer, ID3DXEffect* effect, KR_ABRender& renderer)
{
    if (!CanDrawGlow() || DrawnTriangles(buffer) <= 0)
        return;
    effect->SetTexture("Texture0", FrameTexture(0));
    if (!blur->BeginSource(renderer))
        return;
    // Limits the blur to the area that FillVertices measured for the quads.
    blur->KeepToQuads(buffer);
    // The glow's source is the leaf's quads as the leaf draws them.
    renderer.DrawWithTechnique(buffer, effect, BlendTechnique(blendMode.value, Premultiplied()),
                               DrawnTriangles(buffer));
    if (!blur->Blur(renderer, blurPasses.value))
        return;
    // From here on the blurred result is the texture, not the leaf's own frame.
    effect->SetTexture("Texture0", blur->targetA.Get());
    const unsigned long c = glowColour.value;
    // A COLORREF holds red in its lowest byte: 0x000080FF gives 1.0, about 0.5 and 0.
    const float rgb[3] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                          static_cast<float>((c >> 16) & 0xFF) / 255.0f};
    effect->SetFloatArray("GlowColor", rgb, 3);
    effect->SetFloat("GlowBrightness", glowBrightness.cached);
    // Without a composed picture a screen glow falls back to the normal technique.
    if (glowMode.value >= 2 && renderer.HasComposedPicture()) {
        effect->SetTexture("Background", renderer.GetComposedTexture());
        effect->SetTechnique("DrawGlowScreen");
    } else {
        effect->SetTechnique("DrawGlowNormal");
    }
    renderer.DrawTextured(renderer.GetPictureQuad(), effect);
    // Unbinds the blur target so that the effect does not keep it as a texture while it may be
    // rendered to again.
    effect->SetTexture("Texture0", nullptr);
}

void ZEL_PSTree_Leaf::CreateDeviceObjects()
{
    // The callbacks report later changes only, so the present texture and glow mode are handled by
    // the direct calls below.
    textureControl.Attach(this, &texture, &ZEL_PSTree_Leaf::OnTextureChanged);
    glowControl.Attach(this, &glowMode, &ZEL_PSTree_Leaf::OnGlowModeChanged);
    OnTextureChanged();
    MakeGlowTargets();
    ZEL_PSTree_Node::CreateDeviceObjects();
}

void ZEL_PSTree_Leaf::MakeGlowTargets()
{
    // Only a glowing leaf holds blur targets.
    if (glowMode.value < 1) {
        blur.reset();
        return;
    }
    // A surface made while another store (or none) was current would not be remade around a device reset.
    if (!blur || blur->RegisteredStore() != CurrentDocumentStore())
        blur = std::make_unique<ZEL_BlurSurface>();
    blur->amount.SetValue(blurAmount.value);
    blur->Resize();
    // The old effect is dropped first, so that without a current document CanDrawGlow answers
    // false.
    blur->SetEffect(nullptr);
    if (KR_DocResManager* document = CurrentDocument())
        blur->SetEffect(document->GetEffect(effectLink).Get());
}

void ZEL_PSTree_Leaf::OnGlowModeChanged()
{
    // Only crossing between no glow and glow matters: a change from 1 to 2 keeps the surface.
    if ((glowMode.value >= 1) != (blur != nullptr))
        MakeGlowTargets();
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
    // Any change to the fields or their order has to be mirrored in LoadLeafBlock, with a new
    // version number for added fields.
    archive.WriteBlockHeader(L"ZEL_PSTree_Leaf", 5);
    WriteUsedEffectLink(archive, effectLink);
    texture.SaveSource(archive);
    archive->WriteUInt(texture.speed.value);
    archive->WriteInt(texture.reverse.value);
    archive->WriteInt(flipV.value);
    archive->WriteInt(flipU.value);
    archive->WriteUInt(size.value);
    WriteColorRampParam(archive, colour);
    archive->WriteInt(blendMode.value);
    archive->WriteInt(glowMode.value);
    archive->WriteUInt(blurAmount.value);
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
    ReadFileLink(archive, effectLink);
    if (version >= 2) {
        texture.SetSource(archive.ReadTextureSource());
    } else {
        // Version 1 stored a plain named file link in place of a typed texture source, so it is
        // wrapped in one here.
        auto* source = new ZEL_ResIDTex();
        ReadNamedFileLinkData(archive, source->value);
        texture.SetSource(source);
    }
    ReadSetting(archive, texture.speed);
    archive->ReadInt(texture.reverse.value);
    archive->ReadInt(flipV.value);
    archive->ReadInt(flipU.value);
    archive->ReadUInt(size.value);
    ReadColorRampParam(archive, colour);
    archive->ReadInt(blendMode.value);
    archive->ReadInt(glowMode.value);
    archive->ReadUInt(blurAmount.value);
    int glow = 0;
    archive->ReadInt(glow);
    glowColour.value = static_cast<unsigned long>(static_cast<unsigned int>(glow));
    ReadSetting(archive, glowBrightness);
    archive->ReadInt(blurPasses.value);
    // The graph came in with version 4 but sits ahead of the version 3 fields, so a version 3
    // record goes straight to the width.
    if (version >= 4)
        widthGraph.Load(archive);
    if (version >= 3) {
        ReadSetting(archive, width);
        ReadSetting(archive, width.jitter);
        archive->ReadUInt(direction.value);
        // The value was read directly into its field, so the rotation used by FillVertices has to
        // be derived from it here.
        direction.UpdateVectors();
    }
    if (version >= 5) {
        ReadSetting(archive, pivotX);
        ReadSetting(archive, pivotY);
    } else {
        // Records before version 5 have no pivot; 50 centres the quad on its particle.
        pivotX.SetValue(50);
        pivotY.SetValue(50);
    }
    archive.ReadBaseBlockHeader();
    return ZEL_PSTree_Node::Load(archive);
}
