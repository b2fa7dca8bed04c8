/*
 * Decides how many particles are due and creates them. The Count methods turn elapsed time into a
 * number of births and keep timing state between calls; the Emit methods append that many
 * particles, up to a cap, at positions taken from their geometry. In the emitter with fixed
 * positions, a particle carries a routine whose destruction frees its slot. Emitter and routine
 * point at each other, so whichever goes first has to untie the other.
 */
#include "particles/classic/ParticleEmitters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "archive/KR_IOF_Archive.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"

namespace {

int Clamped(int n)
{
    return std::min(n, kMaxEmitCount);
}

} // namespace

int WithinRoom(const InnerParticleList& live, int n)
{
    const std::size_t alive = live.size();
    // The full case is tested on the unsigned size before the cast, so room is never negative and
    // the clamp below has a valid range.
    const int room =
        alive >= static_cast<std::size_t>(kMaxLiveParticles) ? 0 : kMaxLiveParticles - static_cast<int>(alive);
    return std::clamp(n, 0, room);
}

void ZEL_PointImitter::Emit(InnerParticleList& out, int n)
{
    for (int i = 0; i < Clamped(n); ++i)
        out.AddNew(point.value);
}

void ZEL_CircleImitter::Emit(InnerParticleList& out, int n)
{
    for (int i = 0; i < Clamped(n); ++i) {
        const float length = Random01() * size * 0.5f;
        D3DXVECTOR3 offset;
        RandomDirectionInSector(&offset, length, 0.0f, 360.0f);
        out.AddNew(point.value + offset);
    }
}

void ZEL_SectorImitter::Emit(InnerParticleList& out, int n)
{
    for (int i = 0; i < Clamped(n); ++i) {
        // The sector is centred on the direction: direction 90 with spread 60 draws angles between
        // 60 and 120.
        const float centre = static_cast<float>(direction.value);
        const float half = static_cast<float>(spread.value) * 0.5f;
        const float length = Random01() * static_cast<float>(radius.value);
        D3DXVECTOR3 offset;
        RandomDirectionInSector(&offset, length, centre - half, centre + half);
        out.AddNew(point.value + offset);
    }
}

void ZEL_RectImitter::Emit(InnerParticleList& out, int n)
{
    // Corners 0 and 3 are used as opposite corners. The interpolation works whichever of them is
    // larger, and z is always 0.
    const D3DXVECTOR3& a = region.corners[0].value;
    const D3DXVECTOR3& b = region.corners[3].value;
    for (int i = 0; i < Clamped(n); ++i) {
        const float y = Random01() * (b.y - a.y) + a.y;
        const float x = Random01() * (b.x - a.x) + a.x;
        out.AddNew(D3DXVECTOR3(x, y, 0.0f));
    }
}

// Gives the slot back when the last handle to the routine goes. The released flag is tested first
// because the owner may already be destroyed by then, and its pointer must not be followed.
IPR_ArrayPtclDeath::~IPR_ArrayPtclDeath()
{
    if (released || !owner || slot < 0 || slot >= static_cast<int>(owner->positions.size()))
        return;
    owner->positions[static_cast<std::size_t>(slot)].occupant = nullptr;
    owner->free.push_back(slot);
}

ZEL_PosArrImitter::ZEL_PosArrImitter(const ZEL_PosArrImitter& other) : ZEL_ImetterGeom()
{
    // A copy starts with every position free: the particles of the original hold the original's slots.
    positions.reserve(other.positions.size());
    free.reserve(other.positions.size());
    for (const Position& p : other.positions)
        Add(p.x, p.y, p.z);
}

ZEL_PosArrImitter::~ZEL_PosArrImitter()
{
    ReleaseOccupants();
}

// Cuts the tie to routines that may outlive the positions. It has to run before the positions are
// cleared or destroyed; otherwise a later particle death would free a slot that no longer exists
// or now belongs to a new list.
void ZEL_PosArrImitter::ReleaseOccupants()
{
    for (Position& p : positions) {
        if (p.occupant)
            p.occupant->released = true;
        p.occupant = nullptr;
    }
}

void ZEL_PosArrImitter::Add(float x, float y, float z)
{
    free.push_back(static_cast<int>(positions.size()));
    positions.push_back(Position{x, y, z, nullptr});
}

