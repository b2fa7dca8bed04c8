/*
 * Rebuilds pointList from the control points at each Resample: copied one by one or, with smooth
 * set and at least three points, run through a planar spline.
 */
#include "geometry/ZEL_PathCtrlPoints.h"

#include "geometry/DX_SmartPnt.h"
#include "geometry/PlanarSpline.h"

void ZEL_PathCtrlPoints::Resample()
{
    pointList.clear();
    const int count = PointCount();
    if (smooth.value != 0 && count > 2) {
        PlanarSpline spline;
        for (int i = 0; i < count; ++i) {
            // Just x and y reach the spline; z is dropped.
            const D3DXVECTOR3& p = Point(i)->value;
            spline.AddKnot(p.x, p.y);
        }
        spline.Solve();
        spline.FillPolyline(pointList);
        return;
    }
    pointList.reserve(count);
    for (int i = 0; i < count; ++i)
        pointList.push_back(Point(i)->value);
}

void ZEL_PathCtrlPoints::ForEachSegment(SegmentCallback callback) const
{
    for (std::size_t k = 1; k < pointList.size(); ++k)
        callback(pointList[k - 1], pointList[k]);
}
