/*
 * Lays a picture out on an area and derives the matrices it is drawn with. Setup reads the
 * back-buffer size if it is needed, leaves the arithmetic to Compute and then sets the transforms
 * on the device. Compute works on locals until its inputs and the fitted rectangle have passed the
 * checks, so a refused call leaves the previous layout whole. The fill modes go through
 * SetPictureScale, which keeps the matrix and its separate inverse parts in step.
 */
#include "render/ViewTransform.h"

#include "render/D3DUtils.h"
#include "render/QuadRect.h"
#include "render/RenderGlobals.h"

ViewTransform::ViewTransform()
{
    D3DXMatrixIdentity(&pictureToArea);
    D3DXMatrixIdentity(&pictureScale);
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&projection);
    D3DXMatrixIdentity(&preScale);
    // The look from (0, 0, -1) at the origin with y up, as D3DXMatrixLookAtLH makes it: a step of 1 along z. Made
    // by hand, since the saver is constructed before start-up has found D3DX.
    D3DXMatrixIdentity(&view);
    view._43 = 1;
}

void ViewTransform::Setup(int a, int b, UINT pw, UINT ph, int mode, bool keepArea)
{
    float backWidth = 0, backHeight = 0;
    if (!keepArea) {
        const D3DSURFACE_DESC desc = GetBackBufferDesc();
        backWidth = static_cast<float>(desc.Width);
        backHeight = static_cast<float>(desc.Height);
    }
    // Compute comes first, so the layout is updated even when there is no device to take the
    // transforms.
    if (!Compute(a, b, pw, ph, mode, keepArea, backWidth, backHeight) || !CurrentDevice)
        return;
    CurrentDevice->SetTransform(D3DTS_WORLD, &world);
    CurrentDevice->SetTransform(D3DTS_VIEW, &view);
    CurrentDevice->SetTransform(D3DTS_PROJECTION, &projection);
}

bool ViewTransform::Compute(int a, int b, UINT pw, UINT ph, int mode, bool keepArea, float backWidth,
                            float backHeight)
{
    const float fa = static_cast<float>(a);
    const float fb = static_cast<float>(b);
    if (keepArea)
        backWidth = fa, backHeight = fb;
    if (a <= 0 || b <= 0 || pw == 0 || ph == 0 || !(backWidth > 0) || !(backHeight > 0))
        return false;
    QuadRect q;
    q.FitPicture(pw, ph, a, b);
    // Read before ScaleTo, so the fitted edges are in area units and not in back-buffer pixels.
    const int left = static_cast<int>(q.Left()), top = static_cast<int>(q.Top());
    const int right = static_cast<int>(q.Right()), bottom = static_cast<int>(q.Bottom());
    const float pixelsPerPixel = q.Width() == fa ? static_cast<float>(pw) / fa : static_cast<float>(ph) / fb;
    if (!keepArea)
        q.ScaleTo(a, b, backWidth, backHeight);
    const float qw = q.Width(), qh = q.Height();
    if (!(qw > 0) || !(qh > 0) || !(pixelsPerPixel > 0))
        return false;

    picturePosition = mode;
    pictureWidth = pw;
    pictureHeight = ph;
    fittedLeft = left, fittedTop = top, fittedRight = right, fittedBottom = bottom;
    ppp = pixelsPerPixel;
    // Top is 0 and bottom is fb, so y runs downwards and one unit is one area pixel.
    D3DXMatrixOrthoOffCenterLH(&projection, 0, fa, fb, 0, -5000, 5000);
    scaleX = backWidth / qw;
    scaleY = backHeight / qh;
    D3DXMATRIX S, T;
    D3DXMatrixScaling(&S, 1 / ppp, 1 / ppp, 1);
    D3DXMatrixTranslation(&T, q.Left() / (backWidth / fa), q.Top() / (backHeight / fb), 0);
    pictureToArea = S * T;

    float u = 1, v = 1;
    const float qleft = q.Left(), qtop = q.Top();
    if (mode == 0 || mode == 3) {
        u = (2 * qleft + qw) / qw;
        v = (2 * qtop + qh) / qh;
    } else if (mode == 2) {
        // The larger scale goes to both axes: a fitted 800 x 400 at (0, 100) gives (200 + 400) /
        // 400 = 1.5, which fills a height of 600 and overflows the width.
        u = v = qleft == 0 ? (2 * qtop + qh) / qh : (2 * qleft + qw) / qw;
    }
    // The offsets keep the picture's centre in place: with pw 400 and u 1.5 the offset is -66.7,
    // and (200 - 66.7) * 1.5 is 200 again.
    SetPictureScale(0.5f * (1 - u) * static_cast<float>(pw) / u, 0.5f * (1 - v) * static_cast<float>(ph) / v, u, v);
    return true;
}

void ViewTransform::SetPictureScale(float ox, float oy, float u, float v)
{
    inverseScaleX = 1 / u;
    inverseScaleY = 1 / v;
    offsetX = ox;
    offsetY = oy;
    D3DXMATRIX T, S;
    D3DXMatrixTranslation(&T, ox, oy, 0);
    D3DXMatrixScaling(&S, u, v, 1);
    pictureScale = T * S;
}
