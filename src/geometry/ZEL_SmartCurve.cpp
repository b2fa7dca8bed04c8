/*
 * Gives each user-drawn curve its way of turning nodes into samples: the Bezier builder gets
 * positions and handles, the polyline and cubic builders positions alone.
 */
#include "geometry/ZEL_SmartCurve.h"

#include "geometry/CurveBuilders.h"

namespace {

template <class H>
D3DXVECTOR3 NodePosition(const H& node)
{
    return node->value;
}

BezierKnot NodeKnot(const KR_SafePtr<DX_BSplinePnt>& node)
{
    return BezierKnot{node->value, node->nextHandle.value, node->previousHandle.value};
}

} // namespace

DX_BSplinePnt* ZEL_SmartBSpline::AddPoint(const D3DXVECTOR3& position, MediaControl* source)
{
    return AddLinkedNode(position, source);
}

CurveSamples ZEL_SmartBSpline::BuildSamples(int step) const
{
    return BuildBezierSamples(nodes.value, NodeKnot, step);
}

void ZEL_SmartBSpline::AppendNode(const NodeHandle& node)
{
    nodes.value.push_back(node);
    nodes.NotifyChanged(nullptr);
}

// The cubic spline inherits this, so its new nodes get linked handles too, though its samples do
// not depend on them.
ZEL_CornerBSplinePnt* ZEL_SmartPolyline::AddPoint(const D3DXVECTOR3& position, MediaControl* source)
{
    return AddLinkedNode(position, source);
}

// The step is ignored, as straight segments need no subdivision.
CurveSamples ZEL_SmartPolyline::BuildSamples(int) const
{
    return BuildPolylineSamples(nodes.value, NodePosition<NodeHandle>);
}

CurveSamples ZEL_SmartCubicSpline::BuildSamples(int step) const
{
    return BuildCubicSplineSamples(nodes.value, NodePosition<NodeHandle>, step);
}
