#pragma once
// What the classic-engine particle effects share: the layer's visibility and state, the bounds on births and
// stored counts, and the lifetime of a particle that flies a distance at a speed.
#include <algorithm>

#include "archive/KR_IOF_Archive.h"
#include "particles/classic/ParticleEmitters.h"
#include "render/VertexFormats.h"

class KR_ABObj_Constructor;
class ZEL_ParticleSystemCtrl;
class ZEL_ParticleSystemMech;

namespace particlefx {

// The most particles one step makes, and the largest particle count a layer keeps: one batch of quads.
constexpr int kMaxBirths = kMaxLiveParticles;
// The lifetime of a particle whose speed is 0 while its distance is not.
constexpr float kStillLifetime = 60.0f;

inline int CapBirths(int n)
{
    return std::clamp(n, 0, kMaxBirths);
}

inline unsigned int CapCount(unsigned int n)
{
    return std::min(n, static_cast<unsigned int>(kMaxBirths));
}

// The visibility (0 to 1) of the layer's current timeline; 1 without one.
float Visibility(const KR_ABObj_Constructor& layer);
// Whether the layer's current timeline is in its hidden state.
bool IsHidden(const KR_ABObj_Constructor& layer);
// Whether the layer's current timeline is in its shown state.
bool IsShown(const KR_ABObj_Constructor& layer);

// A count-based layer's births this step: visibility x count (truncated) less those fired since the layer was last
// hidden; emitted counts them.
int CountedBirths(const KR_ABObj_Constructor& layer, unsigned int count, int& emitted);

// n new particles (at most one batch, and no more than the live list has room for) from the emitter, each set up by init in order, kept in born for the step's
// pre-step and appended to the live list. fresh is the caller's reused list.
template <class Init>
void EmitNew(ZEL_ImetterGeom& emitter, int n, InnerParticleList& fresh, InnerParticleList& live, InnerParticleList& born,
             Init init)
{
    fresh.Clear();
    emitter.Emit(fresh, WithinRoom(live, n));
    for (ParticleRef& p : fresh) {
        init(*p);
        born.PushBack(p);
    }
    live.SpliceBack(fresh);
}

// distance / speed seconds; a result that is not finite (speed 0 with a distance) becomes kStillLifetime, and
// distance and speed both 0 give 0, so that such particles die at once.
float TravelLifetime(float distance, float speed);

// The base's Attach, then exactly one batch; with oscillations the settings' offset oscillations are switched on
// first, so that every new particle gets them.
void AttachOneBatch(ZEL_ParticleSystemCtrl& effect, ZEL_ParticleSystemMech* mech, bool oscillations);

} // namespace particlefx
