/*
 * Drives the point, swarm, group and trace particle geometries through spawning, updating,
 * clearing and a write and read of their records. Spawned particles go both to the caller's list
 * and to the geometry's own particles list, and updates, kills and clears act on the latter.
 * Transforms are looked up by position, so inserting or reordering one in the set-up code shifts
 * the indices expected here. The cases with exact random values also depend on the order of rand()
 * calls after srand(), including those made while a TreeParticle is constructed.
 */
#include "PartsTestSupport.h"

#include "particles/parts/PtclTr_Oscilator.h"
#include "particles/parts/PtclTransforms.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"

#include <cstdlib>
#include <typeinfo>

namespace {

// Returns null both when the index is past the end and when the transform there has another type,
// so a single ASSERT_TRUE covers a missing and a misplaced transform. The pointer is borrowed from
// the particle's handle and must not outlive it.
template <class T>
T* TransformAt(const TreeParticle& p, std::size_t i)
{
    return i < p.transforms.size() ? dynamic_cast<T*>(p.transforms[i].Get()) : nullptr;
}

// Pins the draw order as well as the transform order: after the particle's own two draws come
// atlas column, atlas row, then phase and noise seed of the first oscillator. An extra rand() call
// anywhere before these moves all later expected numbers.
TEST(ParticleGeometry, InitParticlePicksACellAndAttachesTheSevenTransformsInOrder)
{
    std::srand(1);
    ZEL_PSGeometry_Point geometry;
    geometry.atlasColumns = 4;
    geometry.atlasRows = 2;
    TreeParticle p;  // draws 41 and 18467
    geometry.InitParticle(p);
    EXPECT_FLOAT_EQ(p.atlas[0], 0.25f);
    EXPECT_FLOAT_EQ(p.atlas[1], 0.5f);
    // 6334 % 4 is column 2, which gives 2 / 4 = 0.5; the next draw, 26500 % 2, is row 0. Both
    // offsets are in fractions of the texture, like the cell size 1/4 x 1/2 checked above.
    EXPECT_FLOAT_EQ(p.atlas[2], static_cast<float>(6334 % 4) / 4.0f) << "the column is drawn first";
    EXPECT_FLOAT_EQ(p.atlas[3], static_cast<float>(26500 % 2) / 2.0f);
    ASSERT_EQ(p.transforms.size(), 7u);
    auto* jitter = TransformAt<PtclTr_JitterCtrl>(p, 0);
    ASSERT_TRUE(jitter);
    EXPECT_EQ(jitter->index, TreeParticle::Scale);
    // The transform has to point at the geometry's own parameter and not at a copy, so the address
    // is compared. The geometry must therefore outlive the particles that use it.
    EXPECT_EQ(jitter->param, &geometry.size);
    auto* updater = TransformAt<PtclTr_JitterUpdater>(p, 1);
    ASSERT_TRUE(updater);
    EXPECT_EQ(updater->index, TreeParticle::Alpha);
    EXPECT_EQ(updater->param, &geometry.opacity);
    // Transforms 2 to 5 in order. Scale and alpha oscillate with offset 1, while along and across
    // use offset 0, where the wave is added to the value.
    const struct {
        int index;
        const OscillationParam* block;
        float offset;
    } oscillators[] = {{1, &geometry.scaleOscillation, 1.0f},
                       {2, &geometry.alphaOscillation, 1.0f},
                       {3, &geometry.alongOscillation, 0.0f},
                       {4, &geometry.acrossOscillation, 0.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        auto* o = TransformAt<PtclTr_Oscilator>(p, 2 + i);
        ASSERT_TRUE(o) << i;
        EXPECT_EQ(o->harmonic.index, oscillators[i].index);
        EXPECT_EQ(o->perlin.index, oscillators[i].index);
        EXPECT_EQ(o->block, oscillators[i].block);
        EXPECT_EQ(o->harmonic.offset, oscillators[i].offset);
        EXPECT_EQ(o->perlin.offset, oscillators[i].offset);
    }
    // Each oscillator draws its phase, then its noise seed.
    EXPECT_FLOAT_EQ(TransformAt<PtclTr_Oscilator>(p, 2)->harmonic.phase, SeededDraw(4) * 6.2831855f);
    // The sixth draw of the seeded sequence is 15724, so the seed is 15724 * 15724 + 2 =
    // 247244178, which still fits a 32-bit int.
    EXPECT_EQ(TransformAt<PtclTr_Oscilator>(p, 2)->perlin.noise.offset, 15724 * 15724 + 2);
    ASSERT_TRUE(TransformAt<PtclTr_StandardSpin>(p, 6));
    EXPECT_EQ(TransformAt<PtclTr_StandardSpin>(p, 6)->spin, &geometry.spin);

    // A stored grid of 0 counts as 1.
    geometry.atlasColumns = 0;
    // A negative count is treated like 0. With a 1 x 1 grid the cell covers the whole texture and
    // its column and row can only be 0.
    geometry.atlasRows = -3;
    TreeParticle q;
    geometry.InitParticle(q);
    EXPECT_EQ(q.atlas[0], 1.0f);
    EXPECT_EQ(q.atlas[1], 1.0f);
    EXPECT_EQ(q.atlas[2], 0.0f);
    EXPECT_EQ(q.atlas[3], 0.0f);
}

// Covers the values a freshly stepped particle gets from an untouched geometry, then the
// oscillator on its own for modes 0, 1 and 2.
TEST(ParticleGeometry, DefaultSizeZerosTheScaleAndOscillatorsFollowTheirMode)
{
    ZEL_PSGeometry_Point geometry;
    TreeParticleHandle p = geometry.NewParticle(TreeParticleHandle());
    p->Step(0.1f);
    EXPECT_EQ(p->f[TreeParticle::Scale], 0.0f);
    EXPECT_EQ(p->f[TreeParticle::Alpha], 1.0f) << "opacity 0 % transparency";
    EXPECT_EQ(geometry.particles.size(), 1u);

    OscillationParam block;
    block.amplitude.SetScale(1.0f, 0.0f);
    block.amplitude.SetValue(2);
    // Mode 0 must leave the value alone. Mode 1 gives cos(0) x 2 = 2 with this amplitude. Mode 2
    // has no predicted value here and is held only to being finite.
    for (int mode : {0, 1, 2}) {
        block.mode.Assign(mode);
        TreeParticle q;
        PtclTr_Oscilator additive(TreeParticle::Along, &block, 0.0f, 0.0f);
        additive.Apply(0.0f, q);
        if (mode == 0) {
            EXPECT_EQ(q.f[TreeParticle::Along], 0.0f);
        } else if (mode == 1) {
            EXPECT_FLOAT_EQ(q.f[TreeParticle::Along], 2.0f) << "offset 0 adds cos(phase) x A";
        }
        EXPECT_TRUE(std::isfinite(q.f[TreeParticle::Along]));
    }
    block.mode.Assign(1);
    block.amplitude.SetScale(0.005f, 0.0f);
    block.amplitude.SetValue(100);  // 0.5
    // Phases run from 0 to 14.7 radians, more than two full turns, so both the crest and the
    // trough are approached. With offset 1 and amplitude 0.5 the scale has to stay within 0 and 1;
    // the small margin allows for float rounding.
    for (int i = 0; i < 50; ++i) {
        TreeParticle q;
        PtclTr_Harmonic(TreeParticle::Scale, &block, 1.0f, 0.3f * i).Apply(0.0f, q);
        EXPECT_GE(q.f[TreeParticle::Scale], -1e-6f);
        EXPECT_LE(q.f[TreeParticle::Scale], 1.0f + 1e-6f);
    }
}

// A child gets the seven common transforms, then two age transforms, and with a parent also an age
// inheritance before them and a vector inheritance after them: 7 + 2 + 2 = 11, against 7 + 2 = 9
// for an empty parent handle. The flags are the same in both cases.
TEST(ParticleGeometry, PointChildInheritsOnlyWithAParent)
{
    ZEL_PSGeometry_Point geometry;
    TreeParticleHandle parent(new TreeParticle());
    TreeParticleList out;
    geometry.SpawnChildren(out, parent);
    geometry.SpawnChildren(out, TreeParticleHandle());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->transforms.size(), 11u);
    EXPECT_TRUE(TransformAt<PtclTr_InheritAge>(*out[0], 7));
    EXPECT_TRUE(TransformAt<PtclTr_AgeTransform>(*out[0], 8));
    EXPECT_TRUE(TransformAt<PtclTr_AgeTransform>(*out[0], 9));
    EXPECT_TRUE(TransformAt<PtclTr_InheritVectorPrm>(*out[0], 10));
    EXPECT_EQ(out[1]->transforms.size(), 9u) << "no inheritance without a parent";
    for (const TreeParticleHandle& child : out)
        EXPECT_EQ(child->flags, TreeParticle::RelativeToParent | TreeParticle::DiesWithParent);
    EXPECT_EQ(geometry.particles.size(), 2u);
}

// Checks the number of children for zero, ordinary and enormous stored counts, and that swarm
// children start inside the swarm's area.
TEST(ParticleGeometry, SwarmAndGroupCounts)
{
    ZEL_PSGeometry_Swarm swarm;
    TreeParticleHandle parent(new TreeParticle());
    TreeParticleList out;
    swarm.SpawnChildren(out, parent);
    EXPECT_TRUE(out.empty());
    swarm.swarm.count.Assign(3);
    swarm.swarm.width.Assign(100);
    swarm.swarm.height.Assign(50);
    swarm.position.Assign(D3DXVECTOR3(10, 20, 0));
    swarm.SpawnChildren(out, parent);
    ASSERT_EQ(out.size(), 3u);
    for (const TreeParticleHandle& child : out) {
        // The area is centred on the position, so a width of 100 allows 50 to either side of x =
        // 10 and a height of 50 allows 25 to either side of y = 20.
        EXPECT_LE(std::fabs(child->Pos().x - 10), 50.0f);
        EXPECT_LE(std::fabs(child->Pos().y - 20), 25.0f);
        EXPECT_TRUE(TransformAt<PtclTr_Brownian>(*child, 7));
    }
    // 200 steps of 0.05 come to 10 seconds, after which the swarm must still hold its three
    // particles: they do not expire by age in that time.
    for (int i = 0; i < 200; ++i)
        swarm.UpdateParticles(0.05f);
    EXPECT_EQ(swarm.particles.size(), 3u);
    ZEL_PSGeometry_Swarm huge;
    huge.swarm.count.Assign(4000000000u);
    TreeParticleList many;
    huge.SpawnChildren(many, parent);
    EXPECT_EQ(many.size(), kMaxPartsPerSpawn) << "a stored count is capped per spawn";

    // A zero in either dimension yields nothing. In the last row the product is 1.6e19, far beyond
    // 32 bits, so the cap has to hold even where rows x columns would overflow an unsigned int.
    const struct {
        unsigned int rows, columns;
        std::size_t made;
    } groups[] = {{0, 5, 0}, {5, 0, 0}, {2, 3, 6}, {4000000000u, 4000000000u, kMaxPartsPerSpawn}};
    for (const auto& g : groups) {
        ZEL_PSSource_Group group;
        group.rows.Assign(g.rows);
        group.columns.Assign(g.columns);
        TreeParticleList children;
        group.SpawnChildren(children, parent);
        EXPECT_EQ(children.size(), g.made) << g.rows << " x " << g.columns;
    }
}

// Children are numbered row by row: with 3 columns, child 4 is in row 1, column 1. Its place is
// the group position plus the figure's grid cell, and its oscillators get a phase computed from
// the cell instead of a random one.
TEST(ParticleGeometry, GroupPlacesOnTheGridAndPhasesByRowAndColumn)
{
    ZEL_PSSource_Group group;
    group.rows.Assign(2);
    group.columns.Assign(3);
    group.rowPhaseSpan.SetValue(90);
    group.columnPhaseSpan.SetValue(180);
    group.position.Assign(D3DXVECTOR3(1000, 0, 0));
    group.figure.SetRect(300, 200);
    TreeParticleList out;
    group.SpawnChildren(out, TreeParticleHandle(new TreeParticle()));
    ASSERT_EQ(out.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        D3DXVECTOR3 cell;
        group.figure.value->GridCell(cell, i, 2, 3);
        EXPECT_TRUE(VecNear(out[i]->Pos(), D3DXVECTOR3(1000, 0, 0) + cell)) << i;
        // The span is divided by the number of rows or columns, not by one less, so the last cell
        // stops short of the full span. Child 4 gets 90 / 2 = 45 degrees for its row plus 180 / 3
        // = 60 for its column, 105 in all.
        const float phase = static_cast<float>(i / 3) * 1.5707963f / 2.0f + static_cast<float>(i % 3) * 3.1415927f / 3.0f;
        for (std::size_t k = 2; k < 6; ++k)
            EXPECT_NEAR(TransformAt<PtclTr_Oscilator>(*out[i], k)->harmonic.phase, phase, 1e-4f) << i;
    }
    // The 300 x 200 rectangle split into 3 columns and 2 rows has cells of 100 x 100, which is the
    // step expected in both directions.
    EXPECT_TRUE(VecNear(out[4]->Pos() - out[3]->Pos(), D3DXVECTOR3(100, 0, 0))) << "i mod columns across";
    EXPECT_TRUE(VecNear(out[3]->Pos() - out[0]->Pos(), D3DXVECTOR3(0, 100, 0))) << "i div columns down";

    // Scattered children ignore the grid but stay within the rectangle around the group position,
    // half of 300 across and half of 200 down.
    group.scatter.Assign(1);
    TreeParticleList scattered;
    group.SpawnChildren(scattered, TreeParticleHandle(new TreeParticle()));
    for (const TreeParticleHandle& child : scattered) {
        EXPECT_LE(std::fabs(child->Pos().x - 1000), 150.0f);
        EXPECT_LE(std::fabs(child->Pos().y), 100.0f);
    }
}

// The last trace point acts as a moving tip: it follows the parent until the parent is far enough
// from the point before it, and then a new point is added. Points age in UpdateParticles and not
// in EmitForParent.
TEST(ParticleGeometry, TraceFollowsItsParentEveryTenUnitsAndDropsPointsAfterTwoSeconds)
{
    ZEL_PSGeometry_Trace trace;
    TreeParticleHandle parent(new TreeParticle(D3DXVECTOR3(0, 0, 0)));
    TreeParticleList out;
    // The distance rule needs two points, so the first two calls each add one even though the
    // parent has not moved.
    trace.EmitForParent(out, 0.1f, parent);
    trace.EmitForParent(out, 0.1f, parent);
    ASSERT_EQ(trace.particles.size(), 2u);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_TRUE(VecNear(trace.particles[0]->Dir(), D3DXVECTOR3(0, 1, 0), 0)) << "a resting parent points up";
    EXPECT_EQ(trace.particles[0]->transforms.size(), 1u) << "only the lifetime";
    EXPECT_EQ(trace.particles[0]->Parent(), nullptr);

    // Standing still or moving less than 10 from the second-to-last point: the last point moves along.
    parent->Pos() = D3DXVECTOR3(6, 0, 0);
    // The direction is the normalised velocity, so (2, 0, 0) becomes (1, 0, 0). A zero velocity
    // has no direction, hence the fixed upward one checked above.
    parent->Vel() = D3DXVECTOR3(2, 0, 0);
    out.clear();
    trace.EmitForParent(out, 0.1f, parent);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(trace.particles.size(), 2u);
    EXPECT_TRUE(VecNear(trace.particles[1]->Pos(), D3DXVECTOR3(6, 0, 0), 0));
    EXPECT_TRUE(VecNear(trace.particles[1]->Dir(), D3DXVECTOR3(1, 0, 0), 0));
    EXPECT_FLOAT_EQ(trace.particles[1]->atlas[0], 6.0f);

    // The parent is now 12 from particles[0], past the limit of 10, so this call adds a third
    // point where the previous one, at distance 6, did not.
    parent->Pos() = D3DXVECTOR3(12, 0, 0);
    trace.EmitForParent(out, 0.1f, parent);
    ASSERT_EQ(trace.particles.size(), 3u);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].SharesBoxWith(trace.particles[2]));
    // The distance is taken before the new point joins the list, so the second-to-last point is
    // still particles[0] at the origin.
    EXPECT_FLOAT_EQ(trace.particles[2]->atlas[0], 12.0f) << "the distance to the second-to-last point";

    // Steps of 0.5 add up without rounding, so the ages are exactly 2.0 and test the boundary
    // itself. The next step makes them 2.5 and removes all three points together.
    for (int i = 0; i < 4; ++i)
        trace.UpdateParticles(0.5f);
    EXPECT_EQ(trace.particles.size(), 3u) << "2.0 s exactly is still alive";
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(trace.particles[0]->world, identity);
    trace.UpdateParticles(0.5f);
    EXPECT_TRUE(trace.particles.empty());
}

