#pragma once
// The per-particle transforms that need no oscillation block: ageing, inheritance, kinematics, jitter, envelopes,
// colour, circular and radial motion, forces, spin, orientation, curve following, random flight, perspective,
// the strips and points of curve groups, and the particle-system effects' vector.
#include "archive/KR_SafePtr.h"
#include "geometry/CurveWalker.h"
#include "geometry/ZEL_VGeom2D.h"
#include "params/Random01.h"
#include "params/ZEL_SmartVector.h"
#include "particles/parts/PtclParamBlocks.h"
#include "particles/parts/ZEL_PtclTransform.h"

#include <d3dx9math.h>

#include <vector>

class AgeEnvelopeParams;
class ColorRampParam;
class ZEL_Curve;
class ZEL_ParticlSystem_Effect;
struct TreeParticle;

class PtclTr_MaxAge : public ZEL_PtclTransform {
public:
    explicit PtclTr_MaxAge(float lifetime_) : lifetime(lifetime_) {}
    // rel += dt / lifetime, alive while rel <= 1; a lifetime of 0 or less (or NaN) dies at once.
    bool Apply(float dt, TreeParticle& p) override;
    float lifetime;
};

// rel := the parent's rel; nothing without a parent.
class PtclTr_InheritAge : public ZEL_PtclTransform {
public:
    bool Apply(float dt, TreeParticle& p) override;
};

// Vector k := the parent's vector k; nothing without a parent.
class PtclTr_InheritVectorPrm : public ZEL_PtclTransform {
public:
    explicit PtclTr_InheritVectorPrm(int vectorIndex_) : vectorIndex(vectorIndex_) {}
    bool Apply(float dt, TreeParticle& p) override;
    int vectorIndex;
};

// pos += force dt^2 / 2 + vel dt; vel += force dt.
class PtclTr_Kinematic : public ZEL_PtclTransform {
public:
    bool Apply(float dt, TreeParticle& p) override;
};

class PtclTr_PrmMultiplicator : public PtclTr_FloatPrm {
public:
    PtclTr_PrmMultiplicator(int index_, float factor_) : PtclTr_FloatPrm(index_), factor(factor_) {}
    bool Apply(float dt, TreeParticle& p) override;
    float factor;
};

// f[k] x= ((1 - jf(k)) j + jf(k)) v.
class PtclTr_JitterCtrl : public PtclTr_FloatPrm {
public:
    PtclTr_JitterCtrl(int index_, const ZEL_JitterParam* param_) : PtclTr_FloatPrm(index_), param(param_) {}
    bool Apply(float dt, TreeParticle& p) override;
    const ZEL_JitterParam* param;
};

// f[k] x= ((1 - j) jf(k) + j) v.
class PtclTr_JitterUpdater : public PtclTr_FloatPrm {
public:
    PtclTr_JitterUpdater(int index_, const ZEL_JitterParam* param_) : PtclTr_FloatPrm(index_), param(param_) {}
    bool Apply(float dt, TreeParticle& p) override;
    const ZEL_JitterParam* param;
};

// f[k] x= G(rel) ((1 - jf(k)) j + jf(k)) v.
class PtclTr_TimePrm : public PtclTr_FloatPrm {
public:
    PtclTr_TimePrm(int index_, const JitterGraphParam* param_) : PtclTr_FloatPrm(index_), param(param_) {}
    bool Apply(float dt, TreeParticle& p) override;
    const JitterGraphParam* param;
};

// f[k] x= the envelope at rel.
class PtclTr_AgeTransform : public PtclTr_FloatPrm {
public:
    PtclTr_AgeTransform(int index_, const AgeEnvelopeParams* envelope_) : PtclTr_FloatPrm(index_), envelope(envelope_)
    {
    }
    bool Apply(float dt, TreeParticle& p) override;
    const AgeEnvelopeParams* envelope;
};

// The colour over life: first colour, a blend of the first two, or picked by t; an empty list leaves the colour.
class PtclTr_Color : public ZEL_PtclTransform {
public:
    explicit PtclTr_Color(const ColorRampParam* ramp_) : ramp(ramp_), phase(Random01()) {}
    bool Apply(float dt, TreeParticle& p) override;
    const ColorRampParam* ramp;
    float phase;
};

