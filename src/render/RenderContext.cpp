/*
 * Works out how picture coordinates reach the render target and draws the bars around the picture.
 * SetLayout or SetupProjection fixes the sizes, projection, view and bar corners; SetCamera then
 * relies on the visible size, and SetParallaxDepth on the offset SetCamera stored. SetWorld
 * combines these with an object's matrix for the device, while DrawBorders sets its own
 * transforms.
 */
#include "render/RenderContext.h"

#include "render/D3DUtils.h"
#include "render/RenderGlobals.h"
#include "render/ViewTransform.h"

#include <algorithm>

FloatRect FitPictureRect(const FloatRect& source, float W, float H, int mode)
{
    FloatRect r{0, 0, W, H};
    // Other modes, and sizes that are zero, negative or NaN, stretch over the whole area.
    if ((mode != PictureFit && mode != PictureFill) || !(source.w > 0) || !(source.h > 0) || !(W > 0) || !(H > 0))
        return r;
    const float aspect = source.h / source.w;
    const float areaAspect = H / W;
    const bool taller = aspect > areaAspect;
    // Height decides for a taller picture that must fit and for a wider one that must fill. A 200
    // x 100 source in 100 x 100 becomes 100 x 50 at y = 25 when fitted, and 200 x 100 at x = -50
    // when filling.
    if ((mode == PictureFit) == taller) {
        r.w = H / aspect;
        r.h = H;
        r.x = (W - r.w) / 2;
        r.y = 0;
    } else {
        r.w = W;
        r.h = W * aspect;
        r.x = 0;
        r.y = (H - r.h) / 2;
    }
    return r;
}

void BorderBarCorners(int bar, float vw, float vh, D3DXVECTOR2 (&out)[4])
{
    // The bars start at the visible edge and reach 1000 units outwards. These are units before the
    // view scaling: at a scale of 0.5 they cover 500 pixels.
    const float e = 1000;
    switch (bar) {
    case 0: // top
        out[0] = {vw + e, -e}, out[1] = {vw + e, 0}, out[2] = {-e, -e}, out[3] = {-e, 0};
        break;
    case 1: // left
        out[0] = {-e, -e}, out[1] = {0, -e}, out[2] = {-e, vh + e}, out[3] = {0, vh + e};
        break;
    case 2: // bottom
        out[0] = {-e, vh + e}, out[1] = {-e, vh}, out[2] = {vw + e, vh + e}, out[3] = {vw + e, vh};
        break;
    default: // right
        out[0] = {vw + e, vh + e}, out[1] = {vw, vh + e}, out[2] = {vw + e, -e}, out[3] = {vw, -e};
        break;
    }
}

RenderContext::RenderContext() : cameraOffset(0, 0, 0)
{
    // Identity matrices make ComposeWorld pass objects through unchanged until a layout or camera
    // is set.
    D3DXMatrixIdentity(&projection);
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&areaView);
    D3DXMatrixIdentity(&inverseView);
    D3DXMatrixIdentity(&baseWorld);
    D3DXMatrixIdentity(&hitTestMatrix);
    D3DXMatrixIdentity(&camera);
    D3DXMatrixIdentity(&parallax);
}

void RenderContext::SetLayout(const QuadRect& q, UINT pw, UINT ph, UINT vw, UINT vh, int mode, bool keepArea)
{
    const FloatRect area{q.corners[0].x, q.corners[1].y, q.corners[3].x - q.corners[0].x,
                         q.corners[2].y - q.corners[1].y};
    // An empty picture, view or area keeps the previous layout, as during a collapsed window.
    if (pw == 0 || ph == 0 || vw == 0 || vh == 0 || !(area.w > 0) || !(area.h > 0))
        return;
    // This must come first: it sets areaWidth and areaHeight, which the view transform receives
    // below.
    SetupProjection(area, FloatRect{0, 0, static_cast<float>(vw), static_cast<float>(vh)}, mode);
    pictureWidth = static_cast<float>(pw);
    pictureHeight = static_cast<float>(ph);
    if (viewTransform)
        viewTransform->Setup(static_cast<int>(areaWidth), static_cast<int>(areaHeight), pw, ph, mode, keepArea);
}

