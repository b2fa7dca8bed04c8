/*
 * Changes one particle per call: a transform reads settings through pointers to its owner's
 * parameter blocks and writes the particle's position, velocity, direction, force, float
 * parameters or local matrix. Since the blocks are read at each step, edits show at once, and the
 * blocks must outlive the transforms. Many transforms multiply or add into what is already there,
 * so their order matters: forces, for instance, have to be summed before the kinematic step uses
 * them. Random numbers drawn in constructors give a particle a lasting character, while running
 * phases and timers live in the transform itself.
 */
#include "particles/parts/PtclTransforms.h"

#include "geometry/CurveSample.h"
#include "geometry/ZEL_Curve.h"
#include "params/ColorRampParam.h"
#include "params/EnvelopeParams.h"
#include "params/Random01.h"
#include "particles/parts/TreeParticle.h"
#include "particles/parts/ZEL_ParticlSystem_Effect.h"
#include "render/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

float Fraction(float u)
{
    // Rounding down keeps the result in 0 to 1 for negative input too: -0.25 gives 0.75.
    return u - std::floor(u);
}

float Smootherstep(float t)
{
    // Slope and curvature are both 0 at t = 0 and t = 1, so a blend passes from one random target
    // to the next without a visible kink.
    return ((6.0f * t - 15.0f) * t + 10.0f) * t * t * t;
}

float Smoothstep(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// Moves a moving random value's phase on by rate (not scaled by dt); past 1 it starts towards a new target.
void AdvancePhase(float& from, float& to, float& phase, float rate)
{
    phase += rate;
    if (phase > 1.0f) {
        // The old target becomes the start, so the value doesn't jump. The excess is kept: phase
        // 0.9 with rate 0.3 continues at 0.2. With rates up to 1 the phase stays within 0 to 1, as
        // the blends expect.
        from = to;
        phase -= 1.0f;
        to = RandSigned();
    }
}

// 0.5 / f to 1.5 / f seconds, one draw.
float NextChangeTime(float frequency)
{
    // A frequency of 1.1 gives waits between about 0.45 and 1.36 seconds, on average 1 / f. The
    // frequency must not be 0; the retarget settings add 0.1 to their scaled value for this.
    const float low = 0.5f / frequency;
    const float high = 1.5f / frequency;
    return low + (high - low) * Random01();
}

// One step of a random flight: steer home when outside, retarget now and then, move by the velocity.
template <class NewVelocity>
void Fly(FlightState& s, TreeParticle& p, float dt, bool inside, const D3DXVECTOR3& home, float frequency,
         float steerTime, float speedFactor, float verticalFactor, NewVelocity newVelocity)
{
    D3DXVECTOR3& pos = p.Pos();
    if (inside) {
        s.inside = true;
    } else {
        // Homing is set up once on leaving, or when no acceleration is active, and not at every
        // step outside. Repeating it would restart the steering time again and again.
        if (s.inside || s.acceleration == D3DXVECTOR3(0.0f, 0.0f, 0.0f)) {
            const D3DXVECTOR3 d = NormalizeOrZero(home - pos);
            s.steeringLeft = steerTime;
            // This acceleration brings the velocity to 100 units per second towards home after
            // steerTime. With steerTime 0.42 and a velocity of -80 along an axis pointing home, it
            // is 180 / 0.42, about 429.
            s.acceleration = (d * 100.0f - s.velocity) / steerTime;
        }
        s.inside = false;
    }
    s.nextChange -= dt;
    if (s.nextChange < 0.0f) {
        s.nextChange = NextChangeTime(frequency);
        // The timer also restarts outside, but no new target is picked there, so a random turn
        // can't cancel the flight home.
        if (s.inside) {
            const D3DXVECTOR3 w = newVelocity();
            s.steeringLeft = steerTime;
            s.acceleration = (w - s.velocity) / steerTime;
        }
    }
    // Vel takes the velocity from before the steering step, while Dir is computed after it. The
    // speed factors below scale only the distance moved and are not included in Vel.
    p.Vel() = s.velocity;
    const D3DXVECTOR3 way = SteerStep(s.velocity, s.acceleration, s.steeringLeft, dt);
    pos.x += way.x * speedFactor;
    pos.y += verticalFactor * way.y * speedFactor;
    pos.z += way.z * speedFactor;
    p.Dir() = NormalizeOrZero(s.velocity);
}

D3DXVECTOR3 BrownianVelocity()
{
    // Speeds lie between 75 and 100, in a direction drawn from the full circle.
    const float length = 75.0f + 25.0f * Random01();
    D3DXVECTOR3 v;
    RandomDirectionInSector(&v, length, 0.0f, 360.0f);
    return v;
}

} // namespace