// Turns the position about the centre at the jittered angular speed (degrees per second); the velocity is the
// tangent.
class PtclTr_Circular : public ZEL_PtclTransform {
public:
    PtclTr_Circular(float r_, int sign_, const D3DXVECTOR3& centre_, const ZEL_JitterParam* speed_,
                    const MediaParamT<int>* mode_)
        : r(r_), sign(sign_), centre(centre_), speed(speed_), mode(mode_)
    {
    }
    bool Apply(float dt, TreeParticle& p) override;
    float r;
    int sign;
    D3DXVECTOR3 centre;
    const ZEL_JitterParam* speed;
    const MediaParamT<int>* mode;  // 0 or less one way, 1 the other, 2 or more the stored sign
};

// Moves the position away from (direction 0) or towards (1) the centre.
class PtclTr_Radial : public ZEL_PtclTransform {
public:
    PtclTr_Radial(float r_, const D3DXVECTOR3& centre_, const ZEL_JitterParam* speed_,
                  const MediaParamT<int>* direction_)
        : r(r_), centre(centre_), speed(speed_), direction(direction_)
    {
    }
    bool Apply(float dt, TreeParticle& p) override;
    float r;
    D3DXVECTOR3 centre;
    const ZEL_JitterParam* speed;
    const MediaParamT<int>* direction;
};

// Gravity and drag into the force.
class PtclTr_StandardForces : public ZEL_PtclTransform {
public:
    PtclTr_StandardForces(const ForceParams* forces_, const ZEL_JitterParam* size_) : forces(forces_), size(size_) {}
    bool Apply(float dt, TreeParticle& p) override;
    const ForceParams* forces;
    const ZEL_JitterParam* size;
};

// The quad's rotation: base angle with its spread, a spin, or along the motion; then the parent's local matrix.
class PtclTr_StandardSpin : public ZEL_PtclTransform {
public:
    // Draws the spread factor, r and the sign, in that order.
    explicit PtclTr_StandardSpin(const SpinParams* spin_);
    bool Apply(float dt, TreeParticle& p) override;
    const SpinParams* spin;
    float spreadFactor;
    float r;
    float spinAngle = 0.0f;
    int sign;
};

// The root point's rotation: its base angle plus a spin that a stored speed of 0 stops.
class PtclTr_Orientation : public ZEL_PtclTransform {
public:
    explicit PtclTr_Orientation(const OrientationParams* owner_) : owner(owner_) {}
    bool Apply(float dt, TreeParticle& p) override;
    const OrientationParams* owner;
    float angle = 0.0f;
};

// Walks a curve at the jittered speed; dies past its end. rel is the distance walked over the curve's length.
class PtclTr_PathTracker : public ZEL_PtclTransform {
public:
    PtclTr_PathTracker(const ZEL_Curve& curve, const ZEL_JitterParam* speed_);
    bool Apply(float dt, TreeParticle& p) override;
    KR_SafePtr<CurveWalker> walker;
    const ZEL_JitterParam* speed;
    float r;
};

// Travels along the track's current curve, looping or back and forth, with easing and orientation.
class PtclTr_FollowCurve : public ZEL_PtclTransform {
public:
    PtclTr_FollowCurve(const ZEL_SmartGeom<ZEL_VGeom2D_Curve>* curve_, const TrackParams* owner_)
        : curve(curve_), owner(owner_)
    {
    }
    bool Apply(float dt, TreeParticle& p) override;
    const ZEL_SmartGeom<ZEL_VGeom2D_Curve>* curve;
    const TrackParams* owner;
    float travelled = 0.0f;
};

// Steering state of the two random flights.
struct FlightState {
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
    float steeringLeft = 0.0f;
    float nextChange = 0.0f;
    bool inside = true;
};

// (75 + 25 r, 0, 0) turned about Z by a random angle; two draws.
D3DXVECTOR3 RandomFlyVelocity();

// Random flight inside the swarm physics' figure, steering home when outside.
class PtclTr_RandomFly : public ZEL_PtclTransform {
public:
    PtclTr_RandomFly(const ZEL_SmartGeom<ZEL_VGeom2D_Figure>* figure_, const SwarmFlightParams* owner_);
    bool Apply(float dt, TreeParticle& p) override;
    const ZEL_SmartGeom<ZEL_VGeom2D_Figure>* figure;
    const SwarmFlightParams* owner;
    FlightState flight;
};

