/*
 * Checks the 2D shapes that are made by class name, namely rectangle, B-spline, polyline and cubic
 * spline, plus ZEL_SmartGeom, the parameter that holds one. A curve is typically built with
 * CreateByName, filled with nodes through its curve member, saved, compared with a byte layout
 * written by hand, and read back through the archive's ReadVGeom2D. Loading resamples a curve at
 * once, whereas a converted curve has no samples until Resample is called. Curves without length
 * and node counts that the record cannot hold are run as well, since both can come in with a
 * project.
 */
#include "GeometryTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "geometry/ZEL_VGeom2D.h"

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

// The caller owns the result. A name that gives no shape ends as a null pointer, so the tests
// check it before use.
template <class T>
std::unique_ptr<T> Create(const char* name)
{
    return std::unique_ptr<T>(CastMemberOrDestroy<T>(ZEL_VGeom2D::CreateByName(name)));
}

void AddNodes(ZEL_Curve& curve, const std::vector<D3DXVECTOR3>& points)
{
    for (const D3DXVECTOR3& p : points)
        curve.AddPoint(p, nullptr);
}

void WriteVector(KR_IOF_Archive& a, const D3DXVECTOR3& v)
{
    a->WriteFloat(v.x);
    a->WriteFloat(v.y);
    a->WriteFloat(v.z);
}

TEST(VGeom2D, RectanglePointsAndInsideTest)
{
    ZEL_VGeom2D_Rect rect;
    EXPECT_EQ(rect.width.value, 600u);
    EXPECT_EQ(rect.height.value, 400u);
    // The point is the centre plus (u - 0.5) * width and (v - 0.5) * height. Values outside 0 to 1
    // are not clamped: u = 1.5 gives 1.0 * 600 = 600 and v = -0.5 gives -1.0 * 400 = -400.
    const struct {
        float u, v;
        D3DXVECTOR3 point;
    } points[] = {{0, 0, {-300, -200, 0}}, {1, 1, {300, 200, 0}}, {0.5f, 0.5f, {0, 0, 0}}, {1.5f, -0.5f, {600, -400, 0}}};
    for (const auto& c : points) {
        D3DXVECTOR3 p;
        EXPECT_TRUE(rect.PointAtUV(c.u, c.v, p));
        EXPECT_TRUE(VecNear(p, c.point, 1e-4f)) << c.u << ", " << c.v;
    }
    // The border counts as outside, as (300, 0) and (0, -200) show. z is ignored, so a point a
    // million units away along z is still inside.
    const struct {
        D3DXVECTOR3 point;
        bool inside;
    } inside[] = {{{299, 0, 0}, true},      {{300, 0, 0}, false},    {{-299.9f, 199.9f, 0}, true},
                  {{0, -200, 0}, false},    {{0, 0, 1e6f}, true},    {{0, 201, 0}, false}};
    for (const auto& c : inside)
        EXPECT_EQ(rect.Contains(c.point), c.inside) << c.point;

    // A rectangle of no size at (5, 6, 7): every (u, v) is its centre and nothing is inside, not even the centre.
    rect.width.Assign(0u);
    rect.height.Assign(0u);
    rect.centre.Assign(D3DXVECTOR3(5, 6, 7));
    D3DXVECTOR3 p;
    rect.PointAtUV(0.25f, 0.75f, p);
    EXPECT_TRUE(VecNear(p, {5, 6, 7}, 0));
    // Follows from the excluded border: with half sizes of 0 no point lies strictly between the
    // edges.
    EXPECT_FALSE(rect.Contains({5, 6, 7}));
}

