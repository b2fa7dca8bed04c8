/*
 * Checks the binary form of point records by writing them to memory and reading them back. Points
 * save and load themselves through an archive, and the vector readers add a leading count that
 * they must check against the bytes available. The tests look at leftover bytes as well as values,
 * because a record read too short or too long would shift whatever follows it.
 */
#include "GeometryTestSupport.h"

#include "support/MemoryWriteStream.h"

#include "archive/KR_IOF_Archive.h"
#include "geometry/DX_SmartPnt.h"
#include "geometry/PointRecords.h"

#include <vector>

namespace {

using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

void WriteVector(KR_IOF_Archive& archive, const D3DXVECTOR3& v)
{
    archive->WriteFloat(v.x);
    archive->WriteFloat(v.y);
    archive->WriteFloat(v.z);
}

TEST(PointRecords, SplinePointRoundTrip)
{
    DX_BSplinePnt point(D3DXVECTOR3(1, 2, 3));
    point.nextHandle.SetValue(D3DXVECTOR3(4, 5, 6));
    point.previousHandle.SetValue(D3DXVECTOR3(-7, -8, -9));
    ArchiveWriter writer;
    point.Save(writer.Archive());
    // The size constant has to match what Save writes, for it describes the record's length apart
    // from the code that writes it.
    ASSERT_EQ(writer.Bytes().size(), kSplinePntRecordBytes);

    ArchiveReader reader(writer.Bytes());
    DX_BSplinePnt loaded;
    EXPECT_TRUE(loaded.Load(reader.Archive()));
    EXPECT_FALSE(reader.Archive().Failed());
    EXPECT_EQ(reader.BytesLeft(), 0u);
    EXPECT_TRUE(VecNear(loaded.value, {1, 2, 3}, 0));
    // Loading also resets the undo snapshot, so the loaded position is the state that undo starts
    // from.
    EXPECT_TRUE(VecNear(loaded.undo.snapshot, {1, 2, 3}, 0));
    EXPECT_TRUE(VecNear(loaded.nextHandle.value, {4, 5, 6}, 0));
    EXPECT_TRUE(VecNear(loaded.previousHandle.value, {-7, -8, -9}, 0));

    // The record: version 1, the position, the handle of the segment leaving the point, then the one arriving.
    ArchiveReader raw(writer.Bytes());
    int version = 0;
    raw.Archive()->ReadInt(version);
    EXPECT_EQ(version, 1);
    const float expected[9] = {1, 2, 3, 4, 5, 6, -7, -8, -9};
    for (float value : expected) {
        float read = 0;
        raw.Archive()->ReadFloat(read);
        EXPECT_EQ(read, value);
    }
}

TEST(PointRecords, CameraPointVersions)
{
    // Versions 1 and 2 store a zoom after the travel time. Versions 0 and -1 have none, so the
    // point must keep its default of 100 and read nothing further.
    const struct {
        int version;
        bool withZoom;
        unsigned int zoom;
    } cases[] = {{1, true, 250}, {2, true, 40}, {0, false, 100}, {-1, false, 100}};
    for (const auto& c : cases) {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a->WriteInt(c.version);
        WriteVector(a, {1, 2, 3});
        a->WriteFloat(2.5f);
        if (c.withZoom)
            a->WriteUInt(c.zoom);
        // If Load took the zoom when it was absent, or skipped it when present, this marker would
        // not be the next value read.
        a->WriteInt(0x5A5A); // what follows the record
        ArchiveReader reader(writer.Bytes());
        DX_CamPathPnt point;
        point.Load(reader.Archive());
        int after = 0;
        reader.Archive()->ReadInt(after);
        EXPECT_EQ(after, 0x5A5A) << c.version;
        EXPECT_TRUE(VecNear(point.value, {1, 2, 3}, 0)) << c.version;
        EXPECT_EQ(point.travelTime.value, 2.5f) << c.version;
        EXPECT_EQ(point.zoomPercent.value, c.zoom) << c.version;
    }

    DX_CamPathPnt saved(D3DXVECTOR3(4, 5, 6));
    saved.travelTime.SetValue(1.25f);
    saved.zoomPercent.SetValue(70u);
    ArchiveWriter writer;
    saved.Save(writer.Archive());
    ArchiveReader reader(writer.Bytes());
    DX_CamPathPnt loaded;
    loaded.Load(reader.Archive());
    EXPECT_EQ(reader.BytesLeft(), 0u);
    EXPECT_TRUE(VecNear(loaded.value, {4, 5, 6}, 0));
    EXPECT_EQ(loaded.travelTime.value, 1.25f);
    EXPECT_EQ(loaded.zoomPercent.value, 70u);
}

TEST(PointRecords, PointVectorsRoundTrip)
{
    std::vector<KR_SafePtr<DX_SmartPnt>> plain;
    for (int i = 0; i < 3; ++i)
        plain.push_back(KR_SafePtr<DX_SmartPnt>(new DX_SmartPnt(D3DXVECTOR3(i, 2.0f * i, -1.0f * i))));
    ArchiveWriter writer;
    WritePointVector(writer.Archive(), plain);
    // The block is a 4-byte count followed by the records.
    ASSERT_EQ(writer.Bytes().size(), 4 + 3 * kSmartPntRecordBytes);

    std::vector<KR_SafePtr<DX_SmartPnt>> read;
    // The vector starts with an entry to show that reading replaces the contents instead of
    // appending. The second reference, old, lets the test see that entry released: its use count
    // falls to 1.
    read.push_back(KR_SafePtr<DX_SmartPnt>(new DX_SmartPnt()));
    KR_SafePtr<DX_SmartPnt> old = read[0];
    ArchiveReader reader(writer.Bytes());
    ReadSafePtrVector(reader.Archive(), read);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(old.UseCount(), 1); // released by the read
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(VecNear(read[i]->value, plain[i]->value, 0)) << i;

    std::vector<KR_SafePtr<DX_BSplinePnt>> spline;
    for (int i = 0; i < 2; ++i) {
        KR_SafePtr<DX_BSplinePnt> p(new DX_BSplinePnt(D3DXVECTOR3(i, 0, 0)));
        p->nextHandle.SetValue(D3DXVECTOR3(0, 1.0f + i, 0));
        spline.push_back(p);
    }
    ArchiveWriter splineWriter;
    // The block is put together by hand, count first and then each record, so the readers are
    // tested against the layout itself.
    splineWriter.Archive()->WriteInt(2);
    for (const auto& p : spline)
        p->Save(splineWriter.Archive());

    std::vector<KR_SafePtr<DX_BSplinePnt>> splineRead;
    ArchiveReader splineReader(splineWriter.Bytes());
    ReadSplinePoints(splineReader.Archive(), splineRead);
    ASSERT_EQ(splineRead.size(), 2u);
    EXPECT_TRUE(VecNear(splineRead[1]->nextHandle.value, {0, 2, 0}, 0));

    std::vector<KR_SafePtr<ZEL_CornerBSplinePnt>> corners;
    // Corner points are read from the same bytes as spline points. No bytes may remain, which
    // shows that the handles are consumed along with the positions.
    ArchiveReader cornerReader(splineWriter.Bytes());
    ReadCornerPoints(cornerReader.Archive(), corners);
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_TRUE(VecNear(corners[1]->value, {1, 0, 0}, 0));
    EXPECT_EQ(cornerReader.BytesLeft(), 0u);
}

// A stored count that the bytes cannot hold reads nothing and fails the archive instead of allocating for it.
TEST(PointRecords, CountsBeyondTheBlockFailTheRead)
{
    // The count is wrong in three ways: below zero, far beyond the data, and 3 with only 2 records
    // present. The last needs an exact size check, since a rough upper limit would let it through.
    const struct {
        const char* name;
        int count;
        int recordsPresent;
    } cases[] = {{"negative", -1, 0}, {"huge", 0x7fffffff, 1}, {"one too many", 3, 2}};
    for (const auto& c : cases) {
        ArchiveWriter writer;
        writer.Archive()->WriteInt(c.count);
        for (int i = 0; i < c.recordsPresent; ++i)
            DX_BSplinePnt(D3DXVECTOR3(1, 1, 1)).Save(writer.Archive());

        ExpectReturnsWithin(std::chrono::seconds(5), c.name, [&] {
            std::vector<KR_SafePtr<DX_BSplinePnt>> spline;
            // An existing entry shows that a failed read empties the vector rather than leaving
            // old points in it.
            spline.push_back(KR_SafePtr<DX_BSplinePnt>(new DX_BSplinePnt()));
            ArchiveReader reader(writer.Bytes());
            ReadSplinePoints(reader.Archive(), spline);
            EXPECT_TRUE(reader.Archive().Failed()) << c.name;
            EXPECT_TRUE(spline.empty()) << c.name;

            std::vector<KR_SafePtr<DX_SmartPnt>> plain;
            ArchiveReader plainReader(writer.Bytes());
            ReadSafePtrVector(plainReader.Archive(), plain);
            // The bytes hold spline records, which carry two handles besides the position. Three
            // plain records may therefore fit where two spline records lie, so only the negative
            // and the huge count are required to fail here.
            if (c.count < 0 || c.count > 1000) {
                EXPECT_TRUE(plainReader.Archive().Failed()) << c.name;
                EXPECT_TRUE(plain.empty()) << c.name;
            }
        });
    }
}

} // namespace
