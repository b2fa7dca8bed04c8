/*
 * Advances particles through lists of processes and counts how many new ones are due. Processes
 * run in list order over the particle's shared position and channels, so one sees what earlier
 * ones wrote, and a single false answer ends the particle. Ended particles are destroyed or moved
 * to a spares list, from which a birth takes them back with their processes attached. Copying
 * clones the processes while moving hands them over, which keeps each process with one owner.
 */
#include "effects/generator/GenParticle.h"

#include "archive/KR_IOF_Archive.h"
#include "params/Random01.h"
#include "render/MathHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
void DefaultChannels(float* channels)
{
    const float defaults[kGenChannels] = {0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::copy(defaults, defaults + kGenChannels, channels);
}

// A count from a double, truncated toward zero and kept within 0..kMaxParticlesPerStep.
int BoundedCount(double n)
{
    // The negated test also turns NaN into 0, and the upper bound is checked before the cast
    // because converting a double too large for int is undefined.
    if (!(n > 0.0))
        return 0;
    return n >= kMaxParticlesPerStep ? kMaxParticlesPerStep : static_cast<int>(n);
}
} // namespace

GenParticle::GenParticle() : position(0.0f, 0.0f, 0.0f), previous(0.0f, 0.0f, 0.0f)
{
    DefaultChannels(channels);
}

GenParticle::GenParticle(const D3DXVECTOR3& point) : position(point), previous(point)
{
    DefaultChannels(channels);
}

GenParticle::GenParticle(const GenParticle& other) : position(other.position), previous(other.previous)
{
    std::copy(other.channels, other.channels + kGenChannels, channels);
    processes.reserve(other.processes.size());
    for (const PProcess* process : other.processes)
        processes.push_back(process->Clone());
}

GenParticle& GenParticle::operator=(const GenParticle& other)
{
    if (this != &other) {
        GenParticle copy(other);
        *this = std::move(copy);
    }
    return *this;
}

GenParticle::GenParticle(GenParticle&& other) noexcept
    : position(other.position), previous(other.previous), processes(std::move(other.processes))
{
    std::copy(other.channels, other.channels + kGenChannels, channels);
    other.processes.clear();
}

GenParticle& GenParticle::operator=(GenParticle&& other) noexcept
{
    if (this != &other) {
        // With its own processes deleted first, the swap leaves the source with an empty list; the
        // stepping functions rely on that for slots they have moved out of.
        ClearProcesses();
        position = other.position;
        previous = other.previous;
        std::copy(other.channels, other.channels + kGenChannels, channels);
        processes.swap(other.processes);
    }
    return *this;
}

void GenParticle::ClearProcesses()
{
    for (PProcess* process : processes)
        delete process;
    processes.clear();
}

bool GenParticle::ApplyProcesses(float dt)
{
    bool alive = true;
    for (PProcess* process : processes)
        alive = process->Apply(dt, *this) && alive;
    return alive;
}

bool PLifeConst::Apply(float dt, GenParticle& p)
{
    p.channels[ChannelLife] += rate * dt;
    return p.channels[ChannelLife] < 1.0f;
}

bool PAgeConst::Apply(float dt, GenParticle& p)
{
    p.channels[ChannelAge] += dt;
    return p.channels[ChannelAge] < life;
}

namespace {
bool ValidChannel(int channel)
{
    return channel >= 0 && channel < kGenChannels;
}
} // namespace

bool PFade::Apply(float, GenParticle& p)
{
    if (amount == 0.0f || !ValidChannel(channel))
        return true;
    const float age = p.channels[ChannelAge];
    if (t0 > age)
        return true;
    if (age >= t1) {
        p.channels[channel] += amount;
        amount = 0.0f;
        return true;
    }
    // Amount and t0 advance together, so the slope stays constant. With t0 0, t1 1 and amount 1,
    // age 0.25 adds 0.25 and leaves 0.75; age 0.5 then adds 0.25 / 0.75 * 0.75 = 0.25. The divisor
    // is above 0 because t0 <= age < t1 here.
    const float share = (age - t0) / (t1 - t0) * amount;
    p.channels[channel] += share;
    amount -= share;
    t0 = age;
    return true;
}

bool PSteady::Apply(float dt, GenParticle& p)
{
    const float life = p.channels[ChannelLife];
    if (ValidChannel(channel) && t0 < life && life < t1)
        p.channels[channel] += rate * dt;
    return true;
}

bool PTwinkle::Apply(float dt, GenParticle& p)
{
    elapsed += dt;
    if (!(elapsed > period) || !ValidChannel(channel))
        return true;
    // Both branches assign the channel outright, so whatever other processes added to it since the
    // last change is lost.
    if (std::rand() % 3 != 0) {
        p.channels[channel] = base;
        elapsed = 0.0f;
        period = Random01() * 2.3f + 0.2f;
    } else {
        p.channels[channel] = base * (1.0f + Random01() * 0.5f);
        period = 0.2f;
        elapsed = 0.0f;
    }
    return true;
}

bool PKinetic::Apply(float dt, GenParticle& p)
{
    // The move uses the velocity from before this step, so the path does not depend on step size:
    // from rest with acceleration 10, one step of 1 s gives 5, and two of 0.5 s give 1.25 + 3.75.
    p.position += velocity * dt + acceleration * (dt * dt * 0.5f);
    velocity += acceleration * dt;
    return true;
}

bool PSpin::Apply(float dt, GenParticle& p)
{
    p.channels[ChannelAngle] += rate * dt;
    return true;
}

