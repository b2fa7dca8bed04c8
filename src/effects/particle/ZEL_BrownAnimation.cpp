/*
 * Keeps a swarm at a set size and moves each particle by its own wander routine, which steers it
 * at random inside an area and homewards outside it. Populate fills the list on attach and on
 * reset, and StepSwarm moves it each frame before the quads are built. The fireflies reuse the
 * swarm and lay a trail along it, with the trail in batch 0 and the particles in batch 1.
 */
#include "effects/particle/ZEL_BrownAnimation.h"

#include <algorithm>
#include <cstdlib>

#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

// ---- the wander

IPR_Brownian::IPR_Brownian(const MediaQuad* area_, const UINTSclaleTo<float>* speedFactor_,
                           const UINTSclaleTo<float>* changeRate_, const UINTSclaleTo<float>* turnTime_)
    : area(area_), speedFactor(speedFactor_), changeRate(changeRate_), turnTime(turnTime_), velocity(RandomVelocity())
{
    changeTimer = RandomChangeTime();
}

D3DXVECTOR3 IPR_Brownian::RandomVelocity()
{
    D3DXVECTOR3 v;
    const float length = Random01() * 25.0f + 75.0f;
    RandomDirectionInSector(&v, length, 0.0f, 360.0f);
    return v;
}

float IPR_Brownian::RandomChangeTime() const
{
    const float r = changeRate->cached;
    // The rate r is a divisor and must not be 0. At r = 0.5 the wait lies between 1 and 3 seconds.
    return (Random01() + 0.5f) / r;
}

bool IPR_Brownian::Apply(float dt, InnerParticle& p)
{
    // Corner 0 serves as the lower bound in x and y and corner 3 as the upper one; z is not
    // tested.
    const D3DXVECTOR3& low = area->corners[0].value;
    const D3DXVECTOR3& high = area->corners[3].value;
    const float A = speedFactor->cached;
    const float T = turnTime->cached;
    const bool outside = p.position.y > high.y || p.position.y < low.y || p.position.x < low.x || p.position.x > high.x;
    if (outside) {
        // Homing starts on the step that finds the particle newly outside, or when it is outside
        // with no acceleration. Restarting it on every step would keep setting timeLeft back to T.
        if (inside || acceleration == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {
            const D3DXVECTOR3 centre((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, 0.0f);
            const D3DXVECTOR3 home = NormalizeOrZero(centre - p.position);
            timeLeft = T;
            // A constant acceleration over T seconds ends exactly at the wanted velocity. From 80
            // to -100 along x with T = 0.5 it is -360, a change of -180. T must not be 0.
            acceleration = (ZEL_BrownAnimation::kHomingSpeed * home - velocity) / T;
        }
        inside = false;
    } else {
        inside = true;
    }
    changeTimer -= dt;
    // The timer also runs outside the area, but there it is only rearmed, so a random turn cannot
    // override the way home.
    if (changeTimer < 0.0f) {
        changeTimer = RandomChangeTime();
        if (inside) {
            const D3DXVECTOR3 target = RandomVelocity();
            timeLeft = T;
            acceleration = (target - velocity) / T;
        }
    }
    // The speed factor scales only the distance covered. Doubling it doubles the path but leaves
    // the velocity and the length of the turns alone.
    p.position += SteerStep(velocity, acceleration, timeLeft, dt) * A;
    return true;
}

// ---- Brownian animation

void ZEL_BrownAnimation::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_BrownAnimation", kVersion);
    archive->WriteUInt(count.value);
    archive->WriteUInt(speedFactor.value);
    archive->WriteUInt(changeRate.value);
    archive->WriteUInt(turnTime.value);
    WriteMediaQuad(archive, area.region);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_BrownAnimation::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(count.value);
    ReadSetting(archive, speedFactor);
    ReadSetting(archive, changeRate);
    ReadSetting(archive, turnTime);
    ReadMediaQuad(archive, area.region);
    if (archive.Failed())
        return false;
    return LoadFields(archive, archive.ReadBaseBlockHeader());
}

int ZEL_BrownAnimation::Count() const
{
    // The minimum is taken while the count is still unsigned, so a huge stored value cannot turn
    // negative in the cast.
    return static_cast<int>(std::min<unsigned int>(count.value, static_cast<unsigned int>(kMaxQuadsPerBuffer)));
}

void ZEL_BrownAnimation::InitSwarmParticle(InnerParticle& p)
{
    // The routine keeps the addresses of this layer's members. Changes to them reach particles
    // already in flight, and the layer must outlive those particles.
    p.AddRoutine(RoutineRef(new IPR_Brownian(&area.region, &speedFactor, &changeRate, &turnTime)), false);
}

void ZEL_BrownAnimation::Populate()
{
    const int wanted = Count();
    int n = static_cast<int>(particles.size());
    if (n < wanted) {
        m_fresh.Clear();
        // Only the shortfall is emitted: with 30 present and 50 wanted, 20 are added and the
        // others keep their motion.
        area.Emit(m_fresh, wanted - n);
        for (ParticleRef& p : m_fresh)
            InitSwarmParticle(*p);
        particles.SpliceBack(m_fresh);
        return;
    }
    for (; n > wanted; --n)
        particles.PopBack();
}

void ZEL_BrownAnimation::Attach(ZEL_ParticleSystemMech* mech)
{
    ZEL_ParticleSystemCtrl::Attach(mech);
    if (renderer)
        renderer->SetBatchCount(1);
    Populate();
}

void ZEL_BrownAnimation::Reset()
{
    ZEL_ParticleSystemCtrl::Reset();
    // If the base left the list full, this adds nothing.
    Populate();
}

float ZEL_BrownAnimation::StepSwarm(float time)
{
    // The settings advance by the raw time, while the particles move by the step that the layer's
    // speed clock makes of it.
    settings.AdvanceTime(time);
    const float dt = ClockStep(clock, time);
    particles.Update(dt);
    return dt;
}

void ZEL_BrownAnimation::Update(float time)
{
    StepSwarm(time);
    BuildUprightQuads(static_cast<float>(settings.size.value) * 0.01f, particles, 0);
}

// ---- fireflies

void ZEL_Firefly::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_Firefly", kVersion);
    trail.Save(archive);
    ZEL_BrownAnimation::Save(archive);
}

