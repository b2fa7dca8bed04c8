#pragma once
// The layout of the slide's picture on one render unit's target, and picture positions.
#include "render/ColorQuad.h"
#include "render/QuadRect.h"

#include <d3dx9.h>

class ViewTransform;

// Picture positions.
enum PicturePosition : int { PictureStretch = 0, PictureFit = 1, PictureFill = 2, PictureAsIs = 3 };

// The rectangle of a W x H area that shows a source of the given size: fit (bars), fill (cropped, x or y
// negative) or the whole area (stretch, as is, or an empty source).
FloatRect FitPictureRect(const FloatRect& source, float areaWidth, float areaHeight, int picturePosition);

// Corners of border bar `bar` (0 top, 1 left, 2 bottom, 3 right) around a visible area of vw x vh, in vertex
// order; each bar reaches 1000 units beyond the visible rectangle.
void BorderBarCorners(int bar, float visibleWidth, float visibleHeight, D3DXVECTOR2 (&out)[4]);

// The layout of the current slide's picture on one render unit's target: projection, view, camera, parallax
// and the black border bars. The current unit's context is reached through CurrentRenderContext().
class RenderContext {
public:
    RenderContext();
    ~RenderContext() = default;
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Lays the picture out on the screen quad's area; the visible size comes from the camera. A picture,
    // visible area or screen area without size keeps the previous layout.
    void SetLayout(const QuadRect& screenQuad, UINT pictureWidth, UINT pictureHeight, UINT visibleWidth,
                   UINT visibleHeight, int picturePosition, bool keepArea);
    template <class Picture>
    void SetLayout(const QuadRect& screenQuad, const Picture& picture, const Picture& visible, int position,
                   bool keepArea)
    {
        SetLayout(screenQuad, picture.width, picture.height, visible.width, visible.height, position, keepArea);
    }

    // Projection from render target 0 of the current device, view, areaView, inverseView and the bars.
    void SetupProjection(const FloatRect& area, const FloatRect& visible, int picturePosition);
    // The same with a given target size (a target without size keeps the previous projection).
    void SetupProjection(const FloatRect& area, const FloatRect& visible, int picturePosition, float targetWidth,
                         float targetHeight);

    void SetCamera(UINT pictureWidth, UINT pictureHeight, const D3DXVECTOR2& point, float zoom, bool active);
    // parallax := Translation(cameraOffset * ParallaxFactor(depth)).
    void SetParallaxDepth(float depthPercent);
    // 100 / depth - 1 (0 for a depth that is not positive).
    static float ParallaxFactor(float depthPercent);

    D3DXMATRIX& ComposeWorld(D3DXMATRIX& out, const D3DXMATRIX& object) const;
    void SetWorld(const D3DXMATRIX& object) const;

    // The bars that cover part of the target (a picture filling its area leaves them all outside).
    void DrawBorders();
    // Whether bar (0 top, 1 left, 2 bottom, 3 right) of the last layout reaches into the target of the projection.
    bool BorderCoversTarget(int bar) const;
    void ResetBorderColors();

    D3DXMATRIX projection;
    D3DXMATRIX view;
    D3DXMATRIX areaView;
    D3DXMATRIX inverseView;
    D3DXMATRIX baseWorld;
    D3DXMATRIX hitTestMatrix;
    D3DXMATRIX camera;
    D3DXMATRIX parallax;
    D3DXVECTOR3 cameraOffset;
    float visibleWidth = 0;
    float visibleHeight = 0;
    float pictureWidth = 0;
    float pictureHeight = 0;
    float areaWidth = 0;
    float areaHeight = 0;
    bool cameraActive = false;
    ColorQuad borders[4]; // top, left, bottom, right
    // The target size the projection was made for; 0 before the first.
    float projectionWidth = 0;
    float projectionHeight = 0;
    int picturePosition = PictureFit;
    ViewTransform* viewTransform = nullptr; // owned by the render unit
};
