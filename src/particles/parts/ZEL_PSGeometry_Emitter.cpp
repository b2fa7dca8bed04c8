/*
 * Turns an emitter's timing settings into new particles for one parent, and saves and loads those
 * settings. A schedule on the parent's age gives the number due, the particles are built with
 * their start state and transforms, and the finished batch is copied into the emitter's own list,
 * whose length limits later births. Transforms run in the order they are added, so the order of
 * the calls that add them is part of the behaviour. Stored records are nested, a kind's own fields
 * first and the shared emitter block after them, and loading has to follow the same order.
 */
#include "particles/parts/ZEL_PSGeometry_Emitter.h"

#include "archive/KR_IOF_Archive.h"
#include "geometry/CurveWalker.h"
#include "geometry/SplineNodeRecords.h"
#include "params/Random01.h"
#include "particles/parts/PartsRecords.h"
#include "particles/parts/PtclTransforms.h"
#include "render/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kDegreesToRadians = 0.0174533f;

// The old sector fields of version-1 point and sector emitters, into a sector figure.
void ReadOldSectorFigure(KR_IOF_Archive& archive, ZEL_CustomFigure& figure)
{
    unsigned int direction = 0, spread = 0, radius = 0;
    archive->ReadUInt(direction);
    archive->ReadUInt(spread);
    archive->ReadUInt(radius);
    figure.SetSector(direction, spread, radius);
}

// Direction and spread of a sector, through the setters (the direction's axes follow).
void ReadSector(KR_IOF_Archive& archive, MediaSector& sector)
{
    // The cast picks the reader for the direction part alone; the spread is a setting of its own
    // and is read after it, in the order WriteSector uses.
    ReadSetting(archive, static_cast<MediaDirection&>(sector));
    ReadSetting(archive, sector.spread);
}

void WriteSector(KR_IOF_Archive& archive, const MediaSector& sector)
{
    archive->WriteUInt(sector.value);
    archive->WriteUInt(sector.spread.value);
}

// A unit direction at random within half the spread either side of the sector's direction.
D3DXVECTOR3 DirectionInSector(const MediaSector& sector)
{
    // Both angles become floats before the subtraction, so a direction of 10 with a spread of 60
    // gives -20 to 40 instead of wrapping around as unsigned numbers would.
    const float direction = static_cast<float>(sector.value);
    const float half = static_cast<float>(sector.spread.value) / 2.0f;
    D3DXVECTOR3 d;
    RandomDirectionInSector(&d, 1.0f, direction - half, direction + half);
    return d;
}

// The vector is taken as a point with w = 1, so a translation in the matrix counts as well as its
// rotation.
D3DXVECTOR3 TransformedBy(const D3DXMATRIX& m, const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// Answers a reference, so the fallback is a static that outlives the call. Only the direct
// parent's matrix is used, not the chain above it.
const D3DXMATRIX& ParentLocal(const TreeParticle& particle)
{
    static const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const TreeParticle* parent = particle.Parent();
    return parent ? parent->local : identity;
}

void AttachForcesAndKinematics(TreeParticle& p, const ForceParams& forces, const ZEL_JitterParam& size)
{
    AddTransform<PtclTr_StandardForces>(p, &forces, &size);
    AddTransform<PtclTr_Kinematic>(p);
}

} // namespace

int ZEL_PSGeometry_Emitter::ScheduleCount(float dt, float t) const
{
    // The schedule in float, as stored projects were timed; only the whole steps are taken in double, so that a
    // huge quotient neither overflows nor asks for more than one spawn's worth.
    const float since = t - startDelay.value;
    // Written as a negated test so that a NaN age also gives no births.
    if (!(since >= 0.0f))
        return 0;
    const float length = duration.value;
    const float step = length / static_cast<float>(count.value);
    // Folds the time into one cycle of duration plus pause: with 1 and 0.5, a time of 3.2 becomes
    // 0.2.
    const float local = std::fmod(since, length + pause.value);
    const float end = local + dt;
    const auto steps = [step](float at) { return std::trunc(static_cast<double>(at / step)); };
    double n = 0.0;
    // When the step ends past the duration, only the part up to the duration counts: from 0.9 to
    // 1.2 with steps of 0.2 that is 5 - 4 = 1. A step that begins in the pause matches neither
    // case and leaves n at 0.
    if (length > end)
        n = steps(end) - steps(local);
    else if (length > local)
        n = steps(length) - steps(local);
    if (!(n > 0.0))
        return 0;
    return n < kMaxPartsPerSpawn ? static_cast<int>(n) : static_cast<int>(kMaxPartsPerSpawn);
}

