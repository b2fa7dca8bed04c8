/*
 * Launches rockets from an origin, lets them shed sparks and draws both with a glow quad around
 * each. Update steps the particles, lets Launch add rockets, then has BuildLayers rewrite the two
 * layers. The base class decides when a rocket starts and how long it lives; KR_FireworkSimple
 * sets motion and fading through LaunchRocket and InitParticle. Ended rockets are kept in
 * spareRockets for reuse. The flag armed and the time nextLaunch carry the launch state from one
 * update to the next.
 */
#include "effects/generator/KR_Firework.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/GlowPass.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"
#include "timing/ZEL_Timing.h"

#include <algorithm>
#include <limits>

float LifeRate(GenParticle& p, float life)
{
    // A life of 2 gives 0.5 per second. Testing for greater than 0 also sends a value that is not
    // a number down the path below.
    if (life > 0.0f)
        return 1.0f / life;
    p.channels[ChannelLife] = 1.0f;
    return 0.0f;
}

// ---- KR_Firework

KR_Firework::KR_Firework()
{
    life.SetScale(0.01f, 0.0f);
    rate.SetScale(2.0f, 1.0f);
    sizeFactor.SetScale(0.1f, 0.0f);
}

void KR_Firework::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    CreateTargetSet();
    KR_StaticGenerator::CreateDeviceObjects(runtime);
    live.clear();
    runtime.SetLayerCount(2);
}

bool KR_Firework::NeedsComposedPicture() const
{
    return CanDrawGlowPass(*this, 1);
}

bool KR_Firework::DrawsNothing(const KR_ParticlesObj& object) const
{
    return !object.LayerShows(0) && !object.LayerShows(1);
}

void KR_Firework::Update(float time, KR_ParticlesObj&)
{
    // Launching after the step means new rockets are drawn at the origin first and move from the
    // next update on.
    Launch(StepWithTrails(originClock, time, spareRockets));
    BuildLayers();
}

void KR_Firework::Launch(float t)
{
    const std::size_t room = static_cast<std::size_t>(kMaxParticlesPerStep);
    if (timing.Kind() == TimelineContinuous) {
        // At most one rocket starts per update, however long the frame took.
        if (!(t > nextLaunch))
            return;
        if (live.size() < room)
            LaunchRocket(RevivedParticle(live, spareRockets, origin.value), 0.5f);
        // Counted from t, not from the old due time, so late frames cause no catching up. With 5
        // rockets the next is due after 0.1 seconds; with 0 the infinite time avoids a division by
        // zero and no later launch comes due.
        nextLaunch = rocketsPerLaunch.value == 0
                         ? std::numeric_limits<float>::infinity()
                         : t + 0.5f / static_cast<float>(rocketsPerLaunch.value);
        return;
    }
    const ZEL_Timing* timeline = timing.Current();
    const bool hidden = timeline && timeline->State() == TimelineHidden;
    if (armed && !hidden) {
        const float cycle = timeline ? timeline->CycleLength() : 0.0f;
        // The inner minimum keeps the unsigned subtraction from wrapping when more rockets live
        // than there is room for.
        const std::size_t n = std::min<std::size_t>(rocketsPerLaunch.value, room - std::min(room, live.size()));
        // Burst rockets live for one timeline cycle. Without a timeline the life is 0, which
        // LifeRate turns into an end at the first step.
        for (std::size_t i = 0; i < n; ++i)
            LaunchRocket(RevivedParticle(live, spareRockets, origin.value), cycle);
        armed = false;
    }
    // Rearmed only while hidden, so a burst is not repeated during the same appearance.
    if (hidden)
        armed = true;
}

