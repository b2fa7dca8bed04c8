#pragma once
// One textured picture moving back and forth along the layer's path, upright, turned along its way or mirrored
// with its direction of travel.
#include "params/MediaSpeedParam.h"
#include "particles/classic/ZEL_ParticlePathCtrl.h"

class ZEL_SigleObjectPath : public ZEL_ParticlePathCtrl {
public:
    static constexpr int kVersion = 1;

    enum Orientation { Upright = 0, AlongPath = 1, MirroredMovingLeft = 2, MirroredMovingDown = 3 };

    ZEL_SigleObjectPath() = default;
    ZEL_SigleObjectPath(const ZEL_SigleObjectPath&) = default;

    // The "ZEL_SigleObjectPath" block (version 1): speed, orientation, then the ZEL_ParticlePathCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The walk starts again from the first point; nothing is pre-warmed.
    void Reset() override;
    // The path base's, then one batch of one quad.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // The texture clocks, one step of the walk (per frame, not per second) and the picture's quad there.
    void Update(float time) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_SigleObjectPath(*this); }
    void Emit(float, InnerParticleList&) override {}

    // The quad's two half axes at the walker's direction of travel, for a picture of w x h design pixels.
    void Axes(float w, float h, D3DXVECTOR3& halfX, D3DXVECTOR3& halfY) const;

    MediaSpeedParam stepSpeed{1, 0.1f};  // design pixels per frame
    MediaParamT<int> orientation{Upright};
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};  // where the walk stands
};