int ZEL_PSGeometry_Emitter::Births(float dt, float t) const
{
    // The subtraction is unsigned and would wrap to a huge number for a list past the limit, so it
    // is made only when the list is not full. With 16380 alive and 10 due, 4 are born. The count
    // is of the emitter's own list, so a batch has to be appended before the next parent's births
    // are worked out.
    const std::size_t room = IsFull() ? 0 : kMaxPartsPerSpawn - particles.size();
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(ScheduleCount(dt, t)), room));
}

void ZEL_PSGeometry_Emitter::EmitBatch(TreeParticleList& out, float dt, const TreeParticleHandle& parent)
{
    const TreeParticle* p = parent.Get();
    // Without a parent the age is 0 at each call, so a start delay above 0 then yields no births.
    const int n = Births(dt, p ? p->f[TreeParticle::Age] : 0.0f);
    for (int i = 0; i < n; ++i) {
        TreeParticleHandle particle = NewTreeParticle(parent);
        if (attached.value)
            particle->flags |= TreeParticle::RelativeToParent;
        // Added before the transforms of InitParticle and of the kind, so the age limit comes
        // first in the particle's list.
        AddTransform<PtclTr_MaxAge>(*particle, lifetime.value);
        particle->Pos() = position.value;
        // A particle that is not attached takes the parent's place once, at birth, and does not
        // follow it later. An attached one keeps its own offset, and the flag makes WorldPosition
        // add the parent's place each time.
        if (!attached.value && p)
            particle->Pos() += p->WorldPosition();
        InitParticle(*particle);
        out.push_back(std::move(particle));
    }
}

void ZEL_PSGeometry_Emitter::DrawSpeed(TreeParticle& particle) const
{
    // The factor runs from j up to 1, so jitter only slows a particle down. With speed 200, j 0.25
    // and r 0.5 it is 0.625 and the speed 125; with j at 1 each particle gets the full speed. The
    // direction must be final before this call, since the velocity is computed from it and does
    // not follow later changes.
    const float r = Random01();
    const float j = speed.jitter.cached;
    particle.Vel() = particle.Dir() * (speed.cached * (r * (1.0f - j) + j));
}

void ZEL_PSGeometry_Emitter::AttachEnvelopeMultiplicators(TreeParticle& particle, const TreeParticle* parent)
{
    // The envelopes are read at the moment of birth, so the age of the parent then, not the
    // particle's own age, picks the factors. Without a parent the start of the envelopes is used.
    const float rel = parent ? parent->f[TreeParticle::RelativeAge] : 0.0f;
    AddTransform<PtclTr_PrmMultiplicator>(particle, TreeParticle::Scale, scaleEnvelope.Factor(rel));
    AddTransform<PtclTr_PrmMultiplicator>(particle, TreeParticle::Alpha, alphaEnvelope.Factor(rel));
}

