/*
 * Checks the figures that random points and directions are drawn from: rectangle, ring sector and
 * band along a spline, and the parameter object that holds one of them. A draw adds its offset to
 * the point the caller passes in, so the tests start from zero when they want the plain result.
 * Ranges are tested with many draws, exact values by seeding rand and repeating the draw. The
 * record tests write the expected byte layout by hand, compare it with what Save produces and read
 * it back through the archive's ReadFigure, which picks the class from the name in the record.
 */
#include "GeometryTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "geometry/ZEL_VFigure.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

constexpr int kDraws = 2000;

// Counts its own destruction in an int that belongs to the test, so the test can see when a list
// deletes the controls it holds. The int must outlive the control.
class DeathCountingControl : public MediaControl {
public:
    explicit DeathCountingControl(int& deaths) : deaths_(deaths) {}
    ~DeathCountingControl() override { ++deaths_; }
    void OnChanged(MediaControl*) override {}

private:
    int& deaths_;
};

bool IsUnit(const D3DXVECTOR3& v)
{
    return std::fabs(D3DXVec3Length(&v) - 1.0f) < 1e-4f;
}

void WriteVector(KR_IOF_Archive& a, const D3DXVECTOR3& v)
{
    a->WriteFloat(v.x);
    a->WriteFloat(v.y);
    a->WriteFloat(v.z);
}

TEST(VFigure, RectanglePointsLieInsideAndPointAwayFromTheOrigin)
{
    // Width 100 and height 50 round (10, 20) give x from 10 - 50 = -40 to 60 and y from 20 - 25 =
    // -5 to 45.
    ZEL_VFigure_Rect rect;
    rect.width.Assign(100u);
    rect.height.Assign(50u);
    rect.centre.Assign(D3DXVECTOR3(10, 20, 0));
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < kDraws; ++i) {
        D3DXVECTOR3 p(0, 0, 0);
        D3DXVECTOR3 d;
        rect.RandomPointAndDirection(p, d, false);
        ASSERT_TRUE(p.x >= -40 && p.x <= 60 && p.y >= -5 && p.y <= 45 && p.z == 0) << p;
        // The direction is measured from the origin, not from the rectangle's centre at (10, 20).
        ASSERT_TRUE(VecNear(d, NormalizeOrZero(p), 1e-5f)) << p << " " << d;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The draws must also come near the borders. The outer 5 units on the left are a twentieth of
    // the width, so 2000 even draws will practically not miss them.
    EXPECT_LT(minX, -35.0f);
    EXPECT_GT(maxX, 55.0f);
    EXPECT_LT(minY, 0.0f);
    EXPECT_GT(maxY, 40.0f);

    // The point operations add to the point they are given.
    D3DXVECTOR3 p(1000, 0, 5);
    rect.RandomPointInside(p);
    EXPECT_TRUE(p.x >= 960 && p.x <= 1060 && p.y >= -5 && p.y <= 45 && p.z == 5) << p;

    // Turned about Y: the point keeps its distance from the origin and the direction stays a unit vector.
    for (int i = 0; i < 200; ++i) {
        D3DXVECTOR3 q(0, 0, 0);
        D3DXVECTOR3 d;
        rect.RandomPointAndDirection(q, d, true);
        ASSERT_TRUE(IsUnit(d)) << d;
        ASSERT_TRUE(VecNear(d, NormalizeOrZero(q), 1e-4f)) << q << " " << d;
        ASSERT_TRUE(q.y >= -5 && q.y <= 45) << q;
    }
}

TEST(VFigure, RectangleOfNoSizeGivesItsCentreAndARandomDirection)
{
    // A new rectangle has zero size and its centre at the origin. The drawn point then gives no
    // direction of its own, so a random unit vector in the XY plane is expected instead of a zero
    // one.
    ZEL_VFigure_Rect rect;
    EXPECT_EQ(rect.width.value, 0u);
    EXPECT_EQ(rect.height.value, 0u);
    bool sawNegativeY = false;
    bool sawPositiveY = false;
    for (int i = 0; i < 200; ++i) {
        D3DXVECTOR3 p(0, 0, 0);
        D3DXVECTOR3 d;
        rect.RandomPointAndDirection(p, d, false);
        ASSERT_TRUE(VecNear(p, {0, 0, 0}, 0)) << p;
        ASSERT_TRUE(IsUnit(d) && d.z == 0.0f) << d;
        sawNegativeY |= d.y < -0.5f;
        sawPositiveY |= d.y > 0.5f;
    }
    EXPECT_TRUE(sawNegativeY && sawPositiveY) << "directions all around";
}

