/*
 * Answers timeline questions for a layer and works out births, lifetimes and the single-batch
 * attach for the particle effects. A layer without a timeline counts as shown and fully visible.
 */
#include "effects/particle/ParticleEffectSupport.h"

#include <cmath>
#include <cstdlib>

#include "particles/classic/ZEL_ParticleSystemCtrl.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "timing/TimeInterval.h"
#include "timing/ZEL_Timing.h"

namespace particlefx {

float Visibility(const KR_ABObj_Constructor& layer)
{
    const ZEL_Timing* timeline = layer.timing.Current();
    return timeline ? timeline->Visibility() : 1.0f;
}

bool IsHidden(const KR_ABObj_Constructor& layer)
{
    const ZEL_Timing* timeline = layer.timing.Current();
    return timeline && timeline->State() == TimelineHidden;
}

bool IsShown(const KR_ABObj_Constructor& layer)
{
    // This is not the opposite of IsHidden: a timeline in any other state makes both false.
    const ZEL_Timing* timeline = layer.timing.Current();
    return !timeline || timeline->State() == TimelineShown;
}

int CountedBirths(const KR_ABObj_Constructor& layer, unsigned int count, int& emitted)
{
    if (IsHidden(layer))
        emitted = 0;
    const float due = Visibility(layer) * static_cast<float>(CapCount(count));
    // With count 10, visibility 0.55 and 3 emitted, 5.5 - 3 truncates to 2. Falling visibility can
    // make n negative; it is returned as it is and emitted stays put.
    const int n = static_cast<int>(due - static_cast<float>(emitted));
    if (n > 0)
        emitted += n;
    return n;
}

float TravelLifetime(float distance, float speed)
{
    if (distance == 0.0f && speed == 0.0f)
        return 0.0f;
    const float lifetime = distance / speed;
    return std::isfinite(lifetime) ? lifetime : kStillLifetime;
}

void AttachOneBatch(ZEL_ParticleSystemCtrl& effect, ZEL_ParticleSystemMech* mech, bool oscillations)
{
    if (oscillations)
        effect.settings.flags |= ParticleSettings::OffsetOscillations;
    // The qualified call bypasses virtual dispatch, so an override of Attach can call this helper
    // without recursing.
    effect.ZEL_ParticleSystemCtrl::Attach(mech);
    if (mech)
        mech->SetBatchCount(1);
}

} // namespace particlefx
