/*
 * Composes a slide on Direct3D 9: the background picture, then the layers from the last list entry
 * to the first, which call back into the draw services here. While a pass is Active, drawing lands
 * in the textures of targets, and a layer that needs what lies beneath it makes RenderLayers
 * change targets and publish the finished one as composedTexture. A Direct pass keeps the same
 * order of calls without textures. The caller's count of composing layers falls with each one
 * handled, and dropping below 1 ends the pass. View rectangle, position and keepArea are stacked,
 * so nested passes can put the layout back.
 */
#include "scene/KR_2D_Light.h"

#include "archive/document/DesignFrame.h"
#include "archive/IOF_Readers.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "render/ColorQuad.h"
#include "render/D3DUtils.h"
#include "render/KR_Frame.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/ScreenQuad.h"
#include "render/TexturedScreenQuad.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// Pushed view states rarely nest deeper than a glow inside an off-screen pass; the stacks keep their room.
constexpr std::size_t kViewStackReserve = 8;

// Uses CurrentDevice unchecked, so call it after a device test or a SetViewProjection that
// succeeded.
void SetBlend(DWORD source, DWORD destination)
{
    CurrentDevice->SetRenderState(D3DRS_SRCBLEND, source);
    CurrentDevice->SetRenderState(D3DRS_DESTBLEND, destination);
}

D3DPRIMITIVETYPE PrimitiveType(int type)
{
    return static_cast<D3DPRIMITIVETYPE>(type);
}

// Every pass of the effect's current technique around draw(pass).
template <class Draw>
void ForEachPass(ID3DXEffect* effect, Draw draw)
{
    UINT passes = 0;
    if (FAILED(BeginEffect(effect, passes)))
        return;
    for (UINT pass = 0; pass < passes; ++pass) {
        // EndPass may follow only a BeginPass that succeeded, so a failed pass is skipped whole,
        // while End still closes the effect.
        if (FAILED(effect->BeginPass(pass)))
            continue;
        draw();
        effect->EndPass();
    }
    effect->End();
}

template <class V>
bool HasBuffers(const KR_IndexedMesh<V>& mesh)
{
    return mesh.vertexBuffer && mesh.indexBuffer && mesh.vertexCount > 0;
}

template <class V>
void BindIndexed(const KR_IndexedMesh<V>& mesh)
{
    CurrentDevice->SetIndices(mesh.indexBuffer.Get());
    CurrentDevice->SetFVF(V::FVF);
    CurrentDevice->SetStreamSource(0, mesh.vertexBuffer.Get(), 0, sizeof(V));
}

template <class V>
void DrawIndexed(const KR_IndexedMesh<V>& mesh, UINT startIndex, int triangles)
{
    // Counts of 0 or less end here, so callers can clamp a count and pass it on without a test of
    // their own.
    if (triangles > 0)
        CurrentDevice->DrawIndexedPrimitive(PrimitiveType(mesh.primitiveType), 0, 0,
                                            static_cast<UINT>(mesh.vertexCount), startIndex,
                                            static_cast<UINT>(triangles));
}

} // namespace

// Fills the shared design frame. The scale is back-buffer pixels per view unit: a back buffer 1920
// wide with a view 960 wide gives scaleX 2.
void WriteDesignFrame(const QuadRect& quad, int viewWidth, int viewHeight, std::uint32_t pictureWidth,
                      std::uint32_t pictureHeight)
{
    DesignFrame& frame = GetDesignFrame();
    const D3DSURFACE_DESC backBuffer = GetBackBufferDesc();
    // A view without size keeps the scale 1 instead of dividing by zero.
    frame.scaleX = viewWidth > 0 ? static_cast<float>(backBuffer.Width) / static_cast<float>(viewWidth) : 1.0f;
    frame.scaleY = viewHeight > 0 ? static_cast<float>(backBuffer.Height) / static_cast<float>(viewHeight) : 1.0f;
    frame.pictureQuad = quad;
    frame.designWidth = static_cast<std::int32_t>(pictureWidth);
    frame.designHeight = static_cast<std::int32_t>(pictureHeight);
}

KR_2D_Light::KR_2D_Light() : image(ResourceKey(L"common_res.dll", 5))
{
    keepAreaStack.reserve(kViewStackReserve);
    positionStack.reserve(kViewStackReserve);
    viewRectStack.reserve(kViewStackReserve);
    callbacks.SetTarget(this);
    callbacks.AddCallback(image, &KR_2D_Light::OnPictureChanged);
}

