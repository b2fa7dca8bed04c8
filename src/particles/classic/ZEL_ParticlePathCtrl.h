#pragma once
// The base of the classic layers that follow a path of points on the slide: it owns the path and the walk along
// it and leaves the emission and the cloning to its subclasses.
#include "geometry/DX_SmartPnt.h"
#include "geometry/PingPongWalker.h"
#include "geometry/SmartPath.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class ZEL_ParticlePathCtrl : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;

    ZEL_ParticlePathCtrl() = default;
    // Copies share the path's points.
    ZEL_ParticlePathCtrl(const ZEL_ParticlePathCtrl&) = default;

    // The "ZEL_ParticlePathCtrl" block (version 1): the path's points, then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    // Reads the block's tag and version, the path's points, then the ZEL_ParticleSystemCtrl block.
    bool Load(KR_IOF_Archive& archive);

    // The base's; a layer made new gets a path from a third to two thirds of the picture across its middle.
    // The path is resampled and the walk starts again from its first point.
    void Attach(ZEL_ParticleSystemMech* mech) override;

    SmartPath<DX_SmartPnt> path;
    PingPongWalker walker;
};
