/*
 * Keeps and steps the points that particles are attached to: a single root, clouds of points per
 * parent, and curves made of one head per parent with a group of points behind it. BuildGroups
 * creates the points or heads for a list of parents and returns them, sharing the handles with the
 * object's own list. For curves, Update steps the head first and lets its answer decide whether
 * the group survives; the fractal and noise curves advance a shared clock before that and then
 * refresh their points with a zero time step. Saved records nest from derived to base, and each
 * loader must consume the headers in that order.
 */
#include "particles/parts/ZEL_PtclSys_Physics.h"

#include "archive/KR_IOF_Archive.h"
#include "params/Random01.h"
#include "particles/parts/PartsRecords.h"
#include "particles/parts/PtclTransforms.h"

#include <algorithm>

namespace {

// Drops the groups whose head answers false to its step; calls stepPoints on the living ones.
template <class StepPoints>
void StepGroups(std::vector<ZEL_PtclSysPhys_Curves::Group>& groups, float dt, StepPoints stepPoints)
{
    // Compacts in place and keeps the order. If the second of three groups ends, the third moves
    // into slot 1, kept becomes 2 and the erase cuts the leftover slot. A group without a head is
    // dropped too.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        ZEL_PtclSysPhys_Curves::Group& g = groups[i];
        if (!g.head || !g.head->Step(dt))
            continue;
        stepPoints(g);
        // Avoids moving a group onto itself, which could empty its handles.
        if (kept != i)
            groups[kept] = std::move(g);
        ++kept;
    }
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(kept), groups.end());
}

// Call once per update, however many groups there are, because they share the clock. With a cached
// speed of 2 and dt 0.5, step is 1 and total grows by 1, while last keeps the unscaled 0.5.
void AdvanceClock(MediaSpeedParam& clock, float dt)
{
    clock.step = clock.cached * dt;
    clock.total += clock.step;
    clock.last = dt;
}

} // namespace

void ZEL_PtclSys_Physics::SavePhysicsBlock(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSys_Physics", 1);
}

// The block has no fields, but its header must still be consumed or the next read would start in
// the wrong place.
void ZEL_PtclSys_Physics::LoadPhysicsBlock(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
}

// Adds no tag of its own, since SavePointsBlocks already writes the one for this class. Derived
// classes call that same function after their own fields.
void ZEL_PtclSysPhys_Points::Save(KR_IOF_Archive& archive)
{
    SavePointsBlocks(archive);
}

void ZEL_PtclSysPhys_Points::ResetTransforms()
{
    for (const TreeParticleHandle& point : points)
        if (point)
            for (const TransformHandle& transform : point->transforms)
                if (transform)
                    transform->Reset();
}

void ZEL_PtclSysPhys_Points::SavePointsBlocks(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPhys_Points", 1);
    SavePhysicsBlock(archive);
}

void ZEL_PtclSysPhys_Points::LoadPointsBlocks(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    LoadPhysicsBlock(archive);
}

// The root owns exactly one point, whose transform is given the address of this object's
// orientation block. The point starts at the default place; Update moves it to the position.
ZEL_PtclSysPhys_RootPnt::ZEL_PtclSysPhys_RootPnt(const D3DXVECTOR3& at) : position(at)
{
    TreeParticleHandle point(new TreeParticle());
    AddTransform<PtclTr_Orientation>(*point, &orientation);
    points.push_back(std::move(point));
}

void ZEL_PtclSysPhys_RootPnt::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPhys_RootPnt", 1);
    WriteVector3(archive, position.value);
    // Load reads this number and discards it, but it must stay in the record to keep the later
    // fields aligned.
    archive->WriteInt(1);
    archive->WriteInt(orientation.spinDirection.value);
    archive->WriteUInt(orientation.spinSpeed.value);
    archive->WriteUInt(orientation.angle.value);
    SavePointsBlocks(archive);
}

bool ZEL_PtclSysPhys_RootPnt::Load(KR_IOF_Archive& archive, int)
{
    position.Assign(ReadVector3(archive));
    int ignored = 0;
    archive->ReadInt(ignored);
    ReadSetting(archive, orientation.spinDirection);
    ReadSetting(archive, orientation.spinSpeed);
    ReadSetting(archive, orientation.angle);
    LoadPointsBlocks(archive);
    return true;
}