KR_2D_Light::~KR_2D_Light()
{
    keepAreaStack.clear();
    positionStack.clear();
    viewRectStack.clear();
    // The callback targets this object, so it is removed before the resources it works on go.
    callbacks.Clear();
    // In an active pass an off-screen texture is the device's render target; the pass ends before
    // the textures are released.
    if (offscreen == Offscreen::Active)
        targets.EndPass();
    targets.ReleaseTextures();
    composedTexture.Release();
}

void KR_2D_Light::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_2D_Light", 3);
    WriteUsedImageLink(archive, image);
    camera.Save(archive);
}

bool KR_2D_Light::Load(KR_IOF_Archive& archive, int version)
{
    // Version 1 carries neither part, version 2 added the image link and version 3 the camera.
    // What a record lacks keeps its present value.
    if (version > 1)
        ReadImageFileLink(archive, image);
    if (version > 2) {
        std::unique_ptr<KRW_Camera> read = KRW_Camera::Read(archive);
        if (read)
            camera = *read;
    }
    return true;
}

// ---- state helpers

bool KR_2D_Light::SetViewProjection() const
{
    // The gate of the mesh draw services: true means that both a device and a render context
    // exist, which is why the callers then use CurrentRenderContext() without a test.
    RenderContext* context = CurrentRenderContext();
    if (!CurrentDevice || !context)
        return false;
    CurrentDevice->SetTransform(D3DTS_VIEW, &context->view);
    CurrentDevice->SetTransform(D3DTS_PROJECTION, &context->projection);
    return true;
}

void KR_2D_Light::SetPassFlag(PassFlag flag, bool on)
{
    if (on)
        passFlags |= flag;
    else
        passFlags &= ~static_cast<std::uint32_t>(flag);
}

void KR_2D_Light::ForceCopyBlend() const
{
    // ONE and ZERO replace the destination, so a layer drawn into a composing target keeps its own
    // colour and alpha instead of mixing with what was there. Effect draws call this after
    // BeginPass, because a pass can set blend factors of its own.
    if (passFlags & (ComposingSpare | ComposingInPlace))
        SetBlend(D3DBLEND_ONE, D3DBLEND_ZERO);
}

void KR_2D_Light::ShareComposed(IDirect3DTexture9* texture)
{
    // Takes a reference of its own, since the swap and end calls hand out plain pointers to
    // textures that targets owns.
    composedTexture = SafeRelease<IDirect3DTexture9>::Share(texture);
}

int KR_2D_Light::ContextPicturePosition() const
{
    // The context's position wins over the member, which serves as fallback and as the value
    // BeginOffscreen remembers.
    const RenderContext* context = CurrentRenderContext();
    return context ? context->picturePosition : picturePosition;
}

void KR_2D_Light::ApplyCameraView(int position, bool keep)
{
    camera.ApplyView(viewRect, pictureQuad.picture, position, keep);
}

SafeRelease<IDirect3DTexture9> KR_2D_Light::GetPictureTexture()
{
    return pictureQuad.picture.texture;
}

// ---- device resources

void KR_2D_Light::CreateDeviceResources()
{
    pictureQuad.Create();
    pictureQuad.SetImage(image);
    if (RenderContext* context = CurrentRenderContext())
        context->ResetBorderColors();
}

