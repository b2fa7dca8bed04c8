/*
 * Covers the geometry emitters from timing to storage. ScheduleCount turns a step and the parent's
 * age into a number of new particles, EmitForParent makes that many and adds them both to the
 * emitter's own list and to the caller's, and UpdateParticles then steps the emitter's list. The
 * parent is never stepped here: its age is set by hand before each emit, because the age alone
 * decides where in the cycle the emitter stands. The rest writes records, old ones block by block
 * and current ones through Save, and reads them back.
 */
#include "PartsTestSupport.h"

#include "geometry/SplineNodeRecords.h"
#include "particles/parts/PtclTransforms.h"
#include "particles/parts/ZEL_PSGeometry_Emitter.h"

#include <cstdlib>
#include <limits>

namespace {

using testsupport::ArchiveWriter;

// The counts of successive steps of dt from parent age 0.
std::vector<int> Schedule(const ZEL_PSGeometry_Emitter& e, float dt, int steps)
{
    // The age is k * dt rather than a running sum, so rounding errors do not pile up over many
    // steps and move a particle into a neighbouring step.
    std::vector<int> counts;
    for (int k = 0; k < steps; ++k)
        counts.push_back(e.ScheduleCount(dt, static_cast<float>(k) * dt));
    return counts;
}

int Sum(const std::vector<int>& v, std::size_t from, std::size_t to)
{
    // Adds the half-open range from `from` up to but not including `to`, so consecutive cycles
    // share no step; `to` must not exceed the size.
    int s = 0;
    for (std::size_t i = from; i < to; ++i)
        s += v[i];
    return s;
}

TEST(GeometryEmitters, ScheduleCountSpreadsCountOverEachCycle)
{
    ZEL_PSGeomEmit_Point e;  // count 5, duration 1, no pause, no delay
    // A cycle of 1 is 20 steps of 0.05, and 5 particles fall due 0.2 apart, that is, every fourth
    // step. The step from 0.15 to 0.2 brings the total from 0.75 to 1 and makes the first one.
    const std::vector<int> counts = Schedule(e, 0.05f, 60);
    for (std::size_t cycle = 0; cycle < 3; ++cycle)
        EXPECT_EQ(Sum(counts, cycle * 20, cycle * 20 + 20), 5) << "cycle " << cycle;
    // From 0 to 0.05 only 5 * 0.05 = 0.25 of a particle is due, which rounds down to none.
    EXPECT_EQ(counts[0], 0) << "the step at the start of a cycle makes none";
    EXPECT_EQ(counts[20], 0);
    for (int c : counts)
        EXPECT_LE(c, 1);

    // With a pause, a step past the end of the duration counts only what was due before it.
    e.count.Assign(2);
    e.pause.SetValue(1.0f);
    // The step is cut at the end of the duration: from 0.9 to 1.0 the total due goes from 1.8 to
    // 2, so one particle is made although the step runs on to 1.1.
    EXPECT_EQ(e.ScheduleCount(0.2f, 0.9f), 1);
    // Age 1.2 lies in the pause, which lasts from 1 to 2.
    EXPECT_EQ(e.ScheduleCount(0.2f, 1.2f), 0);
    EXPECT_EQ(e.ScheduleCount(0.6f, 1.9f), 0) << "a step into the next cycle counts none of it";
    // Age 2.0 is the start of the second cycle, and 2 * 0.6 = 1.2 gives one whole particle.
    EXPECT_EQ(e.ScheduleCount(0.6f, 2.0f), 1) << "the next cycle starts at duration + pause";
    // The cycle is now 2 long, so 40 steps of 0.1 are two cycles, each still making its full count
    // of 2.
    const std::vector<int> paused = Schedule(e, 0.1f, 40);
    EXPECT_EQ(Sum(paused, 0, 20), 2);
    EXPECT_EQ(Sum(paused, 20, 40), 2);

    e.startDelay.SetValue(3.0f);
    EXPECT_EQ(e.ScheduleCount(0.5f, 2.9f), 0) << "below the start delay";
    // Cycles are counted from the delay: age 3.0 is 0 in the cycle and 2 * 0.5 = 1. Counted from
    // birth, 3.0 would fall in the pause and give 0.
    EXPECT_EQ(e.ScheduleCount(0.5f, 3.0f), 1);
}

TEST(GeometryEmitters, ScheduleCountOfDegenerateSettingsIsBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first five rows must give 0: no count, or a duration that is zero, not a number or
    // negative. The negative one has a pause that makes the whole cycle 2 long, so testing only
    // the sum would let it through. The last two ask for about 2000000000 and 4000000000
    // particles; the second does not fit in an int, so the limit has to be applied before the
    // conversion.
    const struct {
        unsigned int count;
        float duration, pause, dt, t;
        int expected;
    } cases[] = {
        {0, 1.0f, 0.0f, 0.1f, 0.5f, 0},
        {5, 0.0f, 1.0f, 0.1f, 0.5f, 0},
        {5, 0.0f, 0.0f, 0.1f, 0.5f, 0},
        {5, nan, 0.0f, 0.1f, 0.5f, 0},
        {5, -1.0f, 3.0f, 0.1f, 0.5f, 0},
        {4000000000u, 1.0f, 0.0f, 0.5f, 0.1f, static_cast<int>(kMaxPartsPerSpawn)},
        {4000000000u, 1e30f, 0.0f, 1e30f, 0.0f, static_cast<int>(kMaxPartsPerSpawn)},
    };
    for (const auto& c : cases) {
        ZEL_PSGeomEmit_Point e;
        e.count.Assign(c.count);
        e.duration.SetValue(c.duration);
        e.pause.SetValue(c.pause);
        EXPECT_EQ(e.ScheduleCount(c.dt, c.t), c.expected) << c.count << " " << c.duration << " " << c.pause;
    }
}

// A count read as huge asks for a full spawn every step; the list keeps at most one spawn alive, whichever kind of
// emitter makes them.
TEST(GeometryEmitters, AHugeCountKeepsAtMostOneSpawnAlive)
{
    ZEL_PSGeomEmit_Point point;
    ZEL_PSGeomEmit_Line line;
    // The casts give both pointers one type, which the braced list needs to deduce its element
    // type.
    for (ZEL_PSGeometry_Emitter* e :
         {static_cast<ZEL_PSGeometry_Emitter*>(&point), static_cast<ZEL_PSGeometry_Emitter*>(&line)}) {
        e->count.Assign(4000000000u);
        // Far longer than the 0.3 covered here, so no particle dies and the list limit alone holds
        // the number down.
        e->lifetime.SetValue(100.0f);
        TreeParticleHandle parent(new TreeParticle(D3DXVECTOR3(0, 0, 0)));
        TreeParticleList out;
        // Each step covers a tenth of the duration and is due 400000000 particles. The first fills
        // the list to the limit; the next two find no room and add nothing to either list.
        for (int step = 0; step < 3; ++step) {
            parent->f[TreeParticle::Age] = 0.1f * static_cast<float>(step);
            e->EmitForParent(out, 0.1f, parent);
        }
        EXPECT_EQ(e->particles.size(), kMaxPartsPerSpawn);
        EXPECT_EQ(out.size(), kMaxPartsPerSpawn);
    }
}

TEST(GeometryEmitters, EmittedParticlesGetLifetimePlaceAndEnvelopes)
{
    // A sector at 0 with no spread and no speed jitter makes the velocity exact: speed 10 along x.
    ZEL_PSGeomEmit_Sector e;
    e.speed.SetValue(10);
    e.position.Assign(D3DXVECTOR3(1, 2, 0));
    e.scaleEnvelope.fadeInEnd.SetValue(100);  // the scale envelope rises over the whole life
    TreeParticleHandle parent(new TreeParticle(D3DXVECTOR3(100, 0, 0)));
    // Ages 0.15, 0.35 and 0.55 with steps of 0.05 are used here because each such step completes
    // one particle: 5 * 0.2 = 1, 5 * 0.4 = 2 and 5 * 0.6 = 3.
    parent->f[TreeParticle::Age] = 0.15f;
    // The parent's relative age places the birth on the envelope: halfway up a rise that ends at
    // 100 percent gives a factor of 0.5.
    parent->f[TreeParticle::RelativeAge] = 0.5f;
    TreeParticleList out;
    e.EmitForParent(out, 0.05f, parent);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(e.particles.size(), 1u);
    TreeParticle& p = *out[0];
    EXPECT_EQ(p.flags, 0u);
    EXPECT_TRUE(VecNear(p.Pos(), D3DXVECTOR3(101, 2, 0))) << "free: the parent's world position plus the geometry's";
    EXPECT_TRUE(VecNear(p.Vel(), D3DXVECTOR3(10, 0, 0))) << "sector 0 with no spread";
    // Lifetime, seven standard transforms, forces, kinematics and the two multiplicators.
    ASSERT_EQ(p.transforms.size(), 12u);
    // The order of the transforms is fixed: the lifetime is at 0, the seven standard ones at 1 to
    // 7, forces at 8 and kinematics at 9, so the scale multiplicator is at 10. Adding a transform
    // moves these indices.
    auto* maxAge = dynamic_cast<PtclTr_MaxAge*>(p.transforms[0].Get());
    ASSERT_TRUE(maxAge);
    EXPECT_EQ(maxAge->lifetime, 2.0f);
    // The cast also proves the place in the order; a different transform at this index gives null
    // and stops the test.
    auto* scale = dynamic_cast<PtclTr_PrmMultiplicator*>(p.transforms[10].Get());
    ASSERT_TRUE(scale);
    EXPECT_FLOAT_EQ(scale->factor, 0.5f) << "born half way through the parent's rising envelope";

    e.attached.Assign(1);
    TreeParticleList more;
    parent->f[TreeParticle::Age] = 0.35f;
    e.EmitForParent(more, 0.05f, parent);
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0]->flags, TreeParticle::RelativeToParent);
    // The parent's 100 is missing on purpose: an attached particle keeps its place relative to the
    // parent and carries the flag that says so.
    EXPECT_TRUE(VecNear(more[0]->Pos(), D3DXVECTOR3(1, 2, 0)));

    // A lifetime of 0 or less from a project kills the particle at its first step.
    e.lifetime.SetValue(-1.0f);
    TreeParticleList doomed;
    parent->f[TreeParticle::Age] = 0.55f;
    e.EmitForParent(doomed, 0.05f, parent);
    ASSERT_EQ(doomed.size(), 1u);
    // Step returns false when the particle is dead, here on the very first call.
    EXPECT_FALSE(doomed[0]->Step(0.05f));
}

