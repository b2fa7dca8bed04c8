#pragma once
// A sprite showing the frames of image 0 while it travels back and forth along a polyline, plain, turned along its
// motion or mirrored by its direction. KR_PathGenerator holds the points.
#include "effects/generator/KR_ParticleGenerator.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "geometry/SmartPath.h"

class KR_PathGenerator : public KR_TexParticleGenerator {
public:
    KR_PathGenerator() = default;
    KR_PathGenerator(const KR_PathGenerator&) = default;

    // "KR_PathGenerator" version 1: the points, then the textured generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    SmartPath<DX_SmartPnt> path;   // design-frame pixels
};

class KR_PathAnimtion : public KR_PathGenerator {
public:
    // Orientations.
    static constexpr int kPlain = 0;
    static constexpr int kAlongMotion = 1;
    static constexpr int kMirrorHorizontally = 2;
    static constexpr int kMirrorVertically = 3;

    KR_PathAnimtion() = default;
    KR_PathAnimtion(const KR_PathAnimtion&) = default;

    // "KR_PathAnimtion" version 2: move clock, size, orientation, flips, frame clock (from version 2), then the
    // path generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_PathAnimtion(*this); }

    // The textured generator's objects, one layer, the sprite at the first point going forwards.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // The clocks, then, when layer 0 locks, the travel and the sprite's quad.
    void Update(float time, KR_ParticlesObj& object) override;
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;

    // Moves the sprite s pixels on along the path, turning at either end. A path without length (fewer than two
    // points, or all of them at one place) leaves it where it is.
    void Travel(float s);
    // The sprite's quad at the current position for this frame's motion.
    GenQuad SpriteQuad();

    MediaSpeedParam moveClock{1, 3.0f};   // design pixels per second
    MediaSpeedParam frameClock{100, 0.01f};
    UINTSclaleTo<float> spriteSize{0, 0.01f};   // of image 0's width and height
    MediaParamT<int> orientation{kPlain};
    MediaParamT<int> flipVert{0};
    MediaParamT<int> flipHorz{0};
    D3DXVECTOR3 previousPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 currentPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 lastDirection{1.0f, 0.0f, 0.0f};   // of the last frame that moved
    float distance = 0.0f;
    int currentPoint = 0;
    bool backwards = false;

private:
    D3DXVECTOR3 PointAt(int index) const;
    float PathLength() const;
};
