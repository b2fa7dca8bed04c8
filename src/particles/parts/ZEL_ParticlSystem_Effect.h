#pragma once
// Particle-system effects of the node system: stored descriptions that every particle of a node applies as its
// own copy (a transform), so that each particle keeps its own wave phase while sharing the parameters.
#include "archive/KR_IOF_Item.h"
#include "archive/KR_SafePtr.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"
#include "params/ZEL_SmartAngle.h"
#include "particles/parts/PtclParamBlocks.h"
#include "particles/parts/ZEL_PtclTransform.h"

#include <string>

class KR_IOF_Archive;

class ZEL_ParticlSystem_Effect : public ZEL_IOF_Item {
public:
    // A new per-particle copy, sharing this effect's parameters.
    virtual ZEL_PtclTransform* CreateTransform() = 0;

    std::wstring name;

protected:
    // The block that ends every effect record: tag, version 1, the name.
    void SaveEffectBlock(KR_IOF_Archive& archive) const;
    void LoadEffectBlock(KR_IOF_Archive& archive);
};

// Turns or mirrors the quad after the velocity: mode 1 turns x onto the motion, 2 mirrors left-right when moving
// left, 3 mirrors up-down when moving up (+y).
class ZEL_OrientationInMotion : public ZEL_ParticlSystem_Effect, public ZEL_PtclTransform {
public:
    ZEL_OrientationInMotion();
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    bool Apply(float dt, TreeParticle& p) override;

    KR_SafePtr<MediaParamT<int>> mode;
};

// A wave over the particle's own time: phase += F dt, then the cosine or (mode 1) 1D noise of the phase.
class ZEL_PtclSysEffect_TimeFunc : public ZEL_ParticlSystem_Effect {
public:
    ZEL_PtclSysEffect_TimeFunc();

    // Advances the phase and answers the wave's value.
    float NextWave(float dt, float& phase) const;

    KR_SafePtr<ZEL_JitterParam> value;  // stored with the effect; the waves do not read it
    KR_SafePtr<TimeFunctionParams> wave;

protected:
    // The time-function block (value, jitter, the wave), then the effect block.
    void SaveTimeFuncBlocks(KR_IOF_Archive& archive) const;
    void LoadTimeFuncBlocks(KR_IOF_Archive& archive);
};

// Scales float parameter `index` between 1 - A and 1.
class ZEL_PtclSysEffect_Pulsation : public ZEL_PtclSysEffect_TimeFunc, public ZEL_PtclTransform {
public:
    ZEL_PtclSysEffect_Pulsation();
    void Save(KR_IOF_Archive& archive) override;
    // A stored index outside 0..11 keeps the present one.
    bool Load(KR_IOF_Archive& archive, int version);
    bool Apply(float dt, TreeParticle& p) override;

    int index = 1;
    float phase = 0.0f;
};

// Shifts the particle's displacement by the wave times A along the angle's direction.
class ZEL_PtclSysEffect_Vibration : public ZEL_PtclSysEffect_TimeFunc, public ZEL_PtclTransform {
public:
    ZEL_PtclSysEffect_Vibration();
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    bool Apply(float dt, TreeParticle& p) override;

    KR_SafePtr<ZEL_SmartAngle> angle;
    float phase = 0.0f;
};

// The class that is created and stored: its per-particle copy shares the parameter handles and copies the rest.
template <class T>
class ZEL_PtclSysEffect : public T {
public:
    ZEL_PtclSysEffect() = default;
    ZEL_PtclSysEffect(const ZEL_PtclSysEffect&) = default;
    ZEL_PtclTransform* CreateTransform() override { return new ZEL_PtclSysEffect(*this); }
};

using ZEL_OrientationInMotionEffect = ZEL_PtclSysEffect<ZEL_OrientationInMotion>;
using ZEL_PulsationEffect = ZEL_PtclSysEffect<ZEL_PtclSysEffect_Pulsation>;
using ZEL_VibrationEffect = ZEL_PtclSysEffect<ZEL_PtclSysEffect_Vibration>;
