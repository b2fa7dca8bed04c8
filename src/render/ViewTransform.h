#pragma once
// The fitted picture rectangle and the matrices the unit's picture is drawn with.
#include <d3dx9.h>

// A second, simpler layout of the picture on the unit's area: the fitted rectangle, a picture-scale matrix
// about the picture's centre for the fill modes, and the world, view and projection it sets on the device.
class ViewTransform {
public:
    ViewTransform();

    // Recomputes the layout and sets WORLD, VIEW and PROJECTION on the current device. Without keepArea the
    // fitted rectangle is scaled to the current back buffer. An empty area or picture keeps the previous layout.
    void Setup(int areaWidth, int areaHeight, UINT pictureWidth, UINT pictureHeight, int picturePosition,
               bool keepArea);
    template <class Picture>
    void Setup(int areaWidth, int areaHeight, const Picture& picture, int position, bool keepArea)
    {
        Setup(areaWidth, areaHeight, picture.width, picture.height, position, keepArea);
    }
    // The computation alone, with the back-buffer size given; false (nothing changed) for an empty layout.
    bool Compute(int areaWidth, int areaHeight, UINT pictureWidth, UINT pictureHeight, int picturePosition,
                 bool keepArea, float backBufferWidth, float backBufferHeight);

    // pictureScale := Translation(offsetX, offsetY, 0) * Scaling(u, v, 1).
    void SetPictureScale(float offsetX, float offsetY, float u, float v);

    // The picture scale taken apart as effects read it: a point p' of the scaled picture comes from the picture
    // point p' * InverseZoom() - Pan(); (1, 1) and (0, 0) until a fill layout scales the picture.
    D3DXVECTOR2 InverseZoom() const { return D3DXVECTOR2(inverseScaleX, inverseScaleY); }
    D3DXVECTOR2 Pan() const { return D3DXVECTOR2(offsetX, offsetY); }

    D3DXMATRIX pictureToArea;
    D3DXMATRIX pictureScale;
    D3DXMATRIX world;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    float inverseScaleX = 1;
    float inverseScaleY = 1;
    float offsetX = 0;
    float offsetY = 0;
    D3DXMATRIX preScale;
    int picturePosition = 1;
    UINT pictureWidth = 0;
    UINT pictureHeight = 0;
    float scaleX = 1;
    float scaleY = 1;
    float ppp = 1;
    int fittedLeft = 0;
    int fittedTop = 0;
    int fittedRight = 0;
    int fittedBottom = 0;
};
