#pragma once
// Rectangles and four-corner quads in strip order.
#include "render/VertexFormats.h"

// A rectangle {x, y, w, h}.
struct FloatRect {
    float x = 0, y = 0, w = 0, h = 0;
};

// Four corners {x, y, z, u, v} in strip order bottom-left, top-left, bottom-right, top-right (y grows down).
// As a screen quad, z is the rhw.
class QuadRect {
public:
    QuadRect();

    // Corners (0, H), (0, 0), (W, H), (W, 0) of the current device's back buffer.
    void SetBackBuffer();
    // The largest rectangle with the picture's aspect centred in w x h (the whole area for an empty picture).
    void FitPicture(UINT pictureWidth, UINT pictureHeight, int w, int h);
    template <class Picture>
    void FitPicture(const Picture& picture, int w, int h)
    {
        FitPicture(picture.width, picture.height, w, h);
    }
    // Scales a rectangle made for w x h to the current back buffer.
    void ScaleToBackBuffer(int w, int h);
    void ScaleTo(int w, int h, float targetWidth, float targetHeight);
    // Positions of the corners for left, top, right, bottom (z and texture coordinates kept).
    void SetEdges(float left, float top, float right, float bottom);

    float Left() const { return corners[0].x; }
    float Top() const { return corners[1].y; }
    float Right() const { return corners[3].x; }
    float Bottom() const { return corners[2].y; }
    float Width() const { return Right() - Left(); }
    float Height() const { return Bottom() - Top(); }

    DX_V::PT corners[4];
};
