/*
 * Checks how a curve node turns particle positions into a ribbon. BuildSamples makes a sample per
 * point with normals, a miter and a length along the line, Profile evaluates the graph of the zone
 * a position falls in, and BuildRibbon writes vertices and indices from the samples. The head
 * particle carries the group's length factor and visible range in its strip array. The remaining
 * cases cover the saved record, its version 1 layout and the group that a root layer spawns for a
 * curve.
 */
#include "TreeTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/tree/ZEL_PSTree_Curve.h"
#include "particles/tree/ZEL_PSTree_Root.h"

#include <cmath>
#include <memory>

namespace {

// A graph that answers 2 + x and remembers the x it was asked for.
class ProbeGraph : public ZEL_VGraph {
public:
    const char* GetClassName() const override { return "ZEL_VGraph_Const"; }
    // Writes nothing, so a probe suits tests that evaluate a curve and not those that save one.
    void Save(KR_IOF_Archive& archive) override {}
    float Value(float x) const override
    {
        asked = x;
        return 2.0f + x;
    }
    // Mutable because Value is const. The start value of -1 lies outside the 0 to 1 range of a
    // zone, so a graph that was not asked differs from one asked for 0.
    mutable float asked = -1.0f;
};

// Each position gets a particle of its own, so equal positions stay separate entries, which the
// coincident-point case needs.
TreeParticleList Points(std::initializer_list<D3DXVECTOR3> at)
{
    TreeParticleList points;
    for (const D3DXVECTOR3& p : at)
        points.emplace_back(new TreeParticle(p));
    return points;
}

// Catches the NaN or infinity that normalising a zero-length segment or dividing by a zero total
// would leave behind.
bool Finite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

TEST(ParticleTreeCurve, SamplesOfAStraightLineShareOneNormalAndNormalisedLengths)
{
    ZEL_PSTree_Curve curve;
    std::vector<ZEL_PSTree_Curve::Sample> samples;
    // The line runs along +x, so both normals point to -y and the miter points the opposite way,
    // to +y.
    curve.BuildSamples(Points({{0, 0, 0}, {0.25f, 0, 0}, {1, 0, 0}}), samples);
    ASSERT_EQ(samples.size(), 3u);
    for (const ZEL_PSTree_Curve::Sample& s : samples) {
        EXPECT_EQ(s.in, D3DXVECTOR3(0, -1, 0));
        EXPECT_EQ(s.out, D3DXVECTOR3(0, -1, 0));
        EXPECT_EQ(s.miter, D3DXVECTOR3(0, 1, 0));
        EXPECT_EQ(s.flag, 1);
    }
    EXPECT_FLOAT_EQ(samples[1].length, 0.25f);
    EXPECT_FLOAT_EQ(samples[2].length, 1.0f);
    // With the flag off, lengths stay plain distances: the segments of 2 and 3 add up to 5 at the
    // last point.
    curve.normalise.value = 0;
    curve.BuildSamples(Points({{0, 0, 0}, {2, 0, 0}, {5, 0, 0}}), samples);
    EXPECT_FLOAT_EQ(samples[2].length, 5.0f);
    // The vector still holds three samples from the previous call, so an empty result shows that
    // BuildSamples clears its output even when it has nothing to add.
    curve.BuildSamples(Points({{0, 0, 0}}), samples);
    EXPECT_TRUE(samples.empty()) << "one point: no ribbon";
}

// Coincident points reuse the neighbouring normal; a group of one place is not divided by its length 0.
TEST(ParticleTreeCurve, CoincidentPointsGiveFiniteSamples)
{
    ZEL_PSTree_Curve curve;
    std::vector<ZEL_PSTree_Curve::Sample> samples;
    // The doubled points sit at both ends, so the first segment has to borrow its normal from the
    // one after it and the last from the one before.
    curve.BuildSamples(Points({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}), samples);
    ASSERT_EQ(samples.size(), 4u);
    for (const ZEL_PSTree_Curve::Sample& s : samples) {
        EXPECT_TRUE(Finite(s.in) && Finite(s.out) && Finite(s.miter) && std::isfinite(s.length));
        EXPECT_EQ(s.in, D3DXVECTOR3(0, -1, 0));
    }
    curve.BuildSamples(Points({{3, 3, 0}, {3, 3, 0}, {3, 3, 0}}), samples);
    for (const ZEL_PSTree_Curve::Sample& s : samples) {
        EXPECT_TRUE(Finite(s.in) && Finite(s.miter));
        EXPECT_FLOAT_EQ(s.length, 0.0f);
    }
}

// A bend to one side gets a true miter; a bend to the other side flips its normals and flag.
TEST(ParticleTreeCurve, BendsGetMitersAndTheirSide)
{
    ZEL_PSTree_Curve curve;
    curve.normalise.value = 0;
    std::vector<ZEL_PSTree_Curve::Sample> samples;
    // The path goes along +x and then +y. The miter lies halfway through the right angle, 45
    // degrees from each normal, so its length is 1 / cos 45, the square root of 2.
    curve.BuildSamples(Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), samples);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[1].flag, 1);
    EXPECT_NEAR(D3DXVec3Length(&samples[1].miter), std::sqrt(2.0f), 1e-5f) << "a right-angle miter";
    // Turning to -y mirrors the bend. The incoming segment is unchanged, yet its normal (0, -1, 0)
    // comes out as (0, 1, 0) and the flag drops to 0.
    curve.BuildSamples(Points({{0, 0, 0}, {1, 0, 0}, {1, -1, 0}}), samples);
    EXPECT_EQ(samples[1].flag, 0);
    EXPECT_EQ(samples[1].in, D3DXVECTOR3(0, 1, 0)) << "negated";
}

