/*
 * Moves a pen along a sampled spline in time with the layer's timeline and leaves particles behind
 * at equal distances. Attach prepares the samples and the walker; Emit turns elapsed time into
 * distance, collects it in carry and calls Drop for each full spacing. A carry of exactly 0 marks
 * a pen at the start whose first drop is still due, which is the state Restart brings back.
 */
#include "effects/particle/ZEL_ParticleTrace.h"

#include <cmath>

#include "effects/particle/ParticleEffectSupport.h"
#include "geometry/SplineNodeRecords.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"
#include "timing/ZEL_Timing.h"

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

} // namespace

void ZEL_ParticleTrace::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_ParticleTrace", kVersion);
    WriteSplineNodeRecords(archive, path.points);
    archive->WriteUInt(count.value);
    archive->WriteUInt(lifetime.value);
    archive->WriteUInt(scatter.value);
    archive->WriteUInt(driftSpeed.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_ParticleTrace::Load(KR_IOF_Archive& archive, int)
{
    ReadSplinePoints(archive, path.points);
    path.undo.OnChanged(nullptr);
    archive->ReadUInt(count.value);
    count.value = particlefx::CapCount(count.value);
    ReadTimeSetting(archive, lifetime);
    archive->ReadUInt(scatter.value);
    unsigned int v = 0;
    archive->ReadUInt(v);
    driftSpeed.SetValue(v);
    return !archive.Failed() && ZEL_ParticleSystemCtrl::Load(archive);
}

void ZEL_ParticleTrace::Attach(ZEL_ParticleSystemMech* mech)
{
    particlefx::AttachOneBatch(*this, mech, false);
    // Resampling comes before the walker is created, and Emit measures its distances on the same
    // samples.
    path.Resample();
    walker = path.CreateWalker();
}

void ZEL_ParticleTrace::Restart()
{
    if (walker) {
        walker->segment = 0;
        walker->distance = 0.0f;
    }
    carry = 0.0f;
}

void ZEL_ParticleTrace::Emit(float dt, InnerParticleList&)
{
    const ZEL_Timing* timeline = timing.Current();
    const float length = CurveSamplesLength(path.samples);
    const float cycle = timeline ? timeline->CycleLength() : 0.0f;
    const unsigned int drops = particlefx::CapCount(count.value);
    // Whatever prevents drawing also rewinds the pen, so the next showing begins at the path's
    // start. Two drops are the minimum because the spacing divides by drops - 1; with 0 the
    // unsigned subtraction would wrap round.
    if (!walker || !particlefx::IsShown(*this) || !(length > 0.0f) || !(cycle > 0.0f) || drops <= 1) {
        Restart();
        return;
    }
    D3DXVECTOR3 point, direction;
    if (carry == 0.0f) {
        walker->AdvanceWithOffset(0.0f, 0.0f, point, direction);
        Drop(point, direction);
    }
    // One cycle covers the whole length: with length 500 and a cycle of 5 s, a step of 0.04 s adds
    // 4.
    carry += length * dt / cycle;
    // Both ends of the path carry a drop, so 11 drops leave 10 gaps: length 500 gives a spacing of
    // 50.
    const float spacing = length / static_cast<float>(drops - 1);
    int dropped = 0;
    // The strict comparison leaves carry above 0 after each subtraction, so the loop does not
    // bring back the first-drop state. It also stops at one batch or when the live list is full.
    for (; carry > spacing && dropped < particlefx::kMaxBirths && WithinRoom(particles, 1) > 0; ++dropped) {
        walker->AdvanceWithOffset(spacing, 0.0f, point, direction);
        Drop(point, direction);
        carry -= spacing;
    }
    // A cycle far shorter than a frame: the drops beyond one batch are skipped.
    if (carry > spacing)
        carry = std::fmod(carry, spacing);
}

void ZEL_ParticleTrace::Drop(const D3DXVECTOR3& point, const D3DXVECTOR3& direction)
{
    D3DXVECTOR3 offset;
    // The scatter radius is passed as the vector's length and the full turn as its range, which
    // puts the particle on the circle and not inside it.
    RandomDirectionInSector(&offset, static_cast<float>(scatter.value), 0.0f, 360.0f);
    ParticleRef& p = particles.AddNew(point + offset);
    settings.InitParticle(*p, RoutineRef(new IPR_ConstantAge(lifetime.cached)));
    D3DXVECTOR3 axis = NormalizeOrZero(direction);
    // Where the path gives no usable direction the x axis stands in, since both rotations below
    // need an axis of unit length.
    if (axis == D3DXVECTOR3(0.0f, 0.0f, 0.0f))
        axis = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    if (settings.rotationMode.value == 1) {
        D3DXMATRIX along;
        RotationFromToNormalized(&along, axis, D3DXVECTOR3(1.0f, 0.0f, 0.0f));
        p->orientation *= along;
    }
    D3DXMATRIX turn;
    D3DXMatrixRotationAxis(&turn, &axis, Random01() * 360.0f * kDegrees);
    // A vector along z is turned about the path direction by a random angle, which keeps its
    // length. For a path in the screen plane the result is at right angles to it: drift 20, axis
    // (1, 0, 0) and a quarter turn give (0, -20, 0).
    const D3DXVECTOR3 up(0.0f, 0.0f, driftSpeed.cached);
    D3DXVec3TransformCoord(&p->velocity, &up, &turn);
    p->AddRoutine(m_kinematic, false);
}
