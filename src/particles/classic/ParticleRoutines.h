#pragma once
// The classic engine's routines: life (age), motion, colour, modulation and interaction.
#include <vector>

#include "geometry/CurveWalker.h"
#include "particles/classic/InnerParticle.h"
#include "render/Noise.h"

class ColorRampParam;
class MediaQuad;
template <class T>
class UINTSclaleTo;
template <class T>
class MediaParamT;

// A parameter whose current scaled float is read on every step (the owner's; it outlives the particles).
using SpeedSource = UINTSclaleTo<float>;
// An unsigned pixel offset read on every step.
using OffsetSource = MediaParamT<unsigned int>;

// age += dt; alive while age <= lifetime.
class IPR_ConstantAge : public InnerParticleRoutine {
public:
    explicit IPR_ConstantAge(float lifetime_) : lifetime(lifetime_) {}
    bool Apply(float dt, InnerParticle& p) override;
    float Lifetime() override { return lifetime; }

    float lifetime;
};

// Ages without dying; its lifetime still drives colour and envelopes.
class IPR_HeadAge : public IPR_ConstantAge {
public:
    using IPR_ConstantAge::IPR_ConstantAge;
    bool Apply(float dt, InnerParticle& p) override;
};

// age += speed x dt (a distance); alive while age <= Lifetime.
class IPR_ConstDistance : public IPR_ConstantAge {
public:
    IPR_ConstDistance(float lifetime_, const SpeedSource* speed_) : IPR_ConstantAge(lifetime_), speed(speed_) {}
    bool Apply(float dt, InnerParticle& p) override;

    const SpeedSource* speed;
};

// A distance-driven life over a path: the lifetime is the path's current length.
class IPR_ConstPath : public IPR_ConstDistance {
public:
    IPR_ConstPath(const SpeedSource* speed_, const CurveSamples* path_) : IPR_ConstDistance(0.0f, speed_), path(path_)
    {
    }
    float Lifetime() override;

    const CurveSamples* path;
};

// The total length of a path's samples (0 for fewer than two).
float PathLength(const CurveSamples* samples);

// Walks its own cursor along a path at a random speed factor between 1 and 2 - m; dies past the end.
class IPR_PathTracker : public IPR_ConstantAge {
public:
    IPR_PathTracker(const CurveSamples* path, const OffsetSource* offset_, const SpeedSource* speed_, float minimum);
    bool Apply(float dt, InnerParticle& p) override;
    float Lifetime() override { return PathLength(walker.samples); }

    const OffsetSource* offset;
    CurveWalker walker;
    const SpeedSource* speed;
    float speedFactor;
};

// Places the particle at distance age along the path.
class IPR_PathPoint : public InnerParticleRoutine {
public:
    IPR_PathPoint(const OffsetSource* offset_, const CurveSamples* path) : offset(offset_) { walker.samples = path; }
    bool Apply(float dt, InnerParticle& p) override;

    const OffsetSource* offset;
    CurveWalker walker;
};

// Places the particle at its path sample.
class IPR_IndexedPathPoint : public IPR_PathPoint {
public:
    using IPR_PathPoint::IPR_PathPoint;
    bool Apply(float dt, InnerParticle& p) override;
};

class IPR_Kinematic : public InnerParticleRoutine {
public:
    bool Apply(float dt, InnerParticle& p) override;
};

class IPR_AirResist : public InnerParticleRoutine {
public:
    explicit IPR_AirResist(float coefficient_) : coefficient(coefficient_) {}
    bool Apply(float dt, InnerParticle& p) override;

    float coefficient;
};

class IPR_Wind : public InnerParticleRoutine {
public:
    IPR_Wind(const D3DXVECTOR3& wind_, float coefficient_) : wind(wind_), coefficient(coefficient_) {}
    bool Apply(float dt, InnerParticle& p) override;

    D3DXVECTOR3 wind;
    float coefficient;
};

// The colour of a particle over its life from a colour block (the owner's).
class IPR_Color : public InnerParticleRoutine {
public:
    IPR_Color(const ColorRampParam* ramp_, float phase_) : ramp(ramp_), phase(phase_) {}
    bool Apply(float dt, InnerParticle& p) override;

    const ColorRampParam* ramp;
    float phase;
};

