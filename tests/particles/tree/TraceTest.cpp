/*
 * Drives a trace node through spawns and updates and inspects the trails it keeps for parent
 * particles. SpawnForParent starts a trail with one point, and an Update that lists the parent
 * moves the last point or adds another. A dead parent's trail remains until its points have run
 * out their lifetime. The last case saves and reloads the node.
 */
#include "TreeTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/tree/ZEL_PSTree_Trace.h"

#include <memory>

namespace {

struct TraceFixture {
    TraceFixture() : trace(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()))
    {
        parents.push_back(TreeParticleHandle(new TreeParticle()));
        // Far longer than the 0.01 steps of the movement case, so no point expires while points
        // are being counted.
        trace.trailLifetime.value = 10.0f;
    }
    TreeParticle& Parent() { return *parents[0]; }
    const TreeParticleList& Trail() { return trace.trails[parents[0]]; }

    ZEL_PSTree_Trace trace;
    TreeParticleList parents;
};

TEST(ParticleTreeTrace, AMoveUnderFivePixelsMovesTheLastPoint)
{
    TraceFixture t;
    t.trace.SpawnForParent(t.parents[0]);
    ASSERT_EQ(t.Trail().size(), 1u);
    t.Parent().Pos() = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    t.trace.Update(0.01f, t.parents);
    ASSERT_EQ(t.Trail().size(), 2u); // fewer than two points: always added
    // The second point lies 1 px from the first but starts with length 0; the move below fills the
    // length in.
    EXPECT_FLOAT_EQ(t.Trail()[1]->atlas[0], 0.0f);

    t.Parent().Pos() = D3DXVECTOR3(4.0f, 0.0f, 0.0f);
    t.Parent().Dir() = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    t.trace.Update(0.01f, t.parents);
    ASSERT_EQ(t.Trail().size(), 2u); // 4 px from the point before the last: moved
    EXPECT_EQ(t.Trail()[1]->Pos(), D3DXVECTOR3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(t.Trail()[1]->Dir(), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(t.Trail()[1]->atlas[0], 4.0f);

    // The distance is taken from the point before the last, still at 0, so it is 5 and not the 1
    // px from the last point at 4.
    t.Parent().Pos() = D3DXVECTOR3(5.0f, 0.0f, 0.0f);
    t.trace.Update(0.01f, t.parents);
    ASSERT_EQ(t.Trail().size(), 3u); // 5 px: a new point with its segment length
    EXPECT_FLOAT_EQ(t.Trail()[2]->atlas[0], 5.0f);
    EXPECT_FALSE(t.Trail()[2]->Parent());
}

TEST(ParticleTreeTrace, ALifetimeOfZeroOrLessEndsThePointAtOnce)
{
    for (float lifetime : {0.0f, -3.0f}) {
        TraceFixture t;
        t.trace.trailLifetime.value = lifetime;
        // With the parent already dead, the trail can go as soon as its only point has died.
        t.Parent().flags |= TreeParticle::Dead;
        t.trace.SpawnForParent(t.parents[0]);
        t.trace.Update(0.01f, TreeParticleList());
        EXPECT_TRUE(t.trace.trails.empty()) << lifetime; // the point died and its dead parent's trail went
    }
}

TEST(ParticleTreeTrace, ATrailOfADeadParentStaysUntilItsLastPointDies)
{
    TraceFixture t;
    t.trace.trailLifetime.value = 0.5f;
    t.trace.SpawnForParent(t.parents[0]);
    t.Parent().flags |= TreeParticle::Dead;
    t.trace.Update(0.1f, TreeParticleList());
    EXPECT_EQ(t.trace.trails.size(), 1u);
    // Ten more steps bring the point's age to about 1.1, past its lifetime of 0.5, and the empty
    // parent list adds no new points.
    for (int i = 0; i < 10; ++i)
        t.trace.Update(0.1f, TreeParticleList());
    EXPECT_TRUE(t.trace.trails.empty());

    t.trace.SpawnForParent(t.parents[0]);
    // Clearing drops the trail at once, without waiting for its point to expire.
    t.trace.ClearParticles();
    EXPECT_TRUE(t.trace.trails.empty());
}

TEST(ParticleTreeTrace, TheRecordRoundTripsWithItsLeaf)
{
    ZEL_PSTree_Trace trace(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
    trace.trailLifetime.value = 2.5f;
    trace.scaleOverAge.fadeInEnd.SetValue(30);
    trace.alphaOverAge.endLevel.SetValue(70);
    trace.size.value = 12;
    trace.pivotX.SetValue(10);
    const std::vector<unsigned char> bytes = testsupport::SaveToBytes(trace);
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"ZEL_PSTree_Trace", 1));
    std::size_t left = 1;
    auto back = testsupport::ReadBack<ZEL_PSTree_Trace>(bytes, testsupport::ReadAnyItem, &left);
    ASSERT_TRUE(back);
    EXPECT_EQ(left, 0u);
    EXPECT_FLOAT_EQ(back->trailLifetime.value, 2.5f);
    EXPECT_EQ(back->scaleOverAge.fadeInEnd.value, 30u);
    EXPECT_EQ(back->alphaOverAge.endLevel.value, 70u);
    EXPECT_EQ(back->size.value, 12u);
    EXPECT_EQ(back->pivotX.value, 10u);
}

} // namespace
