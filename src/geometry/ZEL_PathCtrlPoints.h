#pragma once
// The base of the paths: the polyline a path is drawn as and walked on.
#include "geometry/PingPongWalker.h"
#include "geometry/ZEL_Curve.h"
#include "params/MediaParamT.h"

#include <vector>

// The base of the paths: the polyline the path is drawn as and walked on (its points, or a smooth spline
// through them), and the state of a back-and-forth walk along it.
class ZEL_PathCtrlPoints : public ZEL_Curve {
public:
    ZEL_PathCtrlPoints() : smooth(0) {}
    ZEL_PathCtrlPoints(const ZEL_PathCtrlPoints&) = default;
    ZEL_PathCtrlPoints& operator=(const ZEL_PathCtrlPoints&) = default;

    // Refills the point list from the control points; the samples are not touched.
    void Resample() override;
    // Pairs of neighbours of the point list.
    void ForEachSegment(SegmentCallback callback) const override;

    MediaParamT<int> smooth; // not 0: more than two points are drawn as a smooth spline
    PingPongWalker walk;
    std::vector<D3DXVECTOR3> pointList;
};