TEST(VFigure, GridCellsAreTheCentresOfTheCells)
{
    ZEL_VFigure_Rect rect;
    rect.width.Assign(100u);
    rect.height.Assign(50u);
    rect.centre.Assign(D3DXVECTOR3(10, 20, 3));
    // The index runs along the columns first, then moves to the next row. Cells are 50 x 25, so
    // cell 0 is at x 10 - 50 + 25 = -15 and y 20 - 25 + 12.5 = 7.5, and cell 1 is one cell width
    // further at x 35.
    const D3DXVECTOR3 expected[] = {{-15, 7.5f, 3}, {35, 7.5f, 3}, {-15, 32.5f, 3}, {35, 32.5f, 3}};
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 out;
        EXPECT_EQ(&rect.GridCell(out, i, 2, 2), &out);
        EXPECT_TRUE(VecNear(out, expected[i], 1e-4f)) << i;
    }

    // Direction 0, spread 90, radii 20..100, 2 x 2: columns at -22.5 and +22.5 degrees, rows at radius 80 and 40
    // (the first row at the outer edge); y is mirrored.
    ZEL_VFigure_Sector sector;
    sector.innerRadius.Assign(20u);
    sector.outerRadius.Assign(100u);
    sector.sector.spread.Assign(90u);
    const float rad = 3.1415927f / 180.0f;
    const struct {
        float degrees, radius;
    } cells[] = {{-22.5f, 80}, {22.5f, 80}, {-22.5f, 40}, {22.5f, 40}};
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 out;
        sector.GridCell(out, i, 2, 2);
        // Cell 0 is at x = cos(-22.5) * 80 = 73.9 and, after mirroring, y = -sin(-22.5) * 80 =
        // 30.6.
        const D3DXVECTOR3 want(std::cos(cells[i].degrees * rad) * cells[i].radius,
                               -std::sin(cells[i].degrees * rad) * cells[i].radius, 0);
        EXPECT_TRUE(VecNear(out, want, 1e-3f)) << i;
    }

    ZEL_VFigure_BSpline spline;
    spline.centre.Assign(D3DXVECTOR3(4, 5, 6));
    D3DXVECTOR3 out;
    spline.GridCell(out, 7, 3, 3);
    EXPECT_TRUE(VecNear(out, {4, 5, 6}, 0));

    // A grid of no rows or columns divides by nothing.
    ZEL_VFigure* figures[] = {&rect, &sector, &spline};
    for (ZEL_VFigure* figure : figures) {
        for (int rows : {0, -2, 1}) {
            for (int columns : {0, -3, 1}) {
                // Index 5 lies outside even the 1 x 1 grid, so the call has to cope with an index
                // out of range as well as with zero or negative counts.
                figure->GridCell(out, 5, rows, columns);
                EXPECT_TRUE(IsFinite(out)) << figure->GetClassName() << " " << rows << " x " << columns;
            }
        }
    }
}

