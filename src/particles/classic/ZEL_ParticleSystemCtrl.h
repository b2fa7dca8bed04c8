#pragma once
// The base of every classic particle layer: settings, speed and the live particles. A subclass supplies Clone
// and Emit; this class runs the clock, the simulation, the pre-warm, the quads and the drawing.
#include "params/MediaSpeedParam.h"
#include "params/ParamCallbackList.h"
#include "particles/classic/InnerParticle.h"
#include "particles/classic/ParticleSettings.h"
#include "scene/KR_ABObj_Constructor.h"

class KR_ABRender;
class ZEL_ParticleSystemMech;

class ZEL_ParticleSystemCtrl : public KR_ABObj_Constructor {
public:
    static constexpr int kVersion = 5;
    static constexpr float kMaxStep = 0.2f;
    static constexpr float kPrewarmStep = 0.1f;

    ZEL_ParticleSystemCtrl() = default;
    // Shares the particles; the callbacks are bound again by Attach.
    ZEL_ParticleSystemCtrl(const ZEL_ParticleSystemCtrl& other);
    ~ZEL_ParticleSystemCtrl() override;

    // The "ZEL_ParticleSystemCtrl" block (version 5): settings version, texture name, settings, speed, then the
    // KR_ABObj_Constructor block.
    void Save(KR_IOF_Archive& archive) override;
    // Reads the block's tag and version, then its fields.
    bool Load(KR_IOF_Archive& archive);
    bool LoadFields(KR_IOF_Archive& archive, int version);
    // A continuous layer is pre-warmed; any other timing kind starts empty.
    void Reset() override;
    void ReleaseDeviceObjects() override;
    int GetKind() const override { return 8; }
    KR_ABObj* CreateObject() override;

    // The passes that read the composed picture, each composing it once in Draw: here 1 in glow mode 2 when the
    // glow can be drawn (a layer that cannot draw asks for no composed picture).
    virtual int NeedsComposedPicture() const { return settings.NeedsComposedGlow() ? 1 : 0; }
    // Keeps the runtime object, makes textures and device objects and watches the texture link.
    virtual void Attach(ZEL_ParticleSystemMech* mech);
    // Speed clock, settings clocks, one simulation step, the quads of batch 0.
    virtual void Update(float time);
    // Composes first in glow mode 2, then the settings draw batch 0.
    virtual void Draw(KR_ABRender& scene, int& count);
    virtual bool Query(int, int) const { return false; }
    virtual ZEL_ParticleSystemCtrl* Clone() const = 0;
    // Creates this step's particles, inserts them into the live list and appends them, in birth order, to born.
    virtual void Emit(float dt, InnerParticleList& born) = 0;
    virtual float PrewarmSeconds() const { return 5.0f; }

    // Steps the live list, emits, pre-steps the i-th of n new particles by i x dt / n.
    void Simulate(float dt);
    // Unrotated quads of every particle of the list into batch 0 (half extents from the texture's image size).
    void BuildUprightQuads(float scale, const InnerParticleList& list, int batch = 0);
    // The speed clock's step for this frame (the 0.2 s clamp, times the speed).
    static float ClockStep(MediaSpeedParam& clock, float time);

    ParticleSettings settings;
    MediaSpeedParam speed{100, 0.01f};
    InnerParticleList particles;
    ZEL_ParticleSystemMech* renderer = nullptr;
    ParamCallbackList callbacks;

protected:
    // New textures and a new atlas cell for every live particle.
    void OnTextureChanged();

private:
    InnerParticleList m_born;  // reused every step
};
