/*
 * These tests pin down how a sprite layer keeps its place in the picture, steps its clock, draws
 * random points and stores its view record. A layer's place is held as fractions of the design
 * size and mirrored as whole-pixel edges: SyncEdges goes from fractions to edges, and SetValue on
 * an edge goes back through a callback. The design size comes from the document current at that
 * moment, so a DesignDocument has to exist before the layer or clone that is measured against it.
 * Cloning and saving are checked against the same fields.
 */
#include "KR_BaseSpritePropTestSwarm.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"
#include "archive/IOF_Readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace scenetest;
using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

namespace
{
// Whole design pixels in the order left, right, top, bottom. The brace initialisers in EdgesOf and
// in the case tables rely on this order, which differs from the usual left, top, right, bottom.
struct Edges
{
    int left, right, top, bottom;
};

Edges EdgesOf(const KR_ViewObjCtrl& layer)
{
    return {layer.placement.left.value, layer.placement.right.value, layer.placement.top.value,
            layer.placement.bottom.value};
}
}

TEST(ViewObjCtrlPlacement, EdgesMirrorTheFractionsOfTheDesignSize)
{
    struct Case
    {
        int w, h;
        float l, r, t, b;
        Edges edges;
    };
    // The second row shows the truncation: 801 * 0.25 = 200.25 becomes 200, 801 * 0.75 = 600.75
    // becomes 600, and 601 * 0.5 = 300.5 becomes 300. Rounding to nearest would give 601 for the
    // right edge and fail.
    const Case cases[] = {
        {800, 600, 0.0f, 1.0f, 0.0f, 1.0f, {0, 800, 0, 600}},
        {801, 601, 0.25f, 0.75f, 0.5f, 1.0f, {200, 600, 300, 601}},   // truncated
        {1920, 1080, 0.1f, 0.2f, 0.3f, 0.9f, {192, 384, 324, 972}},
        {0, 0, 0.25f, 0.75f, 0.5f, 1.0f, {0, 0, 0, 0}},                // no document size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        DesignDocument design(c.w, c.h);
        TestSwarm layer;
        layer.leftFraction = c.l;
        layer.rightFraction = c.r;
        layer.topFraction = c.t;
        layer.bottomFraction = c.b;
        // The fractions were assigned directly, which runs no callback, so the edges have to be
        // brought up to date before they are read.
        layer.SyncEdges();
        const Edges e = EdgesOf(layer);
        EXPECT_EQ(e.left, c.edges.left);
        EXPECT_EQ(e.right, c.edges.right);
        EXPECT_EQ(e.top, c.edges.top);
        EXPECT_EQ(e.bottom, c.edges.bottom);
        // The fractions stay the truth: mirroring them as truncated edges does not feed back into them.
        EXPECT_EQ(layer.leftFraction, c.l);
        EXPECT_EQ(layer.rightFraction, c.r);
        EXPECT_EQ(layer.topFraction, c.t);
        EXPECT_EQ(layer.bottomFraction, c.b);

        // The quad is worked out from the fractions and not from the truncated edges: in the 801
        // wide case its left side is at 200.25, not 200. The corners run left bottom, left top,
        // right bottom, right top, the order of a triangle strip.
        const QuadRect quad = layer.ViewQuad();
        const float x[] = {c.w * c.l, c.w * c.l, c.w * c.r, c.w * c.r};
        const float y[] = {c.h * c.b, c.h * c.t, c.h * c.b, c.h * c.t};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(quad.corners[i].x, x[i]) << "corner " << i;
            EXPECT_FLOAT_EQ(quad.corners[i].y, y[i]) << "corner " << i;
            EXPECT_EQ(quad.corners[i].z, 0.0f) << "corner " << i;
        }
    }
}