void KR_2D_Light::ResetDeviceResources()
{
    if (CurrentDevice) {
        IDirect3DDevice9* d = CurrentDevice;
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        // Mirrored addressing continues the picture beyond 0..1 without a hard seam at its edges.
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
        // Stage 0 takes the texture colour alone (DIFFUSE waits as its second argument); stage 1 is off. The
        // alpha operations stay as they are.
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    if (KR_DocResManager* document = CurrentDocument())
        document->ResetDeviceResources();
    // The off-screen targets are made by the first pass that needs them; a slide start tries again.
    m_targetsRefused = false;
}

void KR_2D_Light::ReleaseDeviceResources()
{
    // Same order as in the destructor: the pass gives the device its former target back before the
    // textures go.
    if (offscreen == Offscreen::Active)
        targets.EndPass();
    offscreen = Offscreen::None;
    m_screenClearPending = false;
    targets.ReleaseTextures();
    m_targetsRefused = false;
    // May share one of the off-screen textures just released. A default-pool texture that is still
    // referenced makes a Direct3D 9 device reset fail.
    composedTexture.Release();
    // Drops the views of an interrupted pass; a PopViewState that still follows finds the stacks
    // empty and returns.
    keepAreaStack.clear();
    positionStack.clear();
    viewRectStack.clear();
}

void KR_2D_Light::ReleaseSlideResources()
{
    ReleaseDeviceResources();
    pictureQuad.ReleasePicture();
}

void KR_2D_Light::TakeTargets(KR_2D_Light& from)
{
    // Targets change hands only when this renderer has none, the other has some and neither is in
    // a pass, since a running pass has one of the textures bound.
    if (&from == this || targets.currentTexture || !from.targets.currentTexture || offscreen == Offscreen::Active ||
        from.offscreen == Offscreen::Active)
        return;
    targets.Swap(from.targets);
}

bool KR_2D_Light::CreateTargets()
{
    // Tries the largest size first and steps down when creation fails. With a factor of 2 and a
    // back buffer of 1280 x 720, it asks for 2560 x 1440 and then 1280 x 720.
    for (int factor = OffscreenFactor; factor >= 1; --factor)
        if (targets.Create(factor * BackBufferWidth, factor * BackBufferHeight))
            return true;
    // A partly made set holds memory and is of no use.
    targets.ReleaseTextures();
    targets.width = 0;
    targets.height = 0;
    return false;
}

// ---- layout and camera

void KR_2D_Light::SetViewRect(const QuadRect& rect)
{
    // Inside a pushed view the new rectangle is ignored, but the layout and design frame are still
    // worked out again from the pushed one.
    if (!keepArea)
        viewRect = rect;
    ApplyCameraView(ContextPicturePosition(), keepArea);
    const int w = static_cast<int>(viewRect.Width());
    const int h = static_cast<int>(viewRect.Height());
    QuadRect fitted;
    fitted.FitPicture(pictureQuad.picture, w, h);
    fitted.ScaleToBackBuffer(w, h);
    WriteDesignFrame(fitted, w, h, pictureQuad.picture.width, pictureQuad.picture.height);
}

void KR_2D_Light::SetPictureMode(int position)
{
    picturePosition = position;
    // Puts the new position into the context first, because SetViewRect reads it back from there
    // through ContextPicturePosition.
    ApplyCameraView(position, false);
    SetViewRect(viewRect);
}

void KR_2D_Light::OnPictureChanged()
{
    // The order matters: the image gives the new picture size, the camera derives its path view
    // from that, and the layout then uses both.
    pictureQuad.SetImage(image);
    camera.SetViewSize(pictureQuad.picture.width, pictureQuad.picture.height);
    SetViewRect(viewRect);
}

void KR_2D_Light::Update(float time)
{
    camera.Update(time);
}

bool KR_2D_Light::SetCameraRunning(bool on)
{
    const bool wasRunning = camera.running.value == 1;
    camera.running.value = on ? 1 : 0;
    // The motion restarts even when the state does not change. The layout comes after the flag is
    // set, because ApplyView picks the visible size by it.
    camera.Reset();
    ApplyCameraView(ContextPicturePosition(), false);
    return wasRunning;
}

bool KR_2D_Light::IsCameraRunning()
{
    return camera.running.value == 1;
}

void KR_2D_Light::PushViewState(int width, int height, int position)
{
    // Reads the position before ApplyCameraView overwrites it in the context. With keepArea set,
    // SetViewRect leaves the pushed rectangle alone until PopViewState.
    positionStack.push_back(ContextPicturePosition());
    viewRectStack.push_back(viewRect);
    keepAreaStack.push_back(keepArea);
    keepArea = true;
    viewRect = QuadRect();
    viewRect.SetEdges(0, 0, static_cast<float>(width), static_cast<float>(height));
    ApplyCameraView(position, true);
}

void KR_2D_Light::PopViewState()
{
    // The view-rectangle stack also holds the rectangle of a running off-screen pass: pop only a pushed state.
    if (positionStack.empty() || keepAreaStack.empty() || viewRectStack.empty())
        return;
    // The stack is last in, first out, so a view pushed during an off-screen pass must be popped
    // before EndOffscreen takes the pass's own rectangle from it.
    viewRect = viewRectStack.back();
    viewRectStack.pop_back();
    const int position = positionStack.back();
    positionStack.pop_back();
    keepArea = keepAreaStack.back();
    keepAreaStack.pop_back();
    ApplyCameraView(position, keepArea);
}

// ---- frame

void KR_2D_Light::BeginOffscreen()
{
    if (offscreen != Offscreen::None)
        return; // a pass is already running
    // Remembered for EndOffscreen, since the off-screen layout below replaces the context's
    // position with PictureAsIs.
    picturePosition = ContextPicturePosition();
    // Direct holds until a target is really bound, so a failure on the way leaves a pass that
    // draws straight to the screen.
    offscreen = Offscreen::Direct;
    // A slide without a picture has no layout to compose in: it is drawn straight to the target, black beneath.
    const bool hasPicture = pictureQuad.picture.width > 0 && pictureQuad.picture.height > 0;
    // A refusal is remembered, so the costly attempt is not repeated each frame; releasing or
    // resetting the device resources clears it.
    if (hasPicture && !targets.currentTexture && !m_targetsRefused)
        m_targetsRefused = !CreateTargets();
    if (targets.currentTexture && hasPicture) {
        targets.BeginPass(targets.currentTexture.Get());
        // A saved render target is the sign that BeginPass took effect.
        if (targets.savedRenderTarget)
            offscreen = Offscreen::Active;
    }
    // Pushed for a Direct pass too, because EndOffscreen pops one rectangle in both cases.
    viewRectStack.push_back(viewRect);
    if (offscreen != Offscreen::Active)
        return;
    viewRect = QuadRect();
    // The view covers the whole texture, which may be larger than the back buffer.
    viewRect.SetEdges(0, 0, static_cast<float>(targets.width), static_cast<float>(targets.height));
    ApplyCameraView(PictureAsIs, false);
}

IDirect3DTexture9* KR_2D_Light::SwapOffscreen(bool clear)
{
    const int previous = targets.currentIndex;
    if (offscreen != Offscreen::Active || previous < 0 || previous > PingPongTarget::SpareSlot)
        return composedTexture.Get();
    // Alternates between slots 0 and 1: from 0 drawing moves to 1, and texture 0, with what was
    // drawn so far, is returned without a new reference. Without clear the new target keeps its
    // old content, which the caller has to cover.
    targets.Select((previous + 1) % 2);
    if (clear && CurrentDevice)
        CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    return targets.textures[previous].Get();
}

IDirect3DTexture9* KR_2D_Light::EndOffscreen(bool clear)
{
    if (offscreen == Offscreen::None)
        return composedTexture.Get();
    const bool active = offscreen == Offscreen::Active;
    // Changed before the final layout, so the renderer is out of the pass from here on and a
    // second EndOffscreen does nothing.
    offscreen = Offscreen::None;
    if (active) {
        targets.EndPass();
        // The clear follows EndPass so that it reaches the restored target and not the composed
        // texture. The caller's own clear is white with alpha 0 and takes precedence over a
        // postponed one, which is transparent black.
        if ((clear || m_screenClearPending) && CurrentDevice)
            CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, clear ? 0x00FFFFFF : 0x00000000, 1.0f, 0);
    }
    m_screenClearPending = false;
    if (!viewRectStack.empty()) {
        viewRect = viewRectStack.back();
        viewRectStack.pop_back();
    }
    ApplyCameraView(picturePosition, false);
    // After a Direct pass nothing was composed off-screen, so the former composed picture is
    // answered.
    return active ? targets.currentTexture.Get() : composedTexture.Get();
}

