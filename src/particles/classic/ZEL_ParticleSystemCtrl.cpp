/*
 * Runs a particle layer from loading to drawing. CreateObject wraps a clone in a runtime object
 * whose constructor calls Attach and then Reset, so textures, effects and callbacks are set up
 * before the pre-warm. Update advances the clocks, steps the live particles, lets the subclass
 * emit and writes the quads that a later Draw shows. Particles are counted handles, held by the
 * live list and, during a step, by the birth list too. Loading takes either a nested settings
 * block or the flat field list of older versions.
 */
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

#include <algorithm>

#include "archive/KR_IOF_Archive.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/KR_ABRender.h"

namespace {

const wchar_t* const kShapeNames[] = {L"Particle shape 1", L"Particle shape 2", L"Particle shape 3",
                                      L"Sphere",           L"Bubble",           L"Rain dreop"};

} // namespace

ZEL_ParticleSystemCtrl::ZEL_ParticleSystemCtrl(const ZEL_ParticleSystemCtrl& other)
    : KR_ABObj_Constructor(other), settings(other.settings), speed(other.speed), renderer(other.renderer)
{
    for (const ParticleRef& p : other.particles)
        particles.PushBack(p);
}

ZEL_ParticleSystemCtrl::~ZEL_ParticleSystemCtrl()
{
    callbacks.Clear();
    particles.Clear();
}

void ZEL_ParticleSystemCtrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_ParticleSystemCtrl", kVersion);
    // The settings version goes ahead of the settings because LoadFields must hand it to
    // settings.Load before that block can be read.
    archive->WriteInt(ParticleSettings::kBlockVersion);
    archive->WriteWString(settings.textureName.value);
    settings.Save(archive);
    archive->WriteUInt(speed.value);
    KR_ABObj_Constructor::Save(archive);
}

bool ZEL_ParticleSystemCtrl::Load(KR_IOF_Archive& archive)
{
    std::wstring tag;
    int version = 0;
    archive->ReadWString(tag);
    archive->ReadInt(version);
    if (archive.Failed())
        return false;
    return LoadFields(archive, version);
}

