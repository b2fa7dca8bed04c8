#pragma once
// The named fountains: fire, water jet, light beams, smoke and fire stream. Their look is the stored particle
// settings; fire and smoke set up their particles their own way, the others as the fountain does.
#include "effects/particle/ZEL_BurstPtclSys.h"

// Flames speed up along the emitter's direction by the settings' acceleration, whatever direction the settings give.
class KR_PtclFire : public ZEL_FontainPtclSys {
public:
    static constexpr int kVersion = 1;

    KR_PtclFire() = default;
    KR_PtclFire(const KR_PtclFire&) = default;

    // "KR_PtclFire" (version 1): four kept values, then the ZEL_FontainPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_PtclFire(*this); }
    void InitNewParticle(InnerParticle& particle) override;

    // Kept values: read and written back, not played.
    int kept0 = 0;
    MediaParamT<unsigned int> kept1{0u};
    MediaParamT<unsigned int> kept2{0u};
    MediaParamT<unsigned int> kept3{0u};
};

class KR_WaterJet : public ZEL_FontainPtclSys {
public:
    static constexpr int kVersion = 0;

    // "KR_WaterJet" (version 0), then the ZEL_FontainPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_WaterJet(*this); }
};

class KR_LightBeams : public ZEL_FontainPtclSys {
public:
    static constexpr int kVersion = 1;

    // "KR_LightBeams" (version 1), then the ZEL_FontainPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_LightBeams(*this); }
};

// Smoke drifts with a horizontal wind (stored x 10 - 500 pixels per second) through the settings' air resistance,
// instead of the settings' acceleration.
class KR_PtclSmoke : public ZEL_FontainPtclSys {
public:
    static constexpr int kVersion = 1;

    KR_PtclSmoke() = default;
    KR_PtclSmoke(const KR_PtclSmoke&) = default;

    // "KR_PtclSmoke" (version 1): a kept value, the wind, then the ZEL_FontainPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_PtclSmoke(*this); }
    // The wind routine, the settings' acceleration switched off for good, then the burst's set-up.
    void InitNewParticle(InnerParticle& particle) override;

    MediaParamT<unsigned int> kept{0u};
    UINTSclaleTo<float> wind{0, 10.0f, -500.0f};
};

class KR_PtclFireStream : public ZEL_FontainPtclSys {
public:
    static constexpr int kVersion = 1;

    // "KR_PtclFireStream" (version 1): a kept value, then the ZEL_FontainPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_PtclFireStream(*this); }

    MediaParamT<unsigned int> kept{0u};
};
