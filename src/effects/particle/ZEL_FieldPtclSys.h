#pragma once
// A field of fixed positions, a share of which carry a particle at any time: each particle lives a fixed time and
// drifts off its position inside a sector; a freed position is filled again at random among the free ones.
#include "params/MediaDirection.h"
#include "params/UINTSclaleTo.h"
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class ZEL_FieldPtclSys : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;

    ZEL_FieldPtclSys() = default;
    // The copy's positions all start free.
    ZEL_FieldPtclSys(const ZEL_FieldPtclSys&) = default;

    // The "ZEL_FieldPtclSys" block (version 1), then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // A continuous layer starts full, with ages spread over the lifetime; any other starts empty.
    void Reset() override;
    // The base's steps, one batch.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_FieldPtclSys(*this); }
    // Fills free positions up to the target count; the new particles are not pre-stepped (born stays empty).
    void Emit(float dt, InnerParticleList& born) override;

    // Positions x density, at most the positions there are.
    int TargetCount() const;

    TimeParam lifetime;
    UINTSclaleTo<float> density{0, 0.01f};
    ZEL_PosArrImitter emitter;
    MediaSector direction;
    UINTSclaleTo<float> driftSpeed{0, 1.0f};

private:
    // k particles on free positions, each set up with the age age() gives it, appended to the live list.
    template <class Age>
    void Fill(int k, Age age);

    RoutineRef m_kinematic{new IPR_Kinematic};  // keeps no state: shared by every particle
    InnerParticleList m_fresh;                  // reused every step
};
