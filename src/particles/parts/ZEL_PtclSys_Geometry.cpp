/*
 * Makes the particles a node places under each parent particle and stores the settings they are
 * made from. SpawnChildren obtains a child from NewParticle, which sets the start position and
 * calls the virtual InitParticle; the trace builds its points by itself in EmitForParent. A new
 * handle goes into both the geometry's own list and the caller's, so the two share one particle.
 * Transforms receive the addresses of this geometry's parameter blocks, which must stay in place
 * while particles use them. Records run from derived to base, the geometry block last, and loading
 * must follow the same order.
 */
#include "particles/parts/ZEL_PtclSys_Geometry.h"

#include "archive/KR_IOF_Archive.h"
#include "params/Random01.h"
#include "particles/parts/PartsRecords.h"
#include "particles/parts/PtclTr_Oscilator.h"
#include "particles/parts/PtclTransforms.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// rand() / 32767 x (b - a) + a, one draw.
float Uniform(float a, float b)
{
    return Random01() * (b - a) + a;
}

// Saturates, so that a count of 3000000000 becomes 2147483647, where a plain cast would give a
// negative int.
int ClampToInt(unsigned int v)
{
    return v > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

} // namespace

ZEL_PtclSys_Geometry::ZEL_PtclSys_Geometry()
{
    // With these scales a size of 150 reads as 1.5, and an opacity of 30 as 1 - 0.3 = 0.7.
    size.SetScale(0.01f, 0.0f);
    opacity.SetScale(-0.01f, 1.0f);
    for (OscillationParam* offset : {&alongOscillation, &acrossOscillation}) {
        offset->amplitude.SetScale(1.0f, 0.0f);
        offset->amplitude.SetValue(50);
    }
}

// Fills atlas with the cell's size and then its corner, as fractions of the whole texture. On a 4
// x 2 grid the size is (0.25, 0.5), and column 3 of row 1 starts at (0.75, 0.5). The lower bound
// of 1 keeps both the divisions and the remainders away from zero.
void ZEL_PtclSys_Geometry::PickAtlasCell(TreeParticle& particle) const
{
    const int columns = std::max(atlasColumns, 1);
    const int rows = std::max(atlasRows, 1);
    const float c = static_cast<float>(columns);
    const float r = static_cast<float>(rows);
    particle.atlas[0] = 1.0f / c;
    particle.atlas[1] = 1.0f / r;
    particle.atlas[2] = static_cast<float>(std::rand() % columns) / c;
    particle.atlas[3] = static_cast<float>(std::rand() % rows) / r;
}

void ZEL_PtclSys_Geometry::AttachStandardTransforms(TreeParticle& particle, const float* phase)
{
    AddTransform<PtclTr_JitterCtrl>(particle, TreeParticle::Scale, &size);
    AddTransform<PtclTr_JitterUpdater>(particle, TreeParticle::Alpha, &opacity);
    const struct {
        int index;
        const OscillationParam* block;
        float offset;
    } oscillators[] = {
        {TreeParticle::Scale, &scaleOscillation, 1.0f},
        {TreeParticle::Alpha, &alphaOscillation, 1.0f},
        {TreeParticle::Along, &alongOscillation, 0.0f},
        {TreeParticle::Across, &acrossOscillation, 0.0f},
    };
    // A given phase starts all four oscillators in step; without one each draws its own, so scale,
    // alpha and the two displacements drift independently.
    for (const auto& o : oscillators) {
        const float start = phase ? *phase : PtclTr_Oscilator::RandomPhase();
        AddTransform<PtclTr_Oscilator>(particle, o.index, o.block, o.offset, start);
    }
    AddTransform<PtclTr_StandardSpin>(particle, &spin);
}

void ZEL_PtclSys_Geometry::InitParticle(TreeParticle& particle)
{
    PickAtlasCell(particle);
    AttachStandardTransforms(particle, nullptr);
}

