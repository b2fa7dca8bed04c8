#pragma once
// Parameter blocks of the tree engines' parts, owned by value by geometries, emitters and physics and read by
// the per-particle transforms on every step. Each block with a stream form has its Read and Write here; reads
// go through the setters (stored and notified only when the value differs) unless noted.
#include "geometry/ZEL_VGraph.h"
#include "params/MediaDirection.h"
#include "params/MediaParamT.h"
#include "params/MediaSpeedParam.h"
#include "params/UINTSclaleTo.h"
#include "params/ZEL_SmartAngle.h"

#include <d3dx9math.h>

class KR_IOF_Archive;

// Jittered(J, r) = ((1 - j) r + j) v: v at 0 % jitter, r v at 100 %.
inline float Jittered(const ZEL_JitterParam& param, float r)
{
    const float j = param.jitter.cached;
    return ((1.0f - j) * r + j) * param.cached;
}

// Rotation of a particle's quad.
struct SpinParams {
    SpinParams();

    MediaParamT<int> directionMode{0};  // 0 forwards, 1 reversed, other values a random sign per particle
    ZEL_JitterParam speed;              // 50 x 0.05 = 2.5
    MediaParamT<int> rotationMode{0};   // 1 along the motion, 2 spinning
    ZEL_JitterParam angle;              // base degrees; its jitter member is the spread in degrees (scale 1)
};
// int 1 (ignored on reading), direction mode, speed, speed jitter, rotation mode, angle, angle spread.
void ReadSpinParams(KR_IOF_Archive& archive, SpinParams& spin);
void WriteSpinParams(KR_IOF_Archive& archive, const SpinParams& spin);

// Gravity and drag of the point, sector and rect emitters.
struct ForceParams {
    MediaParamT<int> gravityMode{0};          // 0 none, 1 towards +y, 2 or more towards -y
    UINTSclaleTo<float> gravity{0, 5.0f};
    MediaParamT<int> dragMode{0};             // 0 none, 1 and 2 quadratic along the direction, 3 or more linear
    UINTSclaleTo<float> drag{50, -0.01f};     // against the motion
};
// int version (2 written), drag mode (version 2 and above; older blocks get mode 3), gravity mode, gravity, drag.
void ReadForceParams(KR_IOF_Archive& archive, ForceParams& forces);
void WriteForceParams(KR_IOF_Archive& archive, const ForceParams& forces);

// A jittered value shaped by a graph: transforms read v, j and G(x).
struct JitterGraphParam {
    JitterGraphParam() = default;
    JitterGraphParam(unsigned int value, float scale) : jitter(value, 0u) { jitter.SetScale(scale, 0.0f); }

    float Graph(float x) const { return graph.Value(x); }

    ZEL_JitterParam jitter;
    ZEL_CustomGraph graph;
};
// The graph member, the value, the jitter.
void ReadJitterGraphParam(KR_IOF_Archive& archive, JitterGraphParam& param);
void WriteJitterGraphParam(KR_IOF_Archive& archive, const JitterGraphParam& param);

// The wave of the particle-system effects: cosine or noise.
struct TimeFunctionParams {
    MediaParamT<int> mode{0};                      // 1 noise, other values the cosine
    UINTSclaleTo<float> frequency{50, 0.05f};      // 2.5
    UINTSclaleTo<float> amplitude{50, 0.01f};      // 0.5
    UINTSclaleTo<float> third{0, 0.01f};           // kept with the wave only
};

// The root point's orientation.
struct OrientationParams {
    ZEL_SmartAngle angle{0};
    MediaParamT<int> spinDirection{0};                 // 0 one way, 1 the other
    UINTSclaleTo<float> spinSpeed{0, 0.0069813f};      // radians per second per unit; stored 0 stops the spin
};

// How a track's points follow their curve.
struct TrackParams {
    UINTSclaleTo<float> speed{50, 1.0f};  // units per second
    MediaParamT<int> backAndForth{1};
    MediaParamT<int> easing{0};
    MediaParamT<int> orientationMode{0};
};

// Random flight inside a figure.
struct SwarmFlightParams {
    UINTSclaleTo<float> speedFactor{100, 0.02f};          // 2.0
    UINTSclaleTo<float> verticalFactor{100, 0.01f};       // 1.0
    UINTSclaleTo<float> retargetFrequency{50, 0.02f, 0.1f};  // 1.1 per second
    UINTSclaleTo<float> turnTime{20, 0.02f, 0.02f};       // 0.42 seconds
};

// The swarm geometry's own settings (its centre is the geometry's position).
struct SwarmGeometryParams {
    MediaParamT<unsigned int> count{0};
    UINTSclaleTo<float> speedFactor{0, 0.04f};
    UINTSclaleTo<float> retargetFrequency{0, 0.02f, 0.1f};  // events per second
    UINTSclaleTo<float> turnTime{0, 0.02f, 0.02f};          // seconds
    MediaParamT<unsigned int> width{0};
    MediaParamT<unsigned int> height{0};
};

// The flat field that the field emitter projects in perspective.
struct FieldParams {
    MediaParamT<unsigned int> width{0};
    MediaParamT<unsigned int> height{0};
    UINTSclaleTo<float> tilt{0, -0.01f, 1.0f};  // the cosine of the tilt, 1 - value / 100
};

// The stream between two points.
struct StreamParams {
    MediaParamT<D3DXVECTOR3> start{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    MediaParamT<D3DXVECTOR3> end{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    MediaDirection startDirection{0};
    MediaDirection endDirection{0};
    MediaParamT<int> perspective{0};
};

// The strip of a curve group's head, over the head's relative age.
struct StripParams {
    StripParams();

    JitterGraphParam length{0, 1.0f};
    JitterGraphParam width{1, 1.0f};
    JitterGraphParam alpha{0, 1.0f};
    JitterGraphParam visibleStart{1, 1.0f};
    JitterGraphParam visibleEnd{1, 1.0f};
};

// The fractal curve's shape and its clock.
struct FractalParams {
    MediaParamT<unsigned int> levels{5};
    UINTSclaleTo<float> amplitude{50, 0.004f};  // 0.2
    MediaSpeedParam speed{50, 0.1f};            // 5.0 per second; step is this frame's rate
};

// The noisy curve's knots and its clocks.
struct NoisyCurveParams {
    MediaParamT<unsigned int> subdivisions{5};   // points between neighbouring knots
    JitterGraphParam amplitude{50, 0.002f};      // 0.1
    MediaParamT<unsigned int> octaves{2};
    MediaParamT<unsigned int> segments{1};
    MediaSpeedParam speed{50, 0.05f};            // knot rate: step is this frame's
    MediaSpeedParam drift{0, 0.01f};             // noise offset: total
    MediaParamT<int> extra{1};                   // neither stored nor used
};
