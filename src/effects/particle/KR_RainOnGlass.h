#pragma once
// Rain on a window pane: drops land inside a quad with a short fall-in; small drops stay, large ones slide along
// the rain's direction with a jerky friction and shrink as they go; touching drops merge into the lower one.
#include "params/MediaDirection.h"
#include "particles/classic/ParticleEmitters.h"
#include "particles/classic/ParticleRoutines.h"
#include "particles/classic/ZEL_ParticleSystemCtrl.h"

// The three flag bits a drop uses.
enum RainDropFlag : int { DropMerging = 1, DropFallingIn = 2, DropLarge = 4 };

// The landing: the drop glides from where it was put to its landing point while it fades in.
class IPR_RainFall : public InnerParticleRoutine {
public:
    static constexpr float kDuration = 0.15f;

    explicit IPR_RainFall(const D3DXVECTOR3& landing_) : landing(landing_) {}
    bool Apply(float dt, InnerParticle& drop) override;

    D3DXVECTOR3 landing;
    float remaining = kDuration;
};

// The slide of a large drop: gravity against a friction that is drawn again at random periods.
class IPR_RainDynamic : public InnerParticleRoutine {
public:
    explicit IPR_RainDynamic(const D3DXVECTOR3& gravity_);
    bool Apply(float dt, InnerParticle& drop) override;
    // A new friction (1 to 20) and period (0.1 to 1 s), in that order.
    void DrawFriction();

    D3DXVECTOR3 gravity;
    D3DXVECTOR3 lastPosition{0.0f, 0.0f, 0.0f};
    float friction = 1.0f;
    float period = 0.1f;
    float timer = 0.0f;
};

// A drop being swallowed: it glides into its target while it fades, then the target grows and the drop dies.
class IPR_RainMerge : public InnerParticleRoutine {
public:
    static constexpr float kDuration = 0.1f;
    static constexpr float kLargestSize = 1.3f;

    explicit IPR_RainMerge(const ParticleRef& target_) : target(target_) {}
    bool Apply(float dt, InnerParticle& drop) override;

    ParticleRef target;
    float remaining = kDuration;
};

// The neighbour pass's answer for an upper drop touching a lower one.
class PRA_RainMerge : public RoutineAction {
public:
    bool Do(InnerParticle& upper, ParticleRef& lower) override;
    // The one instance every rain layer shares.
    static const ActionRef& Shared();
};

// The edge routine: a drop still landing lives; otherwise the condition and the action decide.
class IPR_RainInteractionRoutine : public IPR_InteractionRoutine {
public:
    bool Apply(float dt, InnerParticle& drop) override;
};

class KR_RainOnGlass : public ZEL_ParticleSystemCtrl {
public:
    static constexpr int kVersion = 1;
    // Drops alive at most: one batch of quads (small drops never die by age).
    static constexpr int kMaxDrops = kMaxQuadsPerBuffer;

    KR_RainOnGlass() = default;
    // Shares the edge routine.
    KR_RainOnGlass(const KR_RainOnGlass&) = default;

    // The "KR_RainOnGlass" block (version 1): rate, quad, gravity, direction, then the ZEL_ParticleSystemCtrl
    // block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Size and opacity taken from the drops' own factors, the base's attach, one empty batch and a new edge
    // routine on the quad.
    void Attach(ZEL_ParticleSystemMech* mech) override;
    ZEL_ParticleSystemCtrl* Clone() const override { return new KR_RainOnGlass(*this); }
    // Steps the drops a second time, merges touching ones and lands the new drops; born stays empty.
    void Emit(float dt, InnerParticleList& born) override;
    float PrewarmSeconds() const override { return 15.0f; }

    // A new edge routine: drops die when they cross an edge of the quad.
    void MakeEdgeRoutine();
    // A newly landed drop's kind, fall-in, routines, size, angle and atlas cell.
    void InitDrop(InnerParticle& drop);
    // The rain's direction on the screen: (cos a, -sin a, 0).
    D3DXVECTOR3 Axis() const;

    RectEmitterPair emitter;
    UINTSclaleTo<float> gravity{0, 1.0f};
    MediaDirection direction;
    KR_SharedRef<IPR_RainInteractionRoutine> edgeRoutine;

private:
    InnerParticleList m_fresh;  // reused every step
};
