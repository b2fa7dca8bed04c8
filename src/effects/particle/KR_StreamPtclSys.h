#pragma once
// Particles poured from the top edge of a four-corner quad towards its bottom edge, each aimed at the point of the
// bottom edge at its own fraction, give or take the spread. The smoke 2 effect is a stream with its own tag.
#include "params/MediaQuad.h"
#include "params/UINTSclaleTo.h"
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class KR_StreamPtclSys : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;

    KR_StreamPtclSys();
    KR_StreamPtclSys(const KR_StreamPtclSys&) = default;

    // The "KR_StreamPtclSys" block (version 1; the speed and its jitter twice), then the ZEL_ParticleSystemCtrl
    // block.
    void Save(KR_IOF_Archive& archive) override;
    // The second speed pair wins.
    bool Load(KR_IOF_Archive& archive, int version);
    // The base's steps, one batch.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_StreamPtclSys(*this); }
    // The rate's count for visibility x dt, each particle pre-stepped by i x dt / n; born stays empty.
    void Emit(float dt, InnerParticleList& born) override;

    ZEL_EvenImitter rate;
    MediaQuad quad;  // top-left, bottom-left, top-right, bottom-right
    TimeParam lifetime;
    ZEL_JitterParam flowSpeed;              // stored x 2 pixels per second
    UINTSclaleTo<float> spread{0, 0.002f};  // a fraction of the bottom edge either way

private:
    RoutineRef m_kinematic{new IPR_Kinematic};  // keeps no state: shared by every particle
};

class KR_PtclSmoke2 : public KR_StreamPtclSys {
public:
    static constexpr int kVersion = 1;

    KR_PtclSmoke2() = default;
    KR_PtclSmoke2(const KR_PtclSmoke2&) = default;

    // "KR_PtclSmoke2" (version 1): three kept values, then the KR_StreamPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_PtclSmoke2(*this); }

    MediaParamT<unsigned int> kept0{0u};
    MediaParamT<unsigned int> kept1{0u};
    int kept2 = 0;
};
