/*
 * Lays out textured rectangles as four corners. SetBackBuffer and FitPicture first reset the quad
 * to its defaults, because SetEdges writes positions only, and the Scale functions then stretch a
 * finished layout to another size.
 */
#include "render/QuadRect.h"

#include "render/D3DUtils.h"

QuadRect::QuadRect()
    : corners{{0, 0, 1, 0, 1}, {0, 0, 1, 0, 0}, {0, 0, 1, 1, 1}, {0, 0, 1, 1, 0}}
{
}

void QuadRect::SetEdges(float left, float top, float right, float bottom)
{
    corners[0].x = left;
    corners[0].y = bottom;
    corners[1].x = left;
    corners[1].y = top;
    corners[2].x = right;
    corners[2].y = bottom;
    corners[3].x = right;
    corners[3].y = top;
}

void QuadRect::SetBackBuffer()
{
    *this = QuadRect();
    const D3DSURFACE_DESC desc = GetBackBufferDesc();
    SetEdges(0, 0, static_cast<float>(desc.Width), static_cast<float>(desc.Height));
}

void QuadRect::FitPicture(UINT pictureWidth, UINT pictureHeight, int w, int h)
{
    *this = QuadRect();
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    if (pictureWidth == 0 || pictureHeight == 0 || w <= 0 || h <= 0) {
        SetEdges(0, 0, fw, fh);
        return;
    }
    const float aspect = static_cast<float>(pictureHeight) / static_cast<float>(pictureWidth);
    float left, top, width, height;
    // A picture taller than the area is bound by height, otherwise by width: 200 x 100 in 100 x
    // 100 has aspect 0.5 against 1, giving 100 x 50 with top 25.
    if (aspect > fh / fw) {
        width = fh / aspect;
        height = fh;
        left = (fw - width) / 2;
        top = 0;
    } else {
        width = fw;
        height = fw * aspect;
        left = 0;
        top = (fh - height) / 2;
    }
    SetEdges(left, top, left + width, top + height);
}

void QuadRect::ScaleTo(int w, int h, float targetWidth, float targetHeight)
{
    if (w == 0 || h == 0)
        return;
    for (DX_V::PT& c : corners) {
        // Scaling is about the origin, so margins grow too: x = 25 made for width 100 becomes 200
        // at width 800.
        c.x = c.x * targetWidth / static_cast<float>(w);
        c.y = c.y * targetHeight / static_cast<float>(h);
    }
}

void QuadRect::ScaleToBackBuffer(int w, int h)
{
    const D3DSURFACE_DESC desc = GetBackBufferDesc();
    ScaleTo(w, h, static_cast<float>(desc.Width), static_cast<float>(desc.Height));
}