TEST(VGeom2D, RecordsRoundTripThroughTheRegistry)
{
    ZEL_VGeom2D_Rect rect;
    rect.width.Assign(12u);
    rect.height.Assign(34u);
    rect.centre.Assign(D3DXVECTOR3(1.5f, -2.5f, 3.0f));
    // "ZEL_VGeom2D_Rect", 1, width, height, "ZEL_VGeom2D_Figure", 1, x, y, z, "ZEL_VGeom2D", 1.
    ArchiveWriter expected;
    // One block for each of three class levels, from the most derived down to the base. The centre
    // belongs to the middle one, ZEL_VGeom2D_Figure.
    expected.Archive().WriteBlockHeader(L"ZEL_VGeom2D_Rect", 1);
    expected.Archive()->WriteUInt(12);
    expected.Archive()->WriteUInt(34);
    expected.Archive().WriteBlockHeader(L"ZEL_VGeom2D_Figure", 1);
    WriteVector(expected.Archive(), {1.5f, -2.5f, 3.0f});
    expected.Archive().WriteBlockHeader(L"ZEL_VGeom2D", 1);
    ASSERT_EQ(SaveToBytes(rect), expected.Bytes());

    std::size_t left = 99;
    auto back = testsupport::ReadBack<ZEL_VGeom2D>(expected.Bytes(), &KR_IOF_Archive::ReadVGeom2D, &left);
    auto* rectBack = dynamic_cast<ZEL_VGeom2D_Rect*>(back.get());
    ASSERT_NE(rectBack, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(rectBack->width.value, 12u);
    EXPECT_EQ(rectBack->height.value, 34u);
    EXPECT_TRUE(VecNear(rectBack->centre.value, {1.5f, -2.5f, 3.0f}, 0));
    // The undo snapshot must hold the loaded centre, not the one the shape was created with.
    EXPECT_TRUE(VecNear(rectBack->centre.undo.snapshot, {1.5f, -2.5f, 3.0f}, 0));

    const std::vector<D3DXVECTOR3> zigzag = {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 10, 0}};
    for (const char* name : {"ZEL_VGeom2D_BSpline", "ZEL_VGeom2D_Polyline", "ZEL_VGeom2D_CubicSpline"}) {
        SCOPED_TRACE(name);
        auto curve = Create<ZEL_VGeom2D_NodeDefined>(name);
        ASSERT_NE(curve, nullptr);
        EXPECT_STREQ(curve->GetClassName(), name);
        AddNodes(*curve->curve, zigzag);
        // Replaces the automatic handle, which would be 0.33 * (10, -10) = (3.3, -3.3). Finding
        // (1, 2, 3) again after the load shows that stored handles are kept and not worked out
        // anew from the neighbours.
        curve->NodeAt(1)->nextHandle.Assign(D3DXVECTOR3(1, 2, 3));
        curve->extraValue.Assign(77u);
        const std::vector<unsigned char> bytes = SaveToBytes(*curve);
        // Tag, 1, count, the spline-point records, "ZEL_VGeom2D_Curve", 1, extraValue, "ZEL_VGeom2D", 1.
        ArchiveWriter layout;
        KR_IOF_Archive& a = layout.Archive();
        a.WriteBlockHeader(std::wstring(name, name + std::strlen(name)).c_str(), 1);
        a->WriteInt(4);
        for (int i = 0; i < 4; ++i)
            curve->NodeAt(i)->Save(a);
        // The block after the nodes is that of ZEL_VGeom2D_Curve; ZEL_VGeom2D_NodeDefined has no
        // block of its own in the record.
        a.WriteBlockHeader(L"ZEL_VGeom2D_Curve", 1);
        a->WriteUInt(77);
        a.WriteBlockHeader(L"ZEL_VGeom2D", 1);
        ASSERT_EQ(bytes, layout.Bytes());

        auto back = testsupport::ReadBack<ZEL_VGeom2D>(bytes, &KR_IOF_Archive::ReadVGeom2D, &left);
        auto* loaded = dynamic_cast<ZEL_VGeom2D_NodeDefined*>(back.get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->GetClassName(), name);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(loaded->extraValue.value, 77u);
        ASSERT_EQ(loaded->curve->PointCount(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(VecNear(loaded->NodeAt(i)->value, zigzag[i], 0));
            EXPECT_TRUE(VecNear(loaded->NodeAt(i)->previousHandle.value, curve->NodeAt(i)->previousHandle.value, 0));
        }
        EXPECT_TRUE(VecNear(loaded->NodeAt(1)->nextHandle.value, {1, 2, 3}, 0));
        // Loading resamples at once: the loaded curve has the source's geometry after its resample.
        curve->curve->Resample();
        EXPECT_FALSE(loaded->curve->samples.empty());
        EXPECT_EQ(loaded->curve->samples.size(), curve->curve->samples.size());
        EXPECT_NEAR(loaded->Length(), curve->Length(), 1e-3f);
        // Saving the loaded curve gives the same bytes, so one pass through the archive neither
        // loses nor changes stored data.
        EXPECT_EQ(SaveToBytes(*loaded), bytes);
    }
}

TEST(VGeom2D, NodeKindsOfLoadedAndConvertedCurves)
{
    auto polyline = Create<ZEL_VGeom2D_Polyline>("ZEL_VGeom2D_Polyline");
    AddNodes(polyline->polyline, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    polyline->polyline.Resample();
    auto loaded = testsupport::ReadBack<ZEL_VGeom2D>(SaveToBytes(*polyline), &KR_IOF_Archive::ReadVGeom2D);
    auto* loadedPolyline = dynamic_cast<ZEL_VGeom2D_Polyline*>(loaded.get());
    ASSERT_NE(loadedPolyline, nullptr);
    // The kind of curve decides the node class: a loaded polyline has corner nodes, and the
    // conversions below switch to plain nodes for the B-spline and back to corner nodes for the
    // cubic spline.
    EXPECT_NE(dynamic_cast<ZEL_CornerBSplinePnt*>(loadedPolyline->NodeAt(2)), nullptr);
    EXPECT_EQ(loadedPolyline->polyline.nodes.undo.snapshot.size(), 3u) << "the node list's snapshot follows the load";

    KR_SafePtr<ZEL_VGeom2D_Curve> converted = polyline->ConvertTo("ZEL_VGeom2D_BSpline");
    auto* bspline = dynamic_cast<ZEL_VGeom2D_BSpline*>(converted.Get());
    ASSERT_NE(bspline, nullptr);
    ASSERT_EQ(bspline->spline.PointCount(), 3);
    EXPECT_TRUE(bspline->spline.samples.empty()) << "a converted curve is not resampled";
    for (int i = 0; i < 3; ++i) {
        DX_BSplinePnt* node = bspline->NodeAt(i);
        EXPECT_EQ(dynamic_cast<ZEL_CornerBSplinePnt*>(node), nullptr) << "B-spline nodes are plain spline points";
        EXPECT_NE(node, polyline->NodeAt(i)) << "the nodes are copies";
        EXPECT_TRUE(VecNear(node->value, polyline->NodeAt(i)->value, 0));
        EXPECT_TRUE(VecNear(node->nextHandle.value, polyline->NodeAt(i)->nextHandle.value, 0));
        EXPECT_TRUE(VecNear(node->previousHandle.value, polyline->NodeAt(i)->previousHandle.value, 0));
    }
    bspline->spline.Resample();
    EXPECT_GT(bspline->Length(), 0.0f);

    KR_SafePtr<ZEL_VGeom2D_Curve> back = converted->ConvertTo("ZEL_VGeom2D_CubicSpline");
    auto* cubic = dynamic_cast<ZEL_VGeom2D_CubicSpline*>(back.Get());
    ASSERT_NE(cubic, nullptr);
    EXPECT_EQ(cubic->spline.PointCount(), 3);
    EXPECT_NE(dynamic_cast<ZEL_CornerBSplinePnt*>(cubic->NodeAt(0)), nullptr);

    for (const char* other : {"ZEL_VGeom2D_Rect", "ZEL_VGeom2D_Curve", "NoSuchCurve", ""}) {
        // A name that does not stand for a concrete curve gives a pointer with a box but no
        // object. Callers must test Get(), since HasBox() is true here as well.
        KR_SafePtr<ZEL_VGeom2D_Curve> none = polyline->ConvertTo(other);
        EXPECT_TRUE(none.HasBox()) << other;
        EXPECT_EQ(none.Get(), nullptr) << other;
    }

    // An index equal to the node count gives null, while a negative index throws, so the two kinds
    // of bad index need different handling.
    EXPECT_EQ(polyline->NodeAt(3), nullptr);
    try {
        polyline->NodeAt(-1);
        ADD_FAILURE() << "a negative index must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    CountingControl watch;
    polyline->polyline.nodes.AddControl(&watch);
    // A null node is ignored without waking the watchers; a real one notifies the node list's
    // watchers once.
    polyline->AddNode(nullptr);
    EXPECT_EQ(polyline->polyline.PointCount(), 3);
    EXPECT_EQ(watch.calls, 0);
    DX_BSplinePnt extra(D3DXVECTOR3(4, 5, 0));
    polyline->AddNode(&extra);
    EXPECT_EQ(polyline->polyline.PointCount(), 4);
    EXPECT_EQ(watch.calls, 1);
    polyline->polyline.nodes.RemoveControl(&watch);
}

TEST(VGeom2D, CurvePointsAtFractions)
{
    ZEL_VGeom2D_BSpline line;
    for (const D3DXVECTOR3& p : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(100, 0, 0)})
        line.spline.AppendNode(KR_SafePtr<DX_BSplinePnt>(new DX_BSplinePnt(p)));
    line.spline.Resample();
    EXPECT_NEAR(line.Length(), 100.0f, 1e-3f);
    // Offset 10 at t = 0.25 gives (25, -10): a positive offset goes to the right of the direction
    // of travel. A t outside 0 to 1 gives the nearer end and a false result: -0.5 gives (0, 0) and
    // 1.5 gives (100, 0).
    const struct {
        float t, offset;
        bool inside;
        D3DXVECTOR3 point;
    } cases[] = {
        {0.5f, 0, true, {50, 0, 0}},  {0, 0, true, {0, 0, 0}},        {1, 0, true, {100, 0, 0}},
        {0.25f, 10, true, {25, -10, 0}}, {-0.5f, 0, false, {0, 0, 0}}, {1.5f, 0, false, {100, 0, 0}},
    };
    for (const auto& c : cases) {
        // Start values that no case expects, so a point left unwritten is noticed, also when the
        // call returns false.
        D3DXVECTOR3 p(9, 9, 9);
        D3DXVECTOR3 d(9, 9, 9);
        EXPECT_EQ(line.PointAtFraction(c.t, c.offset, p, d), c.inside) << c.t;
        EXPECT_TRUE(VecNear(p, c.point, 1e-3f)) << c.t;
    }
}

// Curves without nodes, with one node or with nodes on one spot have no length and no direction: every point
// query must come back, with finite values.
TEST(VGeom2D, DegenerateCurvesGiveFinitePoints)
{
    // From no nodes to four on one spot. Two or more coinciding nodes make segments of length
    // zero, where a walk by distance might not end and a division by the length would give no
    // finite value.
    const std::vector<std::vector<D3DXVECTOR3>> nodeSets = {
        {}, {{5, 5, 0}}, {{5, 5, 0}, {5, 5, 0}}, {{5, 5, 0}, {5, 5, 0}, {5, 5, 0}, {5, 5, 0}}};
    for (const char* name : {"ZEL_VGeom2D_BSpline", "ZEL_VGeom2D_Polyline", "ZEL_VGeom2D_CubicSpline"}) {
        for (const auto& nodes : nodeSets) {
            SCOPED_TRACE(std::string(name) + " with " + std::to_string(nodes.size()) + " nodes");
            auto curve = Create<ZEL_VGeom2D_Curve>(name);
            AddNodes(*curve->curve, nodes);
            // Through the archive, as a project gives them.
            auto loaded = testsupport::ReadBack<ZEL_VGeom2D>(SaveToBytes(*curve), &KR_IOF_Archive::ReadVGeom2D);
            auto* c = dynamic_cast<ZEL_VGeom2D_Curve*>(loaded.get());
            ASSERT_NE(c, nullptr);
            EXPECT_NEAR(c->Length(), 0.0f, 1e-3f);
            ExpectReturnsWithin(std::chrono::seconds(5), "point queries", [&] {
                // Covers both ends, the middle and values beyond the ends. For PointAt the same t
                // becomes a distance of -10 to 20 along a curve of length 0.
                for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f}) {
                    D3DXVECTOR3 p;
                    D3DXVECTOR3 d;
                    c->PointAtFraction(t, 3.0f, p, d);
                    EXPECT_TRUE(IsFinite(p) && IsFinite(d)) << t << ": " << p << " " << d;
                    c->PointAt(t * 10.0f, 0.0f, p, d);
                    EXPECT_TRUE(IsFinite(p) && IsFinite(d)) << t << ": " << p << " " << d;
                }
            });
        }
    }
}