TEST(GeometryEmitters, EveryKindEmitsFiniteParticles)
{
    ZEL_PSGeomEmit_Point point;
    ZEL_PSGeomEmit_Circular circular;
    ZEL_PSGeomEmit_Sector sector;
    ZEL_PSGeomEmit_Rect rect;
    ZEL_PSGeomEmit_Field field;
    ZEL_PSGeomEmit_Stream stream;
    ZEL_PSGeomEmit_Line line;
    ZEL_PSGeomEmit_Path path;
    // Settings away from the defaults send each kind through more of its own code than a bare
    // emitter would.
    rect.outlineMode.Assign(1);
    circular.speed.SetValue(90);
    field.field.width.Assign(100);
    field.field.height.Assign(50);
    stream.stream.end.Assign(D3DXVECTOR3(100, 0, 0));
    stream.stream.perspective.Assign(1);
    // A path emitter is also a line emitter, so one loop gives both the same two points.
    for (ZEL_PSGeomEmit_Line* l : {&line, static_cast<ZEL_PSGeomEmit_Line*>(&path)}) {
        l->path.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
        l->path.AddPoint(D3DXVECTOR3(100, 50, 0), nullptr);
        // Resampled once both points are in, since the samples depend on the whole path.
        l->path.Resample();
        l->speed.SetValue(20);
    }
    ZEL_PSGeometry_Emitter* kinds[] = {&point, &circular, &sector, &rect, &field, &stream, &line, &path};
    // One parent serves all kinds; it carries nothing over, because its age is set again before
    // every emit.
    TreeParticleHandle parent(new TreeParticle());
    for (ZEL_PSGeometry_Emitter* e : kinds) {
        TreeParticleList out;
        for (int k = 0; k < 40; ++k) {
            // The age is the start of the step, as ScheduleCount expects, and emitting comes
            // before updating, so new particles are stepped in the same round they are made.
            parent->f[TreeParticle::Age] = 0.05f * static_cast<float>(k);
            e->EmitForParent(out, 0.05f, parent);
            e->UpdateParticles(0.05f);
        }
        // 40 steps of 0.05 cover two cycles of 5 particles. The caller's list is counted because
        // it keeps its handles even if the emitter drops a particle that has reached its lifetime.
        EXPECT_EQ(out.size(), 10u) << typeid(*e).name();
        // A path or direction of zero length would show up here as a division by zero, giving
        // infinity or not-a-number.
        for (const TreeParticleHandle& p : e->particles)
            EXPECT_TRUE(std::isfinite(p->Pos().x) && std::isfinite(p->Pos().y) && std::isfinite(p->Vel().x))
                << typeid(*e).name();
    }
    // The field keeps its whole list sorted by the field coordinate, also after a step that makes none.
    for (std::size_t i = 1; i < field.particles.size(); ++i)
        EXPECT_LE(field.particles[i - 1]->Vel().y, field.particles[i]->Vel().y);
}

