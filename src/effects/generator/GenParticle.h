#pragma once
// The generator effects' particles: plain records whose behaviour is a list of per-particle processes, the rate
// counters that say how many particles are due, and the archive form of a particle list.
#include "params/MediaQuad.h"
#include "params/UINTSclaleTo.h"

#include <d3dx9math.h>

#include <vector>

class KR_IOF_Archive;
class PProcess;

// Channel indices with a meaning of their own; 5 to 9 are the effects'.
enum GenChannel : int { ChannelLife = 0, ChannelScale = 1, ChannelAlpha = 2, ChannelAge = 3, ChannelAngle = 4 };
constexpr int kGenChannels = 10;

class GenParticle {
public:
    GenParticle();
    explicit GenParticle(const D3DXVECTOR3& point);
    // Position, previous position and channels; a clone of every process, in order.
    GenParticle(const GenParticle& other);
    GenParticle& operator=(const GenParticle& other);
    GenParticle(GenParticle&& other) noexcept;
    GenParticle& operator=(GenParticle&& other) noexcept;
    ~GenParticle() { ClearProcesses(); }

    // Deletes the processes and empties the list.
    void ClearProcesses();
    // Takes ownership of the process and appends it.
    void AddProcess(PProcess* process) { processes.push_back(process); }
    void KeepPosition() { previous = position; }
    // Applies every process with dt, all of them even after one answered false; answers whether all answered true.
    bool ApplyProcesses(float dt);

    D3DXVECTOR3 position;
    D3DXVECTOR3 previous;
    float channels[kGenChannels];
    std::vector<PProcess*> processes;   // owned
};

using GenParticleList = std::vector<GenParticle>;

class PProcess {
public:
    virtual ~PProcess() = default;
    // Answers true while the particle lives.
    virtual bool Apply(float dt, GenParticle& p) = 0;
    virtual PProcess* Clone() const = 0;
};

// channel 0 += rate x dt; alive while channel 0 < 1.
class PLifeConst : public PProcess {
public:
    explicit PLifeConst(float rate_) : rate(rate_) {}
    bool Apply(float dt, GenParticle& p) override;
    PProcess* Clone() const override { return new PLifeConst(*this); }
    float rate;
};

// channel 3 (age) += dt; alive while the age < life.
class PAgeConst : public PProcess {
public:
    explicit PAgeConst(float life_) : life(life_) {}
    bool Apply(float dt, GenParticle& p) override;
    PProcess* Clone() const override { return new PAgeConst(*this); }
    float life;
};

// Adds amount to a channel linearly between ages t0 and t1, whatever the step sizes.
class PFade : public PProcess {
public:
    PFade(int channel_, float t0_, float t1_, float amount_) : channel(channel_), t0(t0_), t1(t1_), amount(amount_) {}
    bool Apply(float dt, GenParticle& p) override;
    PProcess* Clone() const override { return new PFade(*this); }
    int channel;
    float t0, t1;
    float amount;   // what is still to be added
};

// While t0 < channel 0 < t1: channel += rate x dt.
class PSteady : public PProcess {
public:
    PSteady(int channel_, float t0_, float t1_, float rate_) : channel(channel_), t0(t0_), t1(t1_), rate(rate_) {}
    bool Apply(float dt, GenParticle& p) override;
    PProcess* Clone() const override { return new PSteady(*this); }
    int channel;
    float t0, t1;
    float rate;
};

// A channel held at base, flashing to up to 1.5 x base for 0.2 s one time in three, at random periods.
class PTwinkle : public PProcess {
public:
    PTwinkle(int channel_, float elapsed_, float base_, float period_)
        : channel(channel_), elapsed(elapsed_), base(base_), period(period_)
    {
    }
    bool Apply(float dt, GenParticle& p) override;
    PProcess* Clone() const override { return new PTwinkle(*this); }
    int channel;
    float elapsed;
    float base;
    float period;
};

// position += v dt + a dt^2 / 2; v += a dt.
class PKinetic : public PProcess {
public:
    PKinetic(const D3DXVECTOR3& velocity_, const D3DXVECTOR3& acceleration_)
        : velocity(velocity_), acceleration(acceleration_)
    {
    }
    bool Apply(float dt, GenParticle& p) override;
    PProcess* Clone() const override { return new PKinetic(*this); }
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 acceleration;
};

