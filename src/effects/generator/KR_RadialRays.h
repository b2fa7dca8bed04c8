#pragma once
// A fan of light rays from the origin around the full circle: n strips at equal angles, or at jittered angles and
// lengths from a fixed seed. The fan turns, turns backwards or swings; the rays grow or fade with the layer's
// visibility. Drawn with the masked pass and the blend mode.
#include "effects/generator/KR_ParticleGenerator.h"

class KR_RadialRays : public KR_StaticGenerator {
public:
    KR_RadialRays();
    KR_RadialRays(const KR_RadialRays&) = default;

    // "KR_RadialRays" version 1: length, width, count, image index, random, seed, length spread, clock speed,
    // rotation mode, smallest fade, swing, then the static generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_RadialRays(*this); }

    // The rays rebuilt, then drawn masked with the chosen picture.
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    // The clock and the fan's turn: T, -T or sin(T) x swing by the rotation mode.
    void Update(float time, KR_ParticlesObj& object) override;
    // The static generator's objects, the target set, one layer, the rays.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // The picture of the image index exists.
    bool HasPictures() const override;

    // The rays' quads; with random set the jitter comes from the seed, and the program's random sequence then goes
    // on from a value drawn before the seeding.
    void BuildRays();
    // The angle of the fan's turn at accumulated time t.
    float TurnAngle(float t) const;

    MediaParamT<unsigned int> length{0};
    MediaParamT<unsigned int> width{0};
    MediaParamT<unsigned int> count{0};
    MediaParamT<int> imageIndex{0};
    MediaParamT<int> random{0};
    MediaParamT<unsigned int> seed{0};
    UINTSclaleTo<float> lengthSpread{0, -0.01f, 1.0f};
    MediaSpeedParam rayClock{1, 0.02f};
    MediaParamT<int> rotationMode{0};
    UINTSclaleTo<float> smallestFade{0, -0.01f, 1.0f};
    UINTSclaleTo<float> swing{0, 0.02f};
    D3DXMATRIX rotation;   // not stored
};