TEST(ParticleTreeCurve, ProfilesReadTheirZonesAndZonesOfLengthZeroReadZero)
{
    ZEL_PSTree_Curve curve;
    ProbeGraph* graphs[3];
    for (int z = 0; z < 3; ++z) {
        // The raw pointers are kept beside the handles so that the test can read afterwards what
        // each graph was asked.
        graphs[z] = new ProbeGraph();
        curve.widthProfile[z].value = KR_SafePtr<ZEL_VGraph>(graphs[z]);
    }
    TreeParticle head;
    head.strip[1] = 1.0f; // length factor
    // The lengths are percentages, so the zones are 0 to 0.2, 0.2 to 0.8 and 0.8 to 1. Each
    // position tested below is halfway through its zone, for example (0.5 - 0.2) / 0.6 = 0.5, and
    // the probe answers 2 + 0.5 = 2.5.
    curve.lengths[ZEL_PSTree_Curve::Start].value = 20;
    curve.lengths[ZEL_PSTree_Curve::Middle].value = 60;
    curve.lengths[ZEL_PSTree_Curve::End].value = 20;
    EXPECT_FLOAT_EQ(curve.Profile(curve.widthProfile, 0.1f, head), 2.5f) << "start zone, half way";
    EXPECT_FLOAT_EQ(curve.Profile(curve.widthProfile, 0.5f, head), 2.5f) << "middle zone, half way";
    EXPECT_FLOAT_EQ(graphs[ZEL_PSTree_Curve::Middle]->asked, 0.5f);
    EXPECT_FLOAT_EQ(curve.Profile(curve.widthProfile, 0.9f, head), 2.5f) << "end zone, half way";

    // With no zone left to hold the position, its place within a zone would be 0 / 0; the graphs
    // must be asked for 0 instead.
    curve.lengths[ZEL_PSTree_Curve::Middle].value = 0;
    curve.lengths[ZEL_PSTree_Curve::End].value = 0;
    curve.lengths[ZEL_PSTree_Curve::Start].value = 0;
    const float value = curve.Profile(curve.widthProfile, 0.5f, head);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_FLOAT_EQ(graphs[ZEL_PSTree_Curve::Start]->asked, 0.0f);
    EXPECT_FLOAT_EQ(graphs[ZEL_PSTree_Curve::End]->asked, 0.0f);
}

// A ribbon of n visible samples has 4n vertices and 5(n - 1) triangles; the first and last visible samples are
// moved to exactly the visible start and end; a group whose visible start lies beyond its end emits nothing (and
// no negative triangle count); a tile of 0 gives v = 0.
TEST(ParticleTreeCurve, RibbonsEmitFourVerticesPerSampleAndNothingBeyondTheirEnd)
{
    ZEL_PSTree_Curve curve;
    curve.lengths[ZEL_PSTree_Curve::Middle].value = 10;
    std::vector<ZEL_PSTree_Curve::Sample> samples;
    curve.BuildSamples(Points({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}), samples);
    TreeParticle head;
    std::vector<DX_V::PCT> vertices(64);
    std::vector<WORD> indices(3 * 64);
    struct Case {
        float start, end;
        unsigned width;
        int emitted;
    };
    // The samples lie at 0, 0.5 and 1. The range 2 to 3 starts past the end of the line and so
    // yields nothing, and the last case repeats the full range with a width of 0, which must not
    // be divided by.
    for (const Case& c : {Case{0.0f, 1.0f, 40, 3}, Case{0.25f, 0.75f, 40, 2}, Case{2.0f, 3.0f, 40, 0},
                          Case{0.0f, 1.0f, 0, 3}}) {
        head.strip[2] = c.start;
        head.strip[3] = c.end;
        curve.ribbonWidth.value = c.width;
        const int emitted = curve.BuildRibbon(samples, head, vertices.data(), indices.data(), 0, 0, 64);
        EXPECT_EQ(emitted, c.emitted) << c.start << ".." << c.end;
        for (int i = 0; i < 4 * emitted; ++i)
            EXPECT_TRUE(std::isfinite(vertices[static_cast<std::size_t>(i)].v));
        if (c.width == 0) {
            // Vertex 8 is the first of the third sample, at the far end of the line, so its v of 0
            // comes from the tile and not from its position.
            EXPECT_FLOAT_EQ(vertices[8].v, 0.0f) << "a tile of 0";
        }
    }
    // The head still has the full range 0 to 1 from the last case. Room for 8 vertices holds two
    // samples of four, so the third is dropped.
    EXPECT_EQ(curve.BuildRibbon(samples, head, vertices.data(), indices.data(), 0, 0, 8), 2)
        << "stops where the vertices run out";
}