void ZEL_PosArrImitter::Emit(InnerParticleList& out, int n)
{
    // Stops early when no position is free, so fewer than n particles may appear.
    for (int made = 0; made < Clamped(n) && !free.empty(); ++made) {
        // b indexes the free list, and the entry found there is the index into positions.
        const std::size_t b = static_cast<std::size_t>(std::rand()) % free.size();
        const int slot = free[b];
        Position& position = positions[static_cast<std::size_t>(slot)];
        ParticleRef& particle = out.AddNew(D3DXVECTOR3(position.x, position.y, position.z));
        auto* death = new IPR_ArrayPtclDeath(slot, this);
        // A plain pointer for untying only; the particle's routine handle owns the object, and its
        // destructor clears this pointer.
        position.occupant = death;
        particle->AddRoutine(RoutineRef(death), false);
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(b));
    }
}

void ZEL_PosArrImitter::SetPositions(const std::vector<D3DXVECTOR3>& points)
{
    ReleaseOccupants();
    positions.clear();
    free.clear();
    positions.reserve(points.size());
    free.reserve(points.size());
    for (const D3DXVECTOR3& p : points)
        Add(p.x, p.y, p.z);
}

void ZEL_PosArrImitter::Load(KR_IOF_Archive& archive)
{
    ReleaseOccupants();
    positions.clear();
    free.clear();
    const int count = archive.ReadCount(12);
    positions.reserve(static_cast<std::size_t>(count));
    free.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        float x = 0, y = 0, z = 0;
        archive->ReadFloat(x);
        archive->ReadFloat(y);
        archive->ReadFloat(z);
        Add(x, y, z);
    }
}

void ZEL_PosArrImitter::Save(KR_IOF_Archive& archive) const
{
    archive->WriteInt(static_cast<int>(positions.size()));
    for (const Position& p : positions) {
        archive->WriteFloat(p.x);
        archive->WriteFloat(p.y);
        archive->WriteFloat(p.z);
    }
}

ZEL_EvenImitter::ZEL_EvenImitter(const ZEL_EvenImitter& other) : ZEL_ImetterCaunter(), accumulator(other.accumulator)
{
    // The scale goes first: SetScale recomputes the cached rate even when the value that follows
    // is equal and its setter does nothing.
    rate.SetScale(other.rate.scale, other.rate.offset);
    rate.SetValue(other.rate.value);
}

ZEL_EvenImitter& ZEL_EvenImitter::operator=(const ZEL_EvenImitter& other)
{
    accumulator = other.accumulator;
    rate = other.rate;
    return *this;
}

int ZEL_EvenImitter::Count(float dt)
{
    const float perSecond = rate.cached;
    // Written as a negation so that a rate that is not a number also gives 0. No time is
    // accumulated while the rate is off.
    if (!(perSecond > 0.0f))
        return 0;
    accumulator += dt;
    const double due = std::floor(static_cast<double>(accumulator) * perSecond);
    const int n = due >= kMaxEmitCount ? kMaxEmitCount : due > 0.0 ? static_cast<int>(due) : 0;
    // Only the time of the births handed out is taken off, so fractions carry over. At 10 per
    // second with 0.25 accumulated, 2 are due and 0.05 stays. Births above the cap remain in the
    // accumulator for later calls.
    accumulator -= static_cast<float>(n) / perSecond;
    return n;
}

int ZEL_RndImitter::Count(float dt)
{
    elapsed += dt;
    if (!(elapsed > next))
        return 0;
    const float low = shortest.value;
    const float high = longest.value;
    // With both limits at zero there is no interval to draw: one birth per call, and next stays
    // where it is.
    if (low == 0.0f && high == 0.0f)
        return 1;
    int n = 0;
    // Catches up on the intervals passed since the last call. With elapsed 1.0, next 0 and
    // intervals of 0.4, next goes to 0.4, 0.8 and 1.2, giving 3 births.
    while (elapsed > next && n < kMaxEmitCount) {
        ++n;
        const float interval = low + Random01() * (high - low);
        const float advanced = next + interval;
        // An interval that is not positive, or too small to move next in float, would keep the
        // loop running up to the cap. The birth already counted stands and next jumps to the
        // present.
        if (!(interval > 0.0f) || !(advanced > next)) {
            next = elapsed;
            break;
        }
        next = advanced;
    }
    return n;
}