void ZEL_PSGeometry_Emitter::AppendToList(const TreeParticleList& out, std::size_t first)
{
    // Copies handles, so the caller still finds the batch in `out`. Starting at `first` keeps out
    // what other calls had already put there, which would otherwise be listed twice.
    particles.insert(particles.end(), out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

void ZEL_PSGeometry_Emitter::SaveEmitterBlocks(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_PSGeometry_Emitter", 2);
    archive->WriteFloat(lifetime.value);
    archive->WriteUInt(count.value);
    archive->WriteFloat(duration.value);
    archive->WriteFloat(pause.value);
    archive->WriteFloat(startDelay.value);
    archive->WriteUInt(speed.value);
    archive->WriteUInt(speed.jitter.value);
    archive->WriteInt(attached.value);
    figure.Save(archive);
    SaveGeometryBlock(archive);
}

void ZEL_PSGeometry_Emitter::LoadEmitterBlocks(KR_IOF_Archive& archive)
{
    const int version = archive.ReadBaseBlockHeader();
    ReadSetting(archive, lifetime);
    ReadSetting(archive, count);
    ReadSetting(archive, duration);
    ReadSetting(archive, pause);
    ReadSetting(archive, startDelay);
    ReadSetting(archive, speed);
    ReadSetting(archive, speed.jitter);
    ReadSetting(archive, attached);
    // A version 1 block holds no figure. The point, sector and rectangle kinds have by then built
    // one from their own old fields, which is why they do that before calling this method.
    if (version > 1)
        figure.Load(archive);
    LoadGeometryBlock(archive);
}

void ZEL_PSGeomEmit_Point::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeomEmit_Point", 3);
    archive->WriteInt(threeD.value);
    WriteForceParams(archive, forces);
    archive->WriteInt(reverse.value);
    SaveEmitterBlocks(archive);
}

bool ZEL_PSGeomEmit_Point::Load(KR_IOF_Archive& archive, int version)
{
    // Old point records begin with the sector fields, so these have to be consumed before the flag
    // that follows them.
    if (version < 2)
        ReadOldSectorFigure(archive, figure);
    ReadSetting(archive, threeD);
    ReadForceParams(archive, forces);
    if (version > 2)
        ReadSetting(archive, reverse);
    else
        reverse.SetValue(0);
    LoadEmitterBlocks(archive);
    return true;
}

void ZEL_PSGeomEmit_Point::EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent)
{
    EmitPlaced(out, dt, parent, [&](TreeParticle& p) {
        // Without a figure the particle stays where EmitBatch put it and keeps the direction it
        // has from its creation.
        if (ZEL_VFigure* shape = figure.value.Get())
            shape->RandomPointAndDirection(p.Pos(), p.Dir(), threeD.value != 0);
        // Maps the setting 0 to a factor of 1 and 1 to -1, which turns the launch around.
        p.Dir() *= static_cast<float>(1 - 2 * reverse.value);
        const D3DXMATRIX& local = ParentLocal(p);
        p.Pos() = TransformedBy(local, p.Pos());
        p.Dir() = TransformedBy(local, p.Dir());
        // Comes after the reversal and the parent's turn, because the velocity is taken from the
        // direction as it stands here.
        DrawSpeed(p);
        AttachForcesAndKinematics(p, forces, size);
    });
}

void ZEL_PSGeomEmit_Circular::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeomEmit_Circular", 2);
    archive->WriteInt(rotationMode.value);
    archive->WriteUInt(radialSpeed.value);
    archive->WriteUInt(radialSpeed.jitter.value);
    archive->WriteInt(radialMode.value);
    SaveEmitterBlocks(archive);
}

bool ZEL_PSGeomEmit_Circular::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, rotationMode);
    if (version >= 2) {
        ReadSetting(archive, radialSpeed);
        ReadSetting(archive, radialSpeed.jitter);
        ReadSetting(archive, radialMode);
    } else {
        radialSpeed.SetValue(0);
        radialMode.SetValue(0);
    }
    LoadEmitterBlocks(archive);
    return true;
}

void ZEL_PSGeomEmit_Circular::EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent)
{
    EmitPlaced(out, dt, parent, [&](TreeParticle& p) {
        const float r = Random01();
        const int sign = (std::rand() & 1) ? -1 : 1;
        // Copied before the figure moves the particle, so both motions share the birth place as
        // centre and not the particle's own start.
        const D3DXVECTOR3 centre = p.Pos();
        auto* circular = new PtclTr_Circular(r, sign, centre, &speed, &rotationMode);
        // The handle takes over the transform at once, while the plain pointer stays usable for
        // the Apply call below.
        TransformHandle circularHandle(circular);
        TransformHandle radial(new PtclTr_Radial(Random01(), centre, &radialSpeed, &radialMode));
        if (ZEL_VFigure* shape = figure.value.Get())
            shape->RandomPointInside(p.Pos());
        p.Pos() = TransformedBy(ParentLocal(p), p.Pos());
        // A step of no time, run for the velocity it leaves, from which the direction is then
        // taken. The order is fixed: the start position must be final before it and the velocity
        // is read after it.
        circular->Apply(0.0f, p);
        const D3DXVECTOR3 d = NormalizeOrZero(p.Vel());
        // A zero velocity has no direction to normalise, so straight up y is used instead of a
        // zero vector.
        p.Dir() = D3DXVec3LengthSq(&d) > 0.0f ? d : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
        p.transforms.push_back(std::move(circularHandle));
        p.transforms.push_back(std::move(radial));
    });
}

