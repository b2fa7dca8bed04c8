/*
 * Emits turning, fading stars over a region and draws them with their trails and glows. Each
 * Update steps the living particles, adds the stars that are due, then rewrites the quads of four
 * layers from the lists live and trailParticles. Render and RenderTargets share one private pass
 * that differs only in the step asked for. Ended stars wait in spareStars and are revived by
 * EmitStars. The layer numbers used in BuildLayers, DrawsNothing and GlowPass must agree: 0 stars,
 * 1 trails, 2 star glows, 3 trail glows.
 */
#include "effects/generator/KR_FallingStars.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/GlowPass.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "timing/ZEL_Timing.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr std::size_t kImages = 4;
constexpr float kTwoPi = 6.2831855f;
} // namespace

KR_FallingStars::KR_FallingStars()
{
    // The two arguments are factor and offset, so a stored life of 150 becomes 1.5 seconds.
    life.SetScale(0.01f, 0.0f);
    rate.SetScale(2.0f, 0.0f);
    sizeFactor.SetScale(0.01f, 0.0f);
}

void KR_FallingStars::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_FallingStars", 1);
    archive->WriteUInt(starSpeed.value);
    archive->WriteUInt(starRate.value);
    archive->WriteUInt(direction.value);
    archive->WriteUInt(starSize.value);
    archive->WriteUInt(glowScale.value);
    archive->WriteUInt(shineTime.value);
    archive->WriteUInt(fadeInTime.value);
    archive->WriteUInt(fadeOutTime.value);
    WriteMediaQuad(archive, region);
    KR_TexParticleGenerator::Save(archive);
}

bool KR_FallingStars::Load(KR_IOF_Archive& archive, int)
{
    ReadSetting(archive, starSpeed);
    ReadSetting(archive, starRate);
    archive->ReadUInt(direction.value);
    // EmitStars takes its velocity from axisX, which would still belong to the old direction
    // without this call.
    direction.UpdateVectors();
    archive->ReadUInt(starSize.value);
    ReadSetting(archive, glowScale);
    ReadTimeSetting(archive, shineTime);
    ReadTimeSetting(archive, fadeInTime);
    ReadTimeSetting(archive, fadeOutTime);
    ReadMediaQuad(archive, region);
    return KR_TexParticleGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_FallingStars::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    KR_ParticleRctRgnGenerator::CreateDeviceObjects(runtime);
    CreateTargetSet();
    live.clear();
    runtime.SetLayerCount(4);
}

bool KR_FallingStars::HasPictures() const
{
    for (std::size_t i = 0; i < kImages; ++i)
        if (!ImageTexture(i))
            return false;
    return true;
}

bool KR_FallingStars::NeedsComposedPicture() const
{
    // The same test guards GlowPass, so a composed picture is asked for only when the pass can
    // run.
    return CanDrawGlowPass(*this, kImages);
}

bool KR_FallingStars::DrawsNothing(const KR_ParticlesObj& object) const
{
    return !object.LayerShows(0) && !object.LayerShows(1) && !object.LayerShows(2) && !object.LayerShows(3);
}

void KR_FallingStars::Update(float time, KR_ParticlesObj&)
{
    // Stepping comes first and yields the accumulated time for the emission; new stars therefore
    // show at their starting place before they first move.
    EmitStars(StepWithTrails(clock, time, spareStars));
    BuildLayers();
}

