#pragma once
// Shots along a spline path: at random intervals a particle leaves the path's first point and runs along it,
// weaving sideways on a wave, trailed by a tapered strip of fixed length that follows the same track until it has
// left the path's end. The tears are the same layer under their own tag. The heads go into batch 0, the traces
// into batch 1. A shot particle's age is the distance it has run, in design pixels.
#include <list>

#include "effects/particle/LineSettings.h"
#include "geometry/CurveSample.h"
#include "geometry/SplinePath.h"
#include "params/EnvelopeParams.h"
#include "params/ZEL_MediaFloat.h"
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

// The strip behind one shot: its front and back run along the track; the record owns them.
struct ShotTrace {
    ParticleRef front;
    ParticleRef back;
    float phase;
};

class ZEL_ShootingLine : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 2;
    static constexpr int kStepsPerSegment = 100;
    // The longest pre-run of a continuous layer, seconds.
    static constexpr float kMaxPrewarm = 30.0f;

    ZEL_ShootingLine() = default;
    // Copies the traces' records (sharing their particles); Attach gives the copy its own temporary particle.
    ZEL_ShootingLine(const ZEL_ShootingLine&) = default;

    // The "ZEL_ShootingLine" block (version 2), then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // A continuous layer is pre-run for the time a shot needs to cross the path (not at a speed of 0, at most
    // 30 s); another timing kind loses its heads and keeps its traces.
    void Reset() override;
    float PrewarmSeconds() const override;
    int NeedsComposedPicture() const override;
    // The base's, batches 0 (heads) and 1 (traces), the strip's settings and the samples.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // Heads moved and shot, their quads, then the traces moved, removed past the end and written.
    void Update(float time) override;
    // The traces, then the heads when shown.
    void Draw(KR_ABRender& scene, int& count) override;
    void ReleaseDeviceObjects() override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_ShootingLine(*this); }
    // Shots due while the layer is visible, placed straight into the particle list.
    void Emit(float dt, InnerParticleList& born) override;

    // A new head's routines and its trace.
    void SetupShot(float phase, InnerParticle& head);
    // The width (design pixels) and alpha (0..255) of a trace's particle p, whose front is at frontAge.
    float TraceWidth(float frontAge, const InnerParticle& p) const;
    float TraceAlpha(float frontAge, const InnerParticle& p) const;
    // Moves every trace's front by dt and its back a tail behind it; a trace whose back has left the path is
    // removed. Answers the quads the traces need.
    long long StepTraces(float dt);
    // Writes one trace's strip, at most limit quads; answers the quads written.
    int WriteTrace(const ShotTrace& trace, DX_V::PCT* vertices, int limit);

    SplinePath path;
    LineSettings line;
    ZEL_RndImitter counter;
    UINTSclaleTo<float> travelSpeed{0, 1.0f};
    MediaParamT<unsigned int> amplitude{0u};
    MediaParamT<unsigned int> tailLength{0u};
    EnvelopeParams widthEnvelope;
    UINTSclaleTo<float> width{0, 1.0f};
    UINTSclaleTo<float> frequency{0, 0.0002f};
    MediaParamT<int> showParticles{0};
    ZEL_MediaFloat across;
    ZEL_MediaFloat along;
    CurveSamples samples;
    std::list<ShotTrace, PoolAllocator<ShotTrace>> traces;

private:
    // Adds the wave routine (factor 6 multiplied once at once) and the placement routine.
    void AddTrackRoutines(InnerParticle& p, float phase);
    void PlaceTemporary(int index, float phase, const InnerParticle& like);
    LineNode MakeNode(float frontAge, const InnerParticle& p) const;

    // The particle that carries the sample placement of a strip, with its two routines, kept for every frame.
    ParticleRef m_temporary;
    KR_SharedRef<IPR_Harmonic> m_temporaryWave;
};

class ZEL_Tears : public ZEL_ShootingLine {
public:
    static constexpr int kVersion = 1;

    ZEL_Tears() = default;
    ZEL_Tears(const ZEL_Tears&) = default;

    // The "ZEL_Tears" block (version 1, no fields), then the shooting line's block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_Tears(*this); }
};
