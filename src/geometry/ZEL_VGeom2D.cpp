/*
 * Saves, loads and measures 2D shapes: a rectangle answered by arithmetic, and curve shapes that
 * pass length and position queries to the curve they refer to. A record is a chain of blocks, from
 * the concrete class through its intermediate class to the base, and Load must follow the same
 * order. The concrete class's own header is not read by Load, so the caller must have consumed it.
 * Node-based shapes can be converted into one another by copying nodes through NodeAt and AddNode.
 */
#include "geometry/ZEL_VGeom2D.h"

#include "archive/ArchiveText.h"
#include "geometry/SplineNodeRecords.h"

#include <cmath>

namespace {

// These overloads let LoadNodes pick the reader by node type.
void ReadNodes(KR_IOF_Archive& archive, std::vector<KR_SafePtr<DX_BSplinePnt>>& nodes)
{
    ReadSplinePoints(archive, nodes);
}

void ReadNodes(KR_IOF_Archive& archive, std::vector<KR_SafePtr<ZEL_CornerBSplinePnt>>& nodes)
{
    ReadCornerPoints(archive, nodes);
}

// Refills the node list from the records (the undo snapshot follows) and resamples the curve.
template <class T>
void LoadNodes(KR_IOF_Archive& archive, ZEL_SmartCurve<T>& curve)
{
    ReadNodes(archive, curve.nodes.value);
    // The vector was refilled without a notification, so both followers are updated by hand.
    // Resample is virtual, so the concrete curve's own builder makes the samples.
    curve.nodes.undo.OnChanged(nullptr);
    curve.Resample();
}

// An index past the end answers null, which ConvertTo uses as its stop signal; a negative index
// goes on to CheckedPointHandle, which throws.
template <class T>
DX_BSplinePnt* NodeOf(const ZEL_SmartVectorPtr<T>& nodes, int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) >= nodes.value.size())
        return nullptr;
    return CheckedPointHandle(nodes.value, index).Get();
}

// A corner copy of the node appended to the list, which notifies (no source).
void AppendCorner(ZEL_SmartVectorPtr<ZEL_CornerBSplinePnt>& nodes, const DX_BSplinePnt* node)
{
    if (!node)
        return;
    // A new point object is made, so the two lists do not share nodes.
    nodes.value.push_back(KR_SafePtr<ZEL_CornerBSplinePnt>(new ZEL_CornerBSplinePnt(*node)));
    nodes.NotifyChanged(nullptr);
}

} // namespace

ZEL_VGeom2D* ZEL_VGeom2D::CreateByName(const std::string& name)
{
    return CreateDefaultByName(VGeom2DReaderRegistry(), Utf8ToWide(name));
}

// The block has no fields, but its header must still be written because LoadBaseBlock reads one.
void ZEL_VGeom2D::SaveBaseBlock(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VGeom2D", 1);
}

void ZEL_VGeom2D::LoadBaseBlock(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
}

void ZEL_VGeom2D_Figure::SaveFigureBlocks(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_VGeom2D_Figure", 1);
    archive->WriteFloat(centre.value.x);
    archive->WriteFloat(centre.value.y);
    archive->WriteFloat(centre.value.z);
    SaveBaseBlock(archive);
}

void ZEL_VGeom2D_Figure::LoadFigureBlocks(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    D3DXVECTOR3 c(0.0f, 0.0f, 0.0f);
    archive->ReadFloat(c.x);
    archive->ReadFloat(c.y);
    archive->ReadFloat(c.z);
    centre.Assign(c);
    LoadBaseBlock(archive);
}

void ZEL_VGeom2D_Rect::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VGeom2D_Rect", 1);
    archive->WriteUInt(width.value);
    archive->WriteUInt(height.value);
    SaveFigureBlocks(archive);
}

bool ZEL_VGeom2D_Rect::Load(KR_IOF_Archive& archive, int)
{
    unsigned int w = 0;
    unsigned int h = 0;
    archive->ReadUInt(w);
    archive->ReadUInt(h);
    width.Assign(w);
    height.Assign(h);
    LoadFigureBlocks(archive);
    return true;
}

bool ZEL_VGeom2D_Rect::PointAtUV(float u, float v, D3DXVECTOR3& point) const
{
    const D3DXVECTOR3& c = centre.value;
    // u and v run from 0 to 1 across the rectangle, with 0.5 at the centre: width 200 and u 0.25
    // give x 50 below the centre's. Values outside that range are not clamped and land outside.
    point = D3DXVECTOR3(c.x + static_cast<float>(width.value) * (u - 0.5f),
                        c.y + static_cast<float>(height.value) * (v - 0.5f), c.z);
    return true;
}

bool ZEL_VGeom2D_Rect::Contains(const D3DXVECTOR3& p) const
{
    const D3DXVECTOR3& c = centre.value;
    // Doubling the offset compares it with the full size. The test is strict, so with width 200 a
    // point 100 from the centre is outside, and a rectangle with a zero side contains nothing. z
    // is not looked at.
    return static_cast<float>(width.value) > std::fabs(2.0f * (p.x - c.x)) &&
           static_cast<float>(height.value) > std::fabs(2.0f * (p.y - c.y));
}

