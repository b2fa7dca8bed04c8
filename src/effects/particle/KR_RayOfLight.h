#pragma once
// Soft beams of light inside a four-corner quad: a fixed number of rays, each a band from the quad's top edge to
// its bottom edge that widens downwards, fades in at the top and out at the bottom, drifts sideways and pulses
// in and out over its life.
#include <array>

#include "params/MediaQuad.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class KR_RayOfLight : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;
    // Three quads per ray in one batch.
    static constexpr int kQuadsPerRay = 3;
    static constexpr int kMaxRays = kMaxQuadsPerBuffer / kQuadsPerRay;

    KR_RayOfLight();
    KR_RayOfLight(const KR_RayOfLight&) = default;

    // The "KR_RayOfLight" block (version 1): quad, ray count, life, width and drift with their jitters,
    // widening, the three fades, the kept value, then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The base's, then one empty batch.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // The speed clock, the rays stepped twice, then three quads per living ray.
    void Update(float time) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_RayOfLight(*this); }
    // New rays until the ray count lives; born stays empty.
    void Emit(float dt, InnerParticleList& born) override;

    // The scaled values in record order, from the life to the edge fade.
    std::array<UINTSclaleTo<float>*, 10> ScaledValues();
    // The rays the layer keeps alive (the stored count, at most one batch).
    int RayCount() const;
    // The brightness across the quad at u (0 right edge, 1 left edge).
    float EdgeFade(float u) const;
    // The three quads of one ray (middle, top, bottom) into quad[0..11].
    void WriteRay(const InnerParticle& ray, DX_V::PCT* quad) const;

    // Corners top-left, bottom-left, top-right, bottom-right in design pixels.
    MediaQuad quad;
    MediaParamT<unsigned int> rayCount{0u};
    ZEL_JitterParam life;       // seconds = stored x 0.1
    ZEL_JitterParam width;      // design pixels at the top edge
    ZEL_JitterParam drift;      // quad widths per second = stored x 0.0002
    UINTSclaleTo<float> widening{0, 0.05f, 1.0f};
    UINTSclaleTo<float> topFade{0, 0.01f};
    UINTSclaleTo<float> bottomFade{0, 0.01f};
    UINTSclaleTo<float> edgeFade{0, 0.005f};
    MediaParamT<int> keptValue{0};  // read, copied and written back
};