bool PtclTr_MaxAge::Apply(float dt, TreeParticle& p)
{
    // Written as a negated test so that a lifetime of 0, a negative one or NaN fails at once,
    // before the division.
    if (!(lifetime > 0.0f))
        return false;
    float& rel = p.f[TreeParticle::RelativeAge];
    // Age is counted as a share of the lifetime: a step of 0.5 seconds in a lifetime of 2 adds
    // 0.25. Exactly 1 still passes.
    rel += dt / lifetime;
    return rel <= 1.0f;
}

bool PtclTr_InheritAge::Apply(float, TreeParticle& p)
{
    // The age is copied, not advanced, so the particle ages in step with its parent. Without a
    // parent it keeps its own age.
    if (const TreeParticle* parent = p.Parent())
        p.f[TreeParticle::RelativeAge] = parent->f[TreeParticle::RelativeAge];
    return true;
}

bool PtclTr_InheritVectorPrm::Apply(float, TreeParticle& p)
{
    const TreeParticle* parent = p.Parent();
    if (parent && vectorIndex >= 0 && vectorIndex < TreeParticle::kVectorCount)
        p.v[vectorIndex] = parent->v[vectorIndex];
    return true;
}

bool PtclTr_Kinematic::Apply(float dt, TreeParticle& p)
{
    const D3DXVECTOR3 force = p.v[TreeParticle::Force];
    // The position uses the velocity from before this step, which is exact for a constant force:
    // velocity 10, force 4 and dt 0.5 move it by 0.5 + 5 = 5.5 and leave velocity 12. Force acts
    // as an acceleration and isn't cleared here.
    p.Pos() += force * (0.5f * dt * dt) + p.Vel() * dt;
    p.Vel() += force * dt;
    return true;
}

bool PtclTr_PrmMultiplicator::Apply(float, TreeParticle& p)
{
    p.f[index] *= factor;
    return true;
}

bool PtclTr_JitterCtrl::Apply(float, TreeParticle& p)
{
    const float jf = p.JitterFactor(index);
    // This equals the formula in PtclTr_JitterUpdater, as both expand to jf + j - jf x j. With j =
    // 0.2, jf = 0.5 and a value of 10 the factor is 6; j = 1 means no jitter.
    p.f[index] *= ((1.0f - jf) * param->jitter.cached + jf) * param->cached;
    return true;
}

bool PtclTr_JitterUpdater::Apply(float, TreeParticle& p)
{
    const float j = param->jitter.cached;
    p.f[index] *= ((1.0f - j) * p.JitterFactor(index) + j) * param->cached;
    return true;
}

bool PtclTr_TimePrm::Apply(float, TreeParticle& p)
{
    const float jf = p.JitterFactor(index);
    const ZEL_JitterParam& v = param->jitter;
    // The graph is read at the relative age, so the age has to be updated earlier in the step for
    // the shape to match it.
    p.f[index] *= param->Graph(p.f[TreeParticle::RelativeAge]) * ((1.0f - jf) * v.jitter.cached + jf) * v.cached;
    return true;
}

bool PtclTr_AgeTransform::Apply(float, TreeParticle& p)
{
    p.f[index] *= envelope->Factor(p.f[TreeParticle::RelativeAge]);
    return true;
}

