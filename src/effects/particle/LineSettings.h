#pragma once
// What the line layers share: the look of a strip (a second particle settings block and the surface of the
// multiply pass), the node a strip quad is built from, the three quad writers and the empty emission.
#include "particles/classic/ParticleSettings.h"
#include "render/VertexFormats.h"
#include "render/ZEL_PrerenderSurface.h"

#include <d3dx9math.h>

class KR_ABRender;
class KR_IOF_Archive;
class ZEL_ParticleSystemMech;

// The Emit of the layers that place their particles themselves: nothing is born.
inline void EmitNothing(float, InnerParticleList&) {}

// One point of a strip: where it is, where it heads, its two edge points, colour (0..1) and the texture
// coordinate along the strip.
struct LineNode {
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    D3DXVECTOR3 left;
    D3DXVECTOR3 right;
    float colour[4];  // red, green, blue, alpha
    float v;
    float edgesSet;   // 1 once left and right are computed

    // Left and right at half width h along the direction's left-hand normal (-y, x).
    void SetEdges(float h);
};

// A channel in 0..1 as a byte: 255 from 1 up, 0 from 0 down, otherwise the integer part of 255 c + 0.5.
unsigned int PackChannel(float c);
// The node colour as A8R8G8B8.
D3DCOLOR PackNodeColour(const float colour[4]);

// The mitred join of the static and waving lines: the node's edges at (w / 2) / sqrt(1 - c^2) along its normal,
// c the cosine between the segment that reaches it and that normal, the mitre at most 2 w long; a node at the
// previous one's place becomes its copy. Then the quad.
void WriteJoinQuad(DX_V::PCT* quad, const LineNode& previous, float width, LineNode& node);
// The last quad of a shooting line: half width along the node's own normal.
void WriteEndQuad(DX_V::PCT* quad, const LineNode& previous, float width, LineNode& node);
// A shooting line's segment: the node heads away from the previous one, half width along that normal.
void WriteSegmentQuad(DX_V::PCT* quad, const LineNode& previous, float width, LineNode& node);
// The four vertices: node left, previous left, node right, previous right; u 1 on the left edge, v along.
void WriteStripQuad(DX_V::PCT* quad, const LineNode& previous, const LineNode& node);

// The look of a strip: its particle settings (texture, effect, colour, alpha, blend 0 normal or multiply, glow)
// and the back-buffer-sized surface a multiplied strip is drawn into first.
class LineSettings {
public:
    LineSettings() = default;
    // The settings, and a surface of the same size of its own.
    LineSettings(const LineSettings&) = default;
    // The settings only; the surface stays this block's own.
    LineSettings& operator=(const LineSettings& other);

    // The stored block: settings version, texture name, settings body.
    void Load(KR_IOF_Archive& archive);
    void Save(KR_IOF_Archive& archive) const;

    // The effect and glow of the settings, then the surface at the back buffer's size. The caller makes the
    // textures first.
    void CreateDeviceObjects();
    void ReleaseDeviceObjects();

    // The alpha of the strip's colour (0..255).
    float Alpha() const { return static_cast<float>(settings.colour.opacity.cached); }
    // The first colour of the ramp (white for an empty list) with alpha in 0..255, as node colour.
    void NodeColour(float alpha, float colour[4]) const;
    // Height / width of the strip's texture: one copy of it covers width x Aspect along the strip.
    float Aspect() const { return settings.Aspect(); }

    // A multiplied strip that can be drawn: effect and surface in place.
    bool CanMultiply() const;
    // The passes of the strip that read the composed picture: the glow of mode 2 and the multiply pass.
    int ComposedPasses() const;
    // The strip of batch i: composing for each pass ComposedPasses counts, the glow, then the strip, drawn
    // directly ("BlendNormal") or first into the surface and then multiplied with the composed picture over the
    // picture quad ("BlendMultiplay").
    void Draw(ZEL_ParticleSystemMech& renderer, int batch, KR_ABRender& scene, int& count);

    ParticleSettings settings;
    ZEL_PrerenderSurface surface;
};

// Reads and writes a settings block as the line records store it: version, texture name, body.
void LoadSettingsBlock(KR_IOF_Archive& archive, ParticleSettings& settings);
void SaveSettingsBlock(KR_IOF_Archive& archive, const ParticleSettings& settings);
// The strip of one batch, then, when shown, the particles of another (composing first for a glow over the
// composed picture): how every line layer draws.
void DrawLineLayer(LineSettings& line, int stripBatch, ParticleSettings& particles, int particleBatch,
                   int showParticles, ZEL_ParticleSystemMech& renderer, KR_ABRender& scene, int& count);
// Exchanges two settings blocks' contents (a first-version record kept the strip and the particles the other
// way round).
void SwapSettings(ParticleSettings& a, ParticleSettings& b);
// The particles of a layer: when shown, 1 for a glow over the composed picture.
inline int ParticleComposedPasses(const ParticleSettings& settings, int showParticles)
{
    return showParticles != 0 && settings.NeedsComposedGlow() ? 1 : 0;
}
