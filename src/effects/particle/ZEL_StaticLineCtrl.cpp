/*
 * Builds, on each update, a strip of quads along a stretch of a spline path and places one
 * particle at its leading end. A derived Update calls the base Update for the clock step, picks
 * the stretch from the timeline and hands it to BuildVisibleLine, which calls back WidthAt and
 * AlphaAt with distances behind the head. Attach has to come first, since it makes the textures,
 * the two batches and the head particle.
 */
#include "effects/particle/ZEL_StaticLineCtrl.h"

#include <algorithm>

#include "archive/KR_IOF_Archive.h"
#include "geometry/CurveWalker.h"
#include "params/ParamRecords.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/MathHelpers.h"
#include "timing/ZEL_SmartTiming.h"

// ---- static line

void ZEL_StaticLineCtrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_StaticLineCtrl", kVersion);
    archive->WriteUInt(width.value);
    WriteEnvelopeParams(archive, widthEnvelope);
    WriteEnvelopeParams(archive, alphaEnvelope);
    ZEL_LineCtrl::Save(archive);
}

bool ZEL_StaticLineCtrl::Load(KR_IOF_Archive& archive, int)
{
    ReadSetting(archive, width);
    ReadEnvelopeParams(archive, widthEnvelope);
    ReadEnvelopeParams(archive, alphaEnvelope);
    if (archive.Failed())
        return false;
    return ZEL_LineCtrl::Load(archive, archive.ReadBaseBlockHeader());
}

void ZEL_StaticLineCtrl::Attach(ZEL_ParticleSystemMech* mech)
{
    // The flag has to be set before CreateTextures below, which works from these settings.
    line.settings.flags |= ParticleSettings::FilteredImages;
    ZEL_LineCtrl::Attach(mech);
    line.settings.CreateTextures();
    line.CreateDeviceObjects();
    if (renderer)
        renderer->SetBatchCount(2);
    head.Clear();
    head.AddNew(D3DXVECTOR3(kHeadStart, kHeadStart, 0.0f));
}

void ZEL_StaticLineCtrl::Update(float time)
{
    m_step = ClockStep(speed, time);
    settings.AdvanceTime(time);
}

void ZEL_StaticLineCtrl::RestartHead(float lifetime)
{
    InnerParticle* p = Head();
    if (!p)
        return;
    // The old routines go first, or the previous life's ageing would run on beside the new one.
    p->ClearRoutines();
    settings.InitParticle(*p, RoutineRef(new IPR_HeadAge(lifetime)));
    p->age = 0.0f;
}

// Walks the path from a to b, but measures width, alpha and texture from the head. With a = 20, b
// = 100 and a period of 40, the first node has x = 80 and v = 2, and both fall to 0 at the head,
// so the texture stays fixed to the head as the stretch changes.
void ZEL_StaticLineCtrl::BuildVisibleLine(float a, float b, float dt)
{
    if (!renderer)
        return;
    CurveWalker walker;
    walker.samples = &samples;
    const float length = b - a;
    float remaining = length;
    const float period = width.cached * line.Aspect();
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 direction(0.0f, 0.0f, 0.0f);
    walker.Advance(a, position, direction);
    direction = NormalizeOrZero(direction);

    LineNode previous = {};
    previous.position = position;
    previous.direction = direction;
    previous.SetEdges(WidthAt(length) * 0.5f);
    previous.v = SafeRatio(length, period);
    line.NodeColour(AlphaAt(length), previous.colour);

    const int n = renderer->SetQuadCount(0, walker.CountSamplesCrossed(length), line.settings.FirstTexture(),
                                         line.settings);
    // Without quads the method ends here, so the head is not stepped and batch 1 is not rebuilt
    // either.
    if (n < 1)
        return;
    DX_V::PCT* vertices = renderer->LockBatch(0);
    if (!vertices)
        return;
    // The second limit keeps the writes, four vertices a turn, within the quads granted.
    for (int written = 0; remaining > 0.0f && written < n; ++written) {
        walker.StepToSample(remaining, position, direction);
        LineNode node = {};
        node.position = position;
        node.direction = direction;
        node.v = SafeRatio(remaining, period);
        line.NodeColour(AlphaAt(remaining), node.colour);
        WriteJoinQuad(vertices + 4 * written, previous, WidthAt(remaining), node);
        previous = node;
    }
    renderer->UnlockBatch(0);

    head.Update(dt);
    if (InnerParticle* p = Head()) {
        p->position = position + across.value * D3DXVECTOR3(-direction.y, direction.x, 0.0f) + along.value * direction;
        p->velocity = direction;
    }
    settings.BuildQuads(head, *renderer, settings.size.value, 1);
}

// ---- growing line

void ZEL_GrovingLine::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_GrovingLine", kVersion);
    WriteEnvelopeParams(archive, widthGrowth);
    WriteEnvelopeParams(archive, alphaGrowth);
    archive->WriteInt(retractFromTail.value);
    ZEL_StaticLineCtrl::Save(archive);
}

