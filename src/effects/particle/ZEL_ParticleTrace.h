#pragma once
// An invisible pen sweeps a path once per shown phase of the layer's timeline and drops particles evenly along
// it; each is born on a circle around its point, lives a fixed time and drifts off at right angles to the path.
#include "archive/KR_SafePtr.h"
#include "geometry/CurveWalker.h"
#include "geometry/SplinePath.h"
#include "params/UINTSclaleTo.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class ZEL_ParticleTrace : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;

    ZEL_ParticleTrace() = default;
    // The copy shares the pen until it is attached.
    ZEL_ParticleTrace(const ZEL_ParticleTrace&) = default;

    // The "ZEL_ParticleTrace" block (version 1), then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // The base's steps, one batch, the path resampled and a new pen at its start.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_ParticleTrace(*this); }
    // While the timeline is shown the pen crosses the path once per cycle, dropping a particle every
    // length / (count - 1); otherwise it goes back to the start. born stays empty.
    void Emit(float dt, InnerParticleList& born) override;
    float PrewarmSeconds() const override { return 0.0f; }

    // One particle on the circle of the scatter radius around point, drifting across the path direction.
    void Drop(const D3DXVECTOR3& point, const D3DXVECTOR3& direction);

    SplinePath path;
    MediaParamT<unsigned int> count{0u};
    TimeParam lifetime;
    MediaParamT<unsigned int> scatter{0u};
    UINTSclaleTo<float> driftSpeed{0, 1.0f};
    float carry = 0.0f;
    KR_SafePtr<CurveWalker> walker;

private:
    void Restart();

    RoutineRef m_kinematic{new IPR_Kinematic};  // keeps no state: shared by every particle
};