void KR_2D_Light::ClearScreen()
{
    // During an active pass the bound target is an off-screen texture, so the clear is noted and
    // carried out by EndOffscreen.
    if (offscreen == Offscreen::Active)
        m_screenClearPending = true;
    else if (CurrentDevice)
        CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
}

void KR_2D_Light::FinishOffscreen()
{
    // Without a composed texture the layers are already on the screen; just the state and the view
    // rectangle need to be put back.
    if (offscreen != Offscreen::Active) {
        EndOffscreen(false);
        return;
    }
    IDirect3DTexture9* composed = EndOffscreen(false);
    if (!CurrentDevice)
        return;
    // Copies the composed picture over the target unblended, then returns to the alpha factors
    // that layers rely on.
    SetBlend(D3DBLEND_ONE, D3DBLEND_ZERO);
    DrawPictureQuad(composed);
    SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
}

void KR_2D_Light::RenderBackground()
{
    RenderContext* context = CurrentRenderContext();
    if (!SetViewProjection())
        return;
    // Set before the world matrix, so the parallax left by a layer of an earlier frame does not
    // carry over to the background.
    D3DXMatrixIdentity(&context->parallax);
    context->SetWorld(pictureQuad.world);
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    // A picture that could not be loaded leaves the background black. One with alpha blends over the cleared
    // target; an opaque one gives the same pixels unblended, without the blend's cost.
    if (pictureQuad.drawTexture && pictureQuad.vertexBuffer) {
        IDirect3DDevice9* d = CurrentDevice;
        const bool faded = m_pictureFade > 0;
        if (faded) {
            // Darkens the picture by multiplying it with a grey: a fade of 55 gives level 200,
            // about 78 percent brightness, and 255 gives black. The fade has to stay within
            // 0..255, or the level leaves its byte.
            const DWORD level = static_cast<DWORD>(255 - m_pictureFade);
            d->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(255, level, level, level));
            d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        }
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, pictureQuad.Opaque() ? FALSE : TRUE);
        d->SetTexture(0, pictureQuad.drawTexture.Get());
        d->SetFVF(DX_V::PT::FVF);
        d->SetStreamSource(0, pictureQuad.vertexBuffer.Get(), 0, sizeof(DX_V::PT));
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        if (faded) {
            // Back to the texture colour alone, as ResetDeviceResources sets it, so the fade does
            // not darken later draws.
            d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        }
    }
    // Every frame's layers start with alpha blending on.
    CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
}

