#pragma once
// Particles made inside a region (a box, or a sector around a point) that fly off inside a sector and live a fixed
// time: the splash makes a number of them each time its layer is shown, the spray makes them at a rate.
#include "params/MediaDirection.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class ZEL_SplashPtclSys : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 2;

    ZEL_SplashPtclSys() = default;
    ZEL_SplashPtclSys(const ZEL_SplashPtclSys&) = default;

    // The "ZEL_SplashPtclSys" block (version 2), then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 kept a size jitter and three phase durations instead of a lifetime, flight sector and flightSpeed.
    bool Load(KR_IOF_Archive& archive, int version);
    // No pre-warm: the list is emptied and the count starts again.
    void Reset() override;
    // Offset oscillations on, the base's steps, one batch.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_SplashPtclSys(*this); }
    // Makes up to visibility x count particles since the layer was last hidden.
    void Emit(float dt, InnerParticleList& born) override;

    // n new particles in the region (at most one batch), set up, added to the live list and to born.
    void EmitNew(InnerParticleList& born, int n);
    void InitNewParticle(InnerParticle& particle);

    ZEL_RectImitter rectEmitter;
    ZEL_SectorImitter sectorEmitter;
    MediaParamT<int> useSectorEmitter{0};
    MediaParamT<unsigned int> count{0u};
    TimeParam lifetime;
    MediaSector flight;  // spread is a half-width
    UINTSclaleTo<float> flightSpeed{0, 1.0f};
    int emitted = 0;

protected:
    // The old record's tail after the region: size jitter, a dropped value, the three durations and the envelope
    // flag, turned into a lifetime and envelopes; its particles stand still.
    void LoadLegacyTail(KR_IOF_Archive& archive);

    RoutineRef m_kinematic{new IPR_Kinematic};  // keeps no state: shared by every particle

private:
    InnerParticleList m_fresh;  // reused every step
};

class ZEL_SprayPtclSys : public ZEL_SplashPtclSys {
public:
    static constexpr int kVersion = 2;

    ZEL_SprayPtclSys() = default;
    ZEL_SprayPtclSys(const ZEL_SprayPtclSys&) = default;

    // The "ZEL_SprayPtclSys" block (version 2): the rate, then the whole ZEL_SplashPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1: the rate, the box and the old tail, then directly the base block.
    bool Load(KR_IOF_Archive& archive, int version);
    // The base's: a continuous layer is pre-warmed.
    void Reset() override { ZEL_ParticleSystemCtrl::Reset(); }
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_SprayPtclSys(*this); }
    // The rate's count for visibility x dt.
    void Emit(float dt, InnerParticleList& born) override;

    ZEL_EvenImitter rate;
};

// The phase durations of an old record (hundredths of a second) as a lifetime and the two envelopes: the
// particles fade (flag 0) or grow (flag set) in during t1, hold for t2 and go out during t3. Durations that add up
// to 0 give envelopes 0 and 100.
void ConvertPhaseDurations(ZEL_SplashPtclSys& splash, unsigned int t1, unsigned int t2, unsigned int t3, int flag);