TEST(VFigure, SectorPointsLieWithinTheRingAndTheSpread)
{
    const float rad = 3.1415927f / 180.0f;
    const struct {
        unsigned direction, spread, inner, outer;
        bool turn;
    } cases[] = {
        {90, 0, 0, 100, false}, {0, 60, 50, 100, false}, {200, 360, 70, 70, false},
        {45, 30, 0, 0, false},  {30, 20, 100, 40, false}, {90, 0, 0, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " deg, spread " << c.spread << ", radii " << c.inner
                                        << ".." << c.outer << (c.turn ? ", turned" : ""));
        ZEL_VFigure_Sector sector;
        sector.innerRadius.Assign(c.inner);
        sector.outerRadius.Assign(c.outer);
        sector.sector.SetValue(c.direction);
        sector.sector.spread.Assign(c.spread);
        sector.centre.Assign(D3DXVECTOR3(-5, 5, 0));
        // Radii in either order span the same range: inner 100 and outer 40 allow 40 to 100.
        const float low = c.outer == 0 ? 0.0f : std::fmin(c.inner, c.outer);
        const float high = static_cast<float>(std::max(c.inner, c.outer));
        for (int i = 0; i < 500; ++i) {
            D3DXVECTOR3 p(0, 0, 0);
            D3DXVECTOR3 d;
            sector.RandomPointAndDirection(p, d, c.turn);
            ASSERT_TRUE(IsFinite(p) && IsUnit(d)) << p << " " << d;
            const D3DXVECTOR3 offset = p - D3DXVECTOR3(-5, 5, 0);
            const float rho = D3DXVec3Length(&offset);
            ASSERT_TRUE(rho >= low - 1e-3f && rho <= high + 1e-3f) << rho;
            // With both radii zero the offset is zero and has no direction to compare; d must
            // still be a unit vector, which is checked above.
            if (rho > 0) {
                ASSERT_TRUE(VecNear(offset / rho, d, 1e-4f)) << offset << " " << d;
            }
            // A turn can take the point out of the XY plane in which the angle is measured, so the
            // angle is checked for flat draws only.
            if (!c.turn) {
                // Angles are counted clockwise: the direction's angle is 360 - direction, give or take spread/2.
                const float a = std::atan2(d.y, d.x) / rad;
                // Adding 720 keeps the fmod argument positive, and the step below folds the result
                // into -180 to 180. For direction 0 and an angle of -20: -20 - 360 + 720 = 340,
                // folded to -20, which is within half of a spread of 60.
                float off = std::fmod(a - (360.0f - c.direction) + 720.0f, 360.0f);
                if (off > 180.0f)
                    off -= 360.0f;
                ASSERT_LE(std::fabs(off), c.spread * 0.5f + 1e-2f) << a;
            }
        }
    }

    // Direction 90 with no spread points straight down (270 degrees).
    ZEL_VFigure_Sector down;
    down.outerRadius.Assign(100u);
    down.sector.SetValue(90u);
    D3DXVECTOR3 p(0, 0, 0);
    D3DXVECTOR3 d;
    down.RandomPointAndDirection(p, d, false);
    EXPECT_TRUE(VecNear(d, {0, -1, 0}, 1e-6f)) << d;
    EXPECT_TRUE(std::fabs(p.x) < 1e-4f && p.y <= 0 && p.y >= -100) << p;

    // Inside is the same draw without the turn.
    std::srand(99);
    D3DXVECTOR3 inside(0, 0, 0);
    down.RandomPointInside(inside);
    // The same seed must give exactly the same point, so both calls have to take the same count of
    // random numbers in the same order.
    std::srand(99);
    D3DXVECTOR3 drawn(0, 0, 0);
    down.RandomPointAndDirection(drawn, d, false);
    EXPECT_TRUE(VecNear(inside, drawn, 0));
}

