/*
 * Keeps a chosen share of a set of fixed positions occupied by drifting particles. TargetCount
 * turns the density into a number; Emit tops the live list up to it at each call, while Reset
 * empties the list and, on a continuous timeline, fills it at once. Both go through Fill and
 * differ only in the starting age they supply.
 */
#include "effects/particle/ZEL_FieldPtclSys.h"

#include <algorithm>
#include <cmath>

#include "effects/particle/ParticleEffectSupport.h"
#include "params/Random01.h"
#include "timing/ZEL_Timing.h"

void ZEL_FieldPtclSys::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_FieldPtclSys", kVersion);
    archive->WriteUInt(lifetime.value);
    archive->WriteUInt(density.value);
    emitter.Save(archive);
    archive->WriteUInt(direction.value);
    archive->WriteUInt(direction.spread.value);
    archive->WriteUInt(driftSpeed.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_FieldPtclSys::Load(KR_IOF_Archive& archive, int)
{
    ReadTimeSetting(archive, lifetime);
    unsigned int v = 0;
    archive->ReadUInt(v);
    density.SetValue(v);
    emitter.Load(archive);
    archive->ReadUInt(direction.value);
    archive->ReadUInt(direction.spread.value);
    // Must follow the two raw angle reads, since the sector's vectors are derived from them.
    direction.UpdateVectors();
    archive->ReadUInt(v);
    driftSpeed.SetValue(v);
    return !archive.Failed() && ZEL_ParticleSystemCtrl::Load(archive);
}

void ZEL_FieldPtclSys::Attach(ZEL_ParticleSystemMech* mech)
{
    particlefx::AttachOneBatch(*this, mech, false);
}

int ZEL_FieldPtclSys::TargetCount() const
{
    const int positions = std::min(static_cast<int>(emitter.positions.size()), particlefx::kMaxBirths);
    // The fraction is cut off: 50 positions at a density of 0.25 give 12.5, hence 12. The limits
    // are tested while n is still a double, so a huge density is never converted to an int that
    // cannot hold it.
    const double n = std::trunc(static_cast<double>(positions) * density.cached);
    // A density above 100 % asks for no more than every position (and no more than one batch).
    return n >= positions ? positions : n > 0.0 ? static_cast<int>(n) : 0;
}

template <class Age>
void ZEL_FieldPtclSys::Fill(int k, Age age)
{
    // A negative k means that more particles live than are wanted, for instance after the density
    // was lowered. None are removed; the surplus disappears as they age out.
    if (k <= 0)
        return;
    m_fresh.Clear();
    emitter.Emit(m_fresh, k);
    for (ParticleRef& p : m_fresh) {
        const float start = age();
        settings.InitParticle(*p, RoutineRef(new IPR_ConstantAge(lifetime.cached)));
        // Set after InitParticle, so that the chosen starting age is the one that remains.
        p->age = start;
        p->AddRoutine(m_kinematic, false);
        p->velocity = direction.RandomDirection() * driftSpeed.cached;
    }
    particles.SpliceBack(m_fresh);
}

void ZEL_FieldPtclSys::Emit(float, InnerParticleList&)
{
    // Only the shortfall is born: with a target of 12 and 9 alive, 3 are added.
    Fill(TargetCount() - static_cast<int>(particles.size()), [] { return 0.0f; });
}

void ZEL_FieldPtclSys::Reset()
{
    particles.Clear();
    if (timing.Kind() != TimelineContinuous)
        return;
    // No pre-run: the spread of ages stands in for it.
    Fill(TargetCount(), [this] { return Random01() * lifetime.cached; });
}