// The colour at life fraction t (clamped to 0..1, NaN as 0); an empty list gives white, mode 1 with one colour
// gives that colour.
unsigned long RampColour(const ColorRampParam& ramp, float t);

// Base of the routines that modulate one float of the particle.
class FloatParamRoutine : public InnerParticleRoutine {
public:
    explicit FloatParamRoutine(int index_) : index(index_) {}
    int index;
};

// Adds a budget to one of age, scale, opacity, spin (index 0..3) at rate per unit of age.
class IPR_Increment : public FloatParamRoutine {
public:
    IPR_Increment(int index_, float startAge, float amount, float rate_)
        : FloatParamRoutine(index_), lastAge(startAge), remaining(amount), rate(rate_)
    {
    }
    bool Apply(float dt, InnerParticle& p) override;

    float lastAge;
    float remaining;
    float rate;
};

// factor[index] x= a value ramping from start to end between two ages.
class IPR_IncrementM : public FloatParamRoutine {
public:
    IPR_IncrementM(int index_, float startValue_, float endValue_, float startTime_, float endTime_)
        : FloatParamRoutine(index_), startValue(startValue_), endValue(endValue_), startTime(startTime_),
          endTime(endTime_)
    {
    }
    bool Apply(float dt, InnerParticle& p) override;
    float Value(float age) const;

    float startValue;
    float endValue;
    float startTime;
    float endTime;
};

class OscilationRoutine : public FloatParamRoutine {
public:
    OscilationRoutine(int index_, float phaseOrTime, float offset_)
        : FloatParamRoutine(index_), phase(phaseOrTime), offset(offset_)
    {
    }
    float phase;  // the harmonic's phase, the noise routine's running time
    float offset;
};

// factor[index] x= cos(age x frequency + phase) x amplitude + offset.
class IPR_Harmonic : public OscilationRoutine {
public:
    IPR_Harmonic(int index_, float phase_, float offset_, float frequency_, float amplitude_)
        : OscilationRoutine(index_, phase_, offset_), frequency(frequency_), amplitude(amplitude_)
    {
    }
    bool Apply(float dt, InnerParticle& p) override;

    float frequency;
    float amplitude;
};

// time += dt; factor[index] x= noise(time) x table amplitude + offset. The table's amplitude is half the given one;
// its seed is drawn with rand().
class IPR_Perlin : public OscilationRoutine {
public:
    IPR_Perlin(int index_, float offset_, double frequency, double amplitude);
    bool Apply(float dt, InnerParticle& p) override;

    NoiseParams table;
};

// What an interaction routine tests.
class RoutineCondition : public SharedRecord {
public:
    virtual ~RoutineCondition() = default;
    virtual bool Test(float dt, InnerParticle& p) = 0;
};

// What an interaction routine does; true: the particle lives on.
class RoutineAction : public SharedRecord {
public:
    virtual ~RoutineAction() = default;
    virtual bool Do(InnerParticle& p, ParticleRef& partner) = 0;
};

using ConditionRef = KR_SharedRef<RoutineCondition>;
using ActionRef = KR_SharedRef<RoutineAction>;

// Holds when A x c.x + B x c.y + C < 0 for the particle's drawn centre c.
class PRC_CrossLine : public RoutineCondition {
public:
    PRC_CrossLine(float a, float b, float c) : A(a), B(b), C(c) {}
    bool Test(float dt, InnerParticle& p) override;
    float A, B, C;
};

// Holds when any member holds (list order, first hit wins); empty never holds.
class PRC_OR : public RoutineCondition {
public:
    bool Test(float dt, InnerParticle& p) override;
    void Add(const ConditionRef& condition) { members.push_back(condition); }
    std::vector<ConditionRef> members;
};

// Outside any of the four edge lines of a quad.
class PRC_CrossQuad : public PRC_OR {
public:
    explicit PRC_CrossQuad(const MediaQuad& quad);
};

class PRA_Die : public RoutineAction {
public:
    bool Do(InnerParticle&, ParticleRef&) override { return false; }
};

class IPR_InteractionRoutine : public InnerParticleRoutine {
public:
    bool Apply(float dt, InnerParticle& p) override;
    void SetCondition(const ConditionRef& c) { condition = c; }
    void SetAction(const ActionRef& a) { action = a; }

    ConditionRef condition;
    ActionRef action;
};
