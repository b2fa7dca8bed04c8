/*
 * Drives the physics items that build particles for a list of parents: line, fractal and noisy
 * curves, point clouds, the root point, swarm and track. BuildGroups adds to what the item already
 * holds and returns the new particles, Update advances them and drops groups whose parent has
 * died, and Clear empties the item. Curves keep groups made of a head and its points, while the
 * others keep a flat points list. The remaining cases write records and read them back, including
 * older versions built by hand.
 */
#include "PartsTestSupport.h"

#include "particles/parts/ZEL_PtclSys_Physics.h"

#include <cstdlib>

namespace {

using testsupport::ArchiveWriter;
using testsupport::SaveToBytes;

// Makes n resting parents at x = 0, 1, 2 and so on, so they can be told apart by place. Callers
// keep the list in a variable because the built particles are compared with these same objects
// through Parent().
TreeParticleList Parents(int n)
{
    TreeParticleList parents;
    for (int i = 0; i < n; ++i)
        parents.push_back(TreeParticleHandle(new TreeParticle(D3DXVECTOR3(float(i), 0, 0))));
    return parents;
}

// Needs at least one group, as front() on an empty list is undefined. The reference points into
// the item and is good only until its groups change.
const TreeParticleList& FirstGroup(const ZEL_PtclSysPhys_Curves& curves)
{
    return curves.groups.front().Points();
}

// A count of n means n steps and therefore n + 1 points, the first at x = 0 and the last at x = 1.
// The limit applies to the points and not to the steps, so a huge count ends at exactly
// kMaxPartsPerSpawn.
TEST(ParticlePhysics, LineCurveMakesCountPlusOnePointsAlongTheUnitLine)
{
    const struct {
        unsigned int count;
        std::size_t points;
    } cases[] = {{10, 11}, {1, 2}, {0, 1}, {4000000000u, kMaxPartsPerSpawn}};
    for (const auto& c : cases) {
        ZEL_PtclSysPhys_LineCurv line;
        line.pointCount.Assign(c.count);
        TreeParticleList parents = Parents(1);
        const TreeParticleList heads = line.BuildGroups(&parents);
        ASSERT_EQ(heads.size(), 1u);
        const TreeParticleList& points = FirstGroup(line);
        ASSERT_EQ(points.size(), c.points) << c.count;
        if (c.count == 10) {
            for (std::size_t i = 0; i < points.size(); ++i)
                EXPECT_FLOAT_EQ(points[i]->Pos().x, static_cast<float>(i) / 10.0f) << i;
        }
        // With a count of 0 the single point would sit at 0 / 0, which is not a number; this check
        // makes sure that division never reaches the position.
        for (const TreeParticleHandle& point : points)
            EXPECT_TRUE(std::isfinite(point->Pos().x)) << c.count;
        EXPECT_EQ(heads[0]->flags, TreeParticle::RelativeToParent | TreeParticle::DiesWithParent);
        EXPECT_EQ(heads[0]->Parent(), parents[0].Get());
    }
}

// Follows heads from building to removal. Groups are appended across calls, so after two parents
// and one orphan the orphan's group has index 2.
TEST(ParticlePhysics, HeadsCarryTheirTransformsAndDieWithTheirParent)
{
    ZEL_PtclSysPhys_LineCurv line;
    TreeParticleList parents = Parents(2);
    line.BuildGroups(&parents);
    ASSERT_EQ(line.groups.size(), 2u);
    EXPECT_EQ(line.groups[0].head->transforms.size(), 4u) << "inherit age, line geometry, alpha, spin";
    TreeParticleList orphans(1);
    orphans[0] = TreeParticleHandle();  // a parent handle without a particle
    line.BuildGroups(&orphans);
    EXPECT_EQ(line.groups[2].head->transforms.size(), 3u) << "no inherit-age transform without a parent";
    // The orphan's group has to survive this update: having no parent is not the same as having a
    // dead one.
    line.Update(0.1f);
    EXPECT_EQ(line.groups.size(), 3u);
    EXPECT_EQ(line.groups[0].head->strip[0], 1.0f) << "width block: value 1 with no jitter";
    // Marking the parent is enough; its group goes on the next update. The order of the others is
    // kept, so the group of parents[1] moves from index 1 to 0 and the orphan's from 2 to 1.
    parents[0]->flags |= TreeParticle::Dead;
    line.Update(0.1f);
    ASSERT_EQ(line.groups.size(), 2u);
    EXPECT_EQ(line.groups[0].head->Parent(), parents[1].Get());
    line.Clear();
    EXPECT_TRUE(line.groups.empty());
}

// Each level doubles the number of segments: 0 levels give 1 segment and 2 points, 5 levels give
// 32 segments and 33 points. A stored level of 40 is limited to kMaxLevels, since shifting a
// 32-bit value by 40 is undefined.
TEST(ParticlePhysics, FractalCurveHas2ToTheLevelsPlusOnePointsAndFixedEnds)
{
    // The inner points are displaced at random, so a fixed seed keeps the comparison below
    // repeatable.
    std::srand(5);
    const struct {
        unsigned int levels;
        std::size_t points;
    } cases[] = {{5, 33}, {0, 2}, {1, 3}, {40, (1u << ZEL_PtclSysPhys_FractalCurv::kMaxLevels) + 1}};
    for (const auto& c : cases) {
        ZEL_PtclSysPhys_FractalCurv fractal;
        fractal.fractal.levels.Assign(c.levels);
        TreeParticleList parents = Parents(1);
        fractal.BuildGroups(&parents);
        for (int i = 0; i < 3; ++i)
            fractal.Update(0.05f);
        ASSERT_EQ(fractal.groups.size(), 1u);
        const TreeParticleList& points = FirstGroup(fractal);
        ASSERT_EQ(points.size(), c.points) << c.levels;
        // The ends are compared with tolerance 0 after three updates: the displacement must never
        // touch them, or the curve would come loose from its line.
        EXPECT_TRUE(VecNear(points.front()->Pos(), D3DXVECTOR3(0, 0, 0), 0));
        EXPECT_TRUE(VecNear(points.back()->Pos(), D3DXVECTOR3(1, 0, 0), 0));
        if (c.levels == 5) {
            // Inner points may wander, so they are only held to within 0.25 of their even spacing
            // of 1 / 32. The loop leaves out both ends, which are checked exactly above.
            for (std::size_t i = 1; i + 1 < points.size(); ++i)
                EXPECT_NEAR(points[i]->Pos().x, static_cast<float>(i) / 32.0f, 0.25f) << i;
        }
    }
}

// The small rows fit (segments + 1)^(octaves - 1) x (subdivisions + 1) + 1: for 2/1/5 that is 2 x
// 6 + 1 = 13, for 1/1/5 it is 1 x 6 + 1 = 7, and for 3/2/0 it is 9 x 1 + 1 = 10. No octaves or no
// segments give an empty curve, and the enormous rows end at the cap.
TEST(ParticlePhysics, NoisyCurvePointCounts)
{
    const struct {
        unsigned int octaves, segments, subdivisions;
        std::size_t points;
    } cases[] = {
        {2, 1, 5, 13}, {1, 1, 5, 7}, {3, 2, 0, 10}, {0, 1, 5, 0}, {2, 0, 5, 0},
        {2, 1, 4000000000u, kMaxPartsPerSpawn}, {200, 4000000000u, 3, kMaxPartsPerSpawn},
    };
    for (const auto& c : cases) {
        ZEL_PtclSysPhys_PerlinCurv noisy;
        noisy.noise.octaves.Assign(c.octaves);
        noisy.noise.segments.Assign(c.segments);
        noisy.noise.subdivisions.Assign(c.subdivisions);
        TreeParticleList parents = Parents(1);
        noisy.BuildGroups(&parents);
        noisy.Update(0.1f);
        // The group exists even when the settings yield no points, so FirstGroup can be called for
        // the empty rows too.
        ASSERT_EQ(noisy.groups.size(), 1u);
        const TreeParticleList& points = FirstGroup(noisy);
        EXPECT_EQ(points.size(), c.points) << c.octaves << "/" << c.segments << "/" << c.subdivisions;
        // Point 6 is the middle of 0 to 12, hence x = 6 / 12 = 0.5. Its two transforms match the
        // two octaves, and neighbouring points hold the same transform objects, so a change to one
        // of them affects the whole curve.
        if (c.points == 13) {
            EXPECT_FLOAT_EQ(points[6]->Pos().x, 0.5f);
            EXPECT_EQ(points[6]->transforms.size(), 2u) << "one shared octave transform per octave";
            EXPECT_TRUE(points[6]->transforms[0].SharesBoxWith(points[7]->transforms[0]));
        }
        for (const TreeParticleHandle& point : points)
            ASSERT_TRUE(std::isfinite(point->f[TreeParticle::Along]));
    }
}

// Points are made parent by parent: with 3 per parent, indices 0 to 2 belong to the first and 3 to
// 5 to the second. The returned handles and the stored ones refer to the same particles.
TEST(ParticlePhysics, CloudMakesCountPointsPerParentGroupedByParent)
{
    ZEL_PtclSysPhys_PntCloud cloud;
    cloud.count.Assign(3);
    TreeParticleList parents = Parents(2);
    const TreeParticleList made = cloud.BuildGroups(&parents);
    ASSERT_EQ(made.size(), 6u);
    ASSERT_EQ(cloud.points.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(made[i]->Parent(), parents[i / 3].Get()) << i;
        EXPECT_TRUE(made[i].SharesBoxWith(cloud.points[i]));
        EXPECT_TRUE(VecNear(made[i]->Pos(), D3DXVECTOR3(0, 0, 0), 0));
        // Unlike the heads of a curve, cloud points carry neither the relative-to-parent nor the
        // dies-with-parent flag, although they do have a parent.
        EXPECT_EQ(made[i]->flags, 0u);
    }
    // A null parent list makes nothing, whereas an empty handle inside a list still gets a group
    // in the curves case above.
    EXPECT_TRUE(cloud.BuildGroups(nullptr).empty());
    cloud.count.Assign(4000000000u);
    // The cap covers the whole call and not each parent: two parents together still get
    // kMaxPartsPerSpawn points.
    EXPECT_EQ(cloud.BuildGroups(&parents).size(), kMaxPartsPerSpawn);
}

// The root point needs no BuildGroups call, as its constructor already makes the one particle.
// Each update copies the position parameter to it, so a later change of the parameter moves it.
TEST(ParticlePhysics, RootPointFollowsItsPositionAndSwarmAndTrackAttachTheirFlight)
{
    ZEL_PtclSysPhys_RootPnt root(D3DXVECTOR3(1, 2, 3));
    ASSERT_EQ(root.points.size(), 1u);
    root.Update(0.1f);
    EXPECT_TRUE(VecNear(root.points[0]->Pos(), D3DXVECTOR3(1, 2, 3), 0));
    root.position.SetValue(D3DXVECTOR3(7, 8, 9));
    root.Update(0.1f);
    EXPECT_TRUE(VecNear(root.points[0]->Pos(), D3DXVECTOR3(7, 8, 9), 0));
    root.Clear();
    // Updating after Clear must cope with an empty points list.
    root.Update(0.1f);

    ZEL_PtclSysPhys_Swarm swarm;
    // A new swarm already owns a rectangle as its figure; the cast checks that before its size is
    // changed in place.
    auto* rect = dynamic_cast<ZEL_VGeom2D_Rect*>(swarm.figure.value.Get());
    ASSERT_NE(rect, nullptr);
    rect->width.Assign(200);
    rect->height.Assign(100);
    swarm.count.Assign(20);
    TreeParticleList parents = Parents(1);
    swarm.BuildGroups(&parents);
    for (int i = 0; i < 100; ++i)
        swarm.Update(0.05f);
    ASSERT_EQ(swarm.points.size(), 20u);
    // After 100 steps of 0.05, or 5 seconds, the points may have left the 200 wide rectangle. The
    // loose bound of 1000 catches a flight that runs away.
    for (const TreeParticleHandle& point : swarm.points)
        EXPECT_TRUE(std::isfinite(point->Pos().x) && std::fabs(point->Pos().x) < 1000.0f);

    ZEL_PtclSysPhys_Track track;
    track.BuildGroups(&parents);
    ASSERT_EQ(track.points.size(), 1u);
    EXPECT_EQ(track.points[0]->transforms.size(), 1u);
    track.Update(0.1f);
}

// Sets a few fields per item, writes it and reads it back through the registry. Several checks
// look at fields that were never set, to show that defaults and owned objects are stored as well.
TEST(ParticlePhysics, RecordsRoundTripThroughTheItemRegistry)
{
    ZEL_PtclSysPhys_RootPnt root(D3DXVECTOR3(1, 2, 3));
    root.orientation.spinDirection.Assign(1);
    root.orientation.spinSpeed.SetValue(40);
    root.orientation.angle.SetValue(30);
    auto r = testsupport::ReadBack(root, testsupport::ReadAnyItem);
    ASSERT_TRUE(r);
    EXPECT_TRUE(VecNear(r->position.value, D3DXVECTOR3(1, 2, 3), 0));
    EXPECT_EQ(r->orientation.spinDirection.value, 1);
    EXPECT_EQ(r->orientation.spinSpeed.value, 40u);
    EXPECT_EQ(r->orientation.angle.value, 30u);

    ZEL_PtclSysPhys_Track track;
    track.count.Assign(4);
    track.track.speed.SetValue(70);
    track.track.backAndForth.Assign(0);
    track.track.easing.Assign(3);
    track.track.orientationMode.Assign(2);
    auto t = testsupport::ReadBack(track, testsupport::ReadAnyItem);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->count.value, 4u);
    EXPECT_EQ(t->track.speed.value, 70u);
    EXPECT_EQ(t->track.backAndForth.value, 0);
    EXPECT_EQ(t->track.easing.value, 3);
    EXPECT_EQ(t->track.orientationMode.value, 2);
    // The curve was left at its default, so this shows that an owned object survives the record
    // and does not come back empty.
    EXPECT_TRUE(t->curve.value);