TEST(GeometryEmitters, PathParticlesStartOnThePathAndAtZeroWithoutOne)
{
    // The path has no points, so there is nothing to look a distance up in; the particle must
    // still be made, with a usable position and direction.
    ZEL_PSGeomEmit_Path path;
    path.directionMode.Assign(1);
    path.speed.SetValue(10);
    TreeParticleHandle parent(new TreeParticle());
    parent->f[TreeParticle::Age] = 0.15f;
    TreeParticleList out;
    path.EmitForParent(out, 0.05f, parent);
    ASSERT_EQ(out.size(), 1u);
    // Zero tolerance, since the position is the plain origin and not a computed point.
    EXPECT_TRUE(VecNear(out[0]->Pos(), D3DXVECTOR3(0, 0, 0), 0)) << "no path: distance 0";
    EXPECT_TRUE(VecNear(out[0]->Dir(), D3DXVECTOR3(1, 0, 0))) << "direction mode: the sector's direction";
}

// An emitter block of version 1 (no figure) followed by a default geometry block.
void WriteEmitterBlocksV1(KR_IOF_Archive& a, const ZEL_PSGeometry_Emitter& e)
{
    a.WriteBlockHeader(L"ZEL_PSGeometry_Emitter", 1);
    // These come back as lifetime, count, duration, pause, start delay, speed, speed jitter and
    // attached, in that order. The values are chosen to differ, and the order must stay as it is
    // because the record has no field names.
    a->WriteFloat(3.0f);
    a->WriteUInt(7);
    a->WriteFloat(1.5f);
    a->WriteFloat(0.5f);
    a->WriteFloat(0.25f);
    a->WriteUInt(12);
    a->WriteUInt(30);
    a->WriteInt(1);
    // The geometry block as a default geometry writes it: take it from a saved default point geometry.
    ZEL_PSGeometry_Point geometry;
    const std::vector<unsigned char> bytes = testsupport::SaveToBytes(geometry);
    // That is 48 bytes: four before the name, 20 characters of two bytes each, and four for the
    // version. What follows is the part every geometry shares, which is what an emitter record
    // holds. Renaming the class changes this number.
    const std::size_t head = 4 + 2 * 20 + 4;  // "ZEL_PSGeometry_Point" and its version
    a->WriteBytes(static_cast<int>(bytes.size() - head), bytes.data() + head);
}

