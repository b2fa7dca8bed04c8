#pragma once
// One textured picture on a four-corner quad of the slide, drawn with the classic engine's settings instead of a
// cloud of particles: ZEL_SingleParticle places the quad, ZEL_StaticObject fades it with the layer and spins it.
#include "params/MediaQuad.h"
#include "params/MediaSpeedParam.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

class ZEL_SingleParticle : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;

    ZEL_SingleParticle() = default;
    ZEL_SingleParticle(const ZEL_SingleParticle&) = default;

    // The "ZEL_SingleParticle" block (version 1): the quad, then the ZEL_ParticleSystemCtrl block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Textures, device objects and the texture watch, one batch of one quad, then the quad placed.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    // Writes the quad's corners and plain texture coordinates into quad 0 of batch 0 (colours are left alone);
    // nothing without a lockable batch.
    virtual void PlaceQuad();
    // The quad's corners into the positions of vertices bottom-left, top-left, bottom-right, top-right.
    void WriteCorners(DX_V::PCT* quad) const;

    // Corners top-left, bottom-left, top-right, bottom-right in design pixels.
    MediaQuad quad;
};

class ZEL_StaticObject : public ZEL_SingleParticle {
public:
    static constexpr int kVersion = 1;
    // Degrees per second for each unit of the stored spin speed.
    static constexpr float kDegreesPerUnit = 0.4f;

    ZEL_StaticObject() = default;
    ZEL_StaticObject(const ZEL_StaticObject&) = default;

    // The "ZEL_StaticObject" block (version 1): spin speed, reverse, then the ZEL_SingleParticle block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The texture clocks, the colour with the timeline's visibility, the spin about the quad's middle.
    void Update(float time) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new ZEL_StaticObject(*this); }
    void Emit(float, InnerParticleList&) override {}

    // The point the picture turns about: the middle of corners 0 and 3, z 0.
    D3DXVECTOR3 Pivot() const;

    MediaSpeedParam spinSpeed{1, kDegreesPerUnit};
    MediaParamT<int> reverse{0};
    float angle = 0.0f;  // degrees, never wrapped; not stored
};
