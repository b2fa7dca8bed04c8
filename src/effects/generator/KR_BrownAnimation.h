#pragma once
// A fixed number of sprites showing the frames of image 0 while they wander inside a rectangular region, each
// driven by a PBrownian process. Sprites never die; their number follows the sprite count every frame.
#include "effects/generator/KR_ParticleGenerator.h"

class KR_BrownAnimation : public KR_ParticleRctRgnGenerator {
public:
    KR_BrownAnimation();
    // The particles' processes are bound to the copy's own settings.
    KR_BrownAnimation(const KR_BrownAnimation& other);
    KR_BrownAnimation& operator=(const KR_BrownAnimation&) = delete;

    // "KR_BrownAnimation" version 2: count, size, motion scale, retarget period, steering time, frame clock
    // (from version 2), then the region generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_BrownAnimation(*this); }

    // The region generator's objects, no sprites, one layer.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // Frames, the generator clock and the sprites' steps, the count topped up or cut, then layer 0 rebuilt.
    void Update(float time, KR_ParticlesObj& object) override;
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;

    // The sprite count as one layer holds it.
    int DrawableCount() const;

    MediaParamT<unsigned int> spriteCount{0};
    UINTSclaleTo<float> spriteSize{0, 0.01f};        // of image 0's width and height
    UINTSclaleTo<float> motionScale{0, 0.04f};
    MediaSpeedParam frameClock{100, 0.01f};
    UINTSclaleTo<float> retargetPeriod{0, 0.08f, 0.25f};   // seconds, at least 0.25
    UINTSclaleTo<float> steeringTime{0, 0.02f, 0.02f};     // seconds, at least 0.02
    BrownianOwnerParams ownerParams;

private:
    void BindOwnerParams();
};