void KR_FallingStars::EmitStars(float t)
{
    const int count = starRate.CountDueRandom(t);
    // Corners 0 and 3 serve as opposite corners: each star gets an x and a y between theirs, and z
    // is 0.
    const D3DXVECTOR3& low = region.corners[0].value;
    const D3DXVECTOR3& high = region.corners[3].value;
    const float speed = starSpeed.cached;
    const D3DXVECTOR3 velocity(speed * direction.axisX.x, -(speed * direction.axisX.y), speed * direction.axisX.z);
    // Ages at which the phases end: fade-in 0.5, shine 2 and fade-out 1 give shown = 2.5 and
    // lifetime = 3.5.
    const float fadeIn = fadeInTime.cached, shown = fadeIn + shineTime.cached;
    const float lifetime = shown + fadeOutTime.cached;
    // The second condition bounds the living stars, so a high rate stops adding once the list is
    // full.
    for (int i = 0; i < count && live.size() < static_cast<std::size_t>(kMaxParticlesPerStep); ++i) {
        const float y = low.y + Random01() * (high.y - low.y);
        const float x = low.x + Random01() * (high.x - low.x);
        GenParticle& star = RevivedParticle(live, spareStars, D3DXVECTOR3(x, y, 0.0f));
        star.channels[ChannelAlpha] = 0.0f;
        star.channels[ChannelAngle] = Random01() * kTwoPi;
        // Turns either way with equal chance and in proportion to speed: 400 gives 0.8 or -0.8.
        const float spin = (std::rand() & 1) ? -speed * 0.002f : speed * 0.002f;
        // Alpha starts at 0, gains 1 between age 0 and fadeIn, and loses it again between shown
        // and lifetime, so the star is dark when its age runs out.
        SetProcesses(star, PAgeConst(lifetime), PKinetic(velocity, D3DXVECTOR3(0.0f, 0.0f, 0.0f)),
                     PFade(ChannelAlpha, 0.0f, fadeIn, 1.0f), PSpin(spin), PFade(ChannelAlpha, shown, lifetime, -1.0f));
    }
}

void KR_FallingStars::BuildLayers()
{
    if (!object)
        return;
    const float v = Visibility();
    const float size = static_cast<float>(starSize.value);
    // The size factor is a fraction by now: a star size of 40 with a stored factor of 50 gives
    // trail quads of 20.
    const float trailSize = size * sizeFactor.cached;
    const int stars = static_cast<int>(live.size());
    const int trails = static_cast<int>(trailParticles.size());
    object->SetLayerQuadCount(0, stars);
    object->SetLayerQuadCount(2, stars);
    object->SetLayerQuadCount(1, trails);
    object->SetLayerQuadCount(3, trails);
    if (object->LockLayers(0, 2)) {
        // A layer may hold fewer quads than were asked for, so the loop follows the count it
        // really has.
        const int n = std::min(object->LayerQuadCount(0), stars);
        for (int i = 0; i < n; ++i) {
            const GenParticle& star = live[static_cast<std::size_t>(i)];
            object->WriteRotatedParticleQuad(i, star, size, size, v, colour1);
            // The glow shares the star's index but is not rotated. A stored glow scale of 25 means
            // 25 x 0.04 + 1 = 2, so a star of 40 gets a glow of 80.
            object->WriteParticleQuad(2, i, star, size * glowScale.cached, v, colour2);
        }
        object->UnlockLayer(2);
        object->UnlockLayer(0);
    }
    // Locked apart from the star layers, so one pair can still be written when the other does not
    // lock.
    if (object->LockLayers(1, 3)) {
        const int n = std::min(object->LayerQuadCount(1), trails);
        for (int i = 0; i < n; ++i) {
            const GenParticle& p = trailParticles[static_cast<std::size_t>(i)];
            object->WriteParticleQuad(1, i, p, trailSize, v, colour1);
            object->WriteParticleQuad(3, i, p, trailSize * glowScale.cached, v, colour2);
        }
        object->UnlockLayer(3);
        object->UnlockLayer(1);
    }
}

void KR_FallingStars::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    GlowPass(renderer, runtime, GlowStep::Whole);
}

void KR_FallingStars::RenderTargets(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    GlowPass(renderer, runtime, GlowStep::Targets);
}

void KR_FallingStars::GlowPass(KR_ABRender& renderer, KR_ParticlesObj& runtime, GlowStep step)
{
    if (!CanDrawGlowPass(*this, kImages))
        return;
    // Each pair is a layer and its image; the first list is the core, the second the glow.
    RenderGlowPass(*this, renderer, runtime, {{0, 0}, {1, 1}}, {{3, 3}, {2, 2}}, step);
}
