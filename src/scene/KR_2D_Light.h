#pragma once
// The scene renderer of a slide: its background picture drawn through the slide camera, the off-screen targets in
// which layers that read the picture composed so far are composed, the border bars, and the drawing services
// through which every layer draws.
#include "archive/KR_IOF_Item.h"
#include "archive/links/KR_ImageFileLink.h"
#include "archive/KR_SafePtr.h"
#include "archive/SafeRelease.h"
#include "params/ParamCallbackList.h"
#include "render/KR_ABRender.h"
#include "render/PingPongTarget.h"
#include "render/QuadRect.h"
#include "scene/KRW_Camera.h"
#include "scene/PictureQuad.h"

#include <d3dx9.h>

#include <algorithm>
#include <cstdint>
#include <vector>

class ColorQuad;
class KR_ABObj;

class KR_2D_Light : public KR_ABRender, public KR_IOF_Item {
public:
    // The default picture is resource 5 of "common_res.dll"; every change of the image link calls OnPictureChanged.
    KR_2D_Light();
    ~KR_2D_Light() override;
    KR_2D_Light(const KR_2D_Light&) = delete;
    KR_2D_Light& operator=(const KR_2D_Light&) = delete;

    // Tag "KR_2D_Light", version 3: the image link (marked used in the current document), then the camera.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 holds nothing; 2 adds the image link; 3 the camera.
    bool Load(KR_IOF_Archive& archive, int version);

    // The drawing services (KR_ABRender has what they do).
    void PushViewState(int width, int height, int picturePosition) override;
    void PopViewState() override;
    void DrawIndexedTextured(KR_IndexedMesh<DX_V::PT>& mesh, ID3DXEffect* effect) override;
    void DrawTextured(KR_SimpleMesh<DX_V::PT>& mesh, ID3DXEffect* effect) override;
    void DrawIndexedRange(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect, int firstQuad, int quadCount) override;
    void DrawIndexedSprites(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect) override;
    void DrawFrameTree(KR_IndexedMesh<DX_V::PNT>& mesh, IDirect3DTexture9* texture, bool twoSided,
                       const std::vector<KR_Frame*>& frames) override;
    void DrawSpriteArray(KR_SpriteArrayT<DX_V::PCT>& geometry, IDirect3DTexture9* frameTexture,
                         IDirect3DTexture9* secondTexture, int blendMode, int spriteCount) override;
    void DrawTwoSided(KR_IndexedMesh<DX_V::PNT>& mesh, IDirect3DTexture9* texture) override;
    void DrawMirroredMesh(KR_PreparedMesh& mesh, int argument) override;
    void ComposeLayer(int& count, bool inPlace) override;
    void SkipComposeLayer(int& count) override;
    void DrawWithTechnique(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect, const char* technique,
                           int triangleCount) override;
    // Always here.
    bool HasComposedPicture() override { return true; }
    IDirect3DTexture9* GetComposedTexture() override { return composedTexture.Get(); }
    PictureQuad& GetPictureQuad() override { return pictureQuad; }
    std::uint32_t GetPictureWidth() override { return pictureQuad.picture.width; }
    std::uint32_t GetPictureHeight() override { return pictureQuad.picture.height; }
    void DrawColorQuad(ScreenQuad* quad) override;
    void DrawTexturedQuad(TexturedScreenQuad& quad) override;
    void SetPassFlag(PassFlag flag, bool on) override;

    // Device resources: made when the slide makes its runtime objects, reset when it starts, released before a
    // device reset (the off-screen targets live in the default pool). The off-screen targets are made by the
    // first off-screen pass that needs them; a failed attempt is not repeated before the next reset.
    virtual void CreateDeviceResources();
    virtual void ResetDeviceResources();
    virtual void ReleaseDeviceResources();
    // When its slide has ended: the device resources and the picture's texture go (the picture's size stays for the
    // layout); CreateDeviceResources makes them again when the slide is about to play once more.
    virtual void ReleaseSlideResources();

