#pragma once
// The look-and-behaviour block of every classic particle layer: texture and atlas, effect, size, colour,
// envelopes, spin, rotation, glow, oscillations and gravity. It initialises new particles, writes their quads and
// draws them.
#include <memory>
#include <vector>

#include "archive/links/KR_FileLink3.h"
#include "archive/links/KR_NamedFileLink.h"
#include "archive/SafeRelease.h"
#include "params/ColorParams.h"
#include "params/ColorRampParam.h"
#include "params/EnvelopeParams.h"
#include "params/MediaSpeedParam.h"
#include "particles/classic/InnerParticle.h"
#include "particles/classic/OscillationParam.h"
#include "render/TextureFrames.h"
#include "render/VertexFormats.h"

#include <d3dx9.h>

class KR_ABRender;
class KR_IOF_Archive;
class ZEL_BlurSurface;
class ZEL_ParticleSystemMech;

class ParticleSettings {
public:
    static constexpr int kBlockVersion = 11;
    // Most extra blur pass pairs a stored project may ask for.
    static constexpr int kMaxGlowPasses = 32;

    enum Flag : int {
        Accelerate = 1,       // vertical acceleration and air resistance
        FilteredImages = 2,   // images made with the filter D3DX_DEFAULT
        ExplicitSize = 4,     // the particle's scale is its size factor
        ExplicitOpacity = 8,  // the particle's opacity is its opacity factor
        OffsetOscillations = 16,
    };

    ParticleSettings();
    ParticleSettings(const ParticleSettings& other);
    // Every value through its setter; device objects stay this block's own.
    ParticleSettings& operator=(const ParticleSettings& other);
    ~ParticleSettings();

    // The block of the given version (1 to 11); Save writes version 11 and marks the effects it names as used.
    void Load(KR_IOF_Archive& archive, int version);
    void Save(KR_IOF_Archive& archive) const;

    // The frames of every image link from the current document, made with the image filter when FilteredImages is
    // set and without one otherwise.
    void CreateTextures();
    // The particle effect, the glow surface at the picture size and its blur effect.
    void CreateDeviceObjects();
    void ReleaseDeviceObjects();
    // The texture and spin clocks, then the frame animation.
    void AdvanceTime(float now);
    // A newly emitted particle: atlas cell, life routine, colour routine, random values, start rotation,
    // oscillations, gravity and air resistance, drawing rand() in a fixed order.
    void InitParticle(InnerParticle& particle, const RoutineRef& life) const;
    // A new random atlas cell (column first).
    void DrawAtlasCell(InnerParticle& particle) const;
    float SizeFactor(const InnerParticle& particle) const;
    float OpacityFactor(const InnerParticle& particle) const;
    // Columns and rows of the atlas (a stored 0 counts as 1).
    unsigned int Columns() const;
    unsigned int Rows() const;

    // The first animated texture, or null.
    const TextureFrames* FirstTexture() const { return textures.empty() ? nullptr : &textures.front(); }
    // Quad width, height / width and the texture's used fractions (1 without a texture).
    float Aspect() const;
    // The orientation of a particle for its quad: base rotation, then the spin or the turn along the motion.
    D3DXMATRIX QuadOrientation(const InnerParticle& particle, const D3DXVECTOR3& towards) const;
    // Writes one particle's quad (positions, cell-mapped texture coordinates, colour) over the vertices whose
    // texture coordinates already hold the plain quad's.
    void WriteQuad(const InnerParticle& particle, float width, float height, DX_V::PCT* quad) const;

    // Fills batch i of the renderer with one quad per particle.
    void BuildQuads(const InnerParticleList& particles, ZEL_ParticleSystemMech& renderer, unsigned int size,
                    int batch) const;
    // The glow of batch i (modes 1 and 2), then the batch.
    void Draw(ZEL_ParticleSystemMech& renderer, int batch, KR_ABRender& scene);
    void DrawGlow(ZEL_ParticleSystemMech& renderer, int batch, KR_ABRender& scene);
    // The glow's source and blur passes of batch i, ahead of the layer's composition (they read nothing of the
    // composed picture), so that composing does not end a pass before them; the next DrawGlow lays that glow over
    // the picture without blurring again.
    void BlurGlowAhead(ZEL_ParticleSystemMech& renderer, int batch, KR_ABRender& scene);
    // A glow mode with the effect, the glow targets and the blur effect in place.
    bool CanDrawGlow() const;
    // Glow mode 2 (over the composed picture) that can be drawn.
    bool NeedsComposedGlow() const { return glowMode.value == 2 && CanDrawGlow(); }
    // The technique of the blend mode.
    const char* Technique() const { return blendMode.value == 1 ? "BlendSum" : "BlendNormal"; }
    int GlowPasses() const;

    MediaParamT<zel_string> textureName;
    KR_NamedFileLink textureLink;
    KR_HLSLEffectFile effectLink;
    MediaSpeedParam animationSpeed{1, 0.01f};
    MediaParamT<int> reverseAnimation{0};
    MediaParamT<int> verticalMirror{0};
    MediaParamT<int> horizontalMirror{0};
    ColorRampParam colour;
    MediaParamT<unsigned int> size{0u};
    EnvelopeParams sizeEnvelope;
    UINTSclaleTo<float> sizeVariation{0, 0.01f};
    EnvelopeParams opacityEnvelope;
    UINTSclaleTo<float> opacityVariation{0, 0.01f};
    MediaParamT<int> spinDirection{0};
    MediaSpeedParam spinSpeed{0, 0.05f};
    ZEL_JitterMediaPrm spinVariation{0};
    MediaParamT<int> blendMode{0};
    MediaParamT<int> rotationMode{0};
    MediaParamT<unsigned int> rotationAngle{0u};
    MediaParamT<unsigned int> rotationSpread{0u};
    MediaParamT<int> glowMode{0};
    MediaParamT<unsigned int> glowBlurAmount{50u};
    SmartCOLORREF glowColour{0x00FFFF};
    UINTSclaleTo<float> glowBrightness{100, 0.02f};
    MediaParamT<int> glowBlurPasses{2};
    OscillationParam opacityOscillation;
    OscillationParam sizeOscillation;
    int flags = 0;
    MediaParamT<int> accelerationDirection{0};
    UINTSclaleTo<float> acceleration{0, 5.0f};
    UINTSclaleTo<float> airResistance{0, 0.01f};
    OscillationParam alongOscillation;
    OscillationParam acrossOscillation;

    std::vector<TextureFrames> textures;
    SafeRelease<ID3DXEffect> effect;
    std::unique_ptr<ZEL_BlurSurface> glowSurface;  // made with the device objects

private:
    // The source and blur passes into the glow surface; false when they did not run.
    bool BlurGlow(ZEL_ParticleSystemMech& renderer, int batch, KR_ABRender& scene);
    // What a BlurGlowAhead left for the next DrawGlow.
    enum class GlowAhead { None, Blurred, Failed };
    GlowAhead m_glowAhead = GlowAhead::None;
};

// The built-in blur effect the glow uses.
ResourceKey GlowBlurEffectKey();
