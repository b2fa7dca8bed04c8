/*
 * Builds the textured quads of a line strip and draws them, plain or multiplied with the picture
 * beneath. The quad writers turn each node into two edge points and then four vertices, so nodes
 * go through them in order: each quad reads the edges that the call before it left in the previous
 * node. LineSettings holds the strip's look. Its Draw takes the finished batch from the renderer,
 * and a multiplied strip passes through the block's own surface on the way. DrawLineLayer adds the
 * layer's particles on top.
 */
#include "effects/particle/LineSettings.h"

#include <algorithm>
#include <cmath>

#include "archive/KR_IOF_Archive.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/D3DUtils.h"
#include "render/KR_ABRender.h"

void LineNode::SetEdges(float h)
{
    // This is the direction turned a quarter turn in the picture plane. For direction (1, 0, 0)
    // and h = 5, left lies 5 above the position in y and right 5 below. The direction must have
    // unit length, or h is scaled by it.
    const D3DXVECTOR3 n(-direction.y, direction.x, 0.0f);
    left = position + h * n;
    right = position - h * n;
    left.z = right.z = position.z;
    edgesSet = 1.0f;
}

unsigned int PackChannel(float c)
{
    if (c >= 1.0f)
        return 255u;
    // The negated test also catches NaN, whose conversion to an integer would be undefined. In
    // between, 0.5 gives 127.5 + 0.5 = 128.
    if (!(c > 0.0f))
        return 0u;
    return static_cast<unsigned int>(255.0f * c + 0.5f);
}

D3DCOLOR PackNodeColour(const float colour[4])
{
    // PackChannel never exceeds 255, so no channel can spill into its neighbour. Red 1, green 0.5,
    // blue 0 and alpha 1 pack to 0xFFFF8000.
    return (PackChannel(colour[3]) << 24) | (PackChannel(colour[0]) << 16) | (PackChannel(colour[1]) << 8) |
           PackChannel(colour[2]);
}

void WriteStripQuad(DX_V::PCT* quad, const LineNode& previous, const LineNode& node)
{
    // The two arrays run in parallel, so each corner takes colour and v from the node it belongs
    // to, and both blend along the quad.
    const D3DXVECTOR3* points[4] = {&node.left, &previous.left, &node.right, &previous.right};
    const LineNode* owners[4] = {&node, &previous, &node, &previous};
    for (int k = 0; k < 4; ++k) {
        quad[k].x = points[k]->x;
        quad[k].y = points[k]->y;
        quad[k].z = points[k]->z;
        quad[k].color = PackNodeColour(owners[k]->colour);
        quad[k].u = k < 2 ? 1.0f : 0.0f;
        quad[k].v = owners[k]->v;
    }
}

void WriteJoinQuad(DX_V::PCT* quad, const LineNode& previous, float width, LineNode& node)
{
    const D3DXVECTOR3 step = node.position - previous.position;
    const float d = D3DXVec3Length(&step);
    if (d > 0.0f) {
        const D3DXVECTOR3 n(-node.direction.y, node.direction.x, 0.0f);
        const float c = D3DXVec3Dot(&step, &n) / d;
        // A direction across the segment would give an endless mitre (and rounding may give c^2 > 1).
        const float s = std::sqrt(std::max(1.0f - c * c, 0.0f));
        // With width 10, a straight join has c = 0, s = 1 and h = 5. A direction 45 degrees off
        // the segment has s = 0.707 and h = 7.07. The limit of 20 takes over once s drops below
        // 0.25.
        const float limit = 2.0f * width;
        const float h = s > 0.0f ? std::min(width * 0.5f / s, limit) : limit;
        node.SetEdges(h);
    } else {
        // With no distance there is no segment direction to divide out. The copy brings valid
        // edges along, so this quad has no area and the next one still joins on.
        node = previous;
    }
    WriteStripQuad(quad, previous, node);
}

void WriteEndQuad(DX_V::PCT* quad, const LineNode& previous, float width, LineNode& node)
{
    // There is no distance test here: the node's direction must be set beforehand, and its edges
    // are computed even if it lies on the previous node.
    node.SetEdges(width * 0.5f);
    WriteStripQuad(quad, previous, node);
}

void WriteSegmentQuad(DX_V::PCT* quad, const LineNode& previous, float width, LineNode& node)
{
    const D3DXVECTOR3 step = node.position - previous.position;
    const float d = D3DXVec3Length(&step);
    if (d > 0.0f) {
        // Whatever direction the node came with is replaced. Dividing by d makes it unit length,
        // which SetEdges relies on.
        node.direction = step / d;
        node.SetEdges(width * 0.5f);
    } else {
        node = previous;
    }
    WriteStripQuad(quad, previous, node);
}

LineSettings& LineSettings::operator=(const LineSettings& other)
{
    settings = other.settings;
    return *this;
}

void LoadSettingsBlock(KR_IOF_Archive& archive, ParticleSettings& settings)
{
    // The version comes first because the body's Load needs it. The name sits between the two and
    // is read here, in the order SaveSettingsBlock writes.
    int block = 0;
    archive->ReadInt(block);
    archive->ReadWString(settings.textureName.value);
    settings.Load(archive, block);
}