void KR_Firework::BuildLayers()
{
    if (!object)
        return;
    const int n = static_cast<int>(std::min<std::size_t>(live.size() + trailParticles.size(),
                                                         static_cast<std::size_t>(KR_ParticlesObj::kMaxLayerQuads)));
    object->SetLayerQuadCount(0, n);
    object->SetLayerQuadCount(1, n);
    if (!object->LockLayers(0, 1))
        return;
    const float visibility = Visibility();
    const float edge = static_cast<float>(rocketSize.value);
    const float alpha1 = static_cast<float>(colour1.Alpha()) / 255.0f;
    const float alpha2 = static_cast<float>(colour2.Alpha()) / 255.0f;
    int index = 0;
    // Writes one particle to both layers under the same index. A rocket size of 10 and a stored
    // glow scale of 50 give edges of 10 and 10 x 3 = 30, before the particle's own scale.
    auto write = [&](const GenParticle& p, float alpha) {
        const float extent = edge * p.channels[ChannelScale];
        GenQuad quad = CentredQuad(p.position, extent, extent);
        SetQuadColor(quad, ToD3DColor(colour1.colour.value, alpha * alpha1));
        object->WriteQuad(0, index, quad);
        quad = CentredQuad(p.position, extent * glowScale.cached, extent * glowScale.cached);
        SetQuadColor(quad, ToD3DColor(colour2.colour.value, alpha * alpha2));
        object->WriteQuad(1, index, quad);
        ++index;
    };
    for (const GenParticle& rocket : live)
        write(rocket, visibility * rocket.channels[ChannelAlpha]);
    // Visibility is left out here because InitParticle already put it into the spark's alpha at
    // birth; multiplying again would dim sparks twice.
    for (const GenParticle& spark : trailParticles)
        write(spark, spark.channels[ChannelAlpha]);
    object->UnlockLayer(1);
    object->UnlockLayer(0);
}

void KR_Firework::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    GlowPass(renderer, runtime, GlowStep::Whole);
}

void KR_Firework::RenderTargets(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    GlowPass(renderer, runtime, GlowStep::Targets);
}

void KR_Firework::GlowPass(KR_ABRender& renderer, KR_ParticlesObj& runtime, GlowStep step)
{
    if (!CanDrawGlowPass(*this, 1))
        return;
    RenderGlowPass(*this, renderer, runtime, {{0, 0}}, {{1, 0}}, step);
}

// ---- KR_FireworkSimple

void KR_FireworkSimple::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_FireworkSimple", 1);
    archive->WriteUInt(rocketsPerLaunch.value);
    archive->WriteUInt(rocketSize.value);
    archive->WriteUInt(rocketSpeed.value);
    archive->WriteUInt(glowScale.value);
    KR_ParticleOriginGenerator::Save(archive);
}

bool KR_FireworkSimple::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(rocketsPerLaunch.value);
    archive->ReadUInt(rocketSize.value);
    ReadSetting(archive, rocketSpeed);
    ReadSetting(archive, glowScale);
    return KR_ParticleOriginGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_FireworkSimple::LaunchRocket(GenParticle& rocket, float rocketLife)
{
    // Must precede LifeRate, which may set this channel to 1 to end the rocket; clearing it
    // afterwards would undo that.
    rocket.channels[ChannelLife] = 0.0f;
    rocket.channels[ChannelScale] = 1.0f;
    const float rate = LifeRate(rocket, rocketLife);
    D3DXVECTOR3 velocity;
    RandomDirectionInCone(&velocity, rocketSpeed.cached, 0.0f, 360.0f);
    SetProcesses(rocket, PLifeConst(rate), PKinetic(velocity, D3DXVECTOR3(0.0f, gravity.cached, 0.0f)));
}

void KR_FireworkSimple::InitParticle(GenParticle& p, const GenParticle&)
{
    p.channels[ChannelAlpha] = Visibility();
    // Rates are per second, so multiplying by k spreads a change over the whole life: for 2
    // seconds k is 0.5, and a size factor of 2 adds 1 to the scale each second, 2 in all.
    const float k = LifeRate(p, life.cached);
    D3DXVECTOR3 velocity;
    RandomDirectionInCone(&velocity, Random01() * speed.cached, 0.0f, 360.0f);
    SetProcesses(p, PLifeConst(k), PSteady(ChannelAlpha, 0.0f, 1.0f, -k),
                 PSteady(ChannelScale, 0.0f, 1.0f, sizeFactor.cached * k),
                 PKinetic(velocity, D3DXVECTOR3(0.0f, 0.0f, 0.0f)));
}
