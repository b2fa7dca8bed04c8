#pragma once
// The generator description chain: KR_ParticleGenerator (particle lists, life, trail rate, size, speed, the clock)
// > KR_TexParticleGenerator (pictures, effect, two colours, blend mode, flips, target set) > KR_StaticGenerator (an
// origin) > KR_ParticleOriginGenerator (origin particles at a rate) and KR_SingleRectGN (one textured rectangle).
// Every generator plays through one runtime object, KR_ParticlesObj (effects/generator/KR_ParticlesObj.h).
#include "archive/document/GuidResourceKey.h"
#include "archive/links/KR_FileLink3.h"
#include "archive/links/KR_ImageFileLink.h"
#include "archive/SafeRelease.h"
#include "effects/generator/GenParticle.h"
#include "params/ColorParams.h"
#include "params/MediaDirection.h"
#include "params/MediaParamT.h"
#include "params/MediaQuad.h"
#include "params/MediaSpeedParam.h"
#include "params/UINTSclaleTo.h"
#include "render/PictureTextures.h"
#include "scene/KR_ABObj_Constructor.h"

#include <d3dx9.h>

#include <memory>
#include <vector>

class KR_ABRender;
class KR_IOF_Archive;
class KR_ParticlesObj;
class PingPongTarget;

// The built-in module that the generators' effects and pictures are linked to.
inline constexpr const wchar_t* kGeneratorResources = L"common_res.dll";

class KR_ParticleGenerator : public KR_ABObj_Constructor {
public:
    KR_ParticleGenerator() = default;
    // Every parameter with its scale, the clock with its state, and both lists particle by particle.
    KR_ParticleGenerator(const KR_ParticleGenerator&) = default;
    ~KR_ParticleGenerator() override = default;

    // "KR_ParticleGenerator" version 3: the live particles, life, rate, size factor, speed, trails, then the
    // description block.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 has no particles and takes life 20, rate 30, size factor 0, speed 0, trails 0; version 2 adds the
    // particles only.
    bool Load(KR_IOF_Archive& archive, int version);

    // A KR_ParticlesObj over a clone.
    KR_ABObj* CreateObject() override;

    virtual void Render(KR_ABRender& renderer, KR_ParticlesObj& object) = 0;
    // The off-screen passes of Render that read nothing of the composed picture, drawn before the layer's
    // composition so that composing does not end a pass for a cleared target alone; Render then only lays them over
    // the picture. Nothing here.
    virtual void RenderTargets(KR_ABRender& renderer, KR_ParticlesObj& object) {}
    // The clock step, then the live and the trail particles stepped with it.
    virtual void Update(float time, KR_ParticlesObj& object);
    virtual void CreateDeviceObjects(KR_ParticlesObj& object) = 0;
    virtual bool HitTest(const POINT& point) const { return false; }
    virtual bool NeedsComposedPicture() const { return false; }
    // Whether the layer's pass would leave every pixel as it is this frame (then it is not run).
    virtual bool DrawsNothing(const KR_ParticlesObj& object) const { return false; }
    // The start of a trail particle left by parent: its alpha, a life of `life` seconds fading to transparent,
    // a random velocity of up to `speed` in any direction. A revived particle may hold processes: overrides set
    // them with SetProcesses.
    virtual void InitParticle(GenParticle& p, const GenParticle& parent);
    virtual KR_ParticleGenerator* Clone() const = 0;

    // Trail particles for every live particle, evenly between its previous and its current position (ends
    // excluded), rate x elapsed clock of them each (spare particles revived first); then every live particle keeps
    // its position.
    void EmitTrails(float t);
    // The step of a generator whose particles shed trails: the clock advanced, the live particles stepped (the
    // ended ones kept in spareLive) and the trail particles (kept in spareParticles), then trails shed. Answers the
    // clock's total time, at which new particles are due.
    float StepWithTrails(MediaSpeedParam& stepClock, float time, GenParticleList& spareLive);
    // The visibility of the layer's current timeline (1 without one).
    float Visibility() const;
    // The layer's visibility mode (how a fade acts: 0 size, 1 alpha, 2 time).
    int VisibilityMode() const { return timing.timeScaling.value; }

