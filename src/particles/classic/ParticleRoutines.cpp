/*
 * Implements the per-step routines that age, move, colour and modulate one particle, and the
 * conditions that can end its life. Each Apply changes the particle in place and returns whether
 * it lives on. The routines meet only in the particle: ageing routines write age, which the path,
 * colour and envelope routines read, and drag and wind add to force, which the kinematic routine
 * turns into motion. Order therefore matters, since a reader that runs before its writer sees the
 * previous value.
 */
#include "particles/classic/ParticleRoutines.h"

#include <cmath>
#include <cstdlib>

#include "params/ColorRampParam.h"
#include "params/MediaQuad.h"
#include "params/Random01.h"
#include "params/UINTSclaleTo.h"
#include "render/MathHelpers.h"

namespace {

float SidewaysOffset(const InnerParticle& p, const OffsetSource* offset)
{
    const float pixels = offset ? static_cast<float>(offset->value) : 0.0f;
    return p.factors[FactorSideways] * p.lateral * pixels;
}

// The blended channel is truncated, not rounded, then put back in its own byte. With channels 200
// and 100 and t = 0.25 it is -25 + 200 = 175.
unsigned long BlendChannel(unsigned long c0, unsigned long c1, int shift, float t)
{
    const float a = static_cast<float>((c0 >> shift) & 0xFF);
    const float b = static_cast<float>((c1 >> shift) & 0xFF);
    return (static_cast<unsigned long>(static_cast<long>((b - a) * t + a)) & 0xFF) << shift;
}

} // namespace

bool IPR_ConstantAge::Apply(float dt, InnerParticle& p)
{
    p.age += dt;
    return p.age <= lifetime;
}

bool IPR_HeadAge::Apply(float dt, InnerParticle& p)
{
    p.age += dt;
    return true;
}

bool IPR_ConstDistance::Apply(float dt, InnerParticle& p)
{
    // Without a speed source one second counts as one unit of distance. Lifetime() is virtual, so
    // a path-bound life is compared with the path's length at this very step.
    p.age += (speed ? speed->cached : 1.0f) * dt;
    return p.age <= Lifetime();
}

float PathLength(const CurveSamples* samples)
{
    if (!samples || samples->size() < 2)
        return 0.0f;
    // The entry before the last carries the distance at which the final segment ends; with three
    // samples that is entry 1.
    return (*samples)[samples->size() - 2].endDistance;
}

float IPR_ConstPath::Lifetime()
{
    return PathLength(path);
}

IPR_PathTracker::IPR_PathTracker(const CurveSamples* path, const OffsetSource* offset_, const SpeedSource* speed_,
                                 float minimum)
    : IPR_ConstantAge(PathLength(path)), offset(offset_), speed(speed_)
{
    walker.samples = path;
    // A draw of 0 gives 2 - minimum and a draw of 1 gives 1. With minimum 0.8 and a draw of 0.5
    // the factor is 2 - 0.9 = 1.1.
    speedFactor = 2.0f - (Random01() * (1.0f - minimum) + minimum);
}

bool IPR_PathTracker::Apply(float dt, InnerParticle& p)
{
    const float d = speedFactor * dt * (speed ? speed->cached : 1.0f);
    p.age += d;
    return walker.AdvanceWithOffset(d, SidewaysOffset(p, offset), p.position, p.velocity);
}

bool IPR_PathPoint::Apply(float, InnerParticle& p)
{
    // A negative age has no place on the path: the particle is parked at the origin with a unit
    // velocity, so its direction stays defined, and dies.
    if (p.age < 0.0f) {
        p.position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        p.velocity = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
        return false;
    }
    const bool alive = walker.Seek(p.age, SidewaysOffset(p, offset), p.position, p.velocity);
    // Kept so that IPR_IndexedPathPoint can use the same segment without a search.
    p.pathIndex = walker.segment;
    return alive;
}

bool IPR_IndexedPathPoint::Apply(float, InnerParticle& p)
{
    return CurveWalker::SampleAt(walker.samples, SidewaysOffset(p, offset), p.pathIndex, p.position, p.velocity);
}

bool IPR_Kinematic::Apply(float dt, InnerParticle& p)
{
    const D3DXVECTOR3 a = p.acceleration + p.force;
    // Position must move before velocity changes, because the formula needs the velocity at the
    // start of the step. With v = 10, a = 4 and dt = 0.5 the move is 0.5 + 5 = 5.5, and v becomes
    // 12.
    p.position += a * (0.5f * dt * dt) + p.velocity * dt;
    p.velocity += a * dt;
    return true;
}

bool IPR_AirResist::Apply(float, InnerParticle& p)
{
    p.force += -coefficient * p.velocity;
    return true;
}

bool IPR_Wind::Apply(float, InnerParticle& p)
{
    p.force += (wind - p.velocity) * coefficient;
    return true;
}