void RenderContext::SetupProjection(const FloatRect& A, const FloatRect& V, int mode)
{
    // The size comes from the target bound now, so the intended target must be set before this
    // call.
    const D3DSURFACE_DESC target = GetRenderTargetDesc();
    SetupProjection(A, V, mode, static_cast<float>(target.Width), static_cast<float>(target.Height));
}

void RenderContext::SetupProjection(const FloatRect& A, const FloatRect& V, int mode, float targetWidth,
                                    float targetHeight)
{
    if (!(V.w > 0) || !(V.h > 0) || !(A.w > 0) || !(A.h > 0))
        return;
    visibleWidth = V.w;
    visibleHeight = V.h;
    areaWidth = A.w;
    areaHeight = A.h;
    picturePosition = mode;
    // Only the size of V counts; its x and y are not used.
    const FloatRect F = FitPictureRect(V, A.w, A.h, mode);
    if (targetWidth > 0 && targetHeight > 0) {
        // One unit is one pixel, with 0 at the top so that y grows downwards. A target without
        // size keeps the earlier projection.
        D3DXMatrixOrthoOffCenterLH(&projection, 0, targetWidth, targetHeight, 0, -5000, 5000);
        projectionWidth = targetWidth;
        projectionHeight = targetHeight;
    }
    D3DXMATRIX S, T;
    D3DXMatrixScaling(&S, F.w / V.w, F.h / V.h, 1);
    // For V of 200 x 100 fitted into a 100 x 100 area at (10, 20), the scale is 0.5 and the shift
    // (10, 45), so (200, 100) lands on (110, 95).
    D3DXMatrixTranslation(&T, A.x + F.x, A.y + F.y, 0);
    view = S * T;
    D3DXMatrixInverse(&inverseView, nullptr, &view);
    // T is reused, so view has to be composed before this. Leaving out A's position makes areaView
    // relative to the area's own corner.
    D3DXMatrixTranslation(&T, F.x, F.y, 0);
    areaView = S * T;
    for (int bar = 0; bar < 4; ++bar) {
        D3DXVECTOR2 corners[4];
        // The corners are in visible coordinates, so the view moves and scales the bars along with
        // the picture.
        BorderBarCorners(bar, V.w, V.h, corners);
        borders[bar].SetCorners(corners);
    }
}

void RenderContext::SetCamera(UINT Wp, UINT Hp, const D3DXVECTOR2& P, float zoom, bool active)
{
    cameraActive = active;
    const float hw = visibleWidth / 2;
    const float hh = visibleHeight / 2;
    D3DXMATRIX toCentre, fromCentre, zoomAbout, back;
    D3DXMatrixTranslation(&toCentre, hw - P.x, hh - P.y, 0);
    D3DXMatrixTranslation(&fromCentre, -hw, -hh, 0);
    D3DXMatrixScaling(&zoomAbout, zoom, zoom, 1);
    D3DXMatrixTranslation(&back, hw, hh, 0);
    // The first two shifts together amount to -P, so P ends in the middle of the view: with 800 x
    // 600 visible, P = (100, 100) and zoom 2, the point (150, 100) goes to (500, 300).
    camera = toCentre * fromCentre * zoomAbout * back;
    // Measured from the picture's centre, without zoom: a camera looking at the centre causes no
    // parallax shift.
    cameraOffset.x = static_cast<float>(Wp) / 2 - P.x;
    cameraOffset.y = static_cast<float>(Hp) / 2 - P.y;
}

float RenderContext::ParallaxFactor(float depth)
{
    // Depth 100 is the neutral plane with factor 0; 50 gives 1 and 200 gives -0.5. Zero or
    // negative depth gives no shift instead of a division by zero.
    return depth > 0 ? 100.0f / depth - 1.0f : 0.0f;
}

