#pragma once
// The user-drawn curves: Bezier, polyline and cubic spline.
#include "geometry/DX_SmartPnt.h"
#include "geometry/ZEL_Curve.h"
#include "params/ZEL_SmartVector.h"

// A user-drawn curve through a list of nodes of kind T; its kind decides how it is sampled.
template <class T>
class ZEL_SmartCurve : public ZEL_Curve {
public:
    using NodeHandle = KR_SafePtr<T>;

    int PointCount() const override { return static_cast<int>(nodes.value.size()); }

    // Erases the node; the node list, then the curve, notify.
    void RemovePoint(int index, MediaControl* source) override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= nodes.value.size())
            return;
        nodes.value.erase(nodes.value.begin() + index);
        NotifyNodesAndCurve(source);
    }

    T* Point(int index) override { return CheckedPointHandle(nodes.value, index).Get(); }

    T* AddPoint(const D3DXVECTOR3& position, MediaControl* source) override
    {
        T* node = new T(position);
        nodes.value.push_back(NodeHandle(node));
        NotifyNodesAndCurve(source);
        return node;
    }

    ZEL_SmartVectorPtr<T> nodes;

protected:
    // Appends a node at the position whose handles continue the curve from its last node.
    T* AddLinkedNode(const D3DXVECTOR3& position, MediaControl* source)
    {
        T* node = new T(position);
        if (!nodes.value.empty() && nodes.value.back())
            LinkAppendedSplinePoint(*nodes.value.back(), *node);
        nodes.value.push_back(NodeHandle(node));
        NotifyNodesAndCurve(source);
        return node;
    }

    void NotifyNodesAndCurve(MediaControl* source)
    {
        nodes.NotifyChanged(source);
        NotifyChanged(source);
    }
};

// A curve of Bezier segments between its nodes.
class ZEL_SmartBSpline : public ZEL_SmartCurve<DX_BSplinePnt> {
public:
    DX_BSplinePnt* AddPoint(const D3DXVECTOR3& position, MediaControl* source) override;
    CurveSamples BuildSamples(int step) const override;
    // Appends an existing node; only the node list notifies (the curve is not told).
    void AppendNode(const NodeHandle& node);
};

// A curve of straight segments between its corner nodes.
class ZEL_SmartPolyline : public ZEL_SmartCurve<ZEL_CornerBSplinePnt> {
public:
    ZEL_CornerBSplinePnt* AddPoint(const D3DXVECTOR3& position, MediaControl* source) override;
    CurveSamples BuildSamples(int step) const override;
};

// A smooth cubic spline through its corner nodes, in the plane z = 0.
class ZEL_SmartCubicSpline : public ZEL_SmartPolyline {
public:
    CurveSamples BuildSamples(int step) const override;
};