void ZEL_PSGeomEmit_Sector::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeomEmit_Sector", 2);
    WriteSector(archive, sector);
    WriteForceParams(archive, forces);
    SaveEmitterBlocks(archive);
}

bool ZEL_PSGeomEmit_Sector::Load(KR_IOF_Archive& archive, int version)
{
    if (version < 2)
        ReadOldSectorFigure(archive, figure);
    ReadSector(archive, sector);
    ReadForceParams(archive, forces);
    LoadEmitterBlocks(archive);
    return true;
}

void ZEL_PSGeomEmit_Sector::EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent)
{
    EmitPlaced(out, dt, parent, [&](TreeParticle& p) {
        // Only the direction is turned by the parent's matrix here; the start point from the
        // figure is not, unlike in the point kind.
        p.Dir() = TransformedBy(ParentLocal(p), DirectionInSector(sector));
        DrawSpeed(p);
        if (ZEL_VFigure* shape = figure.value.Get())
            shape->RandomPointInside(p.Pos());
        AttachForcesAndKinematics(p, forces, size);
    });
}

void ZEL_PSGeomEmit_Rect::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeomEmit_Rect", 3);
    WriteSector(archive, sector);
    WriteForceParams(archive, forces);
    archive->WriteInt(outlineMode.value);
    SaveEmitterBlocks(archive);
}

bool ZEL_PSGeomEmit_Rect::Load(KR_IOF_Archive& archive, int version)
{
    // The old width and height are read into locals because the rectangle takes both at once.
    if (version < 2) {
        unsigned int width = 0, height = 0;
        archive->ReadUInt(width);
        archive->ReadUInt(height);
        figure.SetRect(width, height);
    }
    ReadSector(archive, sector);
    ReadForceParams(archive, forces);
    if (version >= 3)
        ReadSetting(archive, outlineMode);
    else
        outlineMode.SetValue(0);
    LoadEmitterBlocks(archive);
    return true;
}

void ZEL_PSGeomEmit_Rect::EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent)
{
    EmitPlaced(out, dt, parent, [&](TreeParticle& p) {
        ZEL_VFigure* shape = figure.value.Get();
        if (outlineMode.value) {
            if (shape)
                shape->RandomPointAndDirection(p.Pos(), p.Dir(), false);
            const float spread = static_cast<float>(sector.spread.value);
            // u spans the whole spread to either side and is halved below, so the turn stays
            // within half the spread of the sector's direction.
            const float u = Random01() * (2.0f * spread) - spread;
            D3DXMATRIX turn;
            // The angle works out as direction + u / 2, less a full turn. With direction 90 and u
            // 20 it is -(270 - 10) = -260 degrees, the same turn as 100. It is applied to the
            // outline's direction, so the sector is measured from that and not from a fixed axis.
            D3DXMatrixRotationZ(&turn,
                                WrapRadians(-((360.0f - static_cast<float>(sector.value % 360u)) - u / 2.0f) * kDegreesToRadians));
            p.Dir() = TransformedBy(turn, p.Dir());
        } else {
            if (shape)
                shape->RandomPointInside(p.Pos());
            p.Dir() = DirectionInSector(sector);
        }
        // Both branches leave a direction without the parent's turn, so it is applied once here,
        // before the speed is drawn.
        p.Dir() = TransformedBy(ParentLocal(p), p.Dir());
        DrawSpeed(p);
        AttachForcesAndKinematics(p, forces, size);
    });
}

void ZEL_PSGeomEmit_Field::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeomEmit_Field", 1);
    archive->WriteUInt(field.width.value);
    archive->WriteUInt(field.height.value);
    archive->WriteUInt(field.tilt.value);
    SaveEmitterBlocks(archive);
}

