/*
 * Sends particles along a spline from its first point, swinging sideways on the way. Attach
 * samples the path; Emit then creates particles at the first point, and InitNewParticle gives each
 * a chain of routines for the wave, the two amplitude ramps and the walk along the samples. The
 * length of the sampled path sets both the ramps and the pre-warm time, so the samples must be up
 * to date before particles are born.
 */
#include "effects/particle/ZEL_ParticlePath.h"

#include <algorithm>
#include <cstdlib>

#include "effects/particle/ParticleEffectSupport.h"
#include "geometry/SplineNodeRecords.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "particles/classic/ParticleRoutines.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

} // namespace

void ZEL_ParticlePath::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_ParticlePath", kVersion);
    WriteSplineNodeRecords(archive, path.points);
    archive->WriteUInt(rate.rate.value);
    archive->WriteUInt(travelSpeed.value);
    archive->WriteUInt(speedVariation.value);
    archive->WriteUInt(amplitude.value);
    archive->WriteInt(noiseMode.value);
    // Load goes through the same five settings in the same order; the two lists have to be changed
    // together.
    for (const UINTSclaleTo<float>* p : {&frequency, &startAmplitude, &endAmplitude, &rampInEnd, &rampOutStart})
        archive->WriteUInt(p->value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_ParticlePath::Load(KR_IOF_Archive& archive, int)
{
    ReadSplinePoints(archive, path.points);
    path.undo.OnChanged(nullptr);
    ReadSetting(archive, rate.rate);
    ReadSetting(archive, travelSpeed);
    ReadSetting(archive, speedVariation);
    archive->ReadUInt(amplitude.value);
    archive->ReadInt(noiseMode.value);
    for (UINTSclaleTo<float>* p : {&frequency, &startAmplitude, &endAmplitude, &rampInEnd, &rampOutStart})
        ReadSetting(archive, *p);
    return !archive.Failed() && ZEL_ParticleSystemCtrl::Load(archive);
}

void ZEL_ParticlePath::Attach(ZEL_ParticleSystemMech* mech)
{
    particlefx::AttachOneBatch(*this, mech, false);
    path.Resample();
}

float ZEL_ParticlePath::PrewarmSeconds() const
{
    // Written as a negated comparison so that a speed that is not a number also ends here, before
    // the division.
    if (!(travelSpeed.cached > 0.0f))
        return 0.0f;
    // A path of length 500 at speed 100 gives 5 seconds; at speed 10 it would be 50, which is cut
    // to 30.
    return std::min(CurveSamplesLength(path.samples) / travelSpeed.cached, kMaxPrewarmSeconds);
}

void ZEL_ParticlePath::Emit(float dt, InnerParticleList&)
{
    // A single point gives no path to travel, and an empty first entry has no position to start
    // from.
    if (path.points.size() < 2 || !path.points.front())
        return;
    // The births are limited to the room left in the live list. When n is 0 the loop body does not
    // run, so its division by n is never reached.
    const int n = WithinRoom(particles, rate.Count(particlefx::Visibility(*this) * dt));
    const D3DXVECTOR3 start = path.points.front()->value;
    for (int i = 0; i < n; ++i) {
        ParticleRef& p = particles.AddNew(start);
        InitNewParticle(*p);
        // Spreads the births over the step so that they do not travel as a clump: with dt 0.04 and
        // n 4, the particles are advanced by 0, 0.01, 0.02 and 0.03.
        p->Step(static_cast<float>(i) * dt / static_cast<float>(n));
    }
}

void ZEL_ParticlePath::InitNewParticle(InnerParticle& p)
{
    if (noiseMode.value != 0) {
        p.lateral = 1.0f;
        p.AddRoutine(RoutineRef(new IPR_Perlin(FactorSideways, 0.0f, frequency.cached, 1.0)), false);
    } else {
        // Each wave gets its own width between -0.5 and 0.5, its own phase and, through the sign
        // of the frequency, its own running direction, so neighbours do not swing in step.
        p.lateral = Random01() - 0.5f;
        const float sign = std::rand() % 2 != 0 ? -1.0f : 1.0f;
        const float phase = Random01() * kTwoPi;
        // Applied once at birth too, so that the first step already stands on the wave.
        p.AddRoutine(RoutineRef(new IPR_Harmonic(FactorSideways, phase, 0.0f, sign * frequency.cached, 1.0f)), true);
    }
    // The age is the distance travelled: the ramps are functions of the place on the path.
    const float length = CurveSamplesLength(path.samples);
    // The stored end amplitudes count only if the second ramp starts after the first has ended;
    // otherwise both are replaced by 0.
    const bool ramps = rampOutStart.value > rampInEnd.value;
    const float s = ramps ? startAmplitude.cached : 0.0f;
    const float e = ramps ? endAmplitude.cached : 0.0f;
    // The limits are distances. With a length of 500, rampInEnd at 20 % and rampOutStart at 80 %,
    // the factor goes from s to 1 over 0 to 100 and from 1 to e over 400 to 500.
    p.AddRoutine(RoutineRef(new IPR_IncrementM(FactorSideways, s, 1.0f, 0.0f, rampInEnd.cached * length)), false);
    p.AddRoutine(RoutineRef(new IPR_IncrementM(FactorSideways, 1.0f, e, rampOutStart.cached * length, length)),
                 false);
    // The tracker is given the addresses of this object's samples, amplitude and travelSpeed, so
    // these members must stay in place while particles use them.
    settings.InitParticle(p, RoutineRef(new IPR_PathTracker(&path.samples, &amplitude, &travelSpeed,
                                                            speedVariation.cached)));
}