// The position is set before InitParticle and callers shift it afterwards, so their offsets are
// relative to the geometry's position. InitParticle is virtual: whatever an override reads must be
// ready before this call.
TreeParticleHandle ZEL_PtclSys_Geometry::NewParticle(const TreeParticleHandle& parent)
{
    TreeParticleHandle handle = NewTreeParticle(parent);
    handle->Pos() = position.value;
    InitParticle(*handle);
    particles.push_back(handle);
    return handle;
}

// Only sets a flag and leaves the list as it is; empty handles are skipped.
void ZEL_PtclSys_Geometry::KillAll()
{
    for (const TreeParticleHandle& particle : particles)
        if (particle)
            particle->flags |= TreeParticle::Dead;
}

void ZEL_PtclSys_Geometry::SetAtlas(int columns, int rows)
{
    atlasColumns = columns;
    atlasRows = rows;
    for (const TreeParticleHandle& particle : particles)
        if (particle)
            PickAtlasCell(*particle);
}

void ZEL_PtclSys_Geometry::SaveGeometryBlock(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_PtclSys_Geometry", 1);
    archive->WriteWString(name);
    WriteVector3(archive, position.value);
    scaleOscillation.Save(archive);
    alphaOscillation.Save(archive);
    // Only the raw values are stored. The scales that turn them into factors come from the
    // constructor, so changing those alters how existing records look.
    archive->WriteUInt(size.value);
    archive->WriteUInt(size.jitter.value);
    archive->WriteUInt(opacity.value);
    archive->WriteUInt(opacity.jitter.value);
    WriteAgeEnvelopeParams(archive, scaleEnvelope);
    WriteAgeEnvelopeParams(archive, alphaEnvelope);
    alongOscillation.Save(archive);
    acrossOscillation.Save(archive);
    WriteSpinParams(archive, spin);
}

void ZEL_PtclSys_Geometry::Load(KR_IOF_Archive& archive)
{
    archive->ReadWString(name);
    position.SetValue(ReadVector3(archive));
    scaleOscillation.Load(archive);
    alphaOscillation.Load(archive);
    // The casts give the list one pointer type. Its order, each value followed by its jitter, is
    // the order in which SaveGeometryBlock wrote them.
    for (UINTSclaleTo<float>* v : {static_cast<UINTSclaleTo<float>*>(&size), &size.jitter,
                                   static_cast<UINTSclaleTo<float>*>(&opacity), &opacity.jitter})
        ReadSetting(archive, *v);
    ReadAgeEnvelopeParams(archive, scaleEnvelope);
    ReadAgeEnvelopeParams(archive, alphaEnvelope);
    alongOscillation.Load(archive);
    acrossOscillation.Load(archive);
    ReadSpinParams(archive, spin);
}

void ZEL_PtclSys_Geometry::LoadGeometryBlock(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    Load(archive);
}

void ZEL_PSGeometry_Point::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeometry_Point", 1);
    SaveGeometryBlock(archive);
}

// Save writes this class's tag and version, but Load does not read them: the caller must have
// consumed both, so that the next thing in the archive is the geometry block's header.
bool ZEL_PSGeometry_Point::Load(KR_IOF_Archive& archive, int)
{
    LoadGeometryBlock(archive);
    return true;
}

void ZEL_PSGeometry_Point::SpawnChildren(TreeParticleList& out, const TreeParticleHandle& parent)
{
    TreeParticleHandle child = NewParticle(parent);
    // Without a parent there is no age or direction to inherit, so those two transforms are left
    // out. The inherited age is attached ahead of the envelopes that work from the particle's age.
    const bool hasParent = parent.Get() != nullptr;
    if (hasParent)
        AddTransform<PtclTr_InheritAge>(*child);
    AddTransform<PtclTr_AgeTransform>(*child, TreeParticle::Scale, &scaleEnvelope);
    AddTransform<PtclTr_AgeTransform>(*child, TreeParticle::Alpha, &alphaEnvelope);
    if (hasParent)
        AddTransform<PtclTr_InheritVectorPrm>(*child, TreeParticle::Direction);
    child->flags |= TreeParticle::RelativeToParent | TreeParticle::DiesWithParent;
    out.push_back(std::move(child));
}