bool PtclTr_Color::Apply(float, TreeParticle& p)
{
    const std::vector<unsigned long>& colours = ramp->colours.value;
    const std::size_t n = colours.size();
    // An empty ramp leaves the particle's colour as it was, and the first-colour read below
    // depends on this exit.
    if (n == 0)
        return true;
    // With a random phase the particle keeps one fixed place on the ramp; otherwise it travels
    // along it with age.
    float t = ramp->randomPhase.value ? phase : p.f[TreeParticle::RelativeAge];
    t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;  // NaN gives 0
    const int mode = ramp->mode.value;
    unsigned long c = colours[0];
    // The ramp is cut into n equal cells: with 4 colours, t = 0.6 picks index 2. At t = 1 the
    // product is 4, which the minimum brings back to 3.
    if (mode == 2)
        c = colours[std::min(static_cast<std::size_t>(static_cast<float>(n) * t), n - 1)];
    const auto channel = [](unsigned long colour, int shift) {
        return static_cast<float>((colour >> shift) & 0xFFu);
    };
    D3DXVECTOR3& colour = p.v[TreeParticle::Colour];
    colour = D3DXVECTOR3(channel(c, 0), channel(c, 8), channel(c, 16));
    // Blending uses just the first two colours, even when the ramp has more. Channels stay in the
    // range 0 to 255.
    if (mode == 1 && n >= 2) {
        const D3DXVECTOR3 to(channel(colours[1], 0), channel(colours[1], 8), channel(colours[1], 16));
        colour += (to - colour) * t;
    }
    return true;
}

bool PtclTr_Circular::Apply(float dt, TreeParticle& p)
{
    const int m = mode->value;
    const float s = m <= 0 ? 1.0f : m == 1 ? -1.0f : static_cast<float>(sign);
    const float angle = Jittered(*speed, r) * s * dt;
    D3DXMATRIX turn;
    RotationAboutPointMatrix(&turn, centre, angle, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    const D3DXVECTOR3 from = p.Pos();
    D3DXVec3TransformCoord(&p.Pos(), &from, &turn);
    // The tangent is taken at the new position and its length is the radius, not the travel speed:
    // at (3, 0) from the centre with s = 1 it is (0, 3, 0).
    p.Vel() = D3DXVECTOR3(-(p.Pos().y - centre.y) * s, (p.Pos().x - centre.x) * s, 0.0f);
    return true;
}

bool PtclTr_Radial::Apply(float dt, TreeParticle& p)
{
    // Direction 0 gives +1, outwards, and 1 gives -1, inwards. A particle exactly at the centre
    // has no direction and stays there.
    const D3DXVECTOR3 u = NormalizeOrZero(p.Pos() - centre);
    p.Pos() += u * (Jittered(*speed, r) * static_cast<float>(1 - 2 * direction->value) * dt);
    return true;
}

bool PtclTr_StandardForces::Apply(float, TreeParticle& p)
{
    const int gravityMode = forces->gravityMode.value;
    const float g = forces->gravity.cached;
    const float gravity = gravityMode < 1 ? 0.0f : gravityMode == 1 ? g : -g;
    const int dragMode = forces->dragMode.value;
    const float c = forces->drag.cached;
    D3DXVECTOR3 drag(0.0f, 0.0f, 0.0f);
    if (dragMode == 1 || dragMode == 2) {
        float w = D3DXVec3LengthSq(&p.Vel());
        if (dragMode == 1) {
            const float jf = p.JitterFactor(TreeParticle::Scale);
            // Mode 1 also weights the drag by the particle's jittered size share, built from the
            // same factor as its scale; mode 2 leaves this out.
            w *= (1.0f - jf) * size->jitter.cached + jf;
        }
        // Quadratic drag takes its direction from Dir, so Dir must be current. The coefficient is
        // normally negative: at setting 50 it is -0.5, and a speed of 10 gives -0.5 x 0.02 x 100 =
        // -1 along Dir in mode 2, against -5 in linear mode.
        drag = p.Dir() * (c * 0.02f) * w;
    } else if (dragMode >= 3) {
        drag = p.Vel() * c;
    }
    D3DXVECTOR3& force = p.v[TreeParticle::Force];
    // Added to the force already present, so other contributions survive.
    force += drag;
    force.y += gravity;
    return true;
}

PtclTr_StandardSpin::PtclTr_StandardSpin(const SpinParams* spin_) : spin(spin_)
{
    // Drawn once, so a particle keeps its share of the spread, its spin speed and its turning
    // sense for as long as this transform lives.
    spreadFactor = RandSigned();
    r = Random01();
    sign = RandSignOddPlus();
}

bool PtclTr_StandardSpin::Apply(float dt, TreeParticle& p)
{
    // An angle of 30 with spread 10 and factor -0.5 gives -(30 - 5) = -25 degrees before
    // conversion to radians.
    float a = -(spin->angle.cached + spin->angle.jitter.cached * spreadFactor) * kDegreesToRadians;
    const int rotation = spin->rotationMode.value;
    if (rotation == 2) {
        const int mode = spin->directionMode.value;
        const float s = mode == 0 ? 1.0f : mode == 1 ? -1.0f : static_cast<float>(sign);
        const float j = spin->speed.jitter.cached;
        // The spin is summed step by step and wrapped, so changing the speed alters the rate
        // without making the quad jump.
        spinAngle = WrapRadians(spinAngle + ((1.0f - r) * j + r) * spin->speed.cached * s * dt);
        a += spinAngle;
    }
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, WrapRadians(a));
    if (rotation == 1) {
        D3DXMATRIX along;
        RotationFromToNormalized(&along, p.Dir(), D3DXVECTOR3(1.0f, 0.0f, 0.0f));
        // Row vectors apply the left matrix first: the quad takes its own turn, then the one tied
        // to its direction, and last the parent's. Local is then overwritten, so transforms that
        // multiply into it have to come later.
        m = m * along;
    }
    if (const TreeParticle* parent = p.Parent())
        m = m * parent->local;
    p.local = m;
    return true;
}

