#pragma once
// The base of the lines drawn along a spline path: the path and its samples, the strip's look, whether the
// particles ride along, and where the head particle sits relative to the line's end. The strip goes into batch 0,
// the particles into batch 1.
#include "effects/particle/LineSettings.h"
#include "geometry/CurveSample.h"
#include "geometry/SplinePath.h"
#include "params/ZEL_MediaFloat.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class ZEL_LineCtrl : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 2;
    static constexpr int kStepsPerSegment = 100;

    ZEL_LineCtrl() = default;
    ZEL_LineCtrl(const ZEL_LineCtrl&) = default;

    // The "ZEL_LineCtrl" block (version 2): points, show particles, the strip's settings block, the two offsets,
    // then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    // The block's fields for the version, then the base block; a first-version block kept the strip's settings
    // and the particles' the other way round, and they are exchanged.
    bool Load(KR_IOF_Archive& archive, int version);

    int GetKind() const override { return 9; }
    // The strip's passes over the composed picture, and the particles' glow of mode 2 when they are shown.
    int NeedsComposedPicture() const override;
    // The base's, then the samples. The concrete lines size the batches and prepare the strip's settings.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // The strip of batch 0, then the particles of batch 1 when shown.
    void Draw(KR_ABRender& scene, int& count) override;
    void ReleaseDeviceObjects() override;

    // Samples the path with 100 steps per segment, from its last point to its first when reversed.
    void Resample();

    SplinePath path;
    MediaParamT<int> showParticles{0};
    LineSettings line;
    ZEL_MediaFloat across;
    ZEL_MediaFloat along;
    bool reverse = false;
    CurveSamples samples;
};