void ZEL_PSGeometry_Trace::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeometry_Trace", 1);
    SaveGeometryBlock(archive);
}

bool ZEL_PSGeometry_Trace::Load(KR_IOF_Archive& archive, int)
{
    LoadGeometryBlock(archive);
    return true;
}

namespace {

// The parent's direction of motion; (0, 1, 0) for a parent at rest.
D3DXVECTOR3 MotionDirection(const TreeParticle& parent)
{
    const D3DXVECTOR3 d = NormalizeOrZero(parent.Vel());
    return D3DXVec3LengthSq(&d) > 0.0f ? d : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
}

} // namespace

// The point has no parent handle and takes a world position, so it stays where it was dropped
// while the parent moves on. Its atlas[0] carries the distance rather than a cell width.
TreeParticleHandle ZEL_PSGeometry_Trace::NewTracePoint(const TreeParticle& parent, float distance)
{
    TreeParticleHandle point(new TreeParticle(parent.WorldPosition()));
    AddTransform<PtclTr_MaxAge>(*point, kPointLifetime);
    point->Dir() = MotionDirection(parent);
    point->atlas[0] = distance;
    return point;
}

// The last point rides on the parent, and the one before it is the fixed anchor from which the gap
// is measured. With the anchor at y = 0 and the parent at 9, the last point moves to 9; at 12 the
// gap reaches the spacing, a new riding point is made there and the one left at 9 becomes the
// anchor. Only newly made points are appended to out.
void ZEL_PSGeometry_Trace::EmitForParent(TreeParticleList& out, float, const TreeParticleHandle& parent)
{
    const TreeParticle* p = parent.Get();
    if (!p)
        return;
    if (particles.size() < 2) {
        particles.push_back(NewTracePoint(*p, 0.0f));
    } else {
        const D3DXVECTOR3 at = p->WorldPosition();
        const D3DXVECTOR3 gap = particles[particles.size() - 2]->Pos() - at;
        const float d = D3DXVec3Length(&gap);
        if (d < kPointSpacing) {
            TreeParticle& last = *particles.back();
            last.Pos() = at;
            last.Dir() = MotionDirection(*p);
            last.atlas[0] = d;
            return;
        }
        particles.push_back(NewTracePoint(*p, d));
    }
    out.push_back(particles.back());
}

void ZEL_PSGeometry_Swarm::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSGeometry_Swarm", 1);
    archive->WriteUInt(swarm.count.value);
    archive->WriteUInt(swarm.speedFactor.value);
    archive->WriteUInt(swarm.retargetFrequency.value);
    archive->WriteUInt(swarm.turnTime.value);
    archive->WriteUInt(swarm.width.value);
    archive->WriteUInt(swarm.height.value);
    SaveGeometryBlock(archive);
}

bool ZEL_PSGeometry_Swarm::Load(KR_IOF_Archive& archive, int)
{
    ReadStoredCount(archive, swarm.count);
    ReadSetting(archive, swarm.speedFactor);
    ReadSetting(archive, swarm.retargetFrequency);
    ReadSetting(archive, swarm.turnTime);
    ReadStoredCount(archive, swarm.width);
    ReadStoredCount(archive, swarm.height);
    LoadGeometryBlock(archive);
    return true;
}