namespace {
// A velocity of up to 100 in y and x (y drawn first).
D3DXVECTOR3 RandomWanderVelocity()
{
    const float y = Random01() * 200.0f - 100.0f;
    const float x = Random01() * 200.0f - 100.0f;
    return D3DXVECTOR3(x, y, 0.0f);
}
} // namespace

PBrownian::PBrownian(const BrownianOwnerParams* owner_)
    : owner(owner_), velocity(RandomWanderVelocity()), steering(0.0f, 0.0f, 0.0f)
{
    retargetTimer = 1.0f + Random01() * 4.0f;
}

bool PBrownian::Apply(float dt, GenParticle& p)
{
    if (!owner || !owner->region || !owner->motionScale || !owner->retargetPeriod || !owner->steeringTime)
        return true;
    const D3DXVECTOR3& first = owner->region->corners[0].value;
    const D3DXVECTOR3& last = owner->region->corners[3].value;
    const float s = owner->motionScale->cached;
    const float period = owner->retargetPeriod->cached;
    const float tau = owner->steeringTime->cached;
    // A steering time of 0 would divide by zero: it steers within one step instead.
    const float steerTime = tau > 0.0f ? tau : (dt > 0.0f ? dt : 1.0f);
    const bool outside = p.position.y > last.y || p.position.y < first.y || p.position.x < first.x ||
                         p.position.x > last.x;
    if (!outside) {
        inside = 1;
    } else {
        // Homing is set up on leaving the region, or when no steering exists, and is not restarted
        // on later steps outside. The steering is the acceleration that reaches 100 towards the
        // centre after steerTime: from -60 along that direction in 2 s it is (100 + 60) / 2 = 80.
        if (inside || (steering.x == 0.0f && steering.y == 0.0f && steering.z == 0.0f)) {
            D3DXVECTOR3 d((first.x + last.x) * 0.5f - p.position.x, (first.y + last.y) * 0.5f - p.position.y,
                          -p.position.z);
            D3DXVec3Normalize(&d, &d);
            steering = (d * 100.0f - velocity) / steerTime;
            steeringTimer = steerTime;
        }
        inside = 0;
    }
    retargetTimer -= dt;
    // The timer also runs and is redrawn outside, but a new wander target is taken only inside, so
    // it cannot replace the steering home. A period of 4 gives 2 to 6 s.
    if (retargetTimer < 0.0f) {
        retargetTimer = period * 0.5f + Random01() * period;
        if (inside) {
            const D3DXVECTOR3 target = RandomWanderVelocity();
            steering = (target - velocity) / steerTime;
            steeringTimer = steerTime;
        }
    }
    p.position += SteerStep(velocity, steering, steeringTimer, dt) * s;
    return true;
}

void StepParticleList(GenParticleList& list, float dt)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].ApplyProcesses(dt))
            continue;
        // Survivors close the gaps in order: with the second of three ended, the third moves into
        // slot 1, and the assignment deletes the processes of the particle that was there.
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    // The dead are destroyed here, in order, with their processes.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}

void StepParticleList(GenParticleList& list, float dt, GenParticleList& spares)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].ApplyProcesses(dt)) {
            spares.push_back(std::move(list[i]));
            continue;
        }
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    // Only moved-from particles are left past kept: nothing is freed.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept), list.end());
}

GenParticle& RevivedParticle(GenParticleList& list, GenParticleList& spares, const D3DXVECTOR3& at)
{
    if (spares.empty())
        return list.emplace_back(at);
    // The spare keeps its processes, while position and channels from its former life are
    // overwritten below. The returned reference holds only until the list grows again.
    GenParticle& p = list.emplace_back(std::move(spares.back()));
    spares.pop_back();
    p.position = at;
    p.previous = at;
    DefaultChannels(p.channels);
    return p;
}

int PerSecondCounter::CountDue(float t)
{
    // Small steps add up because last stays put until a whole particle is due: at rate 30, 0.02 s
    // gives 0.6 and no particle, 0.04 s gives 1.2 and one, and the remaining 0.2 is dropped. A
    // time running back by a whole particle or more resets last and yields 0.
    const double n = std::trunc(static_cast<double>(cached) * (static_cast<double>(t) - last));
    if (n != 0.0)
        last = t;
    return BoundedCount(n);
}

int PerSecondCounterRnd::CountDueRandom(float t)
{
    // Doubling keeps the average at the plain count: rate 10 over 0.25 s truncates to 2, m is 4,
    // and the draw of 0 to 4 averages 2. The + 1 in the draw also keeps the modulus from being 0.
    const double m = 2.0 * std::trunc(static_cast<double>(cached) * (static_cast<double>(t) - last));
    if (m != 0.0)
        last = t;
    const int bounded = BoundedCount(m);
    return std::rand() % (bounded + 1);
}

void WriteGenParticles(KR_IOF_Archive& archive, const GenParticleList& list)
{
    archive->WriteInt(static_cast<int>(list.size()));
    for (const GenParticle& p : list) {
        archive->WriteFloat(p.position.x);
        archive->WriteFloat(p.position.y);
        archive->WriteFloat(p.position.z);
    }
}

void ReadGenParticles(KR_IOF_Archive& archive, GenParticleList& list)
{
    const int count = archive.ReadCount(12);
    list.reserve(list.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count && !archive.Failed(); ++i) {
        D3DXVECTOR3 point;
        archive->ReadFloat(point.x);
        archive->ReadFloat(point.y);
        archive->ReadFloat(point.z);
        GenParticle p;
        p.position = point;
        list.push_back(std::move(p));
    }
}
