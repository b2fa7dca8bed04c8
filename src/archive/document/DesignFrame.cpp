/*
 * Supplies the current document's design frame, or one shared default without a document, and maps
 * screen points into design coordinates.
 */
#include "archive/document/DesignFrame.h"

#include "archive/document/KR_DocResManager.h"

DesignFrame& GetDesignFrame()
{
    if (KR_DocResManager* document = CurrentDocument())
        return document->designFrame;
    static DesignFrame defaultFrame;
    return defaultFrame;
}

bool DesignFrame::ScreenToDesign(D3DXVECTOR3& point, const D3DXVECTOR2& inverseZoom, const D3DXVECTOR2& pan) const
{
    const DX_V::PT* q = pictureQuad.corners;
    const float width = q[3].x - q[0].x;
    const float height = q[2].y - q[1].y;
    // Leaving here keeps the point unchanged and avoids dividing by zero.
    if (width == 0.0f || height == 0.0f)
        return false;
    // Design width 800, edges 100 and 500, inverse zoom 0.5, pan 10: x 300 gives 400 * 0.5 - 10 =
    // 190.
    point.x = static_cast<float>(designWidth) * (point.x - q[0].x) / width * inverseZoom.x - pan.x;
    point.y = static_cast<float>(designHeight) * (point.y - q[1].y) / height * inverseZoom.y - pan.y;
    return true;
}
