/*
 * Draws a swaying strip between two points and keeps one particle at its far end. Attach derives
 * the length, axis and normal that the wave functions depend on. Each Update then advances the
 * clock, has WriteStrip sample the wave into batch 0, and uses the end point and direction it
 * leaves behind to place the particle for batch 1. Draw hands both batches on together.
 */
#include "effects/particle/ZEL_WavingLine.h"

#include <cmath>
#include <limits>

#include "archive/KR_IOF_Archive.h"
#include "geometry/CurveSample.h"
#include "params/ParamRecords.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

namespace {

constexpr float kPi = 3.1415927f;

void ReadVector(KR_IOF_Archive& archive, D3DXVECTOR3& v)
{
    archive->ReadFloat(v.x);
    archive->ReadFloat(v.y);
    archive->ReadFloat(v.z);
}

void WriteVector(KR_IOF_Archive& archive, const D3DXVECTOR3& v)
{
    archive->WriteFloat(v.x);
    archive->WriteFloat(v.y);
    archive->WriteFloat(v.z);
}

} // namespace

// ---- straight line

void KR_StraightLine::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_StraightLine", kVersion);
    WriteVector(archive, start.value);
    WriteVector(archive, end.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool KR_StraightLine::Load(KR_IOF_Archive& archive, int)
{
    ReadVector(archive, start.value);
    ReadVector(archive, end.value);
    if (archive.Failed())
        return false;
    return LoadFields(archive, archive.ReadBaseBlockHeader());
}

// ---- waving line

void ZEL_WavingLine::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_WavingLine", kVersion);
    archive->WriteUInt(width.value);
    WriteEnvelopeParams(archive, widthEnvelope);
    line.Save(archive);
    archive->WriteUInt(amplitude.value);
    archive->WriteUInt(ripple.value);
    archive->WriteInt(showParticles.value);
    archive->WriteFloat(across.value);
    archive->WriteFloat(along.value);
    KR_StraightLine::Save(archive);
}

bool ZEL_WavingLine::Load(KR_IOF_Archive& archive, int)
{
    ReadSetting(archive, width);
    ReadEnvelopeParams(archive, widthEnvelope);
    line.Load(archive);
    archive->ReadUInt(amplitude.value);
    ReadSetting(archive, ripple);
    archive->ReadInt(showParticles.value);
    archive->ReadFloat(across.value);
    archive->ReadFloat(along.value);
    if (archive.Failed())
        return false;
    return KR_StraightLine::Load(archive, archive.ReadBaseBlockHeader());
}

int ZEL_WavingLine::NeedsComposedPicture() const
{
    return line.ComposedPasses() + ParticleComposedPasses(settings, showParticles.value);
}

void ZEL_WavingLine::Attach(ZEL_ParticleSystemMech* mech)
{
    ZEL_ParticleSystemCtrl::Attach(mech);
    if (renderer)
        renderer->SetBatchCount(2);
    line.settings.CreateTextures();
    line.CreateDeviceObjects();
    // These values are worked out here and not in Update, so a later change to start or end needs
    // another Attach. Coincident points leave axis and normal at zero without a division.
    const D3DXVECTOR3 difference = end.value - start.value;
    straightLength = D3DXVec3Length(&difference);
    axis = straightLength > 0.0f ? difference / straightLength : difference;
    normal = D3DXVECTOR3(-axis.y, axis.x, 0.0f);
    particles.Clear();
    AddEndParticle();
}

void ZEL_WavingLine::AddEndParticle()
{
    ParticleRef& p = particles.AddNew(end.value);
    // An infinite lifetime keeps the particle from dying of age, since the strip needs it for as
    // long as the layer runs.
    settings.InitParticle(*p, RoutineRef(new IPR_ConstantAge(std::numeric_limits<float>::infinity())));
}

void ZEL_WavingLine::Reset()
{
    ZEL_ParticleSystemCtrl::Reset();
    // Adding only to an empty list keeps the particle count at one.
    if (particles.empty())
        AddEndParticle();
}

void ZEL_WavingLine::ReleaseDeviceObjects()
{
    ZEL_ParticleSystemCtrl::ReleaseDeviceObjects();
    line.ReleaseDeviceObjects();
}

// Both terms vanish at g = 0, which pins the start, while the far end swings freely. The second
// term runs 1.7 times as fast, so the combined motion repeats only after t has grown by 20 pi.
// With g = 0.5, amplitude 10, k = 0.5 and t = 0, wave is 0.25 and the point lies 2.5 off the axis.
D3DXVECTOR3 ZEL_WavingLine::WavePoint(int i, float t) const
{
    const float g = static_cast<float>(i) / static_cast<float>(segments);
    const float A = static_cast<float>(amplitude.value);
    const float k = ripple.cached;
    const float wave = std::sin(g * 0.5f * kPi) * std::sin(WrapRadians(t)) +
                       k * (std::cos(g * kPi) - std::cos(g * 2.0f * kPi)) * 0.5f * std::cos(WrapRadians(1.7f * t));
    return start.value + axis * (straightLength * g) + normal * (A * wave);
}