TEST(GeometryEmitters, OldPointRectAndLineRecordsRead)
{
    {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"ZEL_PSGeomEmit_Point", 1);
        for (unsigned int u : {45u, 30u, 80u})  // direction, spread, radius
            a->WriteUInt(u);
        a->WriteInt(1);
        // The next four numbers are the block's version, gravity mode 2, gravity 3 and drag 60.
        // Having no drag mode here, the record relies on the reader to supply 3.
        a->WriteInt(1);  // a forces block of version 1: no drag mode
        a->WriteInt(2);
        a->WriteUInt(3);
        a->WriteUInt(60);
        // The emitter's own fields come first and the shared blocks after them, the same order in
        // which the reader takes them.
        WriteEmitterBlocksV1(a, ZEL_PSGeomEmit_Point());
        auto p = testsupport::ReadBack<ZEL_PSGeomEmit_Point>(writer.Bytes(), testsupport::ReadAnyItem);
        ASSERT_TRUE(p);
        auto* sector = dynamic_cast<ZEL_VFigure_Sector*>(p->figure.value.Get());
        ASSERT_TRUE(sector) << "the old values make a sector figure";
        // The old radius of 80 becomes the figure's outer radius, while direction 45 and spread 30
        // become its sector.
        EXPECT_EQ(sector->outerRadius.value, 80u);
        EXPECT_EQ(sector->sector.value, 45u);
        EXPECT_EQ(sector->sector.spread.value, 30u);
        EXPECT_EQ(p->threeD.value, 1);
        EXPECT_EQ(p->forces.dragMode.value, 3) << "a version-1 forces block drags linearly";
        EXPECT_EQ(p->forces.gravityMode.value, 2);
        EXPECT_EQ(p->forces.gravity.value, 3u);
        EXPECT_EQ(p->forces.drag.value, 60u);
        // The old record has no reverse field, so the default has to remain.
        EXPECT_EQ(p->reverse.value, 0);
        EXPECT_EQ(p->lifetime.value, 3.0f);
        EXPECT_EQ(p->count.value, 7u);
        EXPECT_EQ(p->duration.value, 1.5f);
        EXPECT_EQ(p->pause.value, 0.5f);
        EXPECT_EQ(p->startDelay.value, 0.25f);
        EXPECT_EQ(p->speed.value, 12u);
        EXPECT_EQ(p->speed.jitter.value, 30u);
        EXPECT_EQ(p->attached.value, 1);
    }
    {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"ZEL_PSGeomEmit_Rect", 1);
        a->WriteUInt(140);  // width, height
        a->WriteUInt(70);
        a->WriteUInt(90);  // direction, spread
        a->WriteUInt(20);
        // The forces are written in their current form here, unlike the hand-written block of the
        // point record above.
        WriteForceParams(a, ForceParams());
        WriteEmitterBlocksV1(a, ZEL_PSGeomEmit_Rect());
        auto r = testsupport::ReadBack<ZEL_PSGeomEmit_Rect>(writer.Bytes(), testsupport::ReadAnyItem);
        ASSERT_TRUE(r);
        auto* rect = dynamic_cast<ZEL_VFigure_Rect*>(r->figure.value.Get());
        ASSERT_TRUE(rect);
        // Width and height move into a rectangle figure, but direction and spread stay with the
        // emitter itself.
        EXPECT_EQ(rect->width.value, 140u);
        EXPECT_EQ(rect->height.value, 70u);
        EXPECT_EQ(r->sector.value, 90u);
        EXPECT_EQ(r->sector.spread.value, 20u);
        // Not in the old record, so it keeps its default.
        EXPECT_EQ(r->outlineMode.value, 0);
    }
    {
        ArchiveWriter writer;
        KR_IOF_Archive& a = writer.Archive();
        a.WriteBlockHeader(L"ZEL_PSGeomEmit_Line", 1);
        // A bare path is enough to produce the point records; the emitter is made only by the
        // reader.
        SplinePath points;
        points.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
        points.AddPoint(D3DXVECTOR3(50, 0, 0), nullptr);
        points.AddPoint(D3DXVECTOR3(50, 50, 0), nullptr);
        WriteSplineNodeRecords(a, points.points);
        WriteEmitterBlocksV1(a, ZEL_PSGeomEmit_Line());
        auto l = testsupport::ReadBack<ZEL_PSGeomEmit_Line>(writer.Bytes(), testsupport::ReadAnyItem);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->path.points.size(), 3u);
        // The record holds 3 points and no samples, so any samples must come from the reader's own
        // resampling.
        EXPECT_GT(l->path.samples.size(), 2u) << "resampled after reading";
    }
}