bool ZEL_GrovingLine::Load(KR_IOF_Archive& archive, int version)
{
    ReadEnvelopeParams(archive, widthGrowth);
    ReadEnvelopeParams(archive, alphaGrowth);
    // A version 1 block holds no retract flag, so an earlier value must not survive the load.
    retractFromTail.value = 0;
    if (version >= 2)
        archive->ReadInt(retractFromTail.value);
    if (archive.Failed())
        return false;
    return ZEL_StaticLineCtrl::Load(archive, archive.ReadBaseBlockHeader());
}

void ZEL_GrovingLine::Update(float time)
{
    ZEL_StaticLineCtrl::Update(time);
    const ZEL_Timing* timeline = timing.Current();
    const int state = timeline->State();
    const float cycle = timeline->CycleLength();
    // A cycle length of 0 restarts the head on every update that is not hidden, not just on the
    // first.
    if ((cycle == 0.0f && state != TimelineHidden) || (previousState == TimelineHidden && state != TimelineHidden))
        RestartHead(cycle);
    previousState = state;
    const float length = path.length;
    grown = timeline->Visibility() * length;
    // With a path of 200 and a visibility of 0.25, grown is 50: retracting shows 150 to 200,
    // otherwise 0 to 50 is shown and the head moves back.
    if (retractFromTail.value != 0 && state == TimelineFadingOut)
        BuildVisibleLine(length - grown, length, m_step);
    else
        BuildVisibleLine(0.0f, grown, m_step);
}

// Multiplies two profiles, one over the distance behind the head and one over the distance ahead
// of the stretch's tail, both as shares of the whole path. With a path of 200, grown = 100 and x =
// 25, they are read at 0.125 and 0.375.
float ZEL_GrovingLine::WidthAt(float x) const
{
    const float length = path.length;
    return width.cached * widthEnvelope.Factor(SafeRatio(x, length)) *
           widthGrowth.Factor(SafeRatio(grown - x, length));
}

float ZEL_GrovingLine::AlphaAt(float x) const
{
    const float length = path.length;
    return line.Alpha() * alphaEnvelope.Factor(SafeRatio(x, length)) *
           alphaGrowth.Factor(SafeRatio(grown - x, length));
}

// ---- sliding line

void ZEL_SlidingLine::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_SlidingLine", kVersion);
    archive->WriteUInt(tailLength.value);
    archive->WriteInt(directionMode.value);
    ZEL_StaticLineCtrl::Save(archive);
}

bool ZEL_SlidingLine::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(tailLength.value);
    archive->ReadInt(directionMode.value);
    if (archive.Failed())
        return false;
    return ZEL_StaticLineCtrl::Load(archive, archive.ReadBaseBlockHeader());
}

void ZEL_SlidingLine::Update(float time)
{
    ZEL_StaticLineCtrl::Update(time);
    const ZEL_Timing* timeline = timing.Current();
    const int state = timeline->State();
    const float length = path.length;
    const float tail = static_cast<float>(tailLength.value);
    // The waiting flag lets this run once per shown phase. Mode 1 flips the direction on each run,
    // other modes go back to forward, and the path is resampled only when reverse has changed.
    if (waiting && state == TimelineShown) {
        waiting = false;
        if (directionMode.value == 1) {
            reverse = !reverse;
            Resample();
        } else if (reverse) {
            reverse = false;
            Resample();
        }
        const float run = tail + length;
        // The head lives for the share of the cycle it takes to reach the path's end: a length of
        // 150 and a tail of 50 give 3 out of a cycle of 4.
        RestartHead(timeline->CycleLength() * (run > 0.0f ? length / run : 1.0f));
    } else if (!waiting && state != TimelineShown) {
        waiting = true;
    }
    // The run is one tail longer than the path so that the stretch can slide out. With length 150
    // and tail 50, phase 0.1 shows 0 to 20, and phase 0.9 asks for 130 to 180, with widths still
    // measured from 180.
    const float m = timeline->PhaseProgress() * (tail + length);
    const float start = std::max(m - tail, 0.0f);
    const bool headGone = m > length;
    if (headGone)
        if (InnerParticle* p = Head())
            p->opacity = 0.0f;
    BuildVisibleLine(start, m, m_step);
    // Past the end of the path the head is not drawn, whatever its opacity settings make of its factor.
    if (headGone && renderer && renderer->counts.size() > 1)
        renderer->counts[1] = 0;
}

float ZEL_SlidingLine::Along(float x) const
{
    const unsigned int tail = tailLength.value;
    return tail == 0 ? 1.0f : 1.0f - x / static_cast<float>(tail);
}

float ZEL_SlidingLine::WidthAt(float x) const
{
    return width.cached * widthEnvelope.Factor(Along(x));
}

float ZEL_SlidingLine::AlphaAt(float x) const
{
    return line.Alpha() * alphaEnvelope.Factor(Along(x));
}