void KR_2D_Light::DrawPictureQuad(IDirect3DTexture9* texture) const
{
    if (!texture || !pictureQuad.vertexBuffer || !SetViewProjection())
        return;
    CurrentRenderContext()->SetWorld(pictureQuad.world);
    // Applies the texel adjustment to textures of targets; any other texture is passed as null.
    // The reset after the draw keeps it from affecting later draws.
    SampleTexelCentres(0, OffscreenTarget(texture));
    CurrentDevice->SetTexture(0, texture);
    CurrentDevice->SetFVF(DX_V::PT::FVF);
    CurrentDevice->SetStreamSource(0, pictureQuad.vertexBuffer.Get(), 0, sizeof(DX_V::PT));
    CurrentDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    ResetTexelCentres(0);
}

IDirect3DTexture9* KR_2D_Light::OffscreenTarget(IDirect3DTexture9* texture) const
{
    const bool target = std::any_of(std::begin(targets.textures), std::end(targets.textures),
                                    [texture](const SafeRelease<IDirect3DTexture9>& t) { return t.Get() == texture; });
    // A null texture would match an empty slot, so it is tested apart from the search.
    return texture && target ? texture : nullptr;
}

void KR_2D_Light::RenderLayers(std::vector<KR_SafePtr<KR_ABObj>>& layers, int& count)
{
    // The lowest composing layer starts from the plain slide picture, as nothing has been composed
    // yet.
    composedTexture = GetPictureTexture();
    passFlags = 0;
    bool composing = false;
    RenderContext* context = CurrentRenderContext();
    for (std::size_t i = layers.size(); i-- > 0;) {
        KR_ABObj* layer = layers[i].Get();
        if (!layer)
            continue;
        // Whether the next layer drawn that counts wants a fresh target: hidden layers that want one are skipped.
        bool nextFresh = false;
        // Runs toward index 0, the drawing direction. A hidden layer that wants no fresh target
        // still ends the search.
        for (std::size_t j = i; j-- > 0;) {
            KR_ABObj* next = layers[j].Get();
            if (!next)
                continue;
            const bool fresh = next->NeedsFreshTarget(true);
            if (!next->visible && fresh)
                continue;
            nextFresh = fresh;
            break;
        }
        const bool curFresh = layer->NeedsFreshTarget(true);
        const int curNeeds = layer->NeedsComposedPicture();
        if (offscreen == Offscreen::Active) {
            // A plain layer below a composing one is turned to the spare target. In the drawing
            // order plain, fresh, fresh, plain, the first layer turns to the spare, the second
            // composes in place and the third, the last of the run, turns back and takes the
            // result as composedTexture.
            if (curNeeds == 0 && !curFresh && nextFresh) {
                targets.SwapSpare(true);
                passFlags |= ComposingSpare;
                composing = true;
            } else if (composing && !nextFresh && curFresh) {
                ShareComposed(targets.SwapSpare(false));
                passFlags &= ~ComposingSpare;
                composing = false;
            }
        }
        if (layer->visible) {
            if (curFresh)
                ComposeLayer(count, nextFresh);
            // Set before DrawLayer, so the layer's own draws see its depth and not that of the
            // layer before.
            if (context && layer->Description())
                context->SetParallaxDepth(static_cast<float>(layer->Description()->depth.value));
            layer->DrawLayer(*this, count);
            // The in-place flag holds for one layer, whereas ComposingSpare lasts until the run of
            // composing layers ends.
            passFlags &= ~ComposingInPlace;
        }
        if (!nextFresh)
            composedTexture = GetPictureTexture();
        // The one state every layer may rely on (KR_ABRender.h); the renderer puts nothing else back.
        if (CurrentDevice)
            SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    // A pass that no layer ended (its composing layers were hidden) still shows what it composed; a renderer that
    // composes the slide for a pass of its own ends it itself when it draws its borders.
    if (offscreen != Offscreen::None && !NeedsOffscreen())
        FinishOffscreen();
    // Cleared so that draws made after the layers blend normally again.
    passFlags = 0;
}

void KR_2D_Light::ComposeLayer(int& count, bool inPlace)
{
    // On entry the count includes this layer, so a result below 1 means that no composing layer
    // follows.
    --count;
    if (offscreen == Offscreen::Active) {
        if (count < 1) {
            // Held before ShareComposed replaces the member, which could otherwise drop the last
            // reference to the picture drawn just below.
            const SafeRelease<IDirect3DTexture9> before = composedTexture; // a reference of its own
            // The last composing layer leaves the pass and draws on the screen itself.
            // EndOffscreen(true) has just cleared that screen, so the earlier picture is drawn
            // there as the ground, unless the layer works in place.
            ShareComposed(EndOffscreen(true));
            if (!inPlace)
                DrawPictureQuad(before.Get());
        } else {
            // More composing layers follow, so drawing stays off-screen: this layer reads the
            // texture just finished and draws into the other one, cleared if it composes in place.
            ShareComposed(SwapOffscreen(inPlace));
        }
    } else if (offscreen == Offscreen::Direct && count < 1) {
        // A Direct pass has no texture to publish; this ends its state and restores the layout.
        EndOffscreen(false);
    }
    if (inPlace)
        passFlags |= ComposingInPlace;
    else
        passFlags &= ~ComposingSpare;
}

void KR_2D_Light::SkipComposeLayer(int& count)
{
    // Stands in for ComposeLayer when a composing layer does not draw. The count still falls, and
    // if this was the last one the pass is finished here, so that its picture reaches the screen.
    if (--count < 1 && offscreen != Offscreen::None)
        FinishOffscreen();
}

void KR_2D_Light::DrawBorders()
{
    if (RenderContext* context = CurrentRenderContext())
        context->DrawBorders();
}

// ---- draw services

void KR_2D_Light::DrawIndexedTextured(KR_IndexedMesh<DX_V::PT>& mesh, ID3DXEffect* effect)
{
    // SetViewProjection stands last in the test because it changes device transforms, which a mesh
    // that cannot be drawn should leave alone.
    if (!effect || !HasBuffers(mesh) || !SetViewProjection())
        return;
    CurrentRenderContext()->SetWorld(mesh.world);
    BindIndexed(mesh);
    ForEachPass(effect, [&] { DrawIndexed(mesh, 0, mesh.triangleCapacity); });
}

void KR_2D_Light::DrawTextured(KR_SimpleMesh<DX_V::PT>& mesh, ID3DXEffect* effect)
{
    if (!effect || !mesh.vertexBuffer || mesh.primitiveCount <= 0 || !SetViewProjection())
        return;
    CurrentRenderContext()->SetWorld(mesh.world);
    // Passes that read the composed picture take their coordinates through this (KR_ABRender.h).
    const D3DXMATRIX composedShift = HalfTexelShift(OffscreenTarget(composedTexture.Get()));
    CurrentDevice->SetTransform(D3DTS_TEXTURE0, &composedShift);
    CurrentDevice->SetFVF(DX_V::PT::FVF);
    CurrentDevice->SetStreamSource(0, mesh.vertexBuffer.Get(), 0, sizeof(DX_V::PT));
    ForEachPass(effect, [&] {
        ForceCopyBlend();
        CurrentDevice->DrawPrimitive(PrimitiveType(mesh.primitiveType), 0, static_cast<UINT>(mesh.primitiveCount));
    });
}

void KR_2D_Light::DrawIndexedRange(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect, int firstQuad,
                                   int quadCount)
{
    // Only quads the index buffer holds are drawn.
    const int heldQuads = mesh.triangleCapacity / 2;
    if (firstQuad < 0 || firstQuad >= heldQuads || quadCount <= 0 || !HasBuffers(mesh) || !SetViewProjection())
        return;
    // Cuts the range at the end of the buffer. With 20 triangles there are 10 quads: first quad 8
    // and a count of 5 leave 2 quads, which start at index 48 and draw 4 triangles.
    quadCount = std::min(quadCount, heldQuads - firstQuad);
    const UINT startIndex = static_cast<UINT>(6 * firstQuad);
    CurrentRenderContext()->SetWorld(mesh.world);
    if (effect) {
        BindIndexed(mesh);
        ForEachPass(effect, [&] { DrawIndexed(mesh, startIndex, 2 * quadCount); });
        return;
    }
    // Without an effect the fixed pipeline multiplies texture and vertex colour, in alpha as well,
    // so a quad can fade through its vertices.
    CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    CurrentDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    CurrentDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    CurrentDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    CurrentDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    BindIndexed(mesh);
    DrawIndexed(mesh, startIndex, 2 * quadCount);
}

void KR_2D_Light::DrawIndexedSprites(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect)
{
    if (!effect || !HasBuffers(mesh) || !SetViewProjection())
        return;
    CurrentRenderContext()->SetWorld(mesh.world);
    BindIndexed(mesh);
    ForEachPass(effect, [&] { DrawIndexed(mesh, 0, mesh.triangleCapacity); });
}

void KR_2D_Light::DrawWithTechnique(KR_IndexedMesh<DX_V::PCT>& mesh, ID3DXEffect* effect, const char* technique,
                                    int triangleCount)
{
    if (!effect || !technique || !HasBuffers(mesh) || !SetViewProjection())
        return;
    // Capped at what the index buffer holds; a negative count passes through and is dropped by
    // DrawIndexed.
    triangleCount = std::min(triangleCount, mesh.triangleCapacity);
    CurrentRenderContext()->SetWorld(mesh.world);
    // Chosen before ForEachPass, which runs the passes of the technique current at that moment. It
    // stays selected after the draw.
    effect->SetTechnique(technique);
    ForEachPass(effect, [&] {
        ForceCopyBlend();
        BindIndexed(mesh);
        DrawIndexed(mesh, 0, triangleCount);
    });
}

void KR_2D_Light::DrawFrameTree(KR_IndexedMesh<DX_V::PNT>& mesh, IDirect3DTexture9* texture, bool twoSided,
                                const std::vector<KR_Frame*>& frames)
{
    if (!HasBuffers(mesh) || !SetViewProjection())
        return;
    const RenderContext* context = CurrentRenderContext();
    if (twoSided)
        CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mesh.Bind(texture);
    // Two-sided drawing goes through the frames twice, so one side of every frame is drawn before
    // the opposite side of any.
    const int passes = twoSided ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (const KR_Frame* frame : frames) {
            if (!frame)
                continue;
            D3DXMATRIX world;
            CurrentDevice->SetTransform(D3DTS_WORLD, &context->ComposeWorld(world, frame->world));
            // The second pass reverses each frame's own culling: a frame marked counter-clockwise
            // culls CCW in pass 0 and CW in pass 1.
            const bool counterClockwise = frame->cullCounterClockwise != (pass == 1);
            CurrentDevice->SetRenderState(D3DRS_CULLMODE, counterClockwise ? D3DCULL_CCW : D3DCULL_CW);
            DrawIndexed(mesh, 0, mesh.triangleCapacity);
        }
    }
    // Culling ends off, so quads drawn later appear whatever their winding. Alpha blending ends
    // off too, so a later draw that needs it must turn it on.
    CurrentDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void KR_2D_Light::DrawTwoSided(KR_IndexedMesh<DX_V::PNT>& mesh, IDirect3DTexture9* texture)
{
    if (mesh.children.empty() || !HasBuffers(mesh) || !SetViewProjection())
        return;
    const RenderContext* context = CurrentRenderContext();
    CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Colour and alpha come from the first argument alone, because these vertices carry a normal
    // but no colour.
    CurrentDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    CurrentDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    mesh.Bind(texture);
    for (const KR_Frame* frame : mesh.children) {
        if (!frame)
            continue;
        D3DXMATRIX world;
        CurrentDevice->SetTransform(D3DTS_WORLD, &context->ComposeWorld(world, frame->world));
        // Both sides of a frame are drawn before the next frame, unlike in DrawFrameTree, so with
        // depth testing off later frames cover earlier ones entirely.
        CurrentDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        DrawIndexed(mesh, 0, mesh.triangleCapacity);
        CurrentDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        DrawIndexed(mesh, 0, mesh.triangleCapacity);
    }
    CurrentDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    CurrentDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void KR_2D_Light::DrawSpriteArray(KR_SpriteArrayT<DX_V::PCT>& geometry, IDirect3DTexture9* frameTexture,
                                  IDirect3DTexture9* secondTexture, int blendMode, int spriteCount)
{
    if (!HasBuffers(geometry) || !SetViewProjection())
        return;
    // Two triangles per sprite, within what the mesh holds: 5 sprites ask for 10 triangles, and a
    // negative count becomes 0, which draws nothing.
    const int triangles = std::min(2 * std::max(spriteCount, 0), geometry.triangleCapacity);
    CurrentRenderContext()->SetWorld(geometry.world);
    IDirect3DDevice9* d = CurrentDevice;
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // A non-zero blend mode adds light in the first draw when there is no second texture. With
    // one, the first draw blends normally and the adding is left to the second.
    d->SetRenderState(D3DRS_DESTBLEND, blendMode != 0 && !secondTexture ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    // Comes after the blend choice, because a composing target needs plain copying in its place.
    ForceCopyBlend();
    geometry.Bind(frameTexture);
    DrawIndexed(geometry, 0, triangles);
    if (secondTexture) {
        // The second draw goes over the same sprites with the texture's colour alone, while alpha
        // is still modulated. Mode 1 adds it; another mode keeps the destination factor in force.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTexture(0, secondTexture);
        if (blendMode == 1)
            d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        DrawIndexed(geometry, 0, triangles);
    }
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Restores the destination factor that layers rely on, since either draw may have switched it
    // to ONE.
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void KR_2D_Light::DrawMirroredMesh(KR_PreparedMesh& mesh, int argument)
{
    if (!SetViewProjection())
        return;
    // Prepare may fill the buffers, so they are tested after it and not before.
    mesh.Prepare(argument);
    if (!HasBuffers(mesh))
        return;
    IDirect3DDevice9* d = CurrentDevice;
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    mesh.Bind(mesh.texture);
    DrawIndexed(mesh, 0, mesh.triangleCapacity);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Turns off the texture transform of stage 0, so one used for this mesh does not shift the
    // coordinates of later draws.
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

namespace {

// A colour quad of layout V: alpha blending with the factors in force, stage 0 taking the vertex colour.
template <class V>
void DrawColorQuadOf(const KR_SimpleMesh<V>& quad)
{
    // Sets no world, view or projection transform; a vertex layout that needs them uses those
    // already in force.
    if (!CurrentDevice || !quad.vertexBuffer || quad.primitiveCount <= 0)
        return;
    IDirect3DDevice9* d = CurrentDevice;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetFVF(V::FVF);
    d->SetStreamSource(0, quad.vertexBuffer.Get(), 0, sizeof(V));
    d->DrawPrimitive(PrimitiveType(quad.primitiveType), 0, static_cast<UINT>(quad.primitiveCount));
    // Returns both arguments to the texture, which later textured draws expect at stage 0.
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

} // namespace

void KR_2D_Light::DrawColorQuad(ScreenQuad* quad)
{
    if (quad)
        DrawColorQuadOf(*quad);
}

void KR_2D_Light::DrawWorldColorQuad(ColorQuad& quad)
{
    DrawColorQuadOf(quad);
}

void KR_2D_Light::DrawTexturedQuad(TexturedScreenQuad& quad)
{
    if (!CurrentDevice || !quad.vertexBuffer || quad.primitiveCount <= 0)
        return;
    IDirect3DDevice9* d = CurrentDevice;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    quad.Bind();
    d->DrawPrimitive(PrimitiveType(quad.primitiveType), 0, static_cast<UINT>(quad.primitiveCount));
    // Alpha comes from the first argument alone again, which ends the modulation turned on for
    // this quad.
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}