bool PtclTr_Orientation::Apply(float dt, TreeParticle& p)
{
    // A stored speed of 0 also drops the angle gathered so far, which returns the point to its set
    // orientation instead of freezing it midway.
    if (owner->spinSpeed.value != 0)
        angle = WrapRadians(angle + static_cast<float>(1 - 2 * owner->spinDirection.value) * dt * owner->spinSpeed.cached);
    else
        angle = 0.0f;
    D3DXMatrixRotationZ(&p.local, WrapRadians(owner->angle.radians + angle));
    return true;
}

PtclTr_PathTracker::PtclTr_PathTracker(const ZEL_Curve& curve, const ZEL_JitterParam* speed_)
    : walker(curve.CreateWalker()), speed(speed_), r(Random01())
{
}

bool PtclTr_PathTracker::Apply(float dt, TreeParticle& p)
{
    CurveWalker& w = *walker;
    // Moves the walker along the curve and lets it write position and direction; its answer is
    // passed on as the result.
    const bool ok = w.Advance(Jittered(*speed, r) * dt, p.Pos(), p.Dir());
    p.Vel() = p.Dir();
    const CurveSamples* samples = w.samples;
    const float length = samples ? CurveSamplesLength(*samples) : 0.0f;
    float start = 0.0f;
    const int count = samples ? static_cast<int>(samples->size()) : 0;
    // Finds the distance at which the current segment starts. Five samples make segments 0 to 3,
    // so an index above 3 counts as the end of the curve.
    if (w.segment > count - 2)
        start = length;
    else if (w.segment > 0)
        start = (*samples)[static_cast<std::size_t>(w.segment - 1)].endDistance;
    // Age here means the share of the path covered: a segment starting at 80 with 20 walked on a
    // curve of 200 gives 0.5. Later transforms that depend on age thus follow position, not time.
    p.f[TreeParticle::RelativeAge] = length > 0.0f ? (start + w.distance) / length : 0.0f;
    return ok;
}

bool PtclTr_FollowCurve::Apply(float dt, TreeParticle& p)
{
    const ZEL_VGeom2D_Curve* c = curve->value.Get();
    if (!c)
        return true;
    travelled += owner->speed.cached * dt;
    const float length = c->Length();
    const float u = length > 0.0f ? travelled / length : 0.0f;
    float e = 0.0f;
    bool backward = false;
    if (owner->backAndForth.value) {
        // One full cycle is two curve lengths. At u = 0.5, 1 and 1.5, e is 0.5, 1 and 0.5, and the
        // return leg starts at g = 0.5.
        const float g = Fraction(u / 2.0f);
        backward = g >= 0.5f;
        e = 1.0f - 2.0f * std::fabs(g - 0.5f);
    } else {
        e = Fraction(u);
    }
    // These easings keep 0 at 0 and 1 at 1, so the ends of the track are still reached. Mode 2,
    // for example, turns 0.5 into 0.25.
    switch (owner->easing.value) {
    case 1: e = 1.0f - (std::cos(3.1415927f * e) + 1.0f) / 2.0f; break;
    case 2: e = e * e; break;
    case 3: e = 3.0f * e * e - 2.0f * e * e * e; break;
    case 4: e = Smootherstep(e); break;
    default: break;
    }
    D3DXVECTOR3 t(1.0f, 0.0f, 0.0f);
    c->PointAt(e * length, 0.0f, p.Pos(), t);
    D3DXMATRIX s, rotation;
    D3DXMatrixIdentity(&s);
    D3DXMatrixIdentity(&rotation);
    switch (owner->orientationMode.value) {
    case 1:
        RotationFromTo(t, D3DXVECTOR3(1.0f, 0.0f, 0.0f), &rotation);
        if (backward)
            s._11 = -1.0f;
        break;
    case 2:
        // The tangent is reversed on the way back so that it points along the motion; its sign
        // then decides the mirroring in this mode and the next.
        if (backward)
            t = -t;
        s._11 = t.x < 0.0f ? -1.0f : 1.0f;
        break;
    case 3:
        if (backward)
            t = -t;
        s._22 = t.y > 0.0f ? -1.0f : 1.0f;
        break;
    default: break;
    }
    // Mirrors first, then turns. The result is multiplied into local, so it would build up from
    // step to step unless local is set anew before this runs.
    p.local = p.local * (s * rotation);
    return true;
}