TEST(VFigure, SplineBandFollowsItsPath)
{
    ZEL_VFigure_BSpline band;
    band.path.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
    band.path.AddPoint(D3DXVECTOR3(100, 0, 0), nullptr);
    band.path.Resample();
    // The band width counts to each side of the path, so 10 allows y from -10 to 10.
    band.bandWidth.Assign(10u);
    for (int i = 0; i < kDraws; ++i) {
        D3DXVECTOR3 p(0, 0, 0);
        D3DXVECTOR3 d;
        band.RandomPointAndDirection(p, d, true);
        ASSERT_TRUE(p.x >= -1e-3f && p.x <= 100.001f && p.y >= -10.001f && p.y <= 10.001f && p.z == 0) << p;
        // The direction is the path's tangent, and the turn flag, passed as true here, has no
        // effect on it.
        ASSERT_TRUE(VecNear(d, {1, 0, 0}, 1e-4f)) << d;
    }

    // Paths with no length: no points, one point, points on one spot.
    const std::vector<std::vector<D3DXVECTOR3>> paths = {{}, {{7, 8, 0}}, {{7, 8, 0}, {7, 8, 0}, {7, 8, 0}}};
    for (const auto& points : paths) {
        SCOPED_TRACE(points.size());
        ZEL_VFigure_BSpline figure;
        figure.centre.Assign(D3DXVECTOR3(1, 1, 0));
        figure.bandWidth.Assign(5u);
        for (const D3DXVECTOR3& p : points)
            figure.path.AddPoint(p, nullptr);
        figure.path.Resample();
        for (int i = 0; i < 50; ++i) {
            D3DXVECTOR3 p(0, 0, 0);
            D3DXVECTOR3 d;
            figure.RandomPointAndDirection(p, d, false);
            ASSERT_TRUE(IsFinite(p) && IsUnit(d)) << p << " " << d;
            // With fewer than two points the band width adds nothing: the draw is exactly the
            // centre plus the single point, or the centre alone. Points on one spot are only
            // required to give finite positions and unit directions.
            if (points.size() < 2) {
                const D3DXVECTOR3 along = points.empty() ? D3DXVECTOR3(0, 0, 0) : points[0];
                ASSERT_TRUE(VecNear(p, D3DXVECTOR3(1, 1, 0) + along, 0)) << p;
            }
        }
    }
}

TEST(VFigure, RandomDrawsComeFromRand)
{
    ZEL_VFigure_Rect rect;
    rect.width.Assign(640u);
    rect.height.Assign(480u);
    std::srand(1234);
    // Repeats the two draws the figure makes, x before y. Each is rand() / 32767, scaled by the
    // size and shifted by half of it, so 0 gives x = -320 and 32767 gives x = 320.
    const float r1 = static_cast<float>(std::rand()) / 32767.0f;
    const float r2 = static_cast<float>(std::rand()) / 32767.0f;
    std::srand(1234);
    D3DXVECTOR3 p(0, 0, 0);
    rect.RandomPointInside(p);
    EXPECT_NEAR(p.x, r1 * 640 - 320, 1e-3f);
    EXPECT_NEAR(p.y, r2 * 480 - 240, 1e-3f);
}