TEST(GeometryEmitters, RecordsOfEveryKindRoundTrip)
{
    ZEL_PSGeomEmit_Point point;
    point.threeD.Assign(1);
    point.reverse.Assign(1);
    point.forces.dragMode.Assign(1);
    point.forces.gravity.SetValue(4);
    point.lifetime.SetValue(4.5f);
    point.count.Assign(9);
    // A figure is held through a pointer to its base type, so reading has to bring back the
    // concrete sector kind.
    point.figure.SetSector(10, 20, 30);
    auto p = testsupport::ReadBack(point, testsupport::ReadAnyItem);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->threeD.value, 1);
    EXPECT_EQ(p->reverse.value, 1);
    EXPECT_EQ(p->forces.dragMode.value, 1);
    EXPECT_EQ(p->forces.gravity.value, 4u);
    EXPECT_EQ(p->lifetime.value, 4.5f);
    EXPECT_EQ(p->count.value, 9u);
    EXPECT_TRUE(dynamic_cast<ZEL_VFigure_Sector*>(p->figure.value.Get()));

    ZEL_PSGeomEmit_Circular circular;
    circular.rotationMode.Assign(2);
    circular.radialSpeed.SetValue(5);
    circular.radialSpeed.jitter.SetValue(6);
    circular.radialMode.Assign(1);
    auto c = testsupport::ReadBack(circular, testsupport::ReadAnyItem);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->rotationMode.value, 2);
    EXPECT_EQ(c->radialSpeed.value, 5u);
    EXPECT_EQ(c->radialSpeed.jitter.value, 6u);
    EXPECT_EQ(c->radialMode.value, 1);

    ZEL_PSGeomEmit_Sector sector;
    sector.sector.SetValue(270);
    sector.sector.spread.SetValue(40);
    auto s = testsupport::ReadBack(sector, testsupport::ReadAnyItem);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sector.value, 270u);
    EXPECT_EQ(s->sector.spread.value, 40u);
    // The axes are not taken on trust from the number alone: at 270 degrees x points to (cos 270,
    // sin 270) = (0, -1).
    EXPECT_NEAR(s->sector.axisX.y, -1.0f, 1e-5f) << "the direction's axes follow";

    ZEL_PSGeomEmit_Rect rect;
    rect.outlineMode.Assign(1);
    EXPECT_EQ(testsupport::ReadBack(rect, testsupport::ReadAnyItem)->outlineMode.value, 1);

    ZEL_PSGeomEmit_Field field;
    field.field.width.Assign(11);
    field.field.height.Assign(12);
    field.field.tilt.SetValue(13);
    auto f = testsupport::ReadBack(field, testsupport::ReadAnyItem);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->field.width.value, 11u);
    EXPECT_EQ(f->field.height.value, 12u);
    // The cached tilt runs opposite to the stored percentage: 1 - 13 / 100 = 0.87.
    EXPECT_FLOAT_EQ(f->field.tilt.cached, 0.87f);

    ZEL_PSGeomEmit_Stream stream;
    stream.stream.start.Assign(D3DXVECTOR3(1, 2, 3));
    stream.stream.end.Assign(D3DXVECTOR3(4, 5, 6));
    stream.stream.startDirection.SetValue(90);
    stream.stream.endDirection.SetValue(180);
    stream.stream.perspective.Assign(1);
    auto st = testsupport::ReadBack(stream, testsupport::ReadAnyItem);
    ASSERT_TRUE(st);
    EXPECT_TRUE(VecNear(st->stream.start.value, D3DXVECTOR3(1, 2, 3), 0));
    EXPECT_TRUE(VecNear(st->stream.end.value, D3DXVECTOR3(4, 5, 6), 0));
    EXPECT_EQ(st->stream.startDirection.value, 90u);
    // At 180 degrees the axis is (-1, 0), which shows that the end direction is recalculated
    // separately from the start direction.
    EXPECT_NEAR(st->stream.endDirection.axisX.x, -1.0f, 1e-5f);
    EXPECT_EQ(st->stream.perspective.value, 1);

    ZEL_PSGeomEmit_Line line;
    line.path.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
    line.path.AddPoint(D3DXVECTOR3(10, 0, 0), nullptr);
    auto l = testsupport::ReadBack(line, testsupport::ReadAnyItem);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->path.points.size(), 2u);
    // The steps per segment have to be in place after reading, since resampling depends on them.
    EXPECT_EQ(l->path.stepsPerSegment, 30);

    ZEL_PSGeomEmit_Path path;
    path.directionMode.Assign(1);
    path.speed.SetValue(10);
    path.sector.SetValue(33);
    path.sector.spread.SetValue(44);
    // One point makes no segment, the smallest path that is not empty; reading and resampling it
    // must keep the point.
    path.path.AddPoint(D3DXVECTOR3(0, 0, 0), nullptr);
    auto pa = testsupport::ReadBack(path, testsupport::ReadAnyItem);
    ASSERT_TRUE(pa);
    EXPECT_EQ(pa->directionMode.value, 1);
    EXPECT_EQ(pa->sector.value, 33u);
    EXPECT_EQ(pa->sector.spread.value, 44u);
    EXPECT_EQ(pa->path.points.size(), 1u);
}

} // namespace