void ZEL_PtclSysPhys_RootPnt::Update(float dt)
{
    if (points.empty() || !points.front())
        return;
    TreeParticle& point = *points.front();
    // Written again before each step, so a changed position takes effect at once and the
    // transforms start from it. The answer of Step is ignored: the root is not removed when it
    // answers false.
    point.Pos() = position.value;
    point.Step(dt);
}

void ZEL_PtclSysPhys_PntCloud::Save(KR_IOF_Archive& archive)
{
    SaveCloudBlocks(archive);
}

bool ZEL_PtclSysPhys_PntCloud::Load(KR_IOF_Archive& archive, int)
{
    LoadCloudBlocks(archive);
    return true;
}

void ZEL_PtclSysPhys_PntCloud::SaveCloudBlocks(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPhys_PntCloud", 1);
    archive->WriteUInt(count.value);
    SavePointsBlocks(archive);
}

// Starts at the count, not at the cloud's tag, although SaveCloudBlocks writes one. For a plain
// cloud that tag is the record's own and has been consumed before Load; derived classes must call
// ReadBaseBlockHeader first, as the track and the swarm do.
void ZEL_PtclSysPhys_PntCloud::LoadCloudBlocks(KR_IOF_Archive& archive)
{
    ReadStoredCount(archive, count);
    LoadPointsBlocks(archive);
}

// Gives each parent its count of points until the call has made kMaxPartsPerSpawn in total;
// parents later in the list then get fewer or none. Points from earlier calls are kept and do not
// count towards that limit. A null list yields an empty result.
TreeParticleList ZEL_PtclSysPhys_PntCloud::BuildGroups(const TreeParticleList* parents)
{
    TreeParticleList made;
    if (!parents)
        return made;
    // Multiplied in 64 bits and capped, so that a huge stored count neither wraps nor reserves a
    // huge buffer.
    const unsigned long long wanted = static_cast<unsigned long long>(count.value) * parents->size();
    made.reserve(static_cast<std::size_t>(std::min<unsigned long long>(wanted, kMaxPartsPerSpawn)));
    for (const TreeParticleHandle& parent : *parents) {
        for (unsigned int i = 0; i < count.value && made.size() < kMaxPartsPerSpawn; ++i) {
            TreeParticleHandle point = NewTreeParticle(parent);
            InitPoint(*point);
            made.push_back(point);
        }
    }
    points.insert(points.end(), made.begin(), made.end());
    return made;
}

ZEL_PtclSysPhys_Track::ZEL_PtclSysPhys_Track()
{
    curve.SetDefault();
}

void ZEL_PtclSysPhys_Track::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPhys_Track", 1);
    curve.Save(archive);
    archive->WriteInt(1);
    archive->WriteUInt(track.speed.value);
    archive->WriteInt(track.backAndForth.value);
    archive->WriteInt(track.easing.value);
    archive->WriteInt(track.orientationMode.value);
    SaveCloudBlocks(archive);
}

bool ZEL_PtclSysPhys_Track::Load(KR_IOF_Archive& archive, int)
{
    curve.Load(archive);
    int ignored = 0;
    archive->ReadInt(ignored);
    ReadSetting(archive, track.speed);
    ReadSetting(archive, track.backAndForth);
    ReadSetting(archive, track.easing);
    ReadSetting(archive, track.orientationMode);
    // Consumes the cloud's tag and version, which LoadCloudBlocks does not read itself.
    archive.ReadBaseBlockHeader();
    LoadCloudBlocks(archive);
    return true;
}

// The points of this track all work from the same curve and settings, passed by address, so this
// object has to outlive the transforms' use of them.
void ZEL_PtclSysPhys_Track::InitPoint(TreeParticle& particle)
{
    AddTransform<PtclTr_FollowCurve>(particle, &curve, &track);
}

ZEL_PtclSysPhys_Swarm::ZEL_PtclSysPhys_Swarm()
{
    figure.SetDefault();
}

void ZEL_PtclSysPhys_Swarm::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPhys_Swarm", 1);
    figure.Save(archive);
    archive->WriteInt(1);
    archive->WriteUInt(flight.speedFactor.value);
    archive->WriteUInt(flight.verticalFactor.value);
    archive->WriteUInt(flight.retargetFrequency.value);
    archive->WriteUInt(flight.turnTime.value);
    SaveCloudBlocks(archive);
}