// Node counts come from the project: one that the bytes left cannot hold fails the archive before anything is
// allocated, and the curve is left empty.
TEST(VGeom2D, NodeCountsBeyondTheRecordAreRefused)
{
    // Negative counts and counts far above the one record that follows, up to both ends of the int
    // range.
    for (int count : {-1, 1000, 0x7FFFFFFF, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(count);
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"ZEL_VGeom2D_Polyline", 1);
        a->WriteInt(count);
        DX_BSplinePnt(D3DXVECTOR3(1, 1, 0)).Save(a);  // one record only
        a.WriteBlockHeader(L"ZEL_VGeom2D_Curve", 1);
        a->WriteUInt(0);
        a.WriteBlockHeader(L"ZEL_VGeom2D", 1);
        ArchiveReader reader(writer.Bytes());
        std::unique_ptr<ZEL_VGeom2D> shape(reader.Archive().ReadVGeom2D());
        EXPECT_TRUE(reader.Archive().Failed());
        auto* polyline = dynamic_cast<ZEL_VGeom2D_Polyline*>(shape.get());
        // The shape still comes back after the refusal and must stay usable, as an empty curve
        // with a finite length.
        ASSERT_NE(polyline, nullptr);
        EXPECT_EQ(polyline->polyline.PointCount(), 0);
        EXPECT_TRUE(IsFinite(D3DXVECTOR3(polyline->Length(), 0, 0)));
    }
}

