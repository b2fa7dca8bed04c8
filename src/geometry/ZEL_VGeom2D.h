#pragma once
// 2D shapes that particles fly inside or move along: figures (an area with a point at (u, v) and an inside
// test) and curves (a path with a length and a point at a distance), held by owners in a ZEL_SmartGeom<T>.

#include "archive/KR_IOF_Archive.h"
#include "archive/KR_IOF_Item.h"
#include "archive/KR_SafePtr.h"
#include "geometry/ZEL_SmartCurve.h"
#include "params/MediaParamT.h"

#include <d3dx9math.h>

#include <string>

class ZEL_VGeom2D : public KR_IOF_Item {
public:
    ZEL_VGeom2D() = default;
    ZEL_VGeom2D(const ZEL_VGeom2D&) = delete;
    ZEL_VGeom2D& operator=(const ZEL_VGeom2D&) = delete;

    virtual const char* GetClassName() const = 0;

    // A new default shape of the class registered under the name, or null.
    static ZEL_VGeom2D* CreateByName(const std::string& name);

protected:
    // The block that ends every shape record: tag "ZEL_VGeom2D", version 1, no fields.
    static void SaveBaseBlock(KR_IOF_Archive& archive);
    static void LoadBaseBlock(KR_IOF_Archive& archive);
};

// An area: the point at (u, v) of its extent and an inside test.
class ZEL_VGeom2D_Figure : public ZEL_VGeom2D {
public:
    static constexpr const char* kDefaultClass = "ZEL_VGeom2D_Rect";

    virtual bool PointAtUV(float u, float v, D3DXVECTOR3& point) const = 0;
    virtual bool Contains(const D3DXVECTOR3& point) const = 0;

    MediaParamT<D3DXVECTOR3> centre;

protected:
    // The figure block (centre), then the base block.
    void SaveFigureBlocks(KR_IOF_Archive& archive) const;
    void LoadFigureBlocks(KR_IOF_Archive& archive);
};

class ZEL_VGeom2D_Rect : public ZEL_VGeom2D_Figure {
public:
    ZEL_VGeom2D_Rect() : width(600u), height(400u) {}

    const char* GetClassName() const override { return "ZEL_VGeom2D_Rect"; }
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // u and v in [0, 1] cover the rectangle; values outside extrapolate.
    bool PointAtUV(float u, float v, D3DXVECTOR3& point) const override;
    // Strictly inside in x and y; z is ignored and the border is outside.
    bool Contains(const D3DXVECTOR3& point) const override;

    MediaParamT<unsigned int> width;
    MediaParamT<unsigned int> height;
};

// A path. The concrete class points `curve` at the curve it embeds, which does the geometry.
class ZEL_VGeom2D_Curve : public ZEL_VGeom2D {
public:
    static constexpr const char* kDefaultClass = "ZEL_VGeom2D_BSpline";

    // The point at t x Length: t in [0, 1] spans the curve; before it false and the origin, past it false
    // and the end point.
    virtual bool PointAtFraction(float t, float offset, D3DXVECTOR3& point, D3DXVECTOR3& direction) const;
    // A new curve of the named class (empty when that is no registered curve class).
    virtual KR_SafePtr<ZEL_VGeom2D_Curve> ConvertTo(const std::string& className) const;
    virtual float Length() const;
    virtual bool PointAt(float distance, float offset, D3DXVECTOR3& point, D3DXVECTOR3& direction) const;

    MediaParamT<unsigned int> extraValue;  // stored with the curve, used by nothing else
    ZEL_Curve* curve = nullptr;

protected:
    // The curve block (extraValue), then the base block.
    void SaveCurveBlocks(KR_IOF_Archive& archive) const;
    void LoadCurveBlocks(KR_IOF_Archive& archive);
};

// A curve through a list of spline nodes.
class ZEL_VGeom2D_NodeDefined : public ZEL_VGeom2D_Curve {
public:
    // As the curve's, then the new curve, when node-defined, gets a copy of every node in order (not resampled).
    KR_SafePtr<ZEL_VGeom2D_Curve> ConvertTo(const std::string& className) const override;
    // Null when index >= node count; a negative index throws std::out_of_range.
    virtual DX_BSplinePnt* NodeAt(int index) const = 0;
    // Appends a copy of the node (ignored when null); the curve is not resampled.
    virtual void AddNode(const DX_BSplinePnt* node) = 0;
};

// Bezier segments between the nodes.
class ZEL_VGeom2D_BSpline : public ZEL_VGeom2D_NodeDefined {
public:
    ZEL_VGeom2D_BSpline() { curve = &spline; }

    const char* GetClassName() const override { return "ZEL_VGeom2D_BSpline"; }
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    DX_BSplinePnt* NodeAt(int index) const override;
    void AddNode(const DX_BSplinePnt* node) override;

    ZEL_SmartBSpline spline;
};

// Straight segments between corner nodes.
class ZEL_VGeom2D_Polyline : public ZEL_VGeom2D_NodeDefined {
public:
    ZEL_VGeom2D_Polyline() { curve = &polyline; }

    const char* GetClassName() const override { return "ZEL_VGeom2D_Polyline"; }
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    DX_BSplinePnt* NodeAt(int index) const override;
    void AddNode(const DX_BSplinePnt* node) override;

    ZEL_SmartPolyline polyline;
};

// A smooth cubic spline through corner nodes.
class ZEL_VGeom2D_CubicSpline : public ZEL_VGeom2D_NodeDefined {
public:
    ZEL_VGeom2D_CubicSpline() { curve = &spline; }

    const char* GetClassName() const override { return "ZEL_VGeom2D_CubicSpline"; }
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    DX_BSplinePnt* NodeAt(int index) const override;
    void AddNode(const DX_BSplinePnt* node) override;

    ZEL_SmartCubicSpline spline;
};

// A shape parameter of kind T (ZEL_VGeom2D_Figure or ZEL_VGeom2D_Curve): its value is a handle to the shape,
// empty at construction; undo snapshots share the shape.
template <class T>
class ZEL_SmartGeom : public MediaParamT<KR_SafePtr<T>> {
public:
    using MediaParamT<KR_SafePtr<T>>::operator=;

    // A new default shape of the kind becomes the value through the setter (no source).
    void SetDefault()
    {
        T* shape = CastMemberOrDestroy<T>(ZEL_VGeom2D::CreateByName(T::kDefaultClass));
        if (shape != this->value.Get())
            this->SetValue(KR_SafePtr<T>(shape), nullptr);
    }

    // A shape member of the archive, without notification; a shape of the other kind leaves the value empty.
    void Load(KR_IOF_Archive& archive)
    {
        this->Assign(KR_SafePtr<T>(CastMemberOrDestroy<T>(archive.ReadVGeom2D())));
    }

    // The shape's record; an empty value is stored as a default shape, so that the record stays readable.
    void Save(KR_IOF_Archive& archive) const
    {
        if (T* shape = this->value.Get()) {
            shape->Save(archive);
            return;
        }
        KR_SafePtr<T> fallback(CastMemberOrDestroy<T>(ZEL_VGeom2D::CreateByName(T::kDefaultClass)));
        if (fallback)
            fallback->Save(archive);
    }
};
