/*
 * Animates painted points in three ways on top of the airbrush. The bling and the twinkling stars
 * give their points processes that change the channels over time, while the aurora leaves the
 * channels alone and computes three sine waves from its clocks. In all three, Update advances the
 * clocks and rewrites the quads from the points, so a point added by AddPoint gets its quad at the
 * next Update. Render then draws what the last Update wrote.
 */
#include "effects/generator/KR_Bling.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr float kTwoPi = 6.2831853f;

// (1, 0, 0) and (0, 1, 0) turned about Z by the angle (row-vector convention).
void TurnedAxes(float angle, D3DXVECTOR3& u, D3DXVECTOR3& v)
{
    // The two axes stay perpendicular and of length 1, so a quad built on them is turned without
    // being distorted. A quarter turn gives u = (0, 1, 0) and v = (-1, 0, 0).
    const float c = std::cos(WrapRadians(angle)), s = std::sin(WrapRadians(angle));
    u = D3DXVECTOR3(c, s, 0.0f);
    v = D3DXVECTOR3(-s, c, 0.0f);
}
} // namespace

// ---- KR_Bling

void KR_Bling::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_Bling", 2);
    archive->WriteUInt(cycleClock.value);
    archive->WriteUInt(shrinkTime.value);
    archive->WriteUInt(growTime.value);
    archive->WriteUInt(spinClock.value);
    archive->WriteUInt(smallestScale.value);
    KR_AirBrush::Save(archive);
}

bool KR_Bling::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, cycleClock);
    ReadSetting(archive, shrinkTime);
    ReadSetting(archive, growTime);
    // A version 1 record leaves the spin speed and the smallest scale at the values they already
    // have.
    if (version >= 2) {
        ReadSetting(archive, spinClock);
        ReadSetting(archive, smallestScale);
    }
    return KR_AirBrush::Load(archive, archive.ReadBaseBlockHeader());
}

float KR_Bling::GrowTime() const
{
    // The cycle code divides by this result, so it should use this method and not growTime.cached
    // directly; the same goes for ShrinkTime.
    return std::max(growTime.cached, kMinCycleTime);
}

float KR_Bling::ShrinkTime() const
{
    return std::max(shrinkTime.cached, kMinCycleTime);
}

float KR_Bling::AttachCycle(GenParticle& point) const
{
    // Life runs from 0 to 1 over s seconds, and the two PSteady windows are fractions of that
    // life. With 1 s to grow and 3 s to shrink, s is 4 and life gains 0.25 per second; the scale
    // rises by 1 per second until life 0.25, then falls by 1/3 per second until life 1, ending at
    // 0 again.
    const float t1 = GrowTime(), t2 = ShrinkTime(), s = t1 + t2;
    point.channels[ChannelLife] = 0.0f;
    point.channels[ChannelScale] = 0.0f;
    // Old processes go first, so attaching again replaces the cycle instead of running two at
    // once. Update relies on the order added here: life, grow, shrink.
    point.ClearProcesses();
    point.AddProcess(new PLifeConst(1.0f / s));
    point.AddProcess(new PSteady(ChannelScale, 0.0f, t1 / s, (1.0f / s) / (t1 / s)));
    point.AddProcess(new PSteady(ChannelScale, t1 / s, t1 / s + t2 / s, -(1.0f / s) / (t2 / s)));
    return s;
}

void KR_Bling::AttachPreAged(GenParticle& point) const
{
    const float s = AttachCycle(point);
    const float d = Random01() * s;
    // Small steps carry the life through the grow and shrink windows in turn, where one big step
    // could jump across the change between them. For s = 4 and a draw of 0.5 the point ages 2 s in
    // ten steps of 0.2 s.
    for (int i = 0; i < 10; ++i)
        point.ApplyProcesses(d / 10.0f);
}

void KR_Bling::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    CreateLayers(runtime, 2);
    for (GenParticle& point : points)
        AttachPreAged(point);
}

void KR_Bling::AddPoint(const D3DXVECTOR3& position, float a1, float, float a3, float)
{
    GenParticle point(position);
    point.channels[6] = a1;
    // a3 is a share of a full turn: 0.25 starts the point a quarter turn round.
    point.channels[9] = a3 * kTwoPi;
    AttachPreAged(point);
    points.push_back(std::move(point));
}