// The slope is the derivative of WavePoint's wave by g, so a change to either formula must be made
// in both.
D3DXVECTOR3 ZEL_WavingLine::WaveDirection(int i, float t) const
{
    const float g = static_cast<float>(i) / static_cast<float>(segments);
    const float A = static_cast<float>(amplitude.value);
    const float k = ripple.cached;
    const float slope = 0.5f * kPi * std::cos(g * 0.5f * kPi) * std::sin(WrapRadians(t)) -
                        k * 0.5f * (kPi * std::sin(g * kPi) - 2.0f * kPi * std::sin(g * 2.0f * kPi)) *
                            std::cos(WrapRadians(1.7f * t));
    return NormalizeOrZero(axis * straightLength + normal * (A * slope));
}

// Needs a straightLength above 0, since it divides by it, and room for four vertices per segment.
// S adds up the straight steps between wave points, and it drives both the texture and the
// profiles, so neither stretches where the wave is steep.
int ZEL_WavingLine::WriteStrip(DX_V::PCT* vertices, float t, D3DXVECTOR3& endPoint, D3DXVECTOR3& d) const
{
    const float R = straightLength;
    const float period = width.cached * line.Aspect();
    LineNode previous = {};
    previous.position = WavePoint(0, t);
    previous.direction = WaveDirection(0, t);
    previous.SetEdges(WidthAt(0.0f) * 0.5f);
    line.NodeColour(AlphaAt(0.0f), previous.colour);
    float S = 0.0f;
    for (int i = 0; i < segments; ++i) {
        d = WaveDirection(i, t);
        LineNode node = {};
        node.position = WavePoint(i + 1, t);
        node.direction = d;
        const D3DXVECTOR3 step = node.position - previous.position;
        S += D3DXVec3Length(&step);
        if (S > R) {
            // Pulls the last node back by the excess: with R = 100 and S = 101.5 it moves 1.5
            // against d, and the strip ends at about the straight length.
            node.position -= d * (S - R);
            node.v = SafeRatio(R, period);
            line.NodeColour(AlphaAt(1.0f), node.colour);
            WriteJoinQuad(vertices + 4 * i, previous, WidthAt(1.0f), node);
            endPoint = node.position;
            return i + 1;
        }
        const float s = S / R;
        node.v = SafeRatio(S, period);
        line.NodeColour(AlphaAt(s), node.colour);
        WriteJoinQuad(vertices + 4 * i, previous, WidthAt(s), node);
        endPoint = node.position;
        previous = node;
    }
    return segments;
}

void ZEL_WavingLine::Update(float time)
{
    const float dt = ClockStep(speed, time);
    const float t = speed.total;
    // Where the strip ends and heads; a line without length has no strip and keeps its particle at its point.
    D3DXVECTOR3 endPoint = start.value;
    D3DXVECTOR3 d(0.0f, 0.0f, 0.0f);
    if (renderer) {
        const int n = straightLength > 0.0f ? segments : 0;
        // A smaller grant than asked for draws no new strip, because WriteStrip may fill every
        // segment. Once written, the count is cut to the quads really used.
        if (renderer->SetQuadCount(0, n, line.settings.FirstTexture(), line.settings) == n && n > 0) {
            if (DX_V::PCT* vertices = renderer->LockBatch(0)) {
                renderer->counts[0] = static_cast<unsigned int>(WriteStrip(vertices, t, endPoint, d));
                renderer->UnlockBatch(0);
            }
        }
    }
    InnerParticle* p = particles.empty() ? nullptr : particles.front().Get();
    if (p) {
        p->position = endPoint;
        p->velocity = d;
    }
    settings.AdvanceTime(time);
    Simulate(dt);
    // The particle is looked up again because Simulate works on the list, and the earlier pointer
    // may no longer be valid.
    p = particles.empty() ? nullptr : particles.front().Get();
    if (!p)
        return;
    // The angle is reduced to one turn and negated: 450 degrees becomes 90 and so a rotation of
    // -pi / 2.
    D3DXMatrixRotationZ(&p->orientation, -static_cast<float>(settings.rotationAngle.value % 360u) * kPi / 180.0f);
    p->spin = settings.spinDirection.value != 0 ? -1.0f : 1.0f;
    // The offsets come after the simulation and start from the end point set this frame, so they
    // do not add up from frame to frame.
    p->position += across.value * D3DXVECTOR3(-d.y, d.x, 0.0f) + along.value * d;
    if (renderer)
        settings.BuildQuads(particles, *renderer, settings.size.value, 1);
}

void ZEL_WavingLine::Draw(KR_ABRender& scene, int& count)
{
    if (!renderer)
        return;
    DrawLineLayer(line, 0, settings, 1, showParticles.value, *renderer, scene, count);
}
