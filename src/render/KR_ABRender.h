#pragma once
// The scene renderer as a layer sees it: the services a layer's Render draws through.
//
// Render states on entry to a layer's DrawLayer and Render: normal alpha blending (SRCBLEND SRCALPHA, DESTBLEND
// INVSRCALPHA), which the slide starts with and the renderer sets again after every layer. Every other state is the
// slide's start state (z, z writes and lighting off; sampler 0 linear and mirrored; stage 0 the texture colour alone,
// stage 1 off; alpha-blend enable and the alpha operations as the device had them) as the layers drawn before left
// it. The renderer puts nothing else back: a layer sets what it needs and may leave what it set.
//
// A layer that cannot draw (its effect, picture or own target is missing) answers 0 to NeedsComposedPicture and
// false to NeedsFreshTarget, and its Render draws nothing. Composing for a layer clears the target it composes
// into: a composition asked for and then left empty loses the picture and the frame turns white. The slide then
// shows as it would without that layer.
#include "render/IndexedMesh.h"
#include "render/SimpleMesh.h"
#include "render/SpriteArray.h"
#include "render/VertexFormats.h"

#include <d3dx9.h>

#include <cstdint>
#include <vector>

class KR_Frame;
class ScreenQuad;
class TexturedScreenQuad;

// A textured XYZ|TEX1 grid that sets its own world and texture transform before it is drawn with mirrored
// addressing (DrawMirroredMesh).
class KR_PreparedMesh : public KR_IndexedMesh<DX_V::PT> {
public:
    virtual void Prepare(int argument) = 0;

    IDirect3DTexture9* texture = nullptr; // not owned here
};

class KR_ABRender {
public:
    // Passes the renderer is in; while ComposingSpare or ComposingInPlace is set the draw services that blend
    // copy instead (ONE / ZERO).
    enum PassFlag : std::uint32_t {
        ComposingSpare = 1u << 0,   // the layers go into the spare target
        ComposingInPlace = 1u << 1, // the layer being drawn replaces the composed picture
        PrerenderPass = 1u << 2,    // a blur or glow pass renders into its own target
    };

    // View states: a full area of width x height laid out with the picture position, until popped. A view
    // rectangle given meanwhile is not taken. Popping with nothing pushed changes nothing.
    virtual void PushViewState(int width, int height, int picturePosition) = 0;
    virtual void PopViewState() = 0;

    // Draw services. Those that take view and projection take them from the current render context, and the
    // world is the mesh's own composed through the context. Null effects draw nothing; the effect's current
    // technique is used unless one is named.
    virtual void DrawIndexedTextured(KR_IndexedMesh<DX_V::PT>& mesh, ID3DXEffect* effect) = 0;
    // Stage 0's texture transform moves coordinates by half a texel of the composed picture when that is an
    // off-screen target (none otherwise): a pass that reads it through the picture quad enables the transform
    // (TextureTransformFlags[0] = Count2) and samples it at texel centres, not on the corners Direct3D 9 puts
    // pixels on.
    virtual void DrawTextured(KR_SimpleMesh<DX_V::PT>& mesh, ID3DXEffect* effect) = 0;
    // Quads [firstQuad, firstQuad + quadCount) of a quad mesh; without an effect through the fixed pipeline with
    // alpha blending and the stage-0 texture modulated by the vertex colour.
    virtual void DrawIndexedRange(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect, int firstQuad,
                                  int quadCount) = 0;
    virtual void DrawIndexedSprites(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect) = 0;
    // A 3D mesh with its texture at every frame of the list, culled by the frame's flag; a two-sided mesh is
    // drawn a second time with the opposite culling.
    virtual void DrawFrameTree(KR_IndexedMesh<DX_V::PNT>& mesh, IDirect3DTexture9* texture, bool twoSided,
                               const std::vector<KR_Frame*>& frames) = 0;
    // A sprite swarm: its geometry with the current frame texture, drawing spriteCount sprites, additively when
    // the blend mode is nonzero and there is no second texture; a second texture draws the sprites again.
    virtual void DrawSpriteArray(KR_SpriteArrayT<DX_V::PCT>& geometry, IDirect3DTexture9* frameTexture,
                                 IDirect3DTexture9* secondTexture, int blendMode, int spriteCount) = 0;
    // A 3D mesh at every child frame of the mesh, drawn with both cull orders.
    virtual void DrawTwoSided(KR_IndexedMesh<DX_V::PNT>& mesh, IDirect3DTexture9* texture) = 0;
    virtual void DrawMirroredMesh(KR_PreparedMesh& mesh, int argument) = 0;
    // Hands the picture composed so far to the layer about to draw; count is the slide's pending count of
    // layers that need it.
    virtual void ComposeLayer(int& count, bool inPlace) = 0;
    // Spends the vote of a layer that has nothing to draw this frame: the picture composed so far stays as it is,
    // and the slide's last vote ends the pass and shows it, as a layer that drew nothing over it would.
    virtual void SkipComposeLayer(int& count) { --count; }
    virtual void DrawWithTechnique(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect, const char* technique,
                                   int triangleCount) = 0;
    // Whether layers may read the composed picture (glows blend over it).
    virtual bool HasComposedPicture() = 0;
    // The picture composed so far (the background picture outside a composition); borrowed, may be null.
    virtual IDirect3DTexture9* GetComposedTexture() = 0;
    // The quad covering the picture; drawn with DrawTextured it covers the view.
    virtual KR_SimpleMesh<DX_V::PT>& GetPictureQuad() = 0;
    virtual std::uint32_t GetPictureWidth() = 0;
    virtual std::uint32_t GetPictureHeight() = 0;
    // Pre-transformed quads: a colour quad with the blend factors in force, a textured one with alpha blending.
    virtual void DrawColorQuad(ScreenQuad* quad) = 0;
    virtual void DrawTexturedQuad(TexturedScreenQuad& quad) = 0;
    virtual void SetPassFlag(PassFlag flag, bool on) = 0;

protected:
    ~KR_ABRender() = default;
};
