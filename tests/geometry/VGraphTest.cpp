/*
 * Checks how graphs turn an x into a value, how they are stored and how a parameter holds one. The
 * storage checks compose the expected record by hand, compare it byte for byte with what saving
 * gives, then feed the same bytes to the reader, which picks the class from the leading tag; a
 * derived class's block comes first and its base's blocks follow. A graph without points and a
 * parameter without a graph share one fallback, the value 1, which the checks on evaluation,
 * refused records and empty parameters all lean on.
 */
#include "GeometryTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "geometry/ZEL_VGraph.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

// Writes the count, then x before y for each point. The result is compared byte for byte with
// saved graphs, so this order has to stay the one in which the line graph saves.
void WritePoints(KR_IOF_Archive& a, const std::vector<D3DXVECTOR2>& points)
{
    a->WriteInt(static_cast<int>(points.size()));
    for (const D3DXVECTOR2& p : points) {
        a->WriteFloat(p.x);
        a->WriteFloat(p.y);
    }
}

TEST(VGraph, LineValuesThroughItsPoints)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Between two points the value is interpolated: x 0.75 lies halfway from (0.5, 1) to (1, 0),
    // which gives 0.5. Where two points share an x, the first counts at that x and the second
    // starts the next segment: with y 1 and 3 at x 0.5, x 0.5 gives 1, and x 0.75 lies halfway
    // from 3 to 0, which gives 1.5. Before a step at the very start there is no slope to extend,
    // so x 0.25 gives the first y, 0.2.
    const struct {
        std::vector<D3DXVECTOR2> points;
        float x, y;
    } cases[] = {
        {{{0, 0}, {0.5f, 1}, {1, 0}}, 0.25f, 0.5f},
        {{{0, 0}, {0.5f, 1}, {1, 0}}, 0.5f, 1.0f},
        {{{0, 0}, {0.5f, 1}, {1, 0}}, 1.0f, 0.0f},
        {{{0, 0}, {0.5f, 1}, {1, 0}}, 0.75f, 0.5f},
        {{{0, 0}, {0.5f, 1}, {1, 0}}, 1.01f, 1.0f},   // past the last point: 1, not the last y
        {{{0, 0}, {0.5f, 1}, {1, 0}}, -0.5f, -1.0f},  // before the first point the first segment extrapolates
        {{{0, 0}, {0.5f, 1}, {1, 0}}, nan, 1.0f},
        {{{0.3f, 0.2f}}, 0.3f, 1.0f},                 // one point: the constant 1
        {{{0.3f, 0.2f}}, -4.0f, 1.0f},
        {{}, 0.5f, 1.0f},
        // Points at one x make a step, not a division by zero.
        {{{0.5f, 0.2f}, {0.5f, 0.8f}, {1, 0}}, 0.5f, 0.2f},
        {{{0.5f, 0.2f}, {0.5f, 0.8f}, {1, 0}}, 0.25f, 0.2f},
        {{{0.5f, 0.2f}, {0.5f, 0.8f}, {1, 0}}, 0.75f, 0.4f},
        {{{0, 0}, {0.5f, 1}, {0.5f, 3}, {1, 0}}, 0.5f, 1.0f},
        {{{0, 0}, {0.5f, 1}, {0.5f, 3}, {1, 0}}, 0.75f, 1.5f},
        {{{0, 0.5f}, {0, 0.5f}}, 0.0f, 0.5f},
    };
    for (const auto& c : cases) {
        ZEL_VGraph_Line line;
        line.SetPoints(c.points);
        const float y = line.Value(c.x);
        // A segment of no width could yield infinity or NaN, so that failure is reported on its
        // own ahead of the comparison with the expected y.
        EXPECT_TRUE(std::isfinite(y)) << c.points.size() << " points at " << c.x;
        EXPECT_NEAR(y, c.y, 1e-6f) << c.points.size() << " points at " << c.x;
    }
    ZEL_VGraph_Const one;
    for (float x : {-1e30f, -1.0f, 0.0f, 0.5f, 1.0f, 7.0f, nan})
        EXPECT_EQ(one.Value(x), 1.0f) << x;
}