void SaveSettingsBlock(KR_IOF_Archive& archive, const ParticleSettings& settings)
{
    archive->WriteInt(ParticleSettings::kBlockVersion);
    archive->WriteWString(settings.textureName.value);
    settings.Save(archive);
}

void DrawLineLayer(LineSettings& line, int stripBatch, ParticleSettings& particles, int particleBatch,
                   int showParticles, ZEL_ParticleSystemMech& renderer, KR_ABRender& scene, int& count)
{
    // The strip goes first so that the particles lie over it. They are drawn even when the strip's
    // Draw returns early.
    line.Draw(renderer, stripBatch, scene, count);
    if (showParticles == 0)
        return;
    if (particles.NeedsComposedGlow())
        scene.ComposeLayer(count, false);
    particles.Draw(renderer, particleBatch, scene);
}

void SwapSettings(ParticleSettings& a, ParticleSettings& b)
{
    const ParticleSettings copy(a);
    a = b;
    b = copy;
}

void LineSettings::Load(KR_IOF_Archive& archive)
{
    LoadSettingsBlock(archive, settings);
}

void LineSettings::Save(KR_IOF_Archive& archive) const
{
    SaveSettingsBlock(archive, settings);
}

void LineSettings::CreateDeviceObjects()
{
    settings.CreateDeviceObjects();
    const D3DSURFACE_DESC back = GetBackBufferDesc();
    surface.width = static_cast<int>(back.Width);
    surface.height = static_cast<int>(back.Height);
    surface.OnResetDevice();
}

void LineSettings::ReleaseDeviceObjects()
{
    settings.ReleaseDeviceObjects();
}

void LineSettings::NodeColour(float alpha, float colour[4]) const
{
    const auto& colours = settings.colour.colours.value;
    // These colours hold red in the lowest byte, the reverse of the A8R8G8B8 that PackNodeColour
    // makes: 0x0080FF reads as red 1, green 0.5, blue 0.
    const unsigned long first = colours.empty() ? 0xFFFFFFul : colours.front();
    colour[0] = static_cast<float>(first & 0xFF) / 255.0f;
    colour[1] = static_cast<float>((first >> 8) & 0xFF) / 255.0f;
    colour[2] = static_cast<float>((first >> 16) & 0xFF) / 255.0f;
    colour[3] = alpha / 255.0f;
}

bool LineSettings::CanMultiply() const
{
    return settings.blendMode.value > 0 && settings.effect && surface.texture;
}

int LineSettings::ComposedPasses() const
{
    // These conditions mirror the ComposeLayer calls in Draw, so a change to one belongs in the
    // other. A blend index of 1 together with a composed glow counts 2.
    return (CanMultiply() ? 1 : 0) + (settings.NeedsComposedGlow() ? 1 : 0);
}

void LineSettings::Draw(ZEL_ParticleSystemMech& renderer, int batch, KR_ABRender& scene, int& count)
{
    if (settings.NeedsComposedGlow())
        scene.ComposeLayer(count, false);
    settings.DrawGlow(renderer, batch, scene);
    ID3DXEffect* effect = settings.effect.Get();
    // The range test guards the index into batches below. The glow has already been drawn by then,
    // so a missing effect costs only the strip itself.
    if (!effect || batch < 0 || batch >= static_cast<int>(renderer.batches.size()))
        return;
    KR_SpriteArrayT<DX_V::PCT>& quads = renderer.batches[static_cast<std::size_t>(batch)];
    const int triangles = 2 * renderer.DrawnQuads(batch);
    const TextureFrames* first = settings.FirstTexture();
    IDirect3DTexture9* frame = first ? first->CurrentTexture() : nullptr;
    if (settings.blendMode.value <= 0) {
        effect->SetTexture("Texture0", frame);
        scene.DrawWithTechnique(quads, effect, "BlendNormal", triangles);
        return;
    }
    // Any other blend index multiplies: the effect has no other strip technique.
    if (!CanMultiply())
        return;
    scene.ComposeLayer(count, false);
    if (!surface.Begin(scene))
        return;
    // Between Begin and End the strip is drawn with its own texture into the surface. Texture0 is
    // then rebound to that result for the multiply pass.
    effect->SetTexture("Texture0", frame);
    scene.DrawWithTechnique(quads, effect, "BlendNormal", triangles);
    const SafeRelease<IDirect3DTexture9> strip = SafeRelease<IDirect3DTexture9>::Share(surface.End(scene));
    effect->SetTexture("Background", scene.GetComposedTexture());
    effect->SetTexture("Texture0", strip.Get());
    effect->SetTechnique("BlendMultiplay");
    scene.DrawTextured(scene.GetPictureQuad(), effect);
    // A D3DX effect holds a reference to each texture set on it, so clearing both lets go of the
    // surface and the composed picture.
    effect->SetTexture("Texture0", nullptr);
    effect->SetTexture("Background", nullptr);
}
