#pragma once
// Particles thrown out of a centre in one or more turning arms that spiral outwards about it.
#include "params/MediaDirection.h"
#include "params/MediaSpeedParam.h"
#include "params/UINTSclaleTo.h"
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

// Sets the velocity to the radial speed away from the centre plus the swirl about it, from the effect's live
// parameters (changes act on living particles at once). It never kills.
class IPR_VortexVel : public InnerParticleRoutine {
public:
    IPR_VortexVel(const MediaParamT<D3DXVECTOR3>& centre_, const UINTSclaleTo<float>& speed_,
                  const UINTSclaleTo<float>& swirl_, const MediaParamT<int>& reverse_)
        : centre(centre_), speed(speed_), swirl(swirl_), reverse(reverse_)
    {
    }
    bool Apply(float dt, InnerParticle& particle) override;

    const MediaParamT<D3DXVECTOR3>& centre;
    const UINTSclaleTo<float>& speed;
    const UINTSclaleTo<float>& swirl;
    const MediaParamT<int>& reverse;
};

class ZEL_VortexPtclSys : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;

    ZEL_VortexPtclSys() = default;
    // The copy's particles are steered by the copy's own parameters.
    ZEL_VortexPtclSys(const ZEL_VortexPtclSys& other);

    // The "ZEL_VortexPtclSys" block (version 1), then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // The base's steps, one batch.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_VortexPtclSys(*this); }
    // Turns the arms by this step, then the rate's count for visibility x dt from the centre.
    void Emit(float dt, InnerParticleList& born) override;
    void InitNewParticle(InnerParticle& particle);

    ZEL_PointImitter centre;
    ZEL_EvenImitter rate;
    UINTSclaleTo<float> radialSpeed{0, 2.0f};
    UINTSclaleTo<float> swirl{0, 0.01f};  // radians per second
    MediaParamT<int> reverseSwirl{0};
    MediaSector arms;  // the first arm's axis and full width
    MediaParamT<unsigned int> armCount{0u};
    MediaSpeedParam armRotation{0, 2.0f};  // degrees per second; total is the arms' turn
    MediaParamT<int> reverseArmRotation{0};
    MediaParamT<unsigned int> distance{0u};

private:
    RoutineRef m_kinematic{new IPR_Kinematic};
    RoutineRef m_vortex{new IPR_VortexVel(centre.point, radialSpeed, swirl, reverseSwirl)};
    InnerParticleList m_fresh;  // reused every step
};
