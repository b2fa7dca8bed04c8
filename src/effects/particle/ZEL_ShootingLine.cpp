/*
 * Runs shots along a sampled spline and draws a tapered strip behind each one. Emit adds a head to
 * the particle list, and SetupShot gives it a trace whose front and back share its phase and
 * sideways offset, so all three follow one track. Update moves the heads first, then StepTraces
 * moves the traces and counts their quads, and WriteTrace turns each into vertices. Distance run
 * serves as age throughout and ties particles to samples, envelopes and texture. Attach must build
 * the samples and the temporary particle before a strip can be written.
 */
#include "effects/particle/ZEL_ShootingLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "archive/KR_IOF_Archive.h"
#include "geometry/SplineNodeRecords.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"
#include "timing/ZEL_SmartTiming.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// The distance along the samples at sample i: 0 before the second, the whole length past the last.
float SampleDistance(const CurveSamples& samples, int i)
{
    const int count = static_cast<int>(samples.size());
    if (i < 1 || count < 2)
        return 0.0f;
    // Entry i - 1 holds the distance at which sample i is reached. With 5 samples, i = 2 reads
    // entry 1, while i = 9 is clamped to 4 and reads entry 3.
    return samples[static_cast<std::size_t>(std::min(i, count - 1) - 1)].endDistance;
}

} // namespace