TEST(ViewObjCtrlPlacement, EditedEdgesBecomeFractionsAndTheClonesFollowThePicture)
{
    {
        DesignDocument design(800, 600);
        TestSwarm layer;
        // A new layer covers the whole picture and has its edges without a call to SyncEdges.
        EXPECT_EQ(EdgesOf(layer).right, 800);
        // Each edit is divided by the design size on its own axis: 400 / 800 = 0.5, 150 / 600 =
        // 0.25 and -80 / 800 = -0.1. Values outside the picture are kept, not clamped.
        layer.placement.right.SetValue(400);
        EXPECT_FLOAT_EQ(layer.rightFraction, 0.5f);
        layer.placement.top.SetValue(150);
        EXPECT_FLOAT_EQ(layer.topFraction, 0.25f);
        layer.placement.left.SetValue(-80);   // dragged off the picture
        EXPECT_FLOAT_EQ(layer.leftFraction, -0.1f);

        // A clone for a picture of another size: the edges are made anew from the fractions.
        DesignDocument larger(1600, 1200);
        // The clone is made while the 1600 x 1200 document is current, so -0.1 * 1600 gives -160
        // and 0.25 * 1200 gives 300. Copying the source's edges would give -80 and 150.
        std::unique_ptr<KR_BaseSpriteProp> clone(layer.Clone());
        const Edges e = EdgesOf(*clone);
        EXPECT_EQ(e.left, -160);
        EXPECT_EQ(e.right, 800);
        EXPECT_EQ(e.top, 300);
        EXPECT_EQ(e.bottom, 1200);
        EXPECT_FLOAT_EQ(clone->ViewQuad().Right(), 800.0f);
        // 600 / 1200 = 0.5 has to land in the clone. A callback copied along with the edge and
        // still bound to the source would change layer.bottomFraction instead.
        clone->placement.bottom.SetValue(600);   // the clone's callbacks are its own
        EXPECT_FLOAT_EQ(clone->bottomFraction, 0.5f);
        EXPECT_FLOAT_EQ(layer.bottomFraction, 1.0f);
    }
    // No document: an edited edge cannot be divided by a design size of 0 and leaves its fraction alone.
    TestSwarm layer;
    layer.placement.right.SetValue(400);
    layer.placement.bottom.SetValue(-3);
    EXPECT_EQ(layer.rightFraction, 1.0f);
    EXPECT_EQ(layer.bottomFraction, 1.0f);
    // Had the edit divided by 0, the fraction would be infinite, and infinity times a width of 0
    // is NaN, which this check would catch.
    EXPECT_TRUE(std::isfinite(layer.ViewQuad().Right()));
}

// The step is min(|now - last|, 0.2) * speed / 50, and the total is the sum of the steps. At speed
// 100, going from 0.1 to 0.15 gives 0.05 * 2 = 0.1, and going back from 0.15 to 0 gives 0.15 * 2 =
// 0.3.
TEST(ViewObjCtrlClock, StepsAreTheClampedAbsoluteTimeDifferenceTimesTheSpeed)
{
    struct Row
    {
        float now;
        float step;
        float total;
    };
    struct Case
    {
        unsigned int speed;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        // Default speed 50 is 1.0; backwards time still advances; a jump is clamped to 0.2 s.
        {50, {{0.1f, 0.1f, 0.1f}, {0.5f, 0.2f, 0.3f}, {0.5f, 0.0f, 0.3f}, {10.0f, 0.2f, 0.5f}, {9.9f, 0.1f, 0.6f}}},
        {100, {{0.1f, 0.2f, 0.2f}, {0.15f, 0.1f, 0.3f}, {0.0f, 0.3f, 0.6f}}},
        {0, {{0.1f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}}},   // a stopped layer stays put
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed);
        // One layer runs through all rows of a case, so a row's step depends on the time of the
        // row before it and the order of the rows matters.
        TestSwarm layer;
        layer.speed.SetValue(c.speed);
        for (const Row& row : c.rows) {
            layer.AdvanceViewClock(row.now);
            EXPECT_NEAR(layer.clockStep, row.step, 1e-5f) << "at " << row.now;
            EXPECT_NEAR(layer.clockTotal, row.total, 1e-5f) << "at " << row.now;
            // The last time is the one passed in, even when the step was clamped. The time cut off
            // is therefore dropped and not caught up later: the second call at 0.5 gives a step of
            // 0.
            EXPECT_EQ(layer.clockLast, row.now);
        }
        // A clone starts with a zero clock, and Reset zeroes it again.
        std::unique_ptr<KR_BaseSpriteProp> clone(layer.Clone());
        EXPECT_EQ(clone->clockTotal, 0.0f);
        EXPECT_EQ(clone->clockLast, 0.0f);
        // The speed is a setting and goes with the clone, unlike the clock.
        EXPECT_EQ(clone->speed.value, c.speed);
        layer.Reset();
        EXPECT_EQ(layer.clockStep, 0.0f);
        EXPECT_EQ(layer.clockTotal, 0.0f);
        EXPECT_EQ(layer.clockLast, 0.0f);
    }
    TestSwarm layer;
    // NaN compares false with everything, so the way the clamp is written decides the outcome. It
    // has to give the full 0.2 step, since a NaN step would spoil the running total for good.
    layer.AdvanceViewClock(NAN);
    EXPECT_FLOAT_EQ(layer.clockStep, 0.2f);
}