    ZEL_PtclSysPhys_Swarm swarm;
    swarm.count.Assign(9);
    swarm.flight.speedFactor.SetValue(1);
    swarm.flight.verticalFactor.SetValue(2);
    swarm.flight.retargetFrequency.SetValue(3);
    swarm.flight.turnTime.SetValue(4);
    auto s = testsupport::ReadBack(swarm, testsupport::ReadAnyItem);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count.value, 9u);
    EXPECT_EQ(s->flight.speedFactor.value, 1u);
    EXPECT_EQ(s->flight.verticalFactor.value, 2u);
    EXPECT_EQ(s->flight.retargetFrequency.value, 3u);
    EXPECT_EQ(s->flight.turnTime.value, 4u);
    EXPECT_TRUE(s->figure.value);

    ZEL_PtclSysPhys_LineCurv line;
    line.pointCount.Assign(6);
    line.spin.rotationMode.Assign(2);
    line.spin.angle.jitter.SetValue(15);
    line.strip.width.jitter.SetValue(3);
    // The jitter of a graph block is itself a parameter with its own jitter, so the value lies two
    // levels deep and checks that the nested block is read in full.
    line.strip.visibleEnd.jitter.jitter.SetValue(40);
    auto l = testsupport::ReadBack(line, testsupport::ReadAnyItem);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->pointCount.value, 6u);
    EXPECT_EQ(l->spin.rotationMode.value, 2);
    EXPECT_EQ(l->spin.angle.jitter.value, 15u);
    EXPECT_EQ(l->strip.width.jitter.value, 3u);
    EXPECT_EQ(l->strip.visibleEnd.jitter.jitter.value, 40u);
    ASSERT_TRUE(l->strip.visibleStart.graph.value);
    EXPECT_STREQ(l->strip.visibleStart.graph.value->GetClassName(), "ZEL_VGraph_Line");

    ZEL_PtclSysPhys_FractalCurv fractal;
    fractal.fractal.levels.Assign(3);
    fractal.fractal.amplitude.SetValue(75);
    auto f = testsupport::ReadBack(fractal, testsupport::ReadAnyItem);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->fractal.levels.value, 3u);
    EXPECT_EQ(f->fractal.amplitude.value, 75u);
    // The strip length was not touched; 1 is its default, read from the curves block that the
    // fractal record shares with the other curves.
    EXPECT_EQ(f->strip.length.jitter.value, 1u);

    ZEL_PtclSysPhys_PerlinCurv noisy;
    noisy.noise.subdivisions.Assign(2);
    noisy.noise.amplitude.jitter.SetValue(60);
    noisy.noise.octaves.Assign(3);
    noisy.noise.segments.Assign(4);
    noisy.noise.speed.SetValue(5);
    noisy.noise.drift.SetValue(6);
    auto n = testsupport::ReadBack(noisy, testsupport::ReadAnyItem);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->noise.subdivisions.value, 2u);
    EXPECT_EQ(n->noise.amplitude.jitter.value, 60u);
    EXPECT_EQ(n->noise.octaves.value, 3u);
    EXPECT_EQ(n->noise.segments.value, 4u);
    EXPECT_EQ(n->noise.speed.value, 5u);
    EXPECT_EQ(n->noise.drift.value, 6u);
}

