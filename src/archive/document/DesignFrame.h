#pragma once
// The design record of a document: how the slide picture is laid out on the back buffer, and the picture size that
// layers place themselves in. The scene renderer writes it each time it lays the picture out.
#include "render/QuadRect.h"

#include <d3dx9math.h>

#include <cstdint>

struct DesignFrame {
    float scaleX = 0.0f;       // back-buffer width / width of the rectangle the picture is shown in
    float scaleY = 0.0f;       // the same for the heights
    QuadRect pictureQuad;      // the picture's quad as laid out
    std::int32_t designWidth = 0;
    std::int32_t designHeight = 0;

    // A view point in design pixels through the picture quad and the view's inverse zoom and pan:
    // x' = W (x - q0.x) / (q3.x - q0.x) zoom.x - pan.x, y' = H (y - q1.y) / (q2.y - q1.y) zoom.y - pan.y, z kept.
    // False, the point unchanged, for a quad without width or height.
    bool ScreenToDesign(D3DXVECTOR3& point, const D3DXVECTOR2& inverseZoom, const D3DXVECTOR2& pan) const;
};

// The current document's design frame; with no document current, a process-wide default with a new document's
// values (scales 0, the default quad, size 0 x 0).
DesignFrame& GetDesignFrame();