D3DXVECTOR3 RandomFlyVelocity()
{
    // Draws the length first, from 75 to 100, then the angle; the result lies in the xy plane.
    const D3DXVECTOR3 base(75.0f + 25.0f * Random01(), 0.0f, 0.0f);
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, -(Random01() * 360.0f) * 3.1415927f / 180.0f);
    D3DXVECTOR3 v;
    D3DXVec3TransformCoord(&v, &base, &turn);
    return v;
}

PtclTr_RandomFly::PtclTr_RandomFly(const ZEL_SmartGeom<ZEL_VGeom2D_Figure>* figure_, const SwarmFlightParams* owner_)
    : figure(figure_), owner(owner_)
{
    flight.velocity = RandomFlyVelocity();
    // Reads the owner's frequency already during construction, so the block has to hold usable
    // values by then.
    flight.nextChange = NextChangeTime(owner->retargetFrequency.cached);
}

bool PtclTr_RandomFly::Apply(float dt, TreeParticle& p)
{
    const ZEL_VGeom2D_Figure* shape = figure->value.Get();
    // Without a figure the particle counts as inside, so it roams freely and is not steered home.
    const bool inside = !shape || shape->Contains(p.Pos());
    const D3DXVECTOR3 home = shape ? shape->centre.value : p.Pos();
    Fly(flight, p, dt, inside, home, owner->retargetFrequency.cached, owner->turnTime.cached,
        owner->speedFactor.cached, owner->verticalFactor.cached, RandomFlyVelocity);
    return true;
}

PtclTr_Brownian::PtclTr_Brownian(const MediaParamT<D3DXVECTOR3>* centre_, const SwarmGeometryParams* owner_)
    : centre(centre_), owner(owner_)
{
    flight.velocity = BrownianVelocity();
    flight.nextChange = NextChangeTime(owner->retargetFrequency.cached);
}

bool PtclTr_Brownian::Apply(float dt, TreeParticle& p)
{
    const D3DXVECTOR3& c = centre->value;
    const D3DXVECTOR3& pos = p.Pos();
    // The limit is half the size on either side of the centre, edges included: a width of 200
    // allows 100 each way.
    const bool inside = !(std::fabs(pos.x - c.x) > static_cast<float>(owner->width.value) / 2.0f ||
                          std::fabs(pos.y - c.y) > static_cast<float>(owner->height.value) / 2.0f);
    Fly(flight, p, dt, inside, c, owner->retargetFrequency.cached, owner->turnTime.cached, owner->speedFactor.cached,
        1.0f, BrownianVelocity);
    return true;
}

bool PtclTr_PerspectiveField::Apply(float, TreeParticle& p)
{
    const float w = static_cast<float>(field->width.value);
    const float h = static_cast<float>(field->height.value);
    const float s = field->tilt.cached;
    const D3DXVECTOR3& c = centre->value;
    // Vel holds the particle's place on the flat field as fractions of width and height, not a
    // motion.
    const D3DXVECTOR3& vel = p.Vel();
    // 1 / (sin(tilt) vel.y + 1): the field's height cancels out, so a height of 0 divides by nothing.
    const float g = 1.0f / (std::sqrt(std::max(0.0f, 1.0f - s * s)) * vel.y + 1.0f);
    D3DXVECTOR3& pos = p.Pos();
    pos.x = w * vel.x * g + c.x;
    // With s = 0.6 the sine is 0.8, so vel.y = 0.25 gives g = 1 / 1.2, about 0.83. A height of 200
    // then puts the particle 25 from the centre, and its scale shrinks by the same g.
    pos.y = vel.y * h * g * s + c.y;
    pos.z += c.z;
    p.f[TreeParticle::Scale] *= g;
    return true;
}