void KR_Bling::Update(float time, KR_ParticlesObj&)
{
    cycleClock.Advance(time);
    spinClock.Advance(time);
    const float dt = cycleClock.step;
    const float spin = spinClock.total;
    // The times are read anew each frame, but a changed setting reaches a running point when its
    // next cycle starts.
    const float t1 = GrowTime(), t2 = ShrinkTime(), s = t1 + t2;
    for (GenParticle& point : points) {
        if (point.ApplyProcesses(dt))
            continue;
        // Three processes are taken to be the set from AttachCycle, and the casts below depend on
        // their types and order. A change to AttachCycle must be matched here.
        if (point.processes.size() == 3) {
            // The same cycle again: its processes hold no running state, so they are kept with fresh rates.
            point.channels[ChannelLife] = 0.0f;
            point.channels[ChannelScale] = 0.0f;
            // The rates are the same as in AttachCycle in shorter form, since (1 / s) / (t1 / s)
            // equals 1 / t1.
            static_cast<PLifeConst*>(point.processes[0])->rate = 1.0f / s;
            *static_cast<PSteady*>(point.processes[1]) = PSteady(ChannelScale, 0.0f, t1 / s, 1.0f / t1);
            *static_cast<PSteady*>(point.processes[2]) = PSteady(ChannelScale, t1 / s, t1 / s + t2 / s, -1.0f / t2);
        } else {
            AttachCycle(point);
        }
    }
    if (!object)
        return;
    const int n = static_cast<int>(points.size());
    object->SetLayerQuadCount(0, n);
    object->SetLayerQuadCount(1, n);
    if (!object->LockLayers(0, 1))
        return;
    const float k = smallestScale.cached;
    const float a = Visibility();
    const int count = std::min(object->LayerQuadCount(0), object->LayerQuadCount(1));
    for (int i = 0; i < count; ++i) {
        const GenParticle& point = points[static_cast<std::size_t>(i)];
        D3DXVECTOR3 u, v;
        TurnedAxes(point.channels[9] + spin, u, v);
        // The scale channel runs from 0 to 1 and is mapped to k to 1, so a point shrinks to the
        // share k and not to nothing. With k = 0.2, scale 0.5, size 50 and channel 6 at 0.5 the
        // extent is 0.6 x 50 x 0.5 = 15.
        const float extent =
            ((1.0f - k) * point.channels[ChannelScale] + k) * static_cast<float>(size.value) * point.channels[6];
        const float alpha = a * point.channels[ChannelAlpha];
        // Both layers get the same geometry and differ in tint: layer 0 takes colour 2 and layer 1
        // takes colour 1.
        GenQuad quad = OrientedQuad(point.position, u, v, extent);
        SetQuadColor(quad, ToD3DColor(colour2.colour.value, alpha * static_cast<float>(colour2.Alpha()) / 255.0f));
        object->WriteQuad(0, i, quad);
        SetQuadColor(quad, ToD3DColor(colour1.colour.value, alpha * static_cast<float>(colour1.Alpha()) / 255.0f));
        object->WriteQuad(1, i, quad);
    }
    object->UnlockLayer(1);
    object->UnlockLayer(0);
}

void KR_Bling::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    if (!HasPictures())
        return;
    // The argument is the index of the last layer to join, so 1 stands for two layers; the aurora
    // passes 0 for its single one.
    RenderLayersJoined(1, renderer, runtime);
    ComposeResult(renderer);
}

// ---- KR_TwinklingStars

void KR_TwinklingStars::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_TwinklingStars", 1);
    archive->WriteUInt(starClock.value);
    KR_AirBrush::Save(archive);
}

bool KR_TwinklingStars::Load(KR_IOF_Archive& archive, int)
{
    ReadSetting(archive, starClock);
    return KR_AirBrush::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_TwinklingStars::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    CreateLayers(runtime, 1);
    // The record holds a point's channels but not its processes, so the twinkle of a loaded point
    // is attached here, around its stored scale.
    for (GenParticle& point : points)
        point.AddProcess(new PTwinkle(ChannelScale, 0.0f, point.channels[ChannelScale], 0.0f));
    RebuildQuads();
}

