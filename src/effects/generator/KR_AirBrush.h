#pragma once
// The airbrush family: points painted onto the picture, each drawn as one textured quad through the masked pass.
// KR_AirBrush is the abstract base (the painted points and their quads), KR_CustomAirBrush draws every point with a
// brush picture of its own whose frames animate.
#include "effects/generator/KR_ParticleGenerator.h"

class KR_AirBrush : public KR_TexParticleGenerator {
public:
    KR_AirBrush() = default;
    KR_AirBrush(const KR_AirBrush&) = default;

    // "KR_AirBrush" version 3: the size, the points (x, y, z and five pairs of channels i and i + 5 each), then
    // the textured generator's record.
    void Save(KR_IOF_Archive& archive) override;
    // Version 2 points have one value per pair (channel 9 becomes 0), version 1 points only a position. Pairs
    // beyond the fifth are read and dropped.
    bool Load(KR_IOF_Archive& archive, int version);

    // Image 0 through the masked pass.
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    void Update(float time, KR_ParticlesObj& object) override {}
    // The textured generator's objects, one quad layer, the target set of the masked pass, the quads.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;

    // Appends a point at the position with default channels (a1 to a4 are the subclasses'), then the quads.
    virtual void AddPoint(const D3DXVECTOR3& position, float a1, float a2, float a3, float a4);
    // One quad per point, size x scale wide and size x height factor x scale high, turned by the point's angle,
    // in colour 1 with the point's alpha x the layer's visibility.
    void RebuildQuads();

    MediaParamT<unsigned int> size{0};
    float heightFactor = 1.0f;   // not stored
    GenParticleList points;

protected:
    void CreateLayers(KR_ParticlesObj& object, int layerCount);
};

class KR_CustomAirBrush : public KR_AirBrush {
public:
    KR_CustomAirBrush() = default;
    KR_CustomAirBrush(const KR_CustomAirBrush&) = default;

    // "KR_CustomAirBrush" version 1: the brush picture link, the clock's speed, then the airbrush record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_CustomAirBrush(*this); }

    // The brush frames through the masked pass.
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    // The clock, then the brush's next frame once the current one's delay has passed.
    void Update(float time, KR_ParticlesObj& object) override;
    // As the airbrush, with the brush picture's frames; the quads' height follows its aspect.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    bool HasPictures() const override { return brushFrames.CurrentTexture() != nullptr; }

    KR_ImageFileLink brushPicture;
    MediaSpeedParam brushClock{1, 0.01f};
    PictureTextures brushFrames;
};
