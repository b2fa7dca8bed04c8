#pragma once
// The named sprays: fog, bokeh lights, smoke 3 and shimmer. Their look is the stored particle settings; the fog
// reads its speeds on finer scales and pre-warms longer.
#include "effects/particle/ZEL_SplashPtclSys.h"

// Stored speed 100 is 1 pixel per second, stored rate 100 one particle per second, and the spin clock is slowed.
class KR_PtclFog : public ZEL_SprayPtclSys {
public:
    static constexpr int kVersion = 1;

    KR_PtclFog();
    KR_PtclFog(const KR_PtclFog&) = default;

    // "KR_PtclFog" (version 1): a kept value, then the ZEL_SprayPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_PtclFog(*this); }
    float PrewarmSeconds() const override { return 8.0f; }

    MediaParamT<unsigned int> kept{0u};
};

class KR_BokehLights : public ZEL_SprayPtclSys {
public:
    static constexpr int kVersion = 1;

    // "KR_BokehLights" (version 1): a kept value, then the ZEL_SprayPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_BokehLights(*this); }

    MediaParamT<int> kept{0};
};

class KR_PtclSmoke3 : public ZEL_SprayPtclSys {
public:
    static constexpr int kVersion = 1;

    // "KR_PtclSmoke3" (version 1): a kept value, then the ZEL_SprayPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_PtclSmoke3(*this); }

    MediaParamT<unsigned int> kept{0u};
};

class KR_Shimmer : public ZEL_SprayPtclSys {
public:
    static constexpr int kVersion = 1;

    // "KR_Shimmer" (version 1), then the ZEL_SprayPtclSys block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_Shimmer(*this); }
};