unsigned long RampColour(const ColorRampParam& ramp, float t)
{
    const auto& colours = ramp.colours.value;
    if (colours.empty())
        return 0xFFFFFF;
    // The negated test also catches NaN, which an age divided by a zero life span can give.
    if (!(t >= 0.0f))
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    const int mode = ramp.mode.value;
    if (mode == 0 || colours.size() == 1)
        return colours[0];
    if (mode == 1)
        return BlendChannel(colours[0], colours[1], 0, t) | BlendChannel(colours[0], colours[1], 8, t) |
               BlendChannel(colours[0], colours[1], 16, t);
    // Picks the nearest colour without blending: four colours at t = 0.4 give 1.2, so entry 1.
    const float index = std::nearbyint(static_cast<float>(colours.size() - 1) * t);
    return colours[static_cast<std::size_t>(index)];
}

bool IPR_Color::Apply(float, InnerParticle& p)
{
    if (!ramp)
        return true;
    float t = 0.0f;
    if (ramp->mode.value != 0)
        t = ramp->randomPhase.value != 0 ? phase : p.age / p.LifeSpan();
    p.colour = RampColour(*ramp, t);
    return true;
}

bool IPR_Increment::Apply(float, InnerParticle& p)
{
    float* targets[4] = {&p.age, &p.scale, &p.opacity, &p.spin};
    if (index < 0 || index > 3)
        return true;
    float& target = *targets[index];
    if (remaining > 0.0f && p.age > lastAge) {
        // With rate 2, 5 remaining and 3 units of age passed, the step is 6 but only 5 is added;
        // remaining falls to -1 and the routine goes idle.
        const float step = std::fabs(rate * (p.age - lastAge));
        const float add = step < remaining ? step : remaining;
        target += rate < 0.0f ? -add : add;
        remaining -= step;
        // Read after the target has changed: when the target is age itself, the added part must
        // not count as elapsed age next time.
        lastAge = p.age;
    }
    return true;
}

float IPR_IncrementM::Value(float age) const
{
    // Equal start and end times never reach the division below, as any age is caught here or falls
    // through to the end value.
    if (age <= startTime)
        return startValue;
    if (age <= endTime)
        return startValue + (endValue - startValue) * (age - startTime) / (endTime - startTime);
    return endValue;
}

bool IPR_IncrementM::Apply(float, InnerParticle& p)
{
    if (index >= 0 && index < 7)
        p.factors[index] *= Value(p.age);
    return true;
}

bool IPR_Harmonic::Apply(float, InnerParticle& p)
{
    if (index >= 0 && index < 7)
        p.factors[index] *= std::cos(WrapRadians(p.age * frequency + phase)) * amplitude + offset;
    return true;
}

IPR_Perlin::IPR_Perlin(int index_, float offset_, double frequency, double amplitude)
    : OscilationRoutine(index_, 0.0f, offset_)
{
    // The modulus keeps seed * seed + 2 inside a 32-bit int (at most 32766 squared plus 2).
    const int seed = std::rand() % 32767;
    table.persistence = 0.5;
    table.frequency = frequency;
    table.amplitude = amplitude * 0.5;
    table.octaves = 3;
    table.offset = seed * seed + 2;
}

bool IPR_Perlin::Apply(float dt, InnerParticle& p)
{
    phase += dt;
    if (index >= 0 && index < 7)
        p.factors[index] *= static_cast<float>(PerlinNoise2D(table, phase, 0.0) * table.amplitude) + offset;
    return true;
}

bool PRC_CrossLine::Test(float, InnerParticle& p)
{
    const D3DXVECTOR3 c = p.DrawnCentre();
    return A * c.x + B * c.y + C < 0.0f;
}

bool PRC_OR::Test(float dt, InnerParticle& p)
{
    for (ConditionRef& member : members)
        if (member->Test(dt, p))
            return true;
    return false;
}

PRC_CrossQuad::PRC_CrossQuad(const MediaQuad& quad)
{
    // The pairs walk the outline 0, 2, 3, 1, and the inside is positive when that walk is
    // counterclockwise with y up. For the edge (0, 10) to (0, 0), A = 10 and B = C = 0, so x < 0
    // is outside.
    static const int kPairs[4][2] = {{0, 2}, {2, 3}, {3, 1}, {1, 0}};
    for (const auto& pair : kPairs) {
        const D3DXVECTOR3& P = quad.corners[pair[0]].value;
        const D3DXVECTOR3& Q = quad.corners[pair[1]].value;
        Add(ConditionRef(new PRC_CrossLine(P.y - Q.y, Q.x - P.x, Q.y * P.x - P.y * Q.x)));
    }
}

bool IPR_InteractionRoutine::Apply(float dt, InnerParticle& p)
{
    // A routine missing its condition or action leaves the particle alone.
    if (!condition || !action || !condition->Test(dt, p))
        return true;
    ParticleRef scratch;
    return action->Do(p, scratch);
}