TEST(ViewObjCtrlPlacement, RandomPointsDrawXThenYInsideThePlacementAndItsInset)
{
    DesignDocument design(800, 600);
    TestSwarm layer;
    layer.leftFraction = 0.25f;
    layer.rightFraction = 0.75f;
    layer.topFraction = 0.5f;
    layer.bottomFraction = 1.0f;

    // The same seed is used twice: first to note the two draws, then to let the layer make them
    // again. The first must go to x and the second to y, with x = r1 * 400 + 200 and y = r2 * 300
    // + 300.
    std::srand(7);
    const float r1 = std::rand() / 32767.0f;
    const float r2 = std::rand() / 32767.0f;
    std::srand(7);
    const D3DXVECTOR3 p = layer.RandomPointInPlacement();
    EXPECT_FLOAT_EQ(p.x, r1 * 400.0f + 200.0f);
    EXPECT_FLOAT_EQ(p.y, r2 * 300.0f + 300.0f);
    EXPECT_EQ(p.z, 0.0f);

    // A sprite wider than high keeps clear of all four sides by its own half sizes.
    const float hw = 40.0f, hh = 10.0f;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < 4000; ++i) {
        const D3DXVECTOR3 q = layer.RandomPointInPlacementInset(hw, hh);
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    EXPECT_GE(minX, 200.0f + hw);
    EXPECT_LE(maxX, 600.0f - hw);
    EXPECT_GE(minY, 300.0f + hh);
    EXPECT_LE(maxY, 600.0f - hh);
    // With 4000 draws, about 60 are expected within 5 pixels of any one side, so missing a side
    // would mean that the range is too narrow.
    EXPECT_LT(minX, 200.0f + hw + 5.0f);   // the whole inset is reached
    EXPECT_GT(maxX, 600.0f - hw - 5.0f);
    EXPECT_LT(minY, 300.0f + hh + 5.0f);
    EXPECT_GT(maxY, 600.0f - hh - 5.0f);
}

TEST(ViewObjCtrlRecord, EveryVersionReadsAndTheNewestRoundTrips)
{
    // The record names its class, so the name must be registered before ReadBack can make the
    // object.
    RegisterLayerClass<TestSwarm>(L"TestSwarm");
    DesignDocument design(800, 600);
    TestSwarm layer;
    // These fractions are exact in binary and give whole edges at 800 x 600, so the values read
    // back can be compared exactly.
    layer.leftFraction = 0.125f;
    layer.rightFraction = 0.5f;
    layer.topFraction = 0.25f;
    layer.bottomFraction = 0.75f;
    layer.SyncEdges();
    layer.placement.extraA.value = -5;
    layer.placement.extraB.value = 9;
    layer.flag = 1;
    layer.speed.SetValue(80);
    layer.name = L"Sparks";

    for (int viewVersion : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "view version " << viewVersion);
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"TestSwarm", 1);
        a.WriteBlockHeader(L"KR_BaseSpriteProp", 7);
        if (viewVersion == 2) {
            layer.KR_ViewObjCtrl::Save(a);
        } else {
            // Save writes the newest version, so version 1 is laid out by hand. It has no speed
            // field, and the order of the writes is the order in which the reader takes them.
            a.WriteBlockHeader(L"KR_ViewObjCtrl", 1);
            WriteMediaRectangle(a, layer.placement);
            for (float f : {layer.leftFraction, layer.rightFraction, layer.topFraction, layer.bottomFraction})
                a->WriteFloat(f);
            a->WriteByte(layer.flag);
            layer.KR_ABObj_Constructor::Save(a);
        }
        layer.SaveFields(a);

        std::unique_ptr<TestSwarm> back = testsupport::ReadBack<TestSwarm>(writer.Bytes());
        ASSERT_NE(back, nullptr);
        const Edges e = EdgesOf(*back);
        EXPECT_EQ(e.left, 100);
        EXPECT_EQ(e.right, 400);
        EXPECT_EQ(e.top, 150);
        EXPECT_EQ(e.bottom, 450);
        EXPECT_EQ(back->placement.extraA.value, -5);
        EXPECT_EQ(back->placement.extraB.value, 9);
        EXPECT_EQ(back->leftFraction, 0.125f);
        EXPECT_EQ(back->bottomFraction, 0.75f);
        EXPECT_EQ(back->flag, 1);
        // A version 1 record leaves the speed at its default of 50.
        EXPECT_EQ(back->speed.value, viewVersion == 2 ? 80u : 50u);
        EXPECT_EQ(back->name, L"Sparks");
        // Saving what was read from version 1 would write speed 50 where the source has 80, so the
        // bytes are compared for version 2 alone.
        if (viewVersion == 2) {
            EXPECT_EQ(SaveToBytes(*back), SaveToBytes(layer));
        }
    }
}