bool ZEL_PSGeomEmit_Field::Load(KR_IOF_Archive& archive, int)
{
    ReadSetting(archive, field.width);
    ReadSetting(archive, field.height);
    ReadSetting(archive, field.tilt);
    LoadEmitterBlocks(archive);
    return true;
}

void ZEL_PSGeomEmit_Field::EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent)
{
    const float halfWidth = static_cast<float>(field.width.value) / 2.0f;
    const float halfHeight = static_cast<float>(field.height.value) / 2.0f;
    EmitPlaced(out, dt, parent, [&](TreeParticle& p) {
        // Spreads the particles evenly around the position: a width of 100 adds -50 to 50.
        p.Pos().x += Random01() * (2.0f * halfWidth) - halfWidth;
        p.Pos().y += Random01() * (2.0f * halfHeight) - halfHeight;
        // The velocity holds random values from -0.5 to 0.5 here, not a speed; the y part is also
        // the sort key below.
        p.Vel().x = Random01() - 0.5f;
        p.Vel().y = Random01() - 0.5f;
        AddTransform<PtclTr_PerspectiveField>(p, &field, &position);
    });
    // Runs after the batch has joined the list, so old and new particles are ordered together,
    // lowest y first. Only handles move, and particles with equal keys may change places.
    std::sort(particles.begin(), particles.end(), [](const TreeParticleHandle& a, const TreeParticleHandle& b) {
        return a->Vel().y < b->Vel().y;
    });
}

void ZEL_PSGeomEmit_Stream::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeomEmit_Stream", 1);
    WriteVector3(archive, stream.start.value);
    WriteVector3(archive, stream.end.value);
    archive->WriteUInt(stream.startDirection.value);
    archive->WriteUInt(stream.endDirection.value);
    archive->WriteInt(stream.perspective.value);
    SaveEmitterBlocks(archive);
}

bool ZEL_PSGeomEmit_Stream::Load(KR_IOF_Archive& archive, int)
{
    stream.start.SetValue(ReadVector3(archive));
    stream.end.SetValue(ReadVector3(archive));
    ReadSetting(archive, static_cast<MediaDirection&>(stream.startDirection));
    ReadSetting(archive, static_cast<MediaDirection&>(stream.endDirection));
    ReadSetting(archive, stream.perspective);
    // Emission reads the axes of both directions, so they are brought up to date once the angles
    // are loaded.
    stream.startDirection.UpdateVectors();
    stream.endDirection.UpdateVectors();
    LoadEmitterBlocks(archive);
    return true;
}

void ZEL_PSGeomEmit_Stream::EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent)
{
    const D3DXVECTOR3& start = stream.start.value;
    const D3DXVECTOR3 span = stream.end.value - start;
    const D3DXVECTOR4& c1 = stream.startDirection.axisX;
    const D3DXVECTOR4& c2 = stream.endDirection.axisX;
    EmitPlaced(out, dt, parent, [&](TreeParticle& p) {
        // One draw sets both the place and the blend of the two edge directions, so a particle a
        // quarter of the way along gets three quarters of the first and one quarter of the second.
        // The blend is not normalised, and its y is negated.
        const float l = Random01();
        p.Pos() += start + span * l;
        p.Dir() = D3DXVECTOR3(c1.x + (c2.x - c1.x) * l, -(c1.y + (c2.y - c1.y) * l), c1.z + (c2.z - c1.z) * l);
        AddTransform<PtclTr_PerspectiveFlow>(p, &stream, &position, &speed, Random01());
        AddTransform<PtclTr_Kinematic>(p);
    });
}

ZEL_PSGeometry_Line::ZEL_PSGeometry_Line()
{
    path.stepsPerSegment = 30;
}

void ZEL_PSGeometry_Line::SaveLineBlocks(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_PSGeometry_Line", 1);
    WriteSplineNodeRecords(archive, path.points);
    SaveEmitterBlocks(archive);
}

void ZEL_PSGeometry_Line::LoadPathPoints(KR_IOF_Archive& archive)
{
    ReadSplinePoints(archive, path.points);
    path.undo.OnChanged(nullptr);
    // Only the points are stored. Emission along the path walks the samples, which would still
    // describe the former path without this call.
    path.Resample();
}