    virtual void DrawBorders();
    // Clears the target to black and draws the picture through the camera, blended when it has alpha, darkened by
    // the picture fade; leaves the blend factors as they were and alpha blending on for the layers.
    virtual void RenderBackground();
    // The picture is drawn darkened as a black quad of this alpha (0..255) over it would darken it; 0 draws it as
    // it is. The show sets it for each frame of a slide that draws its picture alone.
    void SetPictureFade(int alphaByte) { m_pictureFade = std::clamp(alphaByte, 0, 255); }
    int PictureFade() const { return m_pictureFade; }
    virtual void Update(float time);
    // Lays the picture out in the rectangle and publishes the design frame.
    virtual void SetViewRect(const QuadRect& rect);
    virtual void SetPictureMode(int picturePosition);
    virtual bool IsCameraRunning();
    // Draws the slide's layers from the last to the first; count is the number of layers that need the composed
    // picture (plus 1 when the renderer needs the off-screen pass).
    virtual void RenderLayers(std::vector<KR_SafePtr<KR_ABObj>>& layers, int& count);
    // The rectangles the renderer itself covers: none here.
    virtual bool GetBounds(std::vector<FloatRect>& bounds) { return false; }
    // Off-screen pass: layers go into the target set until it ends. Each answers the texture of a slot (borrowed).
    virtual void BeginOffscreen();
    virtual IDirect3DTexture9* SwapOffscreen(bool clear);
    virtual IDirect3DTexture9* EndOffscreen(bool clear);
    // Clears the screen to transparent black for a frame that composes, after BeginOffscreen: at once while the
    // frame draws straight to it; while a pass draws into the targets, when the pass ends on the screen (unless
    // that end clears it white anyway), so the screen is not cleared twice.
    void ClearScreen();
    // A ClearScreen waits for the pass to end.
    bool ScreenClearPending() const { return m_screenClearPending; }
    // Starts or stops the camera afresh; answers whether it was running.
    virtual bool SetCameraRunning(bool on);
    virtual bool NeedsOffscreen() { return false; }
    virtual void OnPictureChanged();
    // The background picture's texture (null when none).
    virtual SafeRelease<IDirect3DTexture9> GetPictureTexture();

    // A world-space colour quad with the transforms the caller has set.
    void DrawWorldColorQuad(ColorQuad& quad);
    // The off-screen targets at OffscreenFactor, falling back to smaller factors; false leaves the set empty.
    bool CreateTargets();
    // Takes over the other renderer's off-screen targets when it holds none itself and neither is composing: the
    // slides of a show pass one set on instead of each keeping its own.
    void TakeTargets(KR_2D_Light& from);
    // Whether an off-screen pass is drawing into the target set.
    bool OffscreenActive() const { return offscreen == Offscreen::Active; }

    std::uint32_t passFlags = 0;
    KR_ImageFileLink image;
    KRW_Camera camera;
    PictureQuad pictureQuad;
    SafeRelease<IDirect3DTexture9> composedTexture;
    int picturePosition = 1;
    PingPongTarget targets;
    ParamCallbackList callbacks;
    QuadRect viewRect;
    bool keepArea = false;
    std::vector<bool> keepAreaStack;
    std::vector<int> positionStack;
    std::vector<QuadRect> viewRectStack;

protected:
    // Ends an off-screen pass that the layers left running and shows what it composed.
    void FinishOffscreen();
    // The texture when it is one of the off-screen targets (read at its texel centres), else null (the picture is
    // drawn as it is).
    IDirect3DTexture9* OffscreenTarget(IDirect3DTexture9* texture) const;

private:
    // Sets view and projection of the current render context; false without device or context.
    bool SetViewProjection() const;
    // SRCBLEND ONE, DESTBLEND ZERO while a composition pass runs.
    void ForceCopyBlend() const;
    // The picture quad with the texture, world through the context; an off-screen target at its texel centres.
    void DrawPictureQuad(IDirect3DTexture9* texture) const;
    // composedTexture := texture with a reference of its own.
    void ShareComposed(IDirect3DTexture9* texture);
    // The render context's picture position, or the renderer's own without a context.
    int ContextPicturePosition() const;
    void ApplyCameraView(int position, bool keep);

    // None: no pass. Direct: a pass was asked for without a target set, so everything goes to the target itself.
    enum class Offscreen { None, Direct, Active };
    Offscreen offscreen = Offscreen::None;
    // The last attempt at making the targets failed.
    bool m_targetsRefused = false;
    bool m_screenClearPending = false;
    int m_pictureFade = 0;
};

// Fills the current document's design frame: the scale from the view to the back buffer, the picture's quad
// and the picture size.
void WriteDesignFrame(const QuadRect& quad, int viewWidth, int viewHeight, std::uint32_t pictureWidth,
                      std::uint32_t pictureHeight);