    UINTSclaleTo<float> life{0, 1.0f};
    PerSecondCounter rate;
    UINTSclaleTo<float> sizeFactor{0, 1.0f};
    UINTSclaleTo<float> speed{0, 1.0f};
    MediaParamT<int> trails{0};
    MediaSpeedParam clock{50, 0.02f};
    GenParticleList live;
    GenParticleList trailParticles;
    // Ended trail particles kept for new ones, filled by the generators that step their trails with them.
    GenParticleList spareParticles;
};

class KR_TexParticleGenerator : public KR_ParticleGenerator {
public:
    KR_TexParticleGenerator() = default;
    // Values and the target key; textures and the effect are shared.
    KR_TexParticleGenerator(const KR_TexParticleGenerator&) = default;
    ~KR_TexParticleGenerator() override = default;

    // "KR_TexParticleGenerator" version 3; marks the pictures and the effect as used.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 has no flips, versions 1 and 2 no pack flag.
    bool Load(KR_IOF_Archive& archive, int version);

    // Remembers the object, then the textures of the links (packs when the flag is set) and the effect.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // Blend modes 1 and 2 read the picture composed so far, when the layer can draw its final pass.
    bool NeedsComposedPicture() const override;
    void GetPictureInfo(LayerPictureInfo& info) const override;
    void ReleaseDeviceObjects() override {}

    // Whether the pictures the layer draws with exist; a layer without them draws nothing.
    virtual bool HasPictures() const;
    // Whether the compose pass can run: an effect and a target set with its texture.
    bool CanCompose() const;

    // The document's target set under the target key, (re)made at the back buffer's size.
    void CreateTargetSet();
    // Layer 0 drawn with the texture into the target set ("BlendMask"), then composed (ComposeResult); without an
    // effect the layer is drawn straight with the fixed pipeline.
    void RenderLayerMasked(KR_ABRender& renderer, KR_ParticlesObj& object, IDirect3DTexture9* texture);
    // Layers 0 to last into the target set, each with the current frame of its image ("JoinMask").
    void RenderLayersJoined(int last, KR_ABRender& renderer, KR_ParticlesObj& object);
    // The target set over the picture by the blend mode: "CommonTex", "Blend_ScreenTex", "Blend_ColorDodgeTex",
    // "Blend_SumTex".
    void ComposeResult(KR_ABRender& renderer);
    // The current frame of image i; null when there is none.
    IDirect3DTexture9* ImageTexture(std::size_t i) const;

    std::vector<KR_ImageFileLink> images;
    KR_HLSLEffectFile effectLink;
    ColorAlphaParam colour1;
    ColorAlphaParam colour2;
    MediaParamT<int> blend{0};
    MediaParamT<int> flipVertically{0};
    MediaParamT<int> flipHorizontally{0};
    int resourcePacks = 0;
    std::vector<PictureTextures> textures;
    SafeRelease<ID3DXEffect> effect;
    PingPongTarget* targetSet = nullptr;    // the document's
    // The glow pass's core target while its targets wait for the compose step (GlowPass.h); borrowed, held by its
    // slot of the target set.
    IDirect3DTexture9* glowCore = nullptr;
    GuidResourceKey targetKey;              // a new GUID per default-constructed description
    KR_ParticlesObj* object = nullptr;      // the runtime object, known from CreateDeviceObjects
};

// A textured generator working inside a rectangular region of the design frame: corner 0 is its left-top corner,
// corner 3 its right-bottom one. Never stored or played on its own.
class KR_ParticleRctRgnGenerator : public KR_TexParticleGenerator {
public:
    KR_ParticleRctRgnGenerator() = default;
    KR_ParticleRctRgnGenerator(const KR_ParticleRctRgnGenerator&) = default;