void ZEL_PSGeometry_Line::LoadLineBlocks(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    LoadPathPoints(archive);
    LoadEmitterBlocks(archive);
}

void ZEL_PSGeomEmit_Line::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeomEmit_Line", 2);
    SaveLineBlocks(archive);
}

bool ZEL_PSGeomEmit_Line::Load(KR_IOF_Archive& archive, int version)
{
    if (version >= 2) {
        LoadLineBlocks(archive);
    } else {
        // Version 1 has the points directly in the record, with no line block header around them.
        LoadPathPoints(archive);
        LoadEmitterBlocks(archive);
    }
    return true;
}

void ZEL_PSGeomEmit_Line::EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent)
{
    // Does not go through EmitPlaced, so these particles get no age limit, start position or
    // envelope multiplicators from here.
    const std::size_t first = out.size();
    const TreeParticle* p = parent.Get();
    const int n = Births(dt, p ? p->f[TreeParticle::Age] : 0.0f);
    for (int i = 0; i < n; ++i) {
        TreeParticleHandle particle = NewTreeParticle(parent);
        if (attached.value)
            particle->flags |= TreeParticle::RelativeToParent | TreeParticle::DiesWithParent;
        InitParticle(*particle);
        out.push_back(std::move(particle));
    }
    for (std::size_t i = first; i < out.size(); ++i) {
        AddTransform<PtclTr_PathTracker>(*out[i], path, &speed);
        // A step of no time runs the transforms once, so the tracker has acted on the particle
        // before it joins the list.
        out[i]->Step(0.0f);
    }
    AppendToList(out, first);
}

void ZEL_PSGeomEmit_Path::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeomEmit_Path", 1);
    archive->WriteInt(directionMode.value);
    WriteSector(archive, sector);
    SaveLineBlocks(archive);
}

bool ZEL_PSGeomEmit_Path::Load(KR_IOF_Archive& archive, int)
{
    ReadSetting(archive, directionMode);
    ReadSector(archive, sector);
    // Reads the line blocks directly, as Save writes them, so no record of the parent class lies
    // in between.
    LoadLineBlocks(archive);
    return true;
}

void ZEL_PSGeomEmit_Path::EmitForParent(TreeParticleList& out, float dt, const TreeParticleHandle& parent)
{
    const std::size_t first = out.size();
    const TreeParticle* p = parent.Get();
    const int n = Births(dt, p ? p->f[TreeParticle::Age] : 0.0f);
    for (int i = 0; i < n; ++i) {
        TreeParticleHandle particle = NewTreeParticle(parent);
        if (attached.value)
            particle->flags |= TreeParticle::RelativeToParent;
        AddTransform<PtclTr_MaxAge>(*particle, lifetime.value);
        InitParticle(*particle);
        out.push_back(std::move(particle));
    }
    // Measured once for the batch, as the samples do not change while it is placed.
    const float length = CurveSamplesLength(path.samples);
    for (std::size_t i = first; i < out.size(); ++i) {
        TreeParticle& q = *out[i];
        CurveWalker walker;
        walker.samples = &path.samples;
        D3DXVECTOR3 tangent(1.0f, 0.0f, 0.0f);
        // The draw is over the path's length, so long segments receive proportionally more
        // particles than short ones.
        walker.Seek(Random01() * length, 0.0f, q.Pos(), tangent);
        const D3DXVECTOR3 t = DirectionInSector(sector);
        if (directionMode.value) {
            q.Dir() = t;
        } else {
            D3DXMATRIX turn;
            // The turn that takes +x to the drawn direction is applied to the tangent. A draw
            // along +x leaves the tangent as it is; a draw along +y turns it a quarter, so a
            // tangent along +y becomes -x. A zero tangent stays zero and gives the particle no
            // speed.
            RotationFromToNormalized(&turn, D3DXVECTOR3(1.0f, 0.0f, 0.0f), t);
            q.Dir() = TransformedBy(turn, NormalizeOrZero(tangent));
        }
        DrawSpeed(q);
        AddTransform<PtclTr_Kinematic>(q);
        q.Step(0.0f);
    }
    AppendToList(out, first);
}