// Random flight inside the swarm geometry's box around its position.
class PtclTr_Brownian : public ZEL_PtclTransform {
public:
    PtclTr_Brownian(const MediaParamT<D3DXVECTOR3>* centre_, const SwarmGeometryParams* owner_);
    bool Apply(float dt, TreeParticle& p) override;
    const MediaParamT<D3DXVECTOR3>* centre;
    const SwarmGeometryParams* owner;
    FlightState flight;
};

// Projects the particle's fixed field coordinates (its velocity x and y) onto the tilted field.
class PtclTr_PerspectiveField : public ZEL_PtclTransform {
public:
    PtclTr_PerspectiveField(const FieldParams* field_, const MediaParamT<D3DXVECTOR3>* centre_)
        : field(field_), centre(centre_)
    {
    }
    bool Apply(float dt, TreeParticle& p) override;
    const FieldParams* field;
    const MediaParamT<D3DXVECTOR3>* centre;
};

// Moves along the stream at the jittered speed, narrowed in perspective.
class PtclTr_PerspectiveFlow : public ZEL_PtclTransform {
public:
    PtclTr_PerspectiveFlow(const StreamParams* stream_, const MediaParamT<D3DXVECTOR3>* centre_,
                           const ZEL_JitterParam* speed_, float r_)
        : stream(stream_), centre(centre_), speed(speed_), r(r_)
    {
    }
    bool Apply(float dt, TreeParticle& p) override;
    const StreamParams* stream;
    const MediaParamT<D3DXVECTOR3>* centre;
    const ZEL_JitterParam* speed;
    float r;
};

// Sets a curve group head's strip from the width, length and visible range blocks, fresh random numbers each step.
class PtclTr_LineGeom : public ZEL_PtclTransform {
public:
    explicit PtclTr_LineGeom(const StripParams* owner_) : owner(owner_) {}
    bool Apply(float dt, TreeParticle& p) override;
    const StripParams* owner;
};

// A point of a fractal curve, displaced across the line between its two ends by a moving random amount.
class PtclTr_FractalPnt : public ZEL_PtclTransform {
public:
    // Draws the phase, then from, then to.
    PtclTr_FractalPnt(const FractalParams* owner_, const KR_SafePtr<TreeParticle>& a, const KR_SafePtr<TreeParticle>& b);
    bool Apply(float dt, TreeParticle& p) override;
    const FractalParams* owner;
    KR_SafePtr<TreeParticle> endA;
    KR_SafePtr<TreeParticle> endB;
    float from;
    float to;
    float phase;
};

// One octave of a noisy curve: moving knots along the unit line, added to the points' along offset.
class PtclTr_PerlinOctave : public PtclTr_FloatPrm {
public:
    struct Knot {
        float from, to, phase, value;
    };

    // knotCount knots, each drawing its phase, from and to.
    PtclTr_PerlinOctave(const NoisyCurveParams* owner_, unsigned int knotCount, float weight_);
    // Moves every knot on by the owner's rate of this step.
    void Advance();
    // The knot curve at x (wrapping at the last knot); 0 without knots.
    float Sample(float x) const;
    bool Apply(float dt, TreeParticle& p) override;

    const NoisyCurveParams* owner;
    unsigned int lastKnot;
    float weight;
    std::vector<Knot, PoolAllocator<Knot>> knots;
};

// The octaves of one noisy-curve group; advances their knots once per step of the group's head.
class PtclTr_PerlinCurve : public ZEL_PtclTransform {
public:
    // One octave per octave of the owner (at most kMaxNoiseOctaves), knots capped at kMaxPartsPerSpawn.
    explicit PtclTr_PerlinCurve(const NoisyCurveParams* owner_);
    bool Apply(float dt, TreeParticle& p) override;
    static constexpr unsigned int kMaxNoiseOctaves = 15;
    // Knots per octave base for the owner's octave and segment counts, as the curve's groups count them.
    static unsigned long long KnotCount(unsigned int octave, unsigned int segments);

    // Handles of the transform type, so that the group's points share their boxes.
    TransformList octaves;
    const NoisyCurveParams* owner;
};

// The node's particle-system effects as this particle's own copies.
class PtclTr_EffectsVector : public ZEL_PtclTransform {
public:
    using EffectList = ZEL_SmartVectorPtr<ZEL_ParticlSystem_Effect>;
    explicit PtclTr_EffectsVector(const EffectList* effects_) : effects(effects_) {}
    // Applies every copy in order; the results are ignored.
    bool Apply(float dt, TreeParticle& p) override;
    // New copies of the node's current effects.
    void Reset() override;

    TransformList transforms;
    const EffectList* effects;
};
