#pragma once
// A classic particle layer whose particles stand at fixed design points, born once in its first emission.
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

#include <vector>

class FixedParticles : public ZEL_ParticleSystemCtrl {
public:
    FixedParticles() = default;
    FixedParticles(const FixedParticles&) = default;
    ZEL_ParticleSystemCtrl* Clone() const override { return new FixedParticles(*this); }
    float PrewarmSeconds() const override { return 0.0f; }
    void Emit(float, InnerParticleList& born) override
    {
        if (emitted)
            return;
        emitted = true;
        for (const D3DXVECTOR3& point : points) {
            ParticleRef& p = particles.AddNew(point);
            settings.InitParticle(*p, RoutineRef(new IPR_HeadAge(100.0f)));
            born.PushBack(p);
        }
    }

    std::vector<D3DXVECTOR3> points;
    bool emitted = false;
};
