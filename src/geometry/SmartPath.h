#pragma once
// The paths through shared control points of one kind.
#include "archive/KR_SafePtr.h"
#include "geometry/DX_SmartPnt.h"
#include "geometry/UndoVectorCtrl.h"
#include "geometry/ZEL_PathCtrlPoints.h"

#include <vector>

// A path through shared points of kind T. Copies share the point objects; each path has its own undo control.
template <class T>
class SmartPath : public ZEL_PathCtrlPoints {
public:
    using PointHandle = KR_SafePtr<T>;

    SmartPath() : undo(this) { AttachUndo(); }
    SmartPath(const SmartPath& other) : ZEL_PathCtrlPoints(other), points(other.points), undo(this) { AttachUndo(); }
    SmartPath& operator=(const SmartPath& other)
    {
        if (this != &other) {
            ZEL_PathCtrlPoints::operator=(other);
            points = other.points;
            undo.OnChanged(nullptr);
        }
        return *this;
    }
    // The undo member dies before the base's destructor walks the control list: take it out first.
    ~SmartPath() override { RemoveControl(&undo); }

    int PointCount() const override { return static_cast<int>(points.size()); }

    void RemovePoint(int index, MediaControl* source) override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= points.size())
            return;
        points.erase(points.begin() + index);
        NotifyChanged(source);
    }

    T* Point(int index) override { return CheckedPointHandle(points, index).Get(); }

    T* AddPoint(const D3DXVECTOR3& position, MediaControl* source) override
    {
        T* point = new T(position);
        points.push_back(PointHandle(point));
        NotifyChanged(source);
        return point;
    }

    std::vector<PointHandle> points;
    UndoVectorCtrl<PointHandle, SmartPath<T>> undo;

private:
    void AttachUndo()
    {
        AddControl(&undo);
        undo.OnChanged(nullptr);
    }
};