    // "KR_ParticleRctRgnGenerator" version 1: the region (12 floats), then the textured generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // The textured generator's objects; a layer made new takes the design area as its region.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;

    MediaQuad region;
};

class KR_StaticGenerator : public KR_TexParticleGenerator {
public:
    KR_StaticGenerator() = default;
    KR_StaticGenerator(const KR_StaticGenerator&) = default;

    // "KR_StaticGenerator" version 1: the origin, then the textured generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    MediaParamT<D3DXVECTOR3> origin{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};

struct OriginParticle;

// A step of an origin particle with its parameters.
struct OriginCallback {
    using Step = void (*)(OriginParticle& origin, float dt, const std::vector<float>& params);
    std::vector<float> params;
    Step step = nullptr;
};

struct OriginParticle {
    float remainingLife = -1.0f;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 velocity{0.0f, -200.0f, 0.0f};
    D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 axis1{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 axis2{0.0f, 0.0f, 0.0f};
    float size = 100.0f;
    float alpha = 1.0f;
    std::vector<OriginCallback> callbacks;
};

// The framework's origin steps (params p0, p1).
void OriginKinematic(OriginParticle& o, float dt, const std::vector<float>& params);
void OriginGrow(OriginParticle& o, float dt, const std::vector<float>& params);
void OriginFadeIn(OriginParticle& o, float dt, const std::vector<float>& params);
void OriginFadeOut(OriginParticle& o, float dt, const std::vector<float>& params);
void OriginSpin(OriginParticle& o, float dt, const std::vector<float>& params);

class KR_ParticleOriginGenerator : public KR_StaticGenerator {
public:
    // Most origins one step makes; the surplus of a longer catch-up is dropped. Most that live at once: one quad
    // layer's worth (those due beyond it are not made).
    static constexpr int kMaxOriginsPerStep = 16384;
    static constexpr std::size_t kMaxOrigins = kMaxParticlesPerStep;

    KR_ParticleOriginGenerator() = default;
    KR_ParticleOriginGenerator(const KR_ParticleOriginGenerator& other);

    // "KR_ParticleOriginGenerator" version 2: origin life, rate, size, direction, spread (from version 2), clock
    // speed, then the static generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Its own clock, then EmitOrigins with the step; the particle lists are the subclasses' matter.
    void Update(float time, KR_ParticlesObj& object) override;
    // Origin life, a velocity of 100 in a random direction of the sector, at the origin, no steps.
    virtual std::unique_ptr<OriginParticle> NewOriginParticle();
    // A particle of the spare ones (its steps kept, for a subclass to refill in place) or a new one, started as
    // NewOriginParticle starts it.
    std::unique_ptr<OriginParticle> StartOrigin();

    // Steps the origins (removing those whose life fell below 0), then makes those due at rate x visibility.
    void EmitOrigins(float dt);
    void StepOrigins(float dt);

    UINTSclaleTo<float> originLife{0, 0.04f};
    MediaParamT<unsigned int> originRate{0};
    MediaParamT<unsigned int> originSize{0};
    MediaSector direction;
    MediaSpeedParam originClock{1, 0.02f};
    std::vector<std::unique_ptr<OriginParticle>> origins;
    std::vector<std::unique_ptr<OriginParticle>> spareOrigins;   // expired ones, made again without allocating
    float accumulator = 0.0f;
};

class KR_SingleRectGN : public KR_StaticGenerator {
public:
    KR_SingleRectGN() = default;
    KR_SingleRectGN(const KR_SingleRectGN&) = default;

    // "KR_SingleRectGN" version 2: the rectangle (version 1 has two more floats, dropped), then the static
    // generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // The static generator's objects, then one layer of one quad over the rectangle.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // Corners 1, 0, 3, 2 with (0, 1), (0, 0), (1, 1), (1, 0), flipped as set, in colour 1.
    void BuildQuad();

    MediaQuad rect;
};