TEST(VGraph, RecordsRoundTripThroughTheRegistry)
{
    const std::vector<D3DXVECTOR2> points = {{0, 0.1f}, {0.4f, 0.9f}, {1, 0.3f}};
    ZEL_VGraph_Line line;
    line.SetPoints(points);
    // "ZEL_VGraph_Line", 1, count, pairs, "ZEL_VGraph", 1.
    ArchiveWriter lineLayout;
    lineLayout.Archive().WriteBlockHeader(L"ZEL_VGraph_Line", 1);
    WritePoints(lineLayout.Archive(), points);
    lineLayout.Archive().WriteBlockHeader(L"ZEL_VGraph", 1);
    // The bytes composed by hand serve as input for the loading checks below, so a mismatch stops
    // the test here.
    ASSERT_EQ(SaveToBytes(line), lineLayout.Bytes());

    ZEL_VGraph_QBezier bezier;
    bezier.SetPoints(points);
    bezier.controlPoints[0] = D3DXVECTOR2(0, 1);
    bezier.controlPoints[1] = D3DXVECTOR2(0.5f, -2);
    bezier.controlPoints[2] = D3DXVECTOR2(1, 3);
    // "ZEL_VGraph_QBezier", 1, six floats, "ZEL_VGraph_Line", 1, count, pairs, "ZEL_VGraph", 1.
    ArchiveWriter bezierLayout;
    KR_IOF_Archive& b = bezierLayout.Archive();
    b.WriteBlockHeader(L"ZEL_VGraph_QBezier", 1);
    // No count precedes these six floats, as there are three control points: x and y of the first,
    // then of the second, then of the third.
    for (float f : {0.0f, 1.0f, 0.5f, -2.0f, 1.0f, 3.0f})
        b->WriteFloat(f);
    b.WriteBlockHeader(L"ZEL_VGraph_Line", 1);
    WritePoints(b, points);
    b.WriteBlockHeader(L"ZEL_VGraph", 1);
    ASSERT_EQ(SaveToBytes(bezier), bezierLayout.Bytes());

    ZEL_VGraph_Const constant;
    ArchiveWriter constLayout;
    constLayout.Archive().WriteBlockHeader(L"ZEL_VGraph_Const", 1);
    constLayout.Archive().WriteBlockHeader(L"ZEL_VGraph", 1);
    ASSERT_EQ(SaveToBytes(constant), constLayout.Bytes());

    // Starts off non-zero, so the 0 expected below has to come from ReadBack itself.
    std::size_t left = 99;
    EXPECT_NE(dynamic_cast<ZEL_VGraph_Const*>(
                  testsupport::ReadBack<ZEL_VGraph>(constLayout.Bytes(), &KR_IOF_Archive::ReadVGraph, &left).get()),
              nullptr);
    EXPECT_EQ(left, 0u);

    auto lineBack = testsupport::ReadBack<ZEL_VGraph>(lineLayout.Bytes(), &KR_IOF_Archive::ReadVGraph, &left);
    auto* loadedLine = dynamic_cast<ZEL_VGraph_Line*>(lineBack.get());
    ASSERT_NE(loadedLine, nullptr);
    // The cast to the line class would also accept an object of a class derived from it, so the
    // Bezier class is ruled out separately.
    EXPECT_EQ(dynamic_cast<ZEL_VGraph_QBezier*>(loadedLine), nullptr);
    EXPECT_EQ(left, 0u);
    ASSERT_EQ(loadedLine->points.size(), 3u);
    // x 0.2 lies halfway between 0 and 0.4, so the value lies halfway between 0.1 and 0.9.
    EXPECT_FLOAT_EQ(loadedLine->Value(0.2f), 0.5f);

    auto bezierBack = testsupport::ReadBack<ZEL_VGraph>(bezierLayout.Bytes(), &KR_IOF_Archive::ReadVGraph, &left);
    auto* loadedBezier = dynamic_cast<ZEL_VGraph_QBezier*>(bezierBack.get());
    ASSERT_NE(loadedBezier, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_STREQ(loadedBezier->GetClassName(), "ZEL_VGraph_QBezier");
    EXPECT_FLOAT_EQ(loadedBezier->controlPoints[1].y, -2.0f);
    EXPECT_FLOAT_EQ(loadedBezier->controlPoints[2].x, 1.0f);
    // Its values come from the stored points, not from the control points.
    EXPECT_FLOAT_EQ(loadedBezier->Value(0.2f), 0.5f);
    EXPECT_EQ(SaveToBytes(*loadedBezier), bezierLayout.Bytes());

    // Loading replaces the points that were there.
    ArchiveReader again(lineLayout.Bytes());
    ZEL_VGraph_Line filled;
    filled.SetPoints({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
    // Load takes the version as an argument and goes on behind the record head, so the head has to
    // be read from the same archive first.
    filled.Load(again.Archive(), testsupport::ReadRecordHead(again.Archive()).version);
    EXPECT_EQ(filled.points.size(), 3u);
}

// Point counts come from the project: one that the bytes left cannot hold fails the archive and leaves no points.
TEST(VGraph, PointCountsBeyondTheRecordAreRefused)
{
    // Two counts are negative, 4 asks for eight floats where two follow, and 0x7FFFFFFF would
    // overflow an int as soon as it is multiplied by the size of a pair.
    for (int count : {-1, 4, 0x7FFFFFFF, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(count);
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"ZEL_VGraph_Line", 1);
        a->WriteInt(count);
        a->WriteFloat(0.5f);  // one pair only, and no base block
        a->WriteFloat(0.5f);
        ArchiveReader reader(writer.Bytes());
        std::unique_ptr<ZEL_VGraph> graph(reader.Archive().ReadVGraph());
        EXPECT_TRUE(reader.Archive().Failed());
        auto* line = dynamic_cast<ZEL_VGraph_Line*>(graph.get());
        // A failed archive still hands back a graph of the tagged class, which the caller owns.
        // Having no points, it evaluates to 1 instead of using the one pair that was there.
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->points.empty());
        EXPECT_EQ(line->Value(0.5f), 1.0f);
    }
}

TEST(VGraph, CustomGraphStartsConstantAndReadsGraphMembers)
{
    ZEL_CustomGraph graph;
    ZEL_VGraph* first = graph.value.Get();
    ASSERT_NE(dynamic_cast<ZEL_VGraph_Const*>(first), nullptr);
    EXPECT_EQ(graph.undo.snapshot.Get(), first);
    EXPECT_EQ(graph.Value(0.3f), 1.0f);
    ZEL_CustomGraph other;
    EXPECT_NE(other.value.Get(), first) << "each parameter makes its own graph";

    ZEL_VGraph_Line line;
    line.SetPoints({{0, 0}, {1, 2}});
    ArchiveWriter writer;
    line.Save(writer.Archive());
    // The two records stand one behind the other in one stream, and the two loads below take them
    // in that order from the same reader.
    writer.Archive().WriteBlockHeader(L"ZEL_VGraph_Unknown", 1);
    CountingControl watch;
    graph.AddControl(&watch);
    ArchiveReader reader(writer.Bytes());
    graph.Load(reader.Archive());
    EXPECT_EQ(watch.calls, 1) << "a read graph is set through the setter";
    EXPECT_FLOAT_EQ(graph.Value(0.25f), 0.5f);
    ZEL_VGraph* loaded = graph.value.Get();
    // An unknown tag gives no graph: the parameter keeps the one it had.
    graph.Load(reader.Archive());
    EXPECT_EQ(graph.value.Get(), loaded);
    EXPECT_EQ(watch.calls, 1);
    // The control was declared after the graph and is destroyed before it, so it is taken off
    // while both still exist.
    graph.RemoveControl(&watch);

    // A copy shares the graph; saving writes the graph's record.
    ZEL_CustomGraph copy(graph);
    EXPECT_EQ(copy.value.Get(), loaded);
    ArchiveWriter saved;
    copy.Save(saved.Archive());
    EXPECT_EQ(saved.Bytes(), SaveToBytes(line));

    // Without a graph the value is 1 and the record is the constant graph's.
    ZEL_CustomGraph empty;
    empty.Assign(KR_SafePtr<ZEL_VGraph>());
    EXPECT_EQ(empty.Value(0.5f), 1.0f);
    ArchiveWriter emptySaved;
    empty.Save(emptySaved.Archive());
    ZEL_VGraph_Const constant;
    EXPECT_EQ(emptySaved.Bytes(), SaveToBytes(constant));
}

TEST(VGraph, CreateByNameMakesNewDefaultGraphs)
{
    std::unique_ptr<ZEL_VGraph> a(ZEL_VGraph::CreateByName("ZEL_VGraph_Const"));
    // Both graphs are alive at the same time, so different addresses prove two objects; an address
    // freed in between could have been given out again.
    std::unique_ptr<ZEL_VGraph> b(ZEL_VGraph::CreateByName("ZEL_VGraph_Const"));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), b.get());
    std::unique_ptr<ZEL_VGraph> bezier(ZEL_VGraph::CreateByName("ZEL_VGraph_QBezier"));
    ASSERT_NE(dynamic_cast<ZEL_VGraph_QBezier*>(bezier.get()), nullptr);
    EXPECT_EQ(bezier->Value(0.5f), 1.0f) << "a new Bezier graph has no points";
    // The name of the base class makes no graph either: null is the answer for it as for a name
    // that belongs to no graph class.
    EXPECT_EQ(ZEL_VGraph::CreateByName("ZEL_VGraph"), nullptr);
    EXPECT_EQ(ZEL_VGraph::CreateByName("ZEL_VGeom2D_Rect"), nullptr);
}

} // namespace