TEST(VGeom2D, SmartGeomDefaultsLoadsAndKeepsItsKind)
{
    ZEL_SmartGeom<ZEL_VGeom2D_Figure> figure;
    ZEL_SmartGeom<ZEL_VGeom2D_Curve> curve;
    // Empty at first: the value has its box but holds no shape until SetDefault or Load.
    EXPECT_TRUE(figure.value.HasBox());
    EXPECT_EQ(figure.value.Get(), nullptr);

    CountingControl figureWatch;
    CountingControl curveWatch;
    figure.AddControl(&figureWatch);
    curve.AddControl(&curveWatch);
    // The type argument picks the default: a rectangle for figures, a B-spline for curves. Unlike
    // a load, this notifies the watchers.
    figure.SetDefault();
    curve.SetDefault();
    EXPECT_NE(dynamic_cast<ZEL_VGeom2D_Rect*>(figure.value.Get()), nullptr);
    EXPECT_NE(dynamic_cast<ZEL_VGeom2D_BSpline*>(curve.value.Get()), nullptr);
    EXPECT_EQ(figureWatch.calls, 1);
    EXPECT_EQ(curveWatch.calls, 1);
    EXPECT_EQ(figure.undo.snapshot.Get(), figure.value.Get());

    // Loading stores without notification; the undo snapshot shares the shape.
    ZEL_VGeom2D_Rect rect;
    rect.width.Assign(8u);
    ZEL_VGeom2D_BSpline spline;
    AddNodes(spline.spline, {{0, 0, 0}, {10, 0, 0}});
    // The order matters: figure reads the rectangle and then the first spline, curve reads the
    // second spline, and the number at the end shows that the reader stands right behind the last
    // record.
    ArchiveWriter writer;
    rect.Save(writer.Archive());
    spline.Save(writer.Archive());
    spline.Save(writer.Archive());
    writer.Archive()->WriteInt(0x5A5A);
    ArchiveReader reader(writer.Bytes());
    figure.Load(reader.Archive());
    auto* loadedRect = dynamic_cast<ZEL_VGeom2D_Rect*>(figure.value.Get());
    ASSERT_NE(loadedRect, nullptr);
    EXPECT_EQ(loadedRect->width.value, 8u);
    EXPECT_EQ(figure.undo.snapshot.Get(), loadedRect);
    // A curve where a figure is expected: the record is read whole and the value is left empty.
    figure.Load(reader.Archive());
    EXPECT_TRUE(figure.value.HasBox());
    EXPECT_EQ(figure.value.Get(), nullptr);
    curve.Load(reader.Archive());
    auto* loadedCurve = dynamic_cast<ZEL_VGeom2D_BSpline*>(curve.value.Get());
    ASSERT_NE(loadedCurve, nullptr);
    // The source spline was saved without a call to Resample here; the loaded curve has its length
    // of 10 without one too, because loading resamples.
    EXPECT_NEAR(loadedCurve->Length(), 10.0f, 1e-3f);
    int tail = 0;
    reader.Archive()->ReadInt(tail);
    EXPECT_EQ(tail, 0x5A5A);
    EXPECT_FALSE(reader.Archive().Failed());
    // Still 1 from SetDefault: the three loads notified nobody.
    EXPECT_EQ(figureWatch.calls, 1);
    EXPECT_EQ(curveWatch.calls, 1);

    // Saving the parameter writes its shape's record; an empty value is written as the default shape.
    ArchiveWriter saved;
    curve.Save(saved.Archive());
    // figure has been empty since the load of the wrong kind, so this writes a default rectangle,
    // which is read back below with width 600.
    figure.Save(saved.Archive());
    EXPECT_EQ(std::vector<unsigned char>(saved.Bytes().begin(), saved.Bytes().begin() + SaveToBytes(spline).size()),
              SaveToBytes(spline));
    ArchiveReader savedReader(saved.Bytes());
    ZEL_SmartGeom<ZEL_VGeom2D_Curve> curveBack;
    ZEL_SmartGeom<ZEL_VGeom2D_Figure> figureBack;
    curveBack.Load(savedReader.Archive());
    figureBack.Load(savedReader.Archive());
    EXPECT_NE(dynamic_cast<ZEL_VGeom2D_BSpline*>(curveBack.value.Get()), nullptr);
    auto* defaultRect = dynamic_cast<ZEL_VGeom2D_Rect*>(figureBack.value.Get());
    ASSERT_NE(defaultRect, nullptr);
    EXPECT_EQ(defaultRect->width.value, 600u);
    EXPECT_EQ(savedReader.BytesLeft(), 0u);

    figure.RemoveControl(&figureWatch);
    curve.RemoveControl(&curveWatch);
}

TEST(VGeom2D, CreateByNameMakesNewDefaultShapes)
{
    auto a = Create<ZEL_VGeom2D>("ZEL_VGeom2D_Rect");
    auto b = Create<ZEL_VGeom2D>("ZEL_VGeom2D_Rect");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), b.get());
    // The name of the base class creates nothing, and names are matched with regard to case.
    EXPECT_EQ(Create<ZEL_VGeom2D>("ZEL_VGeom2D"), nullptr);
    EXPECT_EQ(Create<ZEL_VGeom2D>("zel_vgeom2d_rect"), nullptr);
    auto spline = Create<ZEL_VGeom2D_BSpline>("ZEL_VGeom2D_BSpline");
    ASSERT_NE(spline, nullptr);
    // The base's curve pointer refers to the typed member, so nodes added through either one end
    // up in the same curve.
    EXPECT_EQ(spline->curve, &spline->spline);
    EXPECT_EQ(spline->extraValue.value, 0u);
}

} // namespace