// channel 4 (angle) += rate x dt.
class PSpin : public PProcess {
public:
    explicit PSpin(float rate_) : rate(rate_) {}
    bool Apply(float dt, GenParticle& p) override;
    PProcess* Clone() const override { return new PSpin(*this); }
    float rate;
};

// The owner's settings a wandering particle reads: the region it stays in, the motion scale, the retarget period
// and the steering time. The owner keeps the record alive as long as its particles.
struct BrownianOwnerParams {
    const MediaQuad* region = nullptr;
    const UINTSclaleTo<float>* motionScale = nullptr;
    const UINTSclaleTo<float>* retargetPeriod = nullptr;
    const UINTSclaleTo<float>* steeringTime = nullptr;
};

// Wandering inside the owner's region, steering home when outside.
class PBrownian : public PProcess {
public:
    // Draws its start velocity (y first, then x) and retarget timer.
    explicit PBrownian(const BrownianOwnerParams* owner_);
    bool Apply(float dt, GenParticle& p) override;
    PProcess* Clone() const override { return new PBrownian(*this); }

    const BrownianOwnerParams* owner;
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 steering;
    float steeringTimer = 0.0f;
    float retargetTimer = 0.0f;
    unsigned char inside = 1;
};

// Steps every particle and removes, at once and in order, those whose processes answered false.
void StepParticleList(GenParticleList& list, float dt);
// The same, the ended particles kept in spares with their processes, for RevivedParticle: once the lists have grown
// to their steady sizes, births and deaths allocate nothing.
void StepParticleList(GenParticleList& list, float dt, GenParticleList& spares);
// A particle at the point appended to the list: the last spare with default channels and its processes kept (for
// SetProcesses to refill), or a new one.
GenParticle& RevivedParticle(GenParticleList& list, GenParticleList& spares, const D3DXVECTOR3& at);

// Gives the particle these processes in this order: in place when it holds processes of exactly these types in
// this order (a revived particle), else as new ones in place of those it had.
template <class... P>
void SetProcesses(GenParticle& p, const P&... processes)
{
    if (p.processes.size() == sizeof...(P)) {
        std::size_t i = 0;
        const bool same = ((dynamic_cast<P*>(p.processes[i++]) != nullptr) && ...);
        if (same) {
            i = 0;
            ((*static_cast<P*>(p.processes[i++]) = processes), ...);
            return;
        }
    }
    p.ClearProcesses();
    (p.AddProcess(new P(processes)), ...);
}

// Most particles a counter yields in one step, and most a list a generator fills grows to: one quad layer's worth.
constexpr int kMaxParticlesPerStep = 16384;

// A rate in particles per second (the scaled value) with the time of the last emission.
class PerSecondCounter : public UINTSclaleTo<float> {
public:
    PerSecondCounter() : PerSecondCounter(0u) {}
    explicit PerSecondCounter(unsigned int v, float scale_ = 1.0f) : UINTSclaleTo<float>(v, scale_) {}
    PerSecondCounter(const PerSecondCounter&) = default;
    PerSecondCounter& operator=(const PerSecondCounter&) = default;
    using UINTSclaleTo<float>::operator=;

    // n = rate x (t - last) truncated; last = t when n is not 0. Computed in double; yields 0 to
    // kMaxParticlesPerStep.
    int CountDue(float t);

    float last = 0.0f;
};

// The same counter with the random rule: m = 2 x (rate x (t - last) truncated), last = t when m is not 0, the count
// rand() % (m + 1), drawn also when m is 0; m is computed in double and kept within kMaxParticlesPerStep.
class PerSecondCounterRnd : public PerSecondCounter {
public:
    using PerSecondCounter::PerSecondCounter;
    using UINTSclaleTo<float>::operator=;
    int CountDueRandom(float t);
};

// A particle list's archive form: int count, then x, y, z per particle. Reading appends default particles at the
// positions (no processes); the count is read with the archive's bounds rule.
void WriteGenParticles(KR_IOF_Archive& archive, const GenParticleList& list);
void ReadGenParticles(KR_IOF_Archive& archive, GenParticleList& list);