TEST(VFigure, RecordsRoundTripThroughTheRegistry)
{
    ZEL_VFigure_Sector sector;
    sector.innerRadius.Assign(10u);
    sector.outerRadius.Assign(90u);
    sector.sector.Assign(30u);
    sector.sector.spread.Assign(45u);
    sector.centre.Assign(D3DXVECTOR3(1, 2, 3));
    // "ZEL_VFigure_Sector", 1, inner, outer, direction, spread, "ZEL_VFigure", 1, x, y, z.
    ArchiveWriter layout;
    KR_IOF_Archive& a = layout.Archive();
    // The derived part comes first, then the base part under its own name, which holds the centre.
    // Changing this order would break the reading of records that are already saved.
    a.WriteBlockHeader(L"ZEL_VFigure_Sector", 1);
    for (unsigned v : {10u, 90u, 30u, 45u})
        a->WriteUInt(v);
    a.WriteBlockHeader(L"ZEL_VFigure", 1);
    WriteVector(a, {1, 2, 3});
    ASSERT_EQ(SaveToBytes(sector), layout.Bytes());

    // A value that a full read does not leave, so the zero checked below must come from ReadBack.
    std::size_t left = 99;
    auto back = testsupport::ReadBack<ZEL_VFigure>(layout.Bytes(), &KR_IOF_Archive::ReadFigure, &left);
    auto* loaded = dynamic_cast<ZEL_VFigure_Sector*>(back.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(loaded->innerRadius.value, 10u);
    EXPECT_EQ(loaded->outerRadius.value, 90u);
    EXPECT_EQ(loaded->sector.value, 30u);
    EXPECT_EQ(loaded->sector.spread.value, 45u);
    EXPECT_TRUE(VecNear(loaded->centre.value, {1, 2, 3}, 0));
    // The direction vectors follow the read direction.
    EXPECT_NEAR(loaded->sector.axisX.x, std::cos(30 * 3.1415927f / 180), 1e-5f);
    // The axis for 30 degrees is (0.866, 0.5) with a positive y: the mirroring seen in the
    // sector's points is not part of the axis.
    EXPECT_NEAR(loaded->sector.axisX.y, std::sin(30 * 3.1415927f / 180), 1e-5f);

    ZEL_VFigure_Rect rect;
    rect.width.Assign(320u);
    rect.height.Assign(200u);
    rect.centre.Assign(D3DXVECTOR3(-1, 0, 4));
    ArchiveWriter rectLayout;
    rectLayout.Archive().WriteBlockHeader(L"ZEL_VFigure_Rect", 1);
    rectLayout.Archive()->WriteUInt(320);
    rectLayout.Archive()->WriteUInt(200);
    rectLayout.Archive().WriteBlockHeader(L"ZEL_VFigure", 1);
    WriteVector(rectLayout.Archive(), {-1, 0, 4});
    ASSERT_EQ(SaveToBytes(rect), rectLayout.Bytes());
    auto rectBack = testsupport::ReadBack<ZEL_VFigure_Rect>(rectLayout.Bytes(), &KR_IOF_Archive::ReadFigure);
    ASSERT_NE(rectBack, nullptr);
    EXPECT_EQ(rectBack->width.value, 320u);
    EXPECT_EQ(rectBack->height.value, 200u);
    EXPECT_TRUE(VecNear(rectBack->centre.value, {-1, 0, 4}, 0));

    ZEL_VFigure_BSpline spline;
    spline.path.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
    spline.path.AddPoint(D3DXVECTOR3(30, 40, 0), nullptr);
    spline.centre.Assign(D3DXVECTOR3(5, 0, 0));
    spline.bandWidth.Assign(9u);
    ArchiveWriter splineLayout;
    KR_IOF_Archive& s = splineLayout.Archive();
    s.WriteBlockHeader(L"ZEL_VFigure_BSpline", 1);
    s->WriteInt(2);
    // The points write their own records, so this layout fixes only what surrounds them: the count
    // in front and the base part behind.
    spline.path.points[0]->Save(s);
    spline.path.points[1]->Save(s);
    s.WriteBlockHeader(L"ZEL_VFigure", 1);
    WriteVector(s, {5, 0, 0});
    ASSERT_EQ(SaveToBytes(spline), splineLayout.Bytes());
    auto splineBack = testsupport::ReadBack<ZEL_VFigure_BSpline>(splineLayout.Bytes(), &KR_IOF_Archive::ReadFigure);
    ASSERT_NE(splineBack, nullptr);
    ASSERT_EQ(splineBack->path.PointCount(), 2);
    // The automatic handle survives the archive: -0.33 * (30, 40) = (-9.9, -13.2). The path length
    // below is sqrt(30 * 30 + 40 * 40) = 50.
    EXPECT_TRUE(VecNear(splineBack->path.points[1]->previousHandle.value, {-9.9f, -13.2f, 0}, 1e-4f));
    EXPECT_NEAR(splineBack->path.length, 50.0f, 1e-2f) << "read paths are resampled";
    EXPECT_EQ(splineBack->bandWidth.value, 0u) << "the band width is not stored";
    EXPECT_EQ(splineBack->path.undo.snapshot.size(), 2u);
}

TEST(VFigure, SplinePointCountsBeyondTheRecordAreRefused)
{
    for (int count : {-1, 1000, 0x7FFFFFFF, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(count);
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"ZEL_VFigure_BSpline", 1);
        a->WriteInt(count);
        DX_BSplinePnt(D3DXVECTOR3(1, 1, 0)).Save(a);
        a.WriteBlockHeader(L"ZEL_VFigure", 1);
        WriteVector(a, {0, 0, 0});
        ArchiveReader reader(writer.Bytes());
        std::unique_ptr<ZEL_VFigure> figure(reader.Archive().ReadFigure());
        // A refused count marks the archive as failed but still yields a figure, with an empty
        // path, and drawing from that figure must work.
        EXPECT_TRUE(reader.Archive().Failed());
        auto* spline = dynamic_cast<ZEL_VFigure_BSpline*>(figure.get());
        ASSERT_NE(spline, nullptr);
        EXPECT_EQ(spline->path.PointCount(), 0);
        D3DXVECTOR3 p(0, 0, 0);
        D3DXVECTOR3 d;
        spline->RandomPointAndDirection(p, d, false);
        EXPECT_TRUE(IsFinite(p) && IsUnit(d));
    }
}

TEST(VFigure, CustomFigureReplacesItsFigure)
{
    ZEL_CustomFigure figure;
    // A new parameter holds a rectangle of no size, and the undo snapshot points to the same
    // object, not to a copy.
    auto* start = dynamic_cast<ZEL_VFigure_Rect*>(figure.value.Get());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->width.value, 0u);
    EXPECT_EQ(figure.undo.snapshot.Get(), start);

    CountingControl watch;
    figure.AddControl(&watch);
    figure.SetRect(640, 480);
    auto* rect = dynamic_cast<ZEL_VFigure_Rect*>(figure.value.Get());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->width.value, 640u);
    EXPECT_EQ(rect->height.value, 480u);
    EXPECT_EQ(watch.calls, 1);

    figure.SetSector(90, 30, 250);
    auto* sector = dynamic_cast<ZEL_VFigure_Sector*>(figure.value.Get());
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(sector->innerRadius.value, 0u);
    EXPECT_EQ(sector->outerRadius.value, 250u);
    EXPECT_EQ(sector->sector.spread.value, 30u);
    EXPECT_EQ(sector->sector.value, 90u);
    EXPECT_NEAR(sector->sector.axisX.y, 1.0f, 1e-6f) << "the direction vectors follow the setter";
    EXPECT_EQ(watch.calls, 2);

    // The current figure again: no notification, but the connection list is emptied all the same.
    int deaths = 0;
    // The list owns these controls: emptying it deletes them, which the counter shows.
    figure.connections.PushBack(new DeathCountingControl(deaths));
    figure.connections.PushBack(new DeathCountingControl(deaths));
    figure.SetFigure(figure.value);
    EXPECT_EQ(watch.calls, 2);
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(figure.connections.empty());

    // A source skips itself.
    CountingControl source;
    figure.AddControl(&source);
    figure.SetFigure(KR_SafePtr<ZEL_VFigure>(new ZEL_VFigure_BSpline()), &source);
    EXPECT_EQ(watch.calls, 3);
    EXPECT_EQ(source.calls, 0);
    figure.RemoveControl(&source);

    // Save and load through the archive; a figure that cannot be read keeps the current one.
    figure.SetSector(10, 20, 30);
    // Two records in a row: a sector, then a header whose class name belongs to no figure. The two
    // loads below take them from one reader, one after the other.
    ArchiveWriter writer;
    figure.Save(writer.Archive());
    writer.Archive().WriteBlockHeader(L"ZEL_VFigure_Unknown", 1);
    ZEL_CustomFigure loaded;
    ZEL_VFigure* before = loaded.value.Get();
    ArchiveReader reader(writer.Bytes());
    loaded.Load(reader.Archive());
    auto* loadedSector = dynamic_cast<ZEL_VFigure_Sector*>(loaded.value.Get());
    ASSERT_NE(loadedSector, nullptr);
    EXPECT_NE(loaded.value.Get(), before);
    EXPECT_EQ(loadedSector->outerRadius.value, 30u);
    ZEL_VFigure* kept = loaded.value.Get();
    loaded.Load(reader.Archive());
    EXPECT_EQ(loaded.value.Get(), kept);

    // A copy shares the figure and starts with its own connection list.
    ZEL_CustomFigure copy(loaded);
    // Both parameters now point to one object, so a change made inside the figure through one is
    // seen through the other.
    EXPECT_EQ(copy.value.Get(), kept);
    EXPECT_TRUE(copy.connections.empty());
    figure.RemoveControl(&watch);
}

} // namespace