bool ZEL_PtclSysPhys_Swarm::Load(KR_IOF_Archive& archive, int)
{
    figure.Load(archive);
    int ignored = 0;
    archive->ReadInt(ignored);
    ReadSetting(archive, flight.speedFactor);
    ReadSetting(archive, flight.verticalFactor);
    ReadSetting(archive, flight.retargetFrequency);
    ReadSetting(archive, flight.turnTime);
    archive.ReadBaseBlockHeader();
    LoadCloudBlocks(archive);
    return true;
}

void ZEL_PtclSysPhys_Swarm::InitPoint(TreeParticle& particle)
{
    // Two statements fix the order of the draws, which would be unspecified inside one argument
    // list. Both happen even without a figure, so the random sequence advances equally in either
    // case.
    const float v = Random01();
    const float u = Random01();
    if (const ZEL_VGeom2D_Figure* shape = figure.value.Get())
        shape->PointAtUV(u, v, particle.Pos());
    AddTransform<PtclTr_RandomFly>(particle, &figure, &flight);
}

void ZEL_PtclSysPhys_PntStripes::SaveStripesBlocks(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPhys_PntStripes", 1);
    SavePhysicsBlock(archive);
}

void ZEL_PtclSysPhys_PntStripes::LoadStripesBlocks(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    LoadPhysicsBlock(archive);
}

// Returns the new group twice: as the base-class handle to be stored, and through the argument as
// a plain pointer for filling its points. The pointer is only good while a handle holds the group.
KR_SafePtr<ZEL_PtclSys_Physics> ZEL_PtclSysPhys_Curves::NewGroup(ZEL_PtclSysPhys_Points*& points)
{
    points = new ZEL_PtclSysPhys_Points();
    return KR_SafePtr<ZEL_PtclSys_Physics>(points);
}

TreeParticleHandle ZEL_PtclSysPhys_Curves::LinePoint(float x)
{
    return TreeParticleHandle(new TreeParticle(D3DXVECTOR3(x, 0.0f, 0.0f)));
}

// Expects a head with no transforms yet, because it appends without checking for duplicates. It
// has to run before MakeGroup, which may append a further transform to the head.
void ZEL_PtclSysPhys_Curves::AttachHeadTransforms(TreeParticle& head)
{
    if (head.Parent())
        AddTransform<PtclTr_InheritAge>(head);
    AddTransform<PtclTr_LineGeom>(head, &strip);
    AddTransform<PtclTr_TimePrm>(head, TreeParticle::Alpha, &strip.alpha);
    AddTransform<PtclTr_StandardSpin>(head, &spin);
}

TreeParticleList ZEL_PtclSysPhys_Curves::BuildGroups(const TreeParticleList* parents)
{
    TreeParticleList heads;
    if (!parents)
        return heads;
    heads.reserve(parents->size());
    for (const TreeParticleHandle& parent : *parents) {
        TreeParticleHandle head = NewTreeParticle(parent);
        AttachHeadTransforms(*head);
        head->flags |= TreeParticle::RelativeToParent | TreeParticle::DiesWithParent;
        groups.push_back(Group{head, MakeGroup(head)});
        heads.push_back(head);
    }
    return heads;
}

void ZEL_PtclSysPhys_Curves::Update(float dt)
{
    StepGroups(groups, dt, [](Group&) {});
}

// Keeps the head particles, so whoever holds their handles is unaffected, and replaces only their
// transforms and points. The list is cleared first; clearing after MakeGroup would throw away the
// noise curve's transform that it puts on the head.
void ZEL_PtclSysPhys_Curves::RebuildGroups()
{
    for (Group& g : groups) {
        if (!g.head)
            continue;
        g.head->transforms.clear();
        AttachHeadTransforms(*g.head);
        g.group = MakeGroup(g.head);
    }
}

void ZEL_PtclSysPhys_Curves::SaveCurvesBlocks(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPhys_Curves", 2);
    WriteSpinParams(archive, spin);
    WriteJitterGraphParam(archive, strip.length);
    WriteJitterGraphParam(archive, strip.width);
    WriteJitterGraphParam(archive, strip.alpha);
    WriteJitterGraphParam(archive, strip.visibleStart);
    WriteJitterGraphParam(archive, strip.visibleEnd);
    SaveStripesBlocks(archive);
}