// The curves block of version 1 (no visible range) followed by the stripe and physics blocks.
void WriteCurvesV1(KR_IOF_Archive& a)
{
    // Blocks are nested by writing the derived one first, so the calls must keep the order curves,
    // stripes, physics. The values 11, 12 and 13 land in length, width and alpha, and differ so
    // that a swap is noticed.
    a.WriteBlockHeader(L"ZEL_PtclSysPhys_Curves", 1);
    WriteSpinParams(a, SpinParams());
    for (unsigned int value : {11u, 12u, 13u}) {
        JitterGraphParam block(value, 1.0f);
        WriteJitterGraphParam(a, block);
    }
    a.WriteBlockHeader(L"ZEL_PtclSysPhys_PntStripes", 1);
    a.WriteBlockHeader(L"ZEL_PtclSys_Physics", 1);
}

// Builds the three older layouts by hand. Version 1 stores just the subdivisions, version 2 adds
// the amplitude as a plain integer, and version 3 stores it as a block followed by octaves,
// segments and speed. Values that a version lacks must come out as defaults.
TEST(ParticlePhysics, OlderNoisyCurveAndCurvesRecordsRead)
{
    for (int version : {1, 2, 3}) {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"ZEL_PtclSysPhys_PerlinCurv", version);
        a->WriteUInt(3);  // subdivisions
        if (version >= 3) {
            JitterGraphParam amplitude(70, 0.002f);
            WriteJitterGraphParam(a, amplitude);
            for (unsigned int u : {4u, 2u, 30u})  // octaves, segments, speed
                a->WriteUInt(u);
        } else if (version == 2) {
            // The plain integer of version 2 ends up in the same field as the block's value in
            // version 3, so both are expected to read as 70.
            a->WriteUInt(70);
        }
        WriteCurvesV1(a);
        auto n = testsupport::ReadBack<ZEL_PtclSysPhys_PerlinCurv>(writer.Bytes(), testsupport::ReadAnyItem);
        ASSERT_TRUE(n) << version;
        EXPECT_EQ(n->noise.subdivisions.value, 3u);
        EXPECT_EQ(n->noise.amplitude.jitter.value, version == 1 ? 0u : 70u) << version;
        // Records before version 3 fall back to 2 octaves, 1 segment and speed 50, while version 3
        // returns the 4, 2 and 30 written above.
        EXPECT_EQ(n->noise.octaves.value, version >= 3 ? 4u : 2u);
        EXPECT_EQ(n->noise.segments.value, version >= 3 ? 2u : 1u);
        EXPECT_EQ(n->noise.speed.value, version >= 3 ? 30u : 50u);
        // None of these three layouts holds a drift, so it reads as 0.
        EXPECT_EQ(n->noise.drift.value, 0u);
        EXPECT_EQ(n->strip.length.jitter.value, 11u);
        EXPECT_EQ(n->strip.width.jitter.value, 12u);
        EXPECT_EQ(n->strip.alpha.jitter.value, 13u);
        // A version-1 curves block keeps the default visible range.
        EXPECT_EQ(n->strip.visibleStart.jitter.value, 1u);
        ASSERT_TRUE(n->strip.visibleStart.graph.value);
        EXPECT_STREQ(n->strip.visibleStart.graph.value->GetClassName(), "ZEL_VGraph_Line");
        EXPECT_EQ(n->strip.visibleEnd.jitter.value, 1u);
    }
}

} // namespace
