#pragma once
// Particles shot from one point inside a sector (or a 3D cone) that die after a travel distance: the burst fires a
// number of them each time its layer is shown, the fountain keeps firing them at a rate.
#include "params/MediaDirection.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class ZEL_BurstPtclSys : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 4;

    ZEL_BurstPtclSys() = default;
    ZEL_BurstPtclSys(const ZEL_BurstPtclSys&) = default;

    // The "ZEL_BurstPtclSys" block (version 4), then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    // Versions 1 to 4: older ones carry the acceleration in their own record and no envelopes of their own.
    bool Load(KR_IOF_Archive& archive, int version);
    // No pre-warm: the list is emptied and the count starts again.
    void Reset() override;
    // Offset oscillations on, the base's steps, one batch.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_BurstPtclSys(*this); }
    // Fires up to visibility x count particles since the layer was last hidden.
    void Emit(float dt, InnerParticleList& born) override;
    // Life over the travel distance, motion, direction and start point of a new particle at the emitter.
    virtual void InitNewParticle(InnerParticle& particle);

    // n new particles at the emitter (at most one batch), set up, added to the live list and to born.
    void EmitNew(InnerParticleList& born, int n);
    // The direction's axis on the screen, (cos a, -sin a, 0).
    D3DXVECTOR3 Axis() const;

    ZEL_PointImitter emitter;
    MediaParamT<unsigned int> count{0u};
    UINTSclaleTo<float> launchSpeed{0, 4.0f};
    MediaParamT<unsigned int> distance{0u};
    MediaParamT<int> cone{0};
    MediaSector direction;
    MediaParamT<int> discStart{0};
    MediaParamT<unsigned int> startRadius{0u};
    int emitted = 0;

protected:
    // The fields that older records keep in their own block: the acceleration and its direction (below version
    // 4) and the envelopes (below version 3).
    void ConvertLegacy(int version, unsigned int acceleration, int upward);

    RoutineRef m_kinematic{new IPR_Kinematic};  // keeps no state: shared by every particle

private:
    InnerParticleList m_fresh;  // reused every step
};

class ZEL_FontainPtclSys : public ZEL_BurstPtclSys {
public:
    static constexpr int kVersion = 2;

    ZEL_FontainPtclSys() = default;
    ZEL_FontainPtclSys(const ZEL_FontainPtclSys&) = default;

    // The "ZEL_FontainPtclSys" block (version 2): the rate, then the whole ZEL_BurstPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 holds the emitter, launchSpeed, distance, cone, sector and acceleration itself, then the base block.
    bool Load(KR_IOF_Archive& archive, int version);
    // The base's: a continuous layer is pre-warmed.
    void Reset() override { ZEL_ParticleSystemCtrl::Reset(); }
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_FontainPtclSys(*this); }
    // The rate's count for visibility x dt.
    void Emit(float dt, InnerParticleList& born) override;

    ZEL_EvenImitter rate;
};