void RenderContext::SetParallaxDepth(float depth)
{
    // The offset is read at this moment, so a later SetCamera needs another call here. An offset
    // of 100 shifts by 100 at depth 50 and by -50 at depth 200.
    const D3DXVECTOR3 offset = cameraOffset * ParallaxFactor(depth);
    D3DXMatrixTranslation(&parallax, offset.x, offset.y, offset.z);
}

D3DXMATRIX& RenderContext::ComposeWorld(D3DXMATRIX& out, const D3DXMATRIX& M) const
{
    if (picturePosition == PictureAsIs)
        out = M;
    else
        out = M * (cameraActive ? camera : baseWorld);
    // Applied after the camera, so zoom does not enlarge the shift. It also reaches PictureAsIs
    // objects, which skip the camera matrix.
    if (cameraActive)
        out = out * parallax;
    return out;
}

void RenderContext::SetWorld(const D3DXMATRIX& object) const
{
    if (!CurrentDevice)
        return;
    D3DXMATRIX world;
    // ComposeWorld returns a reference to the local matrix, so its address stays valid for the
    // call.
    CurrentDevice->SetTransform(D3DTS_WORLD, &ComposeWorld(world, object));
}

bool RenderContext::BorderCoversTarget(int bar) const
{
    // Before any projection the target's size is unknown: the bar may cover it.
    if (!(projectionWidth > 0) || !(projectionHeight > 0))
        return true;
    D3DXVECTOR2 corners[4];
    BorderBarCorners(bar, visibleWidth, visibleHeight, corners);
    // The box starts inside out, so the first corner replaces these limits wherever it lies within
    // the target.
    float left = projectionWidth, top = projectionHeight, right = 0, bottom = 0;
    for (const D3DXVECTOR2& corner : corners) {
        D3DXVECTOR2 onTarget;
        D3DXVec2TransformCoord(&onTarget, &corner, &view);
        left = std::min(left, onTarget.x);
        right = std::max(right, onTarget.x);
        top = std::min(top, onTarget.y);
        bottom = std::max(bottom, onTarget.y);
    }
    // The strict comparison rejects a bar that merely touches the edge: one starting at x = 800 on
    // a target 800 wide covers nothing.
    return std::max(left, 0.0f) < std::min(right, projectionWidth) &&
           std::max(top, 0.0f) < std::min(bottom, projectionHeight);
}

void RenderContext::DrawBorders()
{
    if (!CurrentDevice)
        return;
    bool covers[4] = {};
    bool any = false;
    for (int bar = 0; bar < 4; ++bar) {
        // A bar without a vertex buffer is skipped, as there is nothing to bind for it.
        covers[bar] = borders[bar].vertexBuffer && BorderCoversTarget(bar);
        any = any || covers[bar];
    }
    // A picture that fills its area leaves the bars outside the target.
    if (!any)
        return;
    CurrentDevice->SetTransform(D3DTS_VIEW, &view);
    CurrentDevice->SetTransform(D3DTS_PROJECTION, &projection);
    // The base matrix is used instead of ComposeWorld, so the bars stay put when the camera moves
    // or zooms.
    CurrentDevice->SetTransform(D3DTS_WORLD, &baseWorld);
    // The bars carry colour in their vertices and no texture, so stage 0 has to read the diffuse
    // colour.
    CurrentDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    CurrentDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    for (int i = 0; i < 4; ++i) {
        if (!covers[i])
            continue;
        const ColorQuad& bar = borders[i];
        CurrentDevice->SetFVF(DX_V::PC::FVF);
        CurrentDevice->SetStreamSource(0, bar.vertexBuffer.Get(), 0, sizeof(DX_V::PC));
        CurrentDevice->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(bar.primitiveType), 0,
                                     static_cast<UINT>(bar.primitiveCount));
    }
    // Stage 0 goes back to the texture as its first argument, not to whatever was set before the
    // call.
    CurrentDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    CurrentDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

void RenderContext::ResetBorderColors()
{
    for (ColorQuad& bar : borders)
        bar.SetRectAndColor(FloatRect{}, 0xFF000000);
}