bool PtclTr_PerspectiveFlow::Apply(float, TreeParticle& p)
{
    float a = 1.0f;
    if (stream->perspective.value) {
        const D3DXVECTOR3 span = stream->end.value - stream->start.value;
        const float length = D3DXVec3Length(&span);
        if (length > 0.0f) {
            const D3DXVECTOR3 u = span / length;
            const D3DXVECTOR3& c = centre->value;
            const D3DXVECTOR3& p1 = stream->start.value;
            const float across = std::sqrt(u.x * u.x + u.y * u.y);
            // The particle's distance from the line between start and end, measured across it in
            // the xy plane. The centre is subtracted because both end points are relative to it.
            const float q =
                across > 0.0f
                    ? std::fabs((p.Pos().x - c.x - p1.x) * u.y - (p.Pos().y - c.y - p1.y) * u.x) / across
                    : 0.0f;
            const auto edge = [&u](const D3DXVECTOR4& axis, float& k) {
                const D3DXVECTOR3 d(axis.x, -axis.y, axis.z);
                const float den = u.y * d.x - u.x * d.y;
                if (den == 0.0f)
                    return false;
                // How far the edge runs along the stream per unit across it. An edge parallel to
                // the stream has no such ratio, and the factor then stays 1.
                k = D3DXVec3Dot(&u, &d) / den;
                return true;
            };
            float k1 = 0.0f, k2 = 0.0f;
            if (edge(stream->startDirection.axisX, k1) && edge(stream->endDirection.axisX, k2))
                a = 1.0f - q / length * (k1 - k2);
        }
    }
    p.Vel() = p.Dir() * (Jittered(*speed, r) * a);
    p.f[TreeParticle::Scale] *= a;
    return true;
}

bool PtclTr_LineGeom::Apply(float, TreeParticle& p)
{
    const float rel = p.f[TreeParticle::RelativeAge];
    const JitterGraphParam* blocks[4] = {&owner->width, &owner->length, &owner->visibleStart, &owner->visibleEnd};
    for (int i = 0; i < 4; ++i) {
        const ZEL_JitterParam& v = blocks[i]->jitter;
        const float j = v.jitter.cached;
        // The random number is drawn anew at each step, so a jittered strip flickers instead of
        // keeping one size. With j = 1 the draw has no effect.
        p.strip[i] = blocks[i]->Graph(rel) * v.cached * (Random01() * (1.0f - j) + j);
    }
    return true;
}

PtclTr_FractalPnt::PtclTr_FractalPnt(const FractalParams* owner_, const KR_SafePtr<TreeParticle>& a,
                                     const KR_SafePtr<TreeParticle>& b)
    : owner(owner_), endA(a), endB(b)
{
    phase = Random01();
    from = RandSigned();
    to = RandSigned();
}

bool PtclTr_FractalPnt::Apply(float, TreeParticle& p)
{
    AdvancePhase(from, to, phase, owner->speed.step);
    const float b = from + (to - from) * Smootherstep(phase);
    const float s = owner->amplitude.cached;
    const D3DXVECTOR3& a = endA->Pos();
    const D3DXVECTOR3& e = endB->Pos();
    // Starts from the midpoint and shifts at right angles to the line between the ends. Ends (0,
    // 0) and (100, 0) with s = 0.2 and b = 0.5 give (50, 10). The ends are read as they stand now,
    // so they should be moved first.
    p.Pos() = D3DXVECTOR3((a.x + e.x) / 2.0f - (e.y - a.y) * b * s, (a.y + e.y) / 2.0f + (e.x - a.x) * b * s,
                          (a.z + e.z) / 2.0f);
    return true;
}