TEST(ParticleTreeCurve, TheRecordRoundTripsEveryField)
{
    ZEL_PSTree_Curve curve(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
    curve.Select(3, KR_SafePtr<ZEL_PtclSys_Physics>(new ZEL_PtclSysPhys_LineCurv()));
    curve.lengths[0].value = 10;
    curve.lengths[1].value = 20;
    curve.lengths[2].value = 30;
    curve.ribbonWidth.value = 12;
    curve.normalise.value = 0;
    curve.innerGlowAmount.value = 25;
    curve.innerGlowColour.colour.value = 0x123456;
    curve.innerGlowColour.transparency.SetValue(40);
    curve.size.value = 7;
    auto back = testsupport::RoundTrip<ZEL_PSTree_Curve>(curve, L"ZEL_PSTree_Curve", 4);
    EXPECT_EQ(back->physicsKind.value, 3);
    EXPECT_TRUE(dynamic_cast<ZEL_PtclSysPhys_LineCurv*>(back->physics.Get()));
    // After loading, the active physics and its slot in the choices must be one shared object, not
    // two equal copies; otherwise a change through one would not reach the other.
    EXPECT_TRUE(back->physicsChoices[3].SharesBoxWith(back->physics));
    EXPECT_EQ(back->lengths[2].value, 30u);
    EXPECT_EQ(back->ribbonWidth.value, 12u);
    EXPECT_EQ(back->normalise.value, 0);
    EXPECT_EQ(back->innerGlowAmount.value, 25u);
    EXPECT_EQ(back->innerGlowColour.colour.value, 0x123456ul);
    EXPECT_EQ(back->innerGlowColour.transparency.value, 40u);
    EXPECT_EQ(back->size.value, 7u);
    EXPECT_TRUE(back->IsUsable());
}

// Version 1: the physics alone (its kind from its class), the width taken from the physics' own width, which
// becomes a factor of 1; no normalise flag or inner glow.
TEST(ParticleTreeCurve, VersionOneTakesTheWidthFromItsPhysics)
{
    for (bool fractal : {true, false}) {
        testsupport::ArchiveWriter writer;
        KR_IOF_Archive& out = writer.Archive();
        if (fractal) {
            ZEL_PtclSysPhys_FractalCurv physics;
            physics.strip.width.jitter.SetValue(33);
            physics.Save(out);
        } else {
            ZEL_PtclSysPhys_LineCurv physics;
            physics.strip.width.jitter.SetValue(33);
            physics.Save(out);
        }
        // Three zone lengths, then six graphs, then the leaf. The order has to match what Load
        // reads for version 1.
        for (int i = 0; i < 3; ++i)
            out->WriteUInt(5);
        for (int i = 0; i < 6; ++i)
            ZEL_CustomGraph().Save(out);
        ZEL_PSTree_Leaf(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point())).Save(out);

        testsupport::ArchiveReader reader(writer.Bytes());
        ZEL_PSTree_Curve back;
        // The curve's own block header was not written, so Load is called directly and told the
        // version.
        back.Load(reader.Archive(), 1);
        EXPECT_FALSE(reader.Archive().Failed());
        EXPECT_EQ(reader.BytesLeft(), 0u);
        // The class decides the kind here: fractal gives 1 and line gives 2, although the round
        // trip above stores the same line class under kind 3.
        EXPECT_EQ(back.physicsKind.value, fractal ? 1 : 2);
        EXPECT_EQ(back.ribbonWidth.value, 33u);
        ASSERT_TRUE(back.Curves());
        EXPECT_EQ(back.Curves()->strip.width.jitter.value, 1u);
        EXPECT_EQ(back.normalise.value, 1);
        EXPECT_EQ(back.innerGlowAmount.value, 0u);
    }
}

// A curve directly under the layer gets one group for the root particle; a curve without physics is skipped.
TEST(ParticleTreeCurve, TheLayerSpawnsAGroupAndTheCurveTakesOneBuffer)
{
    ZEL_PSTree_Root root;
    auto* curve = new ZEL_PSTree_Curve(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
    root.children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(curve));
    auto* broken = new ZEL_PSTree_Curve(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
    // An empty handle takes the physics away. Both curves hang under one root, so the result of 1
    // from UpdateTree shows that this one adds nothing.
    broken->physics = KR_SafePtr<ZEL_PtclSys_Physics>();
    root.children.value.push_back(KR_SafePtr<ZEL_PSTree_Node>(broken));
    root.CreateDeviceObjects();
    ASSERT_TRUE(curve->Curves());
    EXPECT_EQ(curve->Curves()->groups.size(), 1u);
    EXPECT_EQ(root.UpdateTree(0.0f), 1);
    curve->ClearParticles();
    EXPECT_TRUE(curve->Curves()->groups.empty());
}