void ZEL_PtclSysPhys_Curves::LoadCurvesBlocks(KR_IOF_Archive& archive)
{
    const int version = archive.ReadBaseBlockHeader();
    ReadSpinParams(archive, spin);
    ReadJitterGraphParam(archive, strip.length);
    ReadJitterGraphParam(archive, strip.width);
    ReadJitterGraphParam(archive, strip.alpha);
    // Version 1 records end this part at the alpha graph. Reading on would take the next block's
    // data, so the visible range keeps its present values.
    if (version >= 2) {
        ReadJitterGraphParam(archive, strip.visibleStart);
        ReadJitterGraphParam(archive, strip.visibleEnd);
    }
    LoadStripesBlocks(archive);
}

void ZEL_PtclSysPhys_LineCurv::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPhys_LineCurv", 1);
    archive->WriteUInt(pointCount.value);
    SaveCurvesBlocks(archive);
}

bool ZEL_PtclSysPhys_LineCurv::Load(KR_IOF_Archive& archive, int)
{
    ReadStoredCount(archive, pointCount);
    LoadCurvesBlocks(archive);
    return true;
}

KR_SafePtr<ZEL_PtclSys_Physics> ZEL_PtclSysPhys_LineCurv::MakeGroup(const TreeParticleHandle&)
{
    ZEL_PtclSysPhys_Points* group = nullptr;
    KR_SafePtr<ZEL_PtclSys_Physics> handle = NewGroup(group);
    // The count is of segments, so one more point is made: 4 gives x = 0, 0.25, 0.5, 0.75 and 1,
    // and 0 gives a single point at 0. Capping at one below the limit leaves room for the extra
    // point and keeps count + 1 from overflowing.
    const unsigned int count = std::min(pointCount.value, kMaxPartsPerSpawn - 1);
    group->points.reserve(count + 1);
    for (unsigned int i = 0; i <= count; ++i)
        group->points.push_back(LinePoint(count ? static_cast<float>(i) / static_cast<float>(count) : 0.0f));
    return handle;
}

ZEL_PtclSysPhys_FractalCurv::ZEL_PtclSysPhys_FractalCurv()
{
    strip.length.jitter.SetValue(1);
    strip.alpha.jitter.SetValue(1);
}

void ZEL_PtclSysPhys_FractalCurv::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPhys_FractalCurv", 1);
    archive->WriteUInt(fractal.levels.value);
    archive->WriteUInt(fractal.amplitude.value);
    SaveCurvesBlocks(archive);
}

bool ZEL_PtclSysPhys_FractalCurv::Load(KR_IOF_Archive& archive, int)
{
    ReadStoredCount(archive, fractal.levels);
    ReadSetting(archive, fractal.amplitude);
    LoadCurvesBlocks(archive);
    return true;
}

// Halves every gap once per level, so 2 points become 3, then 5, and in the end 2^levels + 1. Each
// midpoint is tied to its two neighbours at the time of insertion, and Refresh relies on this
// layout.
KR_SafePtr<ZEL_PtclSys_Physics> ZEL_PtclSysPhys_FractalCurv::MakeGroup(const TreeParticleHandle&)
{
    ZEL_PtclSysPhys_Points* group = nullptr;
    KR_SafePtr<ZEL_PtclSys_Physics> handle = NewGroup(group);
    const unsigned int levels = std::min(fractal.levels.value, kMaxLevels);
    TreeParticleList& points = group->points;
    points.reserve((std::size_t{1} << levels) + 1);
    points.push_back(LinePoint(0.0f));
    points.push_back(LinePoint(1.0f));
    for (unsigned int level = 0; level < levels; ++level) {
        // Steps by 2 to pass over the midpoint just inserted and land on the start of the next old
        // gap.
        for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
            TreeParticleHandle mid(new TreeParticle());
            AddTransform<PtclTr_FractalPnt>(*mid, &fractal, points[i], points[i + 1]);
            // Places the midpoint now, since the next level uses it as an end of its own gaps.
            mid->Step(0.0f);
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(mid));
        }
    }
    return handle;
}

// Steps each midpoint before those that depend on it: the middle, then the left half by recursion,
// then the right half by the loop. For five points the order is 2, 1, 3. The ends a and b are not
// stepped, and a range of neighbours has m equal to a and stops at once.
void ZEL_PtclSysPhys_FractalCurv::Refresh(const TreeParticleList& points, std::size_t a, std::size_t b)
{
    std::size_t m = a + (b - a) / 2;
    while (m > a) {
        points[m]->Step(0.0f);
        Refresh(points, a, m);
        a = m;
        m = m + (b - m) / 2;
    }
}