PtclTr_PerlinOctave::PtclTr_PerlinOctave(const NoisyCurveParams* owner_, unsigned int knotCount, float weight_)
    : PtclTr_FloatPrm(TreeParticle::Along), owner(owner_), lastKnot(knotCount ? knotCount - 1 : 0), weight(weight_)
{
    knots.resize(knotCount);
    for (Knot& k : knots) {
        // Random starting phases keep the knots from all changing target in the same step.
        k.phase = Random01();
        k.from = RandSigned();
        k.to = RandSigned();
        k.value = k.from;
    }
}

void PtclTr_PerlinOctave::Advance()
{
    // Meant to run once per step, before the samples are taken. Running it for each particle would
    // speed up the noise with the particle count.
    const float rate = owner->speed.step;
    for (Knot& k : knots) {
        AdvancePhase(k.from, k.to, k.phase, rate);
        k.value = k.from + (k.to - k.from) * Smoothstep(k.phase);
    }
}

float PtclTr_PerlinOctave::Sample(float x) const
{
    const std::size_t n = knots.size();
    if (n == 0)
        return 0.0f;
    double y = static_cast<double>(lastKnot) * static_cast<double>(x);
    if (!(y >= 0.0))
        y = 0.0;
    const double whole = std::floor(y);
    const float fr = static_cast<float>(y - whole);
    // The knots form a ring, so a growing drift never runs off the end. With 3 knots, x = 1.25
    // gives y = 2.5, halfway between knot 2 and knot 0.
    const std::size_t i = static_cast<std::size_t>(std::fmod(whole, static_cast<double>(n)));
    const float vi = knots[i].value;
    if (fr == 0.0f)
        return vi;
    return vi + (knots[(i + 1) % n].value - vi) * Smoothstep(fr);
}

bool PtclTr_PerlinOctave::Apply(float, TreeParticle& p)
{
    // Position x must still be the place along the curve here, so this has to run before the point
    // is moved to its final position.
    const float t = p.Pos().x;
    const ZEL_JitterParam& amplitude = owner->amplitude.jitter;
    p.f[index] += Sample(owner->drift.total + t) * weight * owner->amplitude.Graph(t) *
                  (amplitude.jitter.cached * amplitude.cached);
    return true;
}

unsigned long long PtclTr_PerlinCurve::KnotCount(unsigned int octave, unsigned int segments)
{
    // Octaves 1, 2, 3 and 4 have 2, 3, 5 and 9 knots per segment, so octave 3 over 4 segments
    // needs 20. The cap is applied before the constructor narrows the count.
    const unsigned long long base = octave <= 1 ? 2ull : (1ull << (octave - 1)) + 1ull;
    return std::min<unsigned long long>(base * segments, kMaxPartsPerSpawn);
}

PtclTr_PerlinCurve::PtclTr_PerlinCurve(const NoisyCurveParams* owner_) : owner(owner_)
{
    const unsigned int count = std::min(owner->octaves.value, kMaxNoiseOctaves);
    octaves.reserve(count);
    for (unsigned int i = 1; i <= count; ++i) {
        const auto knots = static_cast<unsigned int>(KnotCount(i, owner->segments.value));
        // Higher octaves have finer knots and less weight: 1, 1/2, 1/3 and so on. The octave and
        // segment settings are read only here, so later changes need a new transform.
        octaves.push_back(TransformHandle(new PtclTr_PerlinOctave(owner, knots, 1.0f / static_cast<float>(i))));
    }
}

bool PtclTr_PerlinCurve::Apply(float, TreeParticle&)
{
    // Moves the knots on without touching the particle; the octaves add their noise through their
    // own Apply. The cast holds because the constructor puts in nothing but octaves.
    for (const TransformHandle& octave : octaves)
        static_cast<PtclTr_PerlinOctave*>(octave.Get())->Advance();
    return true;
}

bool PtclTr_EffectsVector::Apply(float dt, TreeParticle& p)
{
    // Results are ignored, so an effect can't end the particle through this list.
    for (const TransformHandle& transform : transforms)
        if (transform)
            transform->Apply(dt, p);
    return true;
}

void PtclTr_EffectsVector::Reset()
{
    // Clearing comes first, so a missing effect list leaves nothing running. Rebuilding also
    // discards the old transforms' phases and timers.
    transforms.clear();
    if (!effects)
        return;
    for (const KR_SafePtr<ZEL_ParticlSystem_Effect>& effect : effects->value)
        if (effect)
            transforms.push_back(TransformHandle(effect->CreateTransform()));
}
