#pragma once
// Emitter figures: random start points (with a start direction) inside or along a shape, and the centres of
// the cells of a grid laid over it. Owners hold their figure in a ZEL_CustomFigure.

#include "archive/KR_IOF_Item.h"
#include "archive/KR_SafePtr.h"
#include "geometry/SplinePath.h"
#include "params/MediaDirection.h"
#include "params/MediaParamT.h"

#include <d3dx9math.h>

#include <string>

class KR_IOF_Archive;

// The point operations add to the point they are given; random numbers are rand() / 32767.
class ZEL_VFigure : public KR_IOF_Item {
public:
    ZEL_VFigure() = default;
    ZEL_VFigure(const ZEL_VFigure&) = delete;
    ZEL_VFigure& operator=(const ZEL_VFigure&) = delete;

    virtual const char* GetClassName() const = 0;
    // Binds the figure to its owner's connection list; no figure needs one.
    virtual void Attach(OwnedPtrList<MediaControl>& connections) {}
    virtual void RandomPointAndDirection(D3DXVECTOR3& point, D3DXVECTOR3& direction, bool turnAboutY) = 0;
    virtual void RandomPointInside(D3DXVECTOR3& point);
    // The centre of cell index of a grid of rows x columns (row by row); a count below 1 counts as 1.
    virtual D3DXVECTOR3& GridCell(D3DXVECTOR3& out, int index, int rows, int columns) = 0;

    // A new default figure of the class registered under the name, or null.
    static ZEL_VFigure* CreateByName(const std::string& name);

    MediaParamT<D3DXVECTOR3> centre;

protected:
    // The block that ends every figure record: tag "ZEL_VFigure", version 1, the centre.
    void SaveBaseBlock(KR_IOF_Archive& archive) const;
    void LoadBaseBlock(KR_IOF_Archive& archive);
};

class ZEL_VFigure_Rect : public ZEL_VFigure {
public:
    const char* GetClassName() const override { return "ZEL_VFigure_Rect"; }
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // A random point inside; the direction points from the origin to it (random in the XY plane at the origin).
    void RandomPointAndDirection(D3DXVECTOR3& point, D3DXVECTOR3& direction, bool turnAboutY) override;
    void RandomPointInside(D3DXVECTOR3& point) override;
    D3DXVECTOR3& GridCell(D3DXVECTOR3& out, int index, int rows, int columns) override;

    MediaParamT<unsigned int> width;
    MediaParamT<unsigned int> height;
};

// A ring sector: radii, and a direction with a spread (degrees, counted clockwise).
class ZEL_VFigure_Sector : public ZEL_VFigure {
public:
    const char* GetClassName() const override { return "ZEL_VFigure_Sector"; }
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // A point uniform over the ring's area within half the spread of the direction; the direction points out.
    void RandomPointAndDirection(D3DXVECTOR3& point, D3DXVECTOR3& direction, bool turnAboutY) override;
    // Columns across the spread, rows from the outer edge inwards.
    D3DXVECTOR3& GridCell(D3DXVECTOR3& out, int index, int rows, int columns) override;

    MediaParamT<unsigned int> innerRadius;
    MediaParamT<unsigned int> outerRadius;
    MediaSector sector;
};

// A band of half-width bandWidth along a spline path.
class ZEL_VFigure_BSpline : public ZEL_VFigure {
public:
    const char* GetClassName() const override { return "ZEL_VFigure_BSpline"; }
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // A random point of the band; the direction is the path's there (turnAboutY is ignored).
    void RandomPointAndDirection(D3DXVECTOR3& point, D3DXVECTOR3& direction, bool turnAboutY) override;
    // The centre, whatever the index.
    D3DXVECTOR3& GridCell(D3DXVECTOR3& out, int index, int rows, int columns) override;

    SplinePath path;
    MediaParamT<unsigned int> bandWidth;  // not stored; set by the owner
};

// The figure parameter: starts as a 0 x 0 rectangle at the origin.
class ZEL_CustomFigure : public MediaParamT<KR_SafePtr<ZEL_VFigure>> {
public:
    ZEL_CustomFigure();
    // Copies the figure handle; the copy has its own (empty) connection list.
    ZEL_CustomFigure(const ZEL_CustomFigure& other);
    ZEL_CustomFigure& operator=(const ZEL_CustomFigure& other);

    void SetRect(unsigned int width, unsigned int height);
    void SetSector(unsigned int direction, unsigned int spread, unsigned int outerRadius);
    // Another figure becomes the value through the setter (notifying, skipping source); then the connection list
    // is emptied and handed to the current figure's Attach.
    void SetFigure(const KR_SafePtr<ZEL_VFigure>& figure, MediaControl* source = nullptr);

    // A figure member of the archive replaces the figure; a missing one keeps it.
    void Load(KR_IOF_Archive& archive);
    void Save(KR_IOF_Archive& archive) const;

    OwnedPtrList<MediaControl> connections;
};
