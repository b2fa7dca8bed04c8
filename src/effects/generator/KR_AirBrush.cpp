/*
 * Stores brush points and turns them into one layer of quads, textured by the generator's image
 * or, in the derived brush, by an animated picture. Points are the lasting state; the quads are
 * rebuilt from them after the device objects are made and after each added point. Each Save writes
 * its own block and then calls its base class, and Load reads in the same order.
 */
#include "effects/generator/KR_AirBrush.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"

namespace {
constexpr unsigned int kPairsWritten = 5;
// x, y, z and the pair count.
constexpr std::size_t kPointBytes = 16;
} // namespace

void KR_AirBrush::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_AirBrush", 3);
    archive->WriteUInt(size.value);
    archive->WriteUInt(static_cast<unsigned int>(points.size()));
    for (const GenParticle& p : points) {
        archive->WriteFloat(p.position.x);
        archive->WriteFloat(p.position.y);
        archive->WriteFloat(p.position.z);
        archive->WriteUInt(kPairsWritten);
        // Each pair joins channel i with i + 5, so five pairs cover all ten: pair 0 is channels 0
        // and 5, pair 4 is 4 and 9.
        for (unsigned int i = 0; i < kPairsWritten; ++i) {
            archive->WriteFloat(p.channels[i]);
            archive->WriteFloat(p.channels[i + 5]);
        }
    }
    KR_TexParticleGenerator::Save(archive);
}

bool KR_AirBrush::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadUInt(size.value);
    points.clear();
    if (version >= 2) {
        unsigned int count = 0;
        archive->ReadUInt(count);
        // kPointBytes is the least a point can take, one with no pairs; a refused count is treated
        // as an empty list before anything is reserved.
        if (!archive.CheckCount(count, kPointBytes))
            count = 0;
        const std::size_t pairBytes = version >= 3 ? 8 : 4;
        points.reserve(count);
        for (unsigned int k = 0; k < count && !archive.Failed(); ++k) {
            GenParticle p;
            archive->ReadFloat(p.position.x);
            archive->ReadFloat(p.position.y);
            archive->ReadFloat(p.position.z);
            unsigned int n = 0;
            archive->ReadUInt(n);
            if (!archive.CheckCount(n, pairBytes))
                break;
            // Version 2 stores single values, kept for channels 0 to 4; 5 to 8 then hold their
            // default of 1, and 9 is set to 0 instead of 1.
            if (version < 3)
                p.channels[9] = 0.0f;
            for (unsigned int i = 0; i < n; ++i) {
                float first = 0.0f, second = 0.0f;
                archive->ReadFloat(first);
                if (version >= 3)
                    archive->ReadFloat(second);
                // Ten channels hold five pairs; further pairs keep the record aligned and are dropped.
                if (i < 5) {
                    p.channels[i] = first;
                    if (version >= 3)
                        p.channels[i + 5] = second;
                }
            }
            points.push_back(std::move(p));
        }
    } else {
        ReadGenParticles(archive, points);
    }
    return KR_TexParticleGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

// Kept apart from RebuildQuads so that the derived brush can set heightFactor between the two.
void KR_AirBrush::CreateLayers(KR_ParticlesObj& runtime, int layerCount)
{
    KR_TexParticleGenerator::CreateDeviceObjects(runtime);
    runtime.SetLayerCount(layerCount);
    // Every masked user draws into the target set: it is made here.
    CreateTargetSet();
}

void KR_AirBrush::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    CreateLayers(runtime, 1);
    RebuildQuads();
}

void KR_AirBrush::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    RenderLayerMasked(renderer, runtime, ImageTexture(0));
}

void KR_AirBrush::AddPoint(const D3DXVECTOR3& position, float, float, float, float)
{
    points.emplace_back(position);
    RebuildQuads();
}

void KR_AirBrush::RebuildQuads()
{
    // Points added before a runtime object exists are only stored; CreateDeviceObjects writes
    // their quads later.
    if (!object)
        return;
    object->SetLayerQuadCount(0, static_cast<int>(points.size()));
    if (!object->LockLayer(0))
        return;
    const float v = Visibility();
    const float a = static_cast<float>(size.value);
    // The loop follows the layer's own count, not points.size(), so it writes just the quads the
    // layer reports. A size of 20 with heightFactor 0.5 passes 20 and 10.
    const int count = object->LayerQuadCount(0);
    for (int i = 0; i < count; ++i)
        object->WriteRotatedParticleQuad(i, points[static_cast<std::size_t>(i)], a, a * heightFactor, v, colour1);
    object->UnlockLayer(0);
}

// ---- KR_CustomAirBrush

void KR_CustomAirBrush::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_CustomAirBrush", 1);
    WriteUsedImageLink(archive, brushPicture);
    archive->WriteUInt(brushClock.value);
    KR_AirBrush::Save(archive);
}

bool KR_CustomAirBrush::Load(KR_IOF_Archive& archive, int)
{
    ReadImageFileLink(archive, brushPicture);
    ReadSetting(archive, brushClock);
    return KR_AirBrush::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_CustomAirBrush::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    CreateLayers(runtime, 1);
    if (KR_DocResManager* document = CurrentDocument())
        brushFrames = document->GetImageTexture(brushPicture);
    // Has to precede RebuildQuads, which multiplies the quad height by it.
    heightFactor = brushFrames.aspect;
    RebuildQuads();
}

void KR_CustomAirBrush::Update(float time, KR_ParticlesObj&)
{
    // The clock goes first, because Step takes the total it has just advanced.
    brushClock.Advance(time);
    brushFrames.Step(brushClock.total);
}

void KR_CustomAirBrush::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    RenderLayerMasked(renderer, runtime, brushFrames.CurrentTexture());
}