void KR_TwinklingStars::AddPoint(const D3DXVECTOR3& position, float a1, float, float, float)
{
    GenParticle point(position);
    point.channels[ChannelScale] = a1;
    point.channels[ChannelAlpha] = 0.5f + Random01() * 0.5f;
    point.AddProcess(new PTwinkle(ChannelScale, 0.0f, a1, 0.0f));
    points.push_back(std::move(point));
}

void KR_TwinklingStars::Update(float time, KR_ParticlesObj&)
{
    starClock.Advance(time);
    for (GenParticle& point : points)
        point.ApplyProcesses(starClock.step);
    RebuildQuads();
}

// ---- KR_Aurora

KR_Aurora::KR_Aurora() = default;

// Save and Load both walk this list, so changing its order changes the record layout.
std::array<UINTSclaleTo<float>*, 9> KR_Aurora::WaveValues()
{
    return {&clock1, &amplitude1, &wavelength1, &clock2, &amplitude2, &wavelength2, &clock3, &amplitude3, &wavelength3};
}

void KR_Aurora::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_Aurora", 1);
    archive->WriteUInt(height.value);
    for (const UINTSclaleTo<float>* p : WaveValues())
        archive->WriteUInt(p->value);
    archive->WriteUInt(direction.value);
    KR_AirBrush::Save(archive);
}

bool KR_Aurora::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadUInt(height.value);
    for (UINTSclaleTo<float>* p : WaveValues())
        ReadSetting(archive, *p);
    archive->ReadUInt(direction.value);
    return KR_AirBrush::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_Aurora::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    CreateLayers(runtime, 1);
}

void KR_Aurora::AddPoint(const D3DXVECTOR3& position, float a1, float a2, float a3, float a4)
{
    GenParticle point(position);
    point.channels[ChannelScale] = a1;
    point.channels[ChannelAlpha] = a2;
    point.channels[ChannelAngle] = a3;
    // The aurora runs no processes on its points, so the life channel is free to hold a fixed wave
    // phase.
    point.channels[ChannelLife] = a4;
    points.push_back(std::move(point));
}

void KR_Aurora::Update(float time, KR_ParticlesObj&)
{
    clock1.Advance(time);
    clock2.Advance(time);
    clock3.Advance(time);
    RebuildWaves();
}

void KR_Aurora::RebuildWaves()
{
    if (!object)
        return;
    object->SetLayerQuadCount(0, static_cast<int>(points.size()));
    if (!object->LockLayer(0))
        return;
    // Whole turns are dropped before the change to radians: 450 degrees becomes 90 and gives the
    // direction (0, 1, 0).
    const float angle = static_cast<float>(direction.value % 360u) * 3.1415927f / 180.0f;
    const D3DXVECTOR3 d(std::cos(angle), std::sin(angle), 0.0f);
    const float a = static_cast<float>(size.value);
    const float h = static_cast<float>(height.value);
    const int count = object->LayerQuadCount(0);
    for (int i = 0; i < count; ++i) {
        GenParticle& point = points[static_cast<std::size_t>(i)];
        const float f = point.channels[ChannelLife];
        // The phase is divided by the wavelength and taken as radians, so a full wave spans 2 pi x
        // wavelength: about 157 phase units for a wavelength of 25. The clock total shifts the
        // wave along the band.
        const float w = std::sin(WrapRadians(f / wavelength1.cached + clock1.total));
        const float u = std::sin(WrapRadians(f / wavelength2.cached + clock2.total));
        const float s = std::sin(WrapRadians(f / wavelength3.cached + clock3.total));
        // The sway is applied to the stored point just for the drawing and then undone; otherwise
        // the offsets would add up frame after frame and the points would drift away.
        const D3DXVECTOR3 kept = point.position;
        point.position += d * (s * amplitude3.cached);
        // The waves swing around 1: with amplitude 0.5 and height 100 the quad is between 50 and
        // 150 high. The alpha factor is formed in the same way.
        object->WriteRotatedParticleQuad(i, point, a, (w * amplitude1.cached + 1.0f) * h,
                                         u * amplitude2.cached + 1.0f, colour1);
        point.position = kept;
    }
    object->UnlockLayer(0);
}

void KR_Aurora::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    if (!HasPictures())
        return;
    RenderLayersJoined(0, renderer, runtime);
    ComposeResult(renderer);
}
