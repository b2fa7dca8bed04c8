/*
 * Holds the runtime side of a particle layer: vertex batches with a fill count for each, while the
 * controller decides what goes into them. SetQuadCount makes room and writes plain texture
 * coordinates, then the controller locks the batch, writes its quads and unlocks it, and DrawBatch
 * draws the filled part. The batches and counts vectors run in parallel and are resized together.
 * Batch numbers are checked against them, so an unknown batch draws nothing and yields a null
 * lock.
 */
#include "particles/classic/ZEL_ParticleSystemMech.h"

#include <algorithm>

#include "params/ColorParams.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"
#include "render/TextureFrames.h"

// Unmirrored with u and v at 1, the corners get (0,1), (0,0), (1,1) and (1,0). Mirroring swaps the
// two ends of an axis, so a texture using just 0.75 of its width still stays within 0 to 0.75.
void FillQuadTexCoords(DX_V::PCT* vertices, int quads, float u, float v, bool horizontalMirror, bool verticalMirror)
{
    const float u0 = horizontalMirror ? u : 0.0f;
    const float u1 = horizontalMirror ? 0.0f : u;
    const float v0 = verticalMirror ? 0.0f : v;
    const float v1 = verticalMirror ? v : 0.0f;
    for (int q = 0; q < quads; ++q) {
        DX_V::PCT* quad = vertices + 4 * q;
        quad[0].u = u0;
        quad[0].v = v0;
        quad[1].u = u0;
        quad[1].v = v1;
        quad[2].u = u1;
        quad[2].v = v0;
        quad[3].u = u1;
        quad[3].v = v1;
    }
}

// An empty colour list counts as white, and the layer's opacity is multiplied by the particle's.
void FillQuadColor(const ParticleSettings& settings, float opacity, DX_V::PCT* quad)
{
    const auto& colours = settings.colour.colours.value;
    const unsigned long first = colours.empty() ? 0xFFFFFFul : colours.front();
    SetVertexQuadColor(first, static_cast<float>(settings.colour.opacity.cached) * opacity, quad);
}

ZEL_ParticleSystemMech::ZEL_ParticleSystemMech(ZEL_ParticleSystemCtrl* clone) : KR_ABObj(clone), controller(clone)
{
    // Attach has to precede Reset, since Reset may already simulate and emit, which needs the
    // layer set up.
    controller->Attach(this);
    controller->Reset();
}

ZEL_ParticleSystemMech::~ZEL_ParticleSystemMech()
{
    counts.clear();
    batches.clear();
}

void ZEL_ParticleSystemMech::DrawLayer(KR_ABRender& light, int& count)
{
    controller->Draw(light, count);
}

int ZEL_ParticleSystemMech::NeedsComposedPicture()
{
    return visible ? controller->NeedsComposedPicture() : 0;
}

void ZEL_ParticleSystemMech::Update(float objectTime)
{
    controller->Update(objectTime);
}

int ZEL_ParticleSystemMech::GetKind() const
{
    return controller->GetKind();
}

void ZEL_ParticleSystemMech::SetBatchCount(int n)
{
    n = std::max(n, 0);
    batches.resize(static_cast<std::size_t>(n));
    // Added batches start with a count of 0, so they draw nothing until SetQuadCount is called.
    counts.resize(static_cast<std::size_t>(n), 0u);
}

int ZEL_ParticleSystemMech::SetQuadCount(int batch, int n, const TextureFrames* texture,
                                         const ParticleSettings& settings)
{
    if (!HasBatch(batch))
        return 0;
    n = std::clamp(n, 0, kMaxQuadsPerBuffer);
    KR_SpriteArrayT<DX_V::PCT>& quads = batches[static_cast<std::size_t>(batch)];
    // Buffers grow but do not shrink here, so a falling particle count causes no reallocation.
    if (quads.QuadCapacity() < n) {
        quads.ReleaseBuffers();
        quads.CreateQuads(n);
    }
    // If the buffers could not be made large enough the count becomes 0, and callers must write no
    // more quads than the count returned.
    if (quads.QuadCapacity() < n)
        n = 0;
    // ParticleSettings::WriteQuad replaces plain coordinates with cell-mapped ones, so they are
    // written afresh on every call, not just after growth.
    FillTexCoords(batch, texture, settings);
    counts[static_cast<std::size_t>(batch)] = static_cast<unsigned int>(n);
    return n;
}

void ZEL_ParticleSystemMech::FillTexCoords(int batch, const TextureFrames* texture, const ParticleSettings& settings)
{
    if (!HasBatch(batch))
        return;
    KR_SpriteArrayT<DX_V::PCT>& quads = batches[static_cast<std::size_t>(batch)];
    DX_V::PCT* vertices = LockBatch(batch);
    if (!vertices)
        return;
    const float u = texture ? texture->uScale : 1.0f;
    const float v = texture ? texture->vScale : 1.0f;
    // Covers the whole capacity rather than the current count.
    FillQuadTexCoords(vertices, quads.QuadCapacity(), u, v, settings.horizontalMirror.value != 0,
                      settings.verticalMirror.value != 0);
    UnlockBatch(batch);
}

DX_V::PCT* ZEL_ParticleSystemMech::LockBatch(int batch)
{
    if (!HasBatch(batch))
        return nullptr;
    return batches[static_cast<std::size_t>(batch)].LockVertices();
}

void ZEL_ParticleSystemMech::UnlockBatch(int batch)
{
    if (!HasBatch(batch))
        return;
    const std::size_t b = static_cast<std::size_t>(batch);
    // A glow blurs no further than the batch reaches.
    batches[b].MeasureQuads(static_cast<int>(counts[b]));
    batches[b].UnlockVertices();
}

int ZEL_ParticleSystemMech::DrawnQuads(int batch)
{
    if (!HasBatch(batch))
        return 0;
    const std::size_t b = static_cast<std::size_t>(batch);
    return batches[b].QuadsWithinFill(static_cast<int>(counts[b]));
}

void ZEL_ParticleSystemMech::FillQuadColor(float opacity, DX_V::PCT* quad) const
{
    ::FillQuadColor(controller->settings, opacity, quad);
}

void ZEL_ParticleSystemMech::DrawBatch(ID3DXEffect* effect, const char* technique, int batch)
{
    if (!HasBatch(batch))
        return;
    // A quad is two triangles, so 10 quads are drawn as 20 primitives.
    const int quads = DrawnQuads(batch);
    batches[static_cast<std::size_t>(batch)].KR_IndexedMesh<DX_V::PCT>::DrawWithTechnique(effect, technique,
                                                                                          2 * quads);
}

void ZEL_ParticleSystemMech::ReleaseBuffers()
{
    for (auto& quads : batches)
        quads.ReleaseBuffers();
    // The batches stay but their vertices are gone; zero counts keep DrawBatch from asking for
    // quads until SetQuadCount makes new buffers.
    std::fill(counts.begin(), counts.end(), 0u);
}