bool ZEL_VGeom2D_Curve::PointAtFraction(float t, float offset, D3DXVECTOR3& point, D3DXVECTOR3& direction) const
{
    // Scales the fraction to a distance: 0.25 of a length of 400 asks for 100. Without a curve the
    // length is 0 and PointAt gives its fallback.
    return PointAt(t * Length(), offset, point, direction);
}

// Makes a default shape of the named class and carries over nothing from this one; the handle is
// empty if that class is not a curve shape.
KR_SafePtr<ZEL_VGeom2D_Curve> ZEL_VGeom2D_Curve::ConvertTo(const std::string& className) const
{
    return KR_SafePtr<ZEL_VGeom2D_Curve>(CastMemberOrDestroy<ZEL_VGeom2D_Curve>(CreateByName(className)));
}

float ZEL_VGeom2D_Curve::Length() const
{
    return curve ? curve->Length() : 0.0f;
}

bool ZEL_VGeom2D_Curve::PointAt(float distance, float offset, D3DXVECTOR3& point, D3DXVECTOR3& direction) const
{
    if (!curve) {
        // Both outputs are set even without a curve, so a caller that ignores the result still
        // gets a unit direction.
        point = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        direction = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
        return false;
    }
    return curve->PointAt(distance, offset, point, direction);
}

// Written after the nodes by each node-based shape, so LoadCurveBlocks must run after LoadNodes.
void ZEL_VGeom2D_Curve::SaveCurveBlocks(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_VGeom2D_Curve", 1);
    archive->WriteUInt(extraValue.value);
    SaveBaseBlock(archive);
}

void ZEL_VGeom2D_Curve::LoadCurveBlocks(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    unsigned int extra = 0;
    archive->ReadUInt(extra);
    extraValue.Assign(extra);
    LoadBaseBlock(archive);
}

KR_SafePtr<ZEL_VGeom2D_Curve> ZEL_VGeom2D_NodeDefined::ConvertTo(const std::string& className) const
{
    KR_SafePtr<ZEL_VGeom2D_Curve> converted = ZEL_VGeom2D_Curve::ConvertTo(className);
    // The cast gives null for an empty handle as well as for a shape without nodes, and the new
    // shape is then returned as it is.
    if (auto* target = dynamic_cast<ZEL_VGeom2D_NodeDefined*>(converted.Get())) {
        // The first null from NodeAt ends the copying: with three nodes, indices 0 to 2 are copied
        // and index 3 stops the loop.
        for (int i = 0; DX_BSplinePnt* node = NodeAt(i); ++i)
            target->AddNode(node);
    }
    return converted;
}

void ZEL_VGeom2D_BSpline::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VGeom2D_BSpline", 1);
    WriteSplineNodeRecords(archive, spline.nodes.value);
    SaveCurveBlocks(archive);
}

bool ZEL_VGeom2D_BSpline::Load(KR_IOF_Archive& archive, int)
{
    LoadNodes(archive, spline);
    LoadCurveBlocks(archive);
    return true;
}

DX_BSplinePnt* ZEL_VGeom2D_BSpline::NodeAt(int index) const
{
    return NodeOf(spline.nodes, index);
}

void ZEL_VGeom2D_BSpline::AddNode(const DX_BSplinePnt* node)
{
    if (!node)
        return;
    DX_BSplinePnt* copy = new DX_BSplinePnt(node->value);
    // The constructor takes just the position, so the handles are copied here. This keeps the
    // source's tangents, where AddPoint would derive them from the previous node. It is done
    // before AppendNode, whose notification then finds a complete node.
    copy->nextHandle.Assign(node->nextHandle.value);
    copy->previousHandle.Assign(node->previousHandle.value);
    spline.AppendNode(KR_SafePtr<DX_BSplinePnt>(copy));
}

void ZEL_VGeom2D_Polyline::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VGeom2D_Polyline", 1);
    WriteSplineNodeRecords(archive, polyline.nodes.value);
    SaveCurveBlocks(archive);
}

bool ZEL_VGeom2D_Polyline::Load(KR_IOF_Archive& archive, int)
{
    LoadNodes(archive, polyline);
    LoadCurveBlocks(archive);
    return true;
}

DX_BSplinePnt* ZEL_VGeom2D_Polyline::NodeAt(int index) const
{
    return NodeOf(polyline.nodes, index);
}

// Takes any spline point, so a Bezier node can become a corner here during a conversion.
void ZEL_VGeom2D_Polyline::AddNode(const DX_BSplinePnt* node)
{
    AppendCorner(polyline.nodes, node);
}

void ZEL_VGeom2D_CubicSpline::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_VGeom2D_CubicSpline", 1);
    WriteSplineNodeRecords(archive, spline.nodes.value);
    SaveCurveBlocks(archive);
}

bool ZEL_VGeom2D_CubicSpline::Load(KR_IOF_Archive& archive, int)
{
    // The node records have the same form as the polyline's; the difference lies in how Resample
    // then builds the samples.
    LoadNodes(archive, spline);
    LoadCurveBlocks(archive);
    return true;
}

DX_BSplinePnt* ZEL_VGeom2D_CubicSpline::NodeAt(int index) const
{
    return NodeOf(spline.nodes, index);
}

void ZEL_VGeom2D_CubicSpline::AddNode(const DX_BSplinePnt* node)
{
    AppendCorner(spline.nodes, node);
}