// From version 5 the settings are a nested block; below that their fields lie flat in the archive
// and are read one by one, so the order of the reads is the format. Fields a version lacks keep
// the values they already have.
bool ZEL_ParticleSystemCtrl::LoadFields(KR_IOF_Archive& archive, int version)
{
    if (version >= 5) {
        int block = 0;
        archive->ReadInt(block);
        archive->ReadWString(settings.textureName.value);
        settings.Load(archive, block);
    } else {
        KR_NamedFileLinkData& link = settings.textureLink.value;
        ReadImageFileLinks(archive, link.links);
        // The old format has no current image of its own, so the first link of the list becomes
        // the current one.
        if (!link.links.empty()) {
            link.currentName = link.links.front().key.name;
            link.currentStamp = link.links.front().key.stamp;
        }
        int shape = -1;
        if (version <= 2) {
            archive->ReadInt(shape);
        } else {
            std::vector<MediaParamT<int>> shapes;
            ReadParamVector(archive, shapes);
            if (!shapes.empty())
                shape = shapes.front().value;
        }
        ReadFileLink(archive, settings.effectLink);
        unsigned int v = 0;
        archive->ReadUInt(v);
        settings.animationSpeed.SetValue(v);
        archive->ReadUInt(v);
        settings.size.SetValue(v);
        unsigned int first = 0;
        archive->ReadUInt(first);
        // Replaces just the first colour of the ramp; further colours stay as they are.
        auto& colours = settings.colour.colours.value;
        if (colours.empty())
            colours.push_back(first);
        else
            colours[0] = first;
        archive->ReadUInt(v);
        settings.colour.opacity.SetValue(v);
        if (version >= 2) {
            archive->ReadInt(settings.reverseAnimation.value);
            archive->ReadInt(settings.verticalMirror.value);
            archive->ReadInt(settings.horizontalMirror.value);
        }
        // A shape outside 0 to 5, including the -1 left by an empty list, keeps the texture name
        // unchanged, which also keeps the index inside kShapeNames.
        if (shape >= 0 && shape <= 5)
            settings.textureName.SetValue(kShapeNames[shape]);
    }
    if (version >= 4) {
        unsigned int v = 0;
        archive->ReadUInt(v);
        speed.SetValue(v);
    }
    if (archive.Failed())
        return false;
    return KR_ABObj_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

KR_ABObj* ZEL_ParticleSystemCtrl::CreateObject()
{
    return new ZEL_ParticleSystemMech(Clone());
}

void ZEL_ParticleSystemCtrl::Attach(ZEL_ParticleSystemMech* mech)
{
    renderer = mech;
    // Update and Draw use batch 0, so at least one batch has to exist; a larger number already set
    // is left alone.
    if (renderer && renderer->batches.empty())
        renderer->SetBatchCount(1);
    settings.CreateTextures();
    settings.CreateDeviceObjects();
    // Clearing first keeps a repeated Attach from registering the texture callback twice.
    callbacks.Clear();
    callbacks.SetTarget(this);
    callbacks.AddCallback(settings.textureLink, &ZEL_ParticleSystemCtrl::OnTextureChanged);
}

void ZEL_ParticleSystemCtrl::OnTextureChanged()
{
    settings.CreateTextures();
    for (ParticleRef& p : particles)
        settings.DrawAtlasCell(*p);
}

void ZEL_ParticleSystemCtrl::ReleaseDeviceObjects()
{
    settings.ReleaseDeviceObjects();
}

float ZEL_ParticleSystemCtrl::ClockStep(MediaSpeedParam& clock, float time)
{
    clock.Advance(time);
    return clock.step;
}

void ZEL_ParticleSystemCtrl::Update(float time)
{
    // The speed scales the simulation step alone; the settings clocks get the unscaled time.
    const float step = ClockStep(speed, time);
    settings.AdvanceTime(time);
    Simulate(step);
    if (renderer)
        settings.BuildQuads(particles, *renderer, settings.size.value, 0);
}

void ZEL_ParticleSystemCtrl::Simulate(float dt)
{
    // The live list is stepped before emission, so newborn particles do not also receive the full
    // dt.
    particles.Update(dt);
    m_born.Clear();
    Emit(dt, m_born);
    const float n = static_cast<float>(m_born.size());
    int i = 0;
    // Spreads the births over the step: with dt 0.1 and four newborns they advance by 0, 0.025,
    // 0.05 and 0.075. With no births n is 0, but the loop does not run and nothing is divided.
    for (ParticleRef& p : m_born)
        p->Step(static_cast<float>(i++) * dt / n);
    // Drops the extra handles, so this list does not keep particles alive after the live list lets
    // them go.
    m_born.Clear();
}

void ZEL_ParticleSystemCtrl::Reset()
{
    if (timing.Kind() != 0) {
        particles.Clear();
        return;
    }
    // The pre-warm adds to the particles already present; the default 5 seconds take about 50
    // steps of 0.1, unscaled by the speed clock.
    const float seconds = PrewarmSeconds();
    for (float t = 0.0f; seconds > t; t += kPrewarmStep)
        Simulate(kPrewarmStep);
}

void ZEL_ParticleSystemCtrl::Draw(KR_ABRender& scene, int& count)
{
    if (!renderer)
        return;
    if (NeedsComposedPicture()) {
        settings.BlurGlowAhead(*renderer, 0, scene);
        scene.ComposeLayer(count, false);
    }
    settings.Draw(*renderer, 0, scene);
}

void ZEL_ParticleSystemCtrl::BuildUprightQuads(float scale, const InnerParticleList& list, int batch)
{
    if (!renderer)
        return;
    const TextureFrames* texture = settings.FirstTexture();
    // Must come before the lock below: it may recreate the buffers, and it takes and releases a
    // lock itself to write the texture coordinates this method leaves alone. The returned count
    // can be smaller than the list, and particles beyond it get no quad.
    const int count = renderer->SetQuadCount(batch, static_cast<int>(list.size()), texture, settings);
    DX_V::PCT* vertices = renderer->LockBatch(batch);
    if (!vertices)
        return;
    const float width = texture ? static_cast<float>(texture->imageWidth) : 0.0f;
    const float height = texture ? static_cast<float>(texture->imageHeight) : 0.0f;
    int written = 0;
    for (auto it = list.begin(); it != list.end() && written < count; ++it, ++written) {
        const InnerParticle& p = **it;
        // An image 64 wide with scale 0.5 and particle scale 2 gives a half width of 32. Without a
        // texture both extents are 0 and the quad collapses to a point.
        const float hw = width * scale * p.scale * 0.5f;
        const float hh = height * scale * p.scale * 0.5f;
        DX_V::PCT* quad = vertices + 4 * written;
        const float x = p.position.x, y = p.position.y, z = p.position.z;
        quad[0].x = x - hw, quad[0].y = y + hh;
        quad[1].x = x - hw, quad[1].y = y - hh;
        quad[2].x = x + hw, quad[2].y = y + hh;
        quad[3].x = x + hw, quad[3].y = y - hh;
        for (int k = 0; k < 4; ++k)
            quad[k].z = z;
        renderer->FillQuadColor(p.opacity, quad);
    }
    renderer->UnlockBatch(batch);
}