// KillAll leaves the list untouched until UpdateParticles removes the particles, so code running
// in between still sees them. ClearAll, in contrast, empties the list at once.
TEST(ParticleGeometry, KillAllWaitsForTheNextUpdate)
{
    ZEL_PSGeometry_Point geometry;
    TreeParticleList out;
    geometry.SpawnChildren(out, TreeParticleHandle());
    geometry.SpawnChildren(out, TreeParticleHandle());
    geometry.KillAll();
    EXPECT_EQ(geometry.particles.size(), 2u);
    geometry.UpdateParticles(0.1f);
    EXPECT_TRUE(geometry.particles.empty());
    geometry.SpawnChildren(out, TreeParticleHandle());
    // Changing the grid must also reach particles that are already alive: the cell width becomes 1
    // / 2.
    geometry.SetAtlas(2, 2);
    EXPECT_EQ(geometry.particles[0]->atlas[0], 0.5f);
    geometry.ClearAll();
    EXPECT_TRUE(geometry.particles.empty());
}

// Writes items with non-default values and reads them back by way of the registry. Fields that are
// neighbours in a block mostly get different numbers, so that two swapped reads show up.
TEST(ParticleGeometry, RecordsRoundTripThroughTheItemRegistry)
{
    ZEL_PSSource_Group group;
    group.name = L"grid";
    group.position.Assign(D3DXVECTOR3(1, 2, 3));
    group.scaleOscillation.mode.Assign(1);
    group.alphaOscillation.frequency.SetValue(7);
    group.acrossOscillation.amplitude.SetValue(9);
    group.size.SetValue(40);
    group.size.jitter.SetValue(10);
    group.opacity.SetValue(30);
    group.scaleEnvelope.fadeInEnd.SetValue(25);
    group.alphaEnvelope.endLevel.SetValue(60);
    group.spin.directionMode.Assign(1);
    group.spin.speed.SetValue(70);
    group.spin.angle.jitter.SetValue(45);
    group.rows.Assign(3);
    group.columns.Assign(4);
    group.scatter.Assign(1);
    group.rowPhaseSpan.SetValue(90);
    group.columnPhaseSpan.SetValue(45);
    group.figure.SetRect(120, 80);
    auto g = testsupport::ReadBack(group, testsupport::ReadAnyItem);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->name, L"grid");
    EXPECT_TRUE(VecNear(g->position.value, D3DXVECTOR3(1, 2, 3), 0));
    EXPECT_EQ(g->scaleOscillation.mode.value, 1);
    EXPECT_EQ(g->alphaOscillation.frequency.value, 7u);
    EXPECT_EQ(g->acrossOscillation.amplitude.value, 9u);
    // The cached floats are rebuilt from the stored integers on reading: size 40 gives 0.4, and
    // opacity, which counts as transparency, turns 30 into 1 - 0.3 = 0.7.
    EXPECT_FLOAT_EQ(g->acrossOscillation.amplitude.cached, 9.0f);
    EXPECT_EQ(g->size.value, 40u);
    EXPECT_FLOAT_EQ(g->size.cached, 0.4f);
    EXPECT_EQ(g->size.jitter.value, 10u);
    EXPECT_FLOAT_EQ(g->opacity.cached, 0.7f);
    EXPECT_EQ(g->scaleEnvelope.fadeInEnd.value, 25u);
    EXPECT_EQ(g->alphaEnvelope.endLevel.value, 60u);
    EXPECT_EQ(g->spin.directionMode.value, 1);
    EXPECT_EQ(g->spin.speed.value, 70u);
    EXPECT_EQ(g->spin.angle.jitter.value, 45u);
    EXPECT_EQ(g->rows.value, 3u);
    EXPECT_EQ(g->columns.value, 4u);
    EXPECT_EQ(g->scatter.value, 1);
    EXPECT_EQ(g->rowPhaseSpan.value, 90u);
    EXPECT_EQ(g->columnPhaseSpan.value, 45u);
    // The figure is held through a base pointer, so the record must restore the concrete rectangle
    // type and not just its numbers.
    auto* rect = dynamic_cast<ZEL_VFigure_Rect*>(g->figure.value.Get());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width.value, 120u);

    ZEL_PSGeometry_Swarm swarm;
    swarm.swarm.count.Assign(8);
    swarm.swarm.speedFactor.SetValue(1);
    swarm.swarm.retargetFrequency.SetValue(2);
    swarm.swarm.turnTime.SetValue(3);
    swarm.swarm.width.Assign(4);
    swarm.swarm.height.Assign(5);
    auto s = testsupport::ReadBack(swarm, testsupport::ReadAnyItem);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->swarm.count.value, 8u);
    EXPECT_EQ(s->swarm.speedFactor.value, 1u);
    EXPECT_EQ(s->swarm.retargetFrequency.value, 2u);
    EXPECT_EQ(s->swarm.turnTime.value, 3u);
    EXPECT_EQ(s->swarm.width.value, 4u);
    EXPECT_EQ(s->swarm.height.value, 5u);

    ZEL_PSGeometry_Point point;
    point.name = L"p";
    EXPECT_EQ(testsupport::ReadBack(point, testsupport::ReadAnyItem)->name, L"p");
    ZEL_PSGeometry_Trace trace;
    trace.position.Assign(D3DXVECTOR3(4, 5, 6));
    EXPECT_TRUE(
        VecNear(testsupport::ReadBack(trace, testsupport::ReadAnyItem)->position.value, D3DXVECTOR3(4, 5, 6), 0));
}

} // namespace