void ZEL_PSGeometry_Swarm::SpawnChildren(TreeParticleList& out, const TreeParticleHandle& parent)
{
    const unsigned int count = std::min(swarm.count.value, kMaxPartsPerSpawn);
    const float halfWidth = static_cast<float>(swarm.width.value) / 2.0f;
    const float halfHeight = static_cast<float>(swarm.height.value) / 2.0f;
    for (unsigned int i = 0; i < count; ++i) {
        TreeParticleHandle child = NewParticle(parent);
        // Added to the position NewParticle has set, so the box is centred on it: a width of 200
        // shifts x by -100 to 100. The z coordinate is not spread.
        child->Pos().x += Uniform(-halfWidth, halfWidth);
        child->Pos().y += Uniform(-halfHeight, halfHeight);
        AddTransform<PtclTr_Brownian>(*child, &position, &swarm);
        child->flags |= TreeParticle::RelativeToParent | TreeParticle::DiesWithParent;
        out.push_back(std::move(child));
    }
}

void ZEL_PtclSys_Source::SaveSourceBlocks(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_PtclSys_Source", 1);
    figure.Save(archive);
    SaveGeometryBlock(archive);
}

void ZEL_PtclSys_Source::LoadSourceBlocks(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    figure.Load(archive);
    LoadGeometryBlock(archive);
}

ZEL_PSSource_Group::ZEL_PSSource_Group() = default;

void ZEL_PSSource_Group::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PSSource_Group", 1);
    archive->WriteUInt(rows.value);
    archive->WriteUInt(columns.value);
    archive->WriteInt(scatter.value);
    archive->WriteUInt(rowPhaseSpan.value);
    archive->WriteUInt(columnPhaseSpan.value);
    SaveSourceBlocks(archive);
}

bool ZEL_PSSource_Group::Load(KR_IOF_Archive& archive, int)
{
    ReadStoredCount(archive, rows);
    ReadStoredCount(archive, columns);
    ReadSetting(archive, scatter);
    ReadSetting(archive, rowPhaseSpan);
    ReadSetting(archive, columnPhaseSpan);
    LoadSourceBlocks(archive);
    return true;
}

// Hands over the phase that SpawnChildren has just computed for this child, so its four
// oscillators start together.
void ZEL_PSSource_Group::InitParticle(TreeParticle& particle)
{
    PickAtlasCell(particle);
    AttachStandardTransforms(particle, &phase);
}

void ZEL_PSSource_Group::SpawnChildren(TreeParticleList& out, const TreeParticleHandle& parent)
{
    // In 32 bits, 65536 x 65536 would wrap to 0 and make no children. If either count is 0 the
    // loop does not run, which also protects the divisions by columns below.
    const unsigned long long cells = static_cast<unsigned long long>(rows.value) * columns.value;
    const unsigned int n = static_cast<unsigned int>(std::min<unsigned long long>(cells, kMaxPartsPerSpawn));
    const float r = static_cast<float>(rows.value);
    const float c = static_cast<float>(columns.value);
    for (unsigned int i = 0; i < n; ++i) {
        const unsigned int row = i / columns.value;
        const unsigned int column = i % columns.value;
        // Must precede NewParticle, which reads it through InitParticle. For 2 rows and 3 columns
        // with spans of 180 and 90 degrees, child 4 is row 1, column 1: 180 / 2 + 90 / 3 = 120
        // degrees. Dividing by the count, not the count less one, keeps a 360 degree span from
        // giving the first and last row the same phase.
        phase = static_cast<float>(row) * rowPhaseSpan.cached / r + static_cast<float>(column) * columnPhaseSpan.cached / c;
        TreeParticleHandle child = NewParticle(parent);
        ZEL_VFigure* shape = figure.value.Get();
        // Scattering hands the figure the geometry's position to work on, while the grid adds a
        // cell offset to it. With no figure the children all stay at that position.
        if (shape && scatter.value) {
            child->Pos() = position.value;
            shape->RandomPointInside(child->Pos());
        } else if (shape) {
            D3DXVECTOR3 cell;
            child->Pos() += shape->GridCell(cell, static_cast<int>(i), ClampToInt(rows.value), ClampToInt(columns.value));
        }
        child->flags |= TreeParticle::RelativeToParent | TreeParticle::DiesWithParent;
        out.push_back(std::move(child));
    }
}
