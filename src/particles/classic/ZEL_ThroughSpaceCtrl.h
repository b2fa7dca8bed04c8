#pragma once
// The flight through space: particles appear in a rectangle and approach the viewer (or recede), drawn with a
// perspective scale about a centre, while the whole field turns slowly about it.
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class ZEL_ThroughSpaceCtrl : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 3;
    static constexpr float kLifetime = 5.0f;
    static constexpr float kDepthSpeed = 0.2f;
    // Nearest depth drawn: a particle nearer than this is written as an invisible quad.
    static constexpr float kNearestDepth = 0.001f;

    ZEL_ThroughSpaceCtrl() = default;
    ZEL_ThroughSpaceCtrl(const ZEL_ThroughSpaceCtrl&) = default;

    // The "ZEL_ThroughSpaceCtrl" block (version 3), then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The base's, then one batch; a layer made new takes the picture rectangle as its emitter and its middle as
    // the centre.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // Simulation and rotation clocks, live particles stepped twice, the field's turn and the perspective quads.
    void Update(float time) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_ThroughSpaceCtrl(*this); }
    void Emit(float dt, InnerParticleList& born) override;

    // Writes one particle's quad in perspective about the centre.
    void WriteQuad(const InnerParticle& particle, float width, float height, DX_V::PCT* quad) const;
    void BuildQuads();

    RectEmitterPair emitter;
    MediaSpeedParam rotationSpeed{1, 0.4f};
    MediaParamT<int> rotationDirection{0};
    MediaParamT<D3DXVECTOR3> centre{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    unsigned char flyAway = 0;
    MediaSpeedParam simulationSpeed{1, 0.01f};
    float rotationAngle = 0.0f;

private:
    InnerParticleList m_fresh;              // reused every step
    RoutineRef m_kinematic{new IPR_Kinematic};  // shared by every particle: it keeps no state
};