void ZEL_ShootingLine::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_ShootingLine", kVersion);
    WriteSplineNodeRecords(archive, path.points);
    line.Save(archive);
    archive->WriteFloat(counter.shortest.value);
    archive->WriteFloat(counter.longest.value);
    archive->WriteUInt(travelSpeed.value);
    archive->WriteUInt(amplitude.value);
    archive->WriteUInt(tailLength.value);
    archive->WriteUInt(width.value);
    WriteEnvelopeParams(archive, widthEnvelope);
    archive->WriteUInt(frequency.value);
    archive->WriteInt(showParticles.value);
    archive->WriteFloat(across.value);
    archive->WriteFloat(along.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_ShootingLine::Load(KR_IOF_Archive& archive, int version)
{
    ReadSplinePoints(archive, path.points);
    line.Load(archive);
    archive->ReadFloat(counter.shortest.value);
    archive->ReadFloat(counter.longest.value);
    ReadSetting(archive, travelSpeed);
    archive->ReadUInt(amplitude.value);
    archive->ReadUInt(tailLength.value);
    ReadSetting(archive, width);
    ReadEnvelopeParams(archive, widthEnvelope);
    ReadSetting(archive, frequency);
    archive->ReadInt(showParticles.value);
    archive->ReadFloat(across.value);
    archive->ReadFloat(along.value);
    if (archive.Failed() || !LoadFields(archive, archive.ReadBaseBlockHeader()))
        return false;
    // Version 1 holds the strip's and the heads' settings the other way round. They can be
    // exchanged only here, once the base block has been read as well.
    if (version <= 1)
        SwapSettings(line.settings, settings);
    return !archive.Failed();
}

float ZEL_ShootingLine::PrewarmSeconds() const
{
    const float speedValue = travelSpeed.cached;
    // The negated test also catches NaN. A path of 1200 at speed 300 gives 4 s; one of 12000 gives
    // 40 and is cut to 30.
    if (!(speedValue > 0.0f))
        return 0.0f;
    return std::min(path.length / speedValue, kMaxPrewarm);
}

void ZEL_ShootingLine::Reset()
{
    if (timing.Kind() != TimelineContinuous) {
        particles.Clear();
        return;
    }
    const float seconds = PrewarmSeconds();
    for (float t = 0.0f; seconds > t; t += kPrewarmStep) {
        Simulate(kPrewarmStep);
        // Stepping the fronts is enough, because StepTraces derives each back from its front's age
        // and removes finished traces at the next Update.
        for (ShotTrace& trace : traces)
            trace.front->Step(kPrewarmStep);
    }
}

int ZEL_ShootingLine::NeedsComposedPicture() const
{
    return line.ComposedPasses() + ParticleComposedPasses(settings, showParticles.value);
}

void ZEL_ShootingLine::Attach(ZEL_ParticleSystemMech* mech)
{
    ZEL_ParticleSystemCtrl::Attach(mech);
    if (renderer)
        renderer->SetBatchCount(2);
    line.settings.CreateTextures();
    line.CreateDeviceObjects();
    path.Resample();
    samples = path.SamplePoints(kStepsPerSegment, false);
    m_temporary = ParticleRef(new InnerParticle(D3DXVECTOR3(0.0f, 0.0f, 0.0f)));
    m_temporaryWave = KR_SharedRef<IPR_Harmonic>(new IPR_Harmonic(FactorSideways, 0.0f, 0.0f, 0.0f, 1.0f));
    m_temporary->AddRoutine(RoutineRef(m_temporaryWave), false);
    m_temporary->AddRoutine(RoutineRef(new IPR_IndexedPathPoint(&amplitude, &samples)), false);
}

void ZEL_ShootingLine::ReleaseDeviceObjects()
{
    ZEL_ParticleSystemCtrl::ReleaseDeviceObjects();
    line.ReleaseDeviceObjects();
}

// Multiplies the wave into the sideways factor at once, so it is there before the first Step: at
// age 0 a phase of 0 gives 1 and a phase of pi gives -1. The frequency is the one in force when
// the shot is made.
void ZEL_ShootingLine::AddTrackRoutines(InnerParticle& p, float phase)
{
    const float f = frequency.cached;
    p.factors[FactorSideways] *= std::cos(WrapRadians(p.age * f + phase));
    p.AddRoutine(RoutineRef(new IPR_Harmonic(FactorSideways, phase, 0.0f, f, 1.0f)), false);
    p.AddRoutine(RoutineRef(new IPR_PathPoint(&amplitude, &samples)), false);
}

void ZEL_ShootingLine::SetupShot(float phase, InnerParticle& head)
{
    head.lateral = Random01() * 2.0f - 1.0f;
    settings.InitParticle(head, RoutineRef(new IPR_ConstPath(&travelSpeed, &samples)));
    AddTrackRoutines(head, phase);
    ShotTrace trace{ParticleRef(new InnerParticle(D3DXVECTOR3(0.0f, 0.0f, 0.0f))),
                    ParticleRef(new InnerParticle(D3DXVECTOR3(0.0f, 0.0f, 0.0f))), phase};
    trace.front->lateral = trace.back->lateral = head.lateral;
    // The front's life distance is infinite because it must run on past the path's end: the back
    // is placed a tail length behind it and could not get there otherwise.
    trace.front->SetLifeRoutine(
        RoutineRef(new IPR_ConstDistance(std::numeric_limits<float>::infinity(), &travelSpeed)));
    AddTrackRoutines(*trace.front, phase);
    AddTrackRoutines(*trace.back, phase);
    traces.push_back(trace);
}

void ZEL_ShootingLine::Emit(float dt, InnerParticleList&)
{
    if (path.points.size() <= 1 || samples.empty())
        return;
    const int n = WithinRoom(particles, counter.Count(timing.Current()->Visibility() * dt));
    const D3DXVECTOR3 start = samples.front().position;
    for (int i = 0; i < n; ++i) {
        ParticleRef& head = particles.AddNew(start);
        SetupShot(Random01() * kTwoPi, *head);
        // The trace's front gets its first step from StepTraces in the same Update, so the head is
        // moved by dt here to stay level with it.
        head->Step(dt);
    }
}

void ZEL_ShootingLine::Update(float time)
{
    const float dt = ClockStep(speed, time);
    settings.AdvanceTime(time);
    Simulate(dt);
    if (renderer)
        settings.BuildQuads(particles, *renderer, settings.size.value, 0);
    const long long quads = StepTraces(dt);
    if (!renderer)
        return;
    const int count = renderer->SetQuadCount(1, static_cast<int>(std::min<long long>(quads, kMaxQuadsPerBuffer)),
                                             line.settings.FirstTexture(), line.settings);
    if (renderer->batches.size() < 2)
        return;
    DX_V::PCT* vertices = renderer->LockBatch(1);
    if (!vertices)
        return;
    int written = 0;
    for (const ShotTrace& trace : traces) {
        if (written >= count)
            break;
        written += WriteTrace(trace, vertices + 4 * written, count - written);
    }
    renderer->UnlockBatch(1);
    // Traces cut short by the batch's limit leave nothing undefined behind them.
    renderer->counts[1] = static_cast<unsigned int>(written);
}

long long ZEL_ShootingLine::StepTraces(float dt)
{
    const float length = path.length;
    long long quads = 0;
    for (auto it = traces.begin(); it != traces.end();) {
        InnerParticle& front = *it->front;
        InnerParticle& back = *it->back;
        front.Step(dt);
        // The back waits at the path's start until the front has run a full tail: with a tail of
        // 100, front 80 gives 0 and front 250 gives 150.
        back.age = std::max(0.0f, front.age - static_cast<float>(tailLength.value));
        if (back.age > length) {
            it = traces.erase(it);
            continue;
        }
        back.Step(0.0f);
        // One quad for each sample passed between back and front, plus the closing one: back index
        // 3 and front index 7 need 4 + 1 = 5, matching what WriteTrace writes.
        quads += std::max(front.pathIndex - back.pathIndex + 1, 0);
        ++it;
    }
    return quads;
}

// The envelope position s is 1 at the front and 0 a full tail behind it: with tail 200 and the
// front at 500, a particle at 400 gets 0.5. A tail of 0 gives 1 and avoids the division.
float ZEL_ShootingLine::TraceWidth(float frontAge, const InnerParticle& p) const
{
    const float tail = static_cast<float>(tailLength.value);
    const float s = tail > 0.0f ? 1.0f - (frontAge - p.age) / tail : 1.0f;
    return width.cached * widthEnvelope.Factor(s);
}

float ZEL_ShootingLine::TraceAlpha(float frontAge, const InnerParticle& p) const
{
    const float tail = static_cast<float>(tailLength.value);
    const float s = tail > 0.0f ? 1.0f - (frontAge - p.age) / tail : 1.0f;
    return line.Alpha() * line.settings.opacityEnvelope.Factor(s);
}

LineNode ZEL_ShootingLine::MakeNode(float frontAge, const InnerParticle& p) const
{
    LineNode node = {};
    node.position = p.position;
    node.direction = NormalizeOrZero(p.velocity);
    line.NodeColour(TraceAlpha(frontAge, p), node.colour);
    // Taking v from the distance run keeps the texture fixed to the path while the shot moves. The
    // untapered width is used: width 20, aspect 2 and age 100 give 2.5.
    node.v = SafeRatio(p.age, width.cached * line.Aspect());
    return node;
}

// Puts the one shared particle at a sample of the given trace's track. Index, age and wave are set
// before the Step that works from them. Each call overwrites the last placement, so copy it into a
// node first.
void ZEL_ShootingLine::PlaceTemporary(int index, float phase, const InnerParticle& like)
{
    InnerParticle& t = *m_temporary;
    t.pathIndex = index;
    t.lateral = like.lateral;
    t.age = SampleDistance(samples, index);
    m_temporaryWave->phase = phase;
    m_temporaryWave->frequency = frequency.cached;
    t.Step(0.0f);
}

int ZEL_ShootingLine::WriteTrace(const ShotTrace& trace, DX_V::PCT* vertices, int limit)
{
    if (!m_temporary || limit < 1)
        return 0;
    const InnerParticle& front = *trace.front;
    const InnerParticle& back = *trace.back;
    InnerParticle& t = *m_temporary;
    // The back's node gets its edges once the direction to the next node is known.
    LineNode previous = MakeNode(front.age, back);
    const float backHalf = TraceWidth(front.age, back) * 0.5f;
    auto completeEdges = [&](const LineNode& next) {
        if (previous.edgesSet != 0.0f)
            return;
        previous.direction = NormalizeOrZero(next.position - previous.position);
        previous.SetEdges(backHalf);
    };
    int written = 0;
    for (int index = back.pathIndex + 1; index <= front.pathIndex && written < limit; ++index, ++written) {
        PlaceTemporary(index, trace.phase, back);
        LineNode node = MakeNode(front.age, t);
        completeEdges(node);
        WriteSegmentQuad(vertices + 4 * written, previous, TraceWidth(front.age, t), node);
        previous = node;
    }
    if (written >= limit)
        return written;
    const InnerParticle* end = &front;
    // A front beyond the path's end is drawn at the last sample, but its own age still drives the
    // taper: path 1000, front 1040 and tail 200 give s = 0.8 at the tip.
    if (!(front.age < path.length)) {
        PlaceTemporary(static_cast<int>(samples.size()) - 1, trace.phase, back);  // at the path's length
        end = &t;
    }
    LineNode node = MakeNode(front.age, *end);
    // This may still change previous.direction, so it has to run before the closing node takes
    // that direction over.
    completeEdges(node);
    node.direction = previous.direction;
    WriteEndQuad(vertices + 4 * written, previous, TraceWidth(front.age, *end), node);
    return written + 1;
}

void ZEL_ShootingLine::Draw(KR_ABRender& scene, int& count)
{
    if (!renderer)
        return;
    DrawLineLayer(line, 1, settings, 0, showParticles.value, *renderer, scene, count);
}

// ---- tears

void ZEL_Tears::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_Tears", kVersion);
    ZEL_ShootingLine::Save(archive);
}

bool ZEL_Tears::Load(KR_IOF_Archive& archive, int)
{
    return ZEL_ShootingLine::Load(archive, archive.ReadBaseBlockHeader());
}