void ZEL_PtclSysPhys_FractalCurv::Update(float dt)
{
    // Advanced before the points are refreshed, because they are stepped with 0 and the elapsed
    // time is in the parameter block their transforms were given.
    AdvanceClock(fractal.speed, dt);
    StepGroups(groups, dt, [this](Group& g) {
        const TreeParticleList& points = g.Points();
        if (points.size() > 2)
            Refresh(points, 0, points.size() - 1);
    });
}

ZEL_PtclSysPhys_PerlinCurv::ZEL_PtclSysPhys_PerlinCurv()
{
    strip.length.jitter.SetValue(1);
    strip.alpha.jitter.SetValue(1);
}

void ZEL_PtclSysPhys_PerlinCurv::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysPhys_PerlinCurv", 4);
    archive->WriteUInt(noise.subdivisions.value);
    WriteJitterGraphParam(archive, noise.amplitude);
    archive->WriteUInt(noise.octaves.value);
    archive->WriteUInt(noise.segments.value);
    archive->WriteUInt(noise.speed.value);
    archive->WriteUInt(noise.drift.value);
    SaveCurvesBlocks(archive);
}

bool ZEL_PtclSysPhys_PerlinCurv::Load(KR_IOF_Archive& archive, int version)
{
    ReadStoredCount(archive, noise.subdivisions);
    // Version 3 and later store the whole amplitude, version 2 only its jitter, and older records
    // neither, so the jitter of 1 set by the constructor is put back to 0. Other fields that a
    // version lacks keep their present values.
    if (version >= 3) {
        ReadJitterGraphParam(archive, noise.amplitude);
    } else if (version == 2) {
        ReadSetting(archive, noise.amplitude.jitter);
    } else {
        noise.amplitude.jitter.SetValue(0);
    }
    if (version >= 3) {
        ReadStoredCount(archive, noise.octaves);
        ReadStoredCount(archive, noise.segments);
        ReadSetting(archive, noise.speed);
    }
    if (version >= 4)
        ReadSetting(archive, noise.drift);
    LoadCurvesBlocks(archive);
    return true;
}

unsigned int ZEL_PtclSysPhys_PerlinCurv::PointCount() const
{
    const unsigned int octaves = noise.octaves.value;
    const unsigned int segments = noise.segments.value;
    if (octaves == 0 || segments == 0)
        return 0;
    const unsigned long long k = PtclTr_PerlinCurve::KnotCount(std::min(octaves, 63u), segments);
    // Each of the k - 1 gaps between knots receives the extra points: 9 knots with 3 subdivisions
    // give 9 + 8 x 3 = 33. With no octaves or segments the early return avoids this sum.
    const unsigned long long n = k + (k - 1) * noise.subdivisions.value;
    return static_cast<unsigned int>(std::min<unsigned long long>(n, kMaxPartsPerSpawn));
}

// One curve serves the whole group: its octave transforms are shared by all points, and the curve
// itself goes on the head. Since StepGroups steps the head first, the curve is stepped before its
// points. A count of 0 yields an empty group and no curve.
KR_SafePtr<ZEL_PtclSys_Physics> ZEL_PtclSysPhys_PerlinCurv::MakeGroup(const TreeParticleHandle& head)
{
    ZEL_PtclSysPhys_Points* group = nullptr;
    KR_SafePtr<ZEL_PtclSys_Physics> handle = NewGroup(group);
    const unsigned int n = PointCount();
    if (n == 0)
        return handle;
    auto* curve = new PtclTr_PerlinCurve(&noise);
    TransformHandle curveHandle(curve);
    group->points.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
        // Spreads the points evenly from 0 to 1, so 5 points lie 0.25 apart; a lone point goes to
        // 0 instead of dividing by zero.
        TreeParticleHandle point = LinePoint(n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f);
        point->transforms.insert(point->transforms.end(), curve->octaves.begin(), curve->octaves.end());
        group->points.push_back(std::move(point));
    }
    if (head)
        head->transforms.push_back(curveHandle);
    return handle;
}

void ZEL_PtclSysPhys_PerlinCurv::Update(float dt)
{
    AdvanceClock(noise.speed, dt);
    // The drift accumulates once per update, like the clock, so adding groups does not speed it
    // up.
    noise.drift.total += noise.drift.cached * dt;
    StepGroups(groups, dt, [](Group& g) {
        for (const TreeParticleHandle& point : g.Points())
            point->Step(0.0f);
    });
}