bool ZEL_Firefly::Load(KR_IOF_Archive& archive, int version)
{
    trail.Load(archive);
    if (archive.Failed() || !ZEL_BrownAnimation::Load(archive, archive.ReadBaseBlockHeader()))
        return false;
    if (version <= 1) {
        // This is a reference into the settings, so the trail has to take its picture before the
        // list is cut down below.
        std::vector<KR_ImageFileLink>& pictures = settings.textureLink.value.links;
        KR_NamedFileLinkData& trailPictures = trail.settings.textureLink.value;
        // The minimum covers an empty list. From links A, B and C the trail takes A and the
        // fireflies keep only B.
        trailPictures.links.assign(pictures.begin(), pictures.begin() + std::min<std::size_t>(pictures.size(), 1));
        trailPictures.currentName = settings.textureLink.value.currentName;
        trailPictures.currentStamp = settings.textureLink.value.currentStamp;
        trail.settings.colour = settings.colour;
        // A record with a single picture leaves it to both.
        if (pictures.size() >= 2)
            pictures = {pictures[1]};
    }
    return !archive.Failed();
}

int ZEL_Firefly::NeedsComposedPicture() const
{
    // Draw calls ComposeLayer under these same two conditions, so the count and the calls must
    // change together.
    return (trail.settings.NeedsComposedGlow() ? 1 : 0) + (settings.NeedsComposedGlow() ? 1 : 0);
}

void ZEL_Firefly::Attach(ZEL_ParticleSystemMech* mech)
{
    // This goes past ZEL_BrownAnimation's Attach, which would set one batch where two are needed.
    ZEL_ParticleSystemCtrl::Attach(mech);
    trail.settings.CreateTextures();
    trail.settings.CreateDeviceObjects();
    if (renderer)
        renderer->SetBatchCount(2);
    Populate();
}

void ZEL_Firefly::InitSwarmParticle(InnerParticle& p)
{
    ZEL_BrownAnimation::InitSwarmParticle(p);
    // The colour is set once, at ramp position 0. Populate reaches this override through the
    // virtual call.
    p.colour = RampColour(settings.colour, 0.0f);
}

void ZEL_Firefly::Update(float time)
{
    const float dt = StepSwarm(time);
    // Without a renderer the swarm still moves but leaves no trail.
    if (!renderer)
        return;
    settings.BuildQuads(particles, *renderer, settings.size.value, 1);
    // The trail is emitted after the swarm has moved, so it starts from this frame's positions.
    trail.EmitAlongParticles(particles, static_cast<float>(settings.size.value), dt);
    trail.settings.BuildQuads(trail.particles, *renderer, trail.settings.size.value, 0);
}

void ZEL_Firefly::Draw(KR_ABRender& scene, int& count)
{
    if (!renderer)
        return;
    if (trail.settings.NeedsComposedGlow())
        scene.ComposeLayer(count, false);
    // Batch 0 is drawn first, which puts the fireflies over their trails.
    trail.settings.Draw(*renderer, 0, scene);
    if (settings.NeedsComposedGlow())
        scene.ComposeLayer(count, false);
    settings.Draw(*renderer, 1, scene);
}

void ZEL_Firefly::ReleaseDeviceObjects()
{
    ZEL_ParticleSystemCtrl::ReleaseDeviceObjects();
    trail.settings.ReleaseDeviceObjects();
}
