#pragma once
// The classic engine's particle record, its behaviour routines' interface and the list of live particles.
#include <d3dx9math.h>

#include <list>

#include "particles/classic/SharedRef.h"

class InnerParticle;

// What a particle does after its birth: one step of behaviour. Routines are shared through counted handles, so one
// routine may serve many particles; those with per-particle state are made once per particle.
class InnerParticleRoutine : public SharedRecord {
public:
    virtual ~InnerParticleRoutine() = default;
    // One step; false kills the particle.
    virtual bool Apply(float dt, InnerParticle& particle) = 0;
    // The lifetime in the particle's age units (life routines).
    virtual float Lifetime() { return 0.0f; }
};

using RoutineRef = KR_SharedRef<InnerParticleRoutine>;
using RoutineList = std::list<RoutineRef, PoolAllocator<RoutineRef>>;

// Factor slots that routines modulate on every step.
enum ParticleFactor { FactorSize = 1, FactorOpacity = 2, FactorAlong = 4, FactorAcross = 5, FactorSideways = 6 };

class InnerParticle : public SharedRecord {
public:
    explicit InnerParticle(const D3DXVECTOR3& start);
    ~InnerParticle();
    InnerParticle(const InnerParticle&) = delete;
    InnerParticle& operator=(const InnerParticle&) = delete;

    // Every field to its creation value; the routines are left as they are.
    void Init(const D3DXVECTOR3& start);
    // One simulation step: the life routine, then the routines in order; direction and perpendicular follow the
    // velocity. False: the particle is dead.
    bool Step(float dt);
    // Appends the routine; with applyNow it runs once at once with dt 0 (its answer ignored).
    void AddRoutine(const RoutineRef& routine, bool applyNow);
    void ClearRoutines() { routines.clear(); }
    void SetLifeRoutine(const RoutineRef& routine) { lifeRoutine = routine; }
    // The life routine's lifetime, or 1 without one.
    float LifeSpan() const { return lifeRoutine ? lifeRoutine->Lifetime() : 1.0f; }
    // position + factor 4 x direction + factor 5 x perpendicular.
    D3DXVECTOR3 DrawnCentre() const
    {
        return position + factors[FactorAlong] * direction + factors[FactorAcross] * perpendicular;
    }

    D3DXMATRIX orientation;
    D3DXVECTOR3 position;
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 acceleration;
    D3DXVECTOR3 force;
    D3DXVECTOR3 direction;
    D3DXVECTOR3 perpendicular;
    float age;
    float scale;
    float opacity;
    float spin;
    float lateral;
    float factors[7];
    int pathIndex;
    float atlasCell[4];
    unsigned long colour;
    int flags;
    RoutineList routines;
    RoutineRef lifeRoutine;
};

using ParticleRef = KR_SharedRef<InnerParticle>;

// Particles in emission order, held through shared handles. The nodes come from the engine's pool.
class InnerParticleList {
public:
    using Nodes = std::list<ParticleRef, PoolAllocator<ParticleRef>>;
    using iterator = Nodes::iterator;
    using const_iterator = Nodes::const_iterator;

    // The new particle's handle (the list's last element).
    ParticleRef& AddNew(const D3DXVECTOR3& start);
    void PushBack(const ParticleRef& particle) { m_nodes.push_back(particle); }
    void PopBack() { m_nodes.pop_back(); }
    // Moves every element of other to the front or the end of this list (other ends empty).
    void SpliceFront(InnerParticleList& other) { m_nodes.splice(m_nodes.begin(), other.m_nodes); }
    void SpliceBack(InnerParticleList& other) { m_nodes.splice(m_nodes.end(), other.m_nodes); }
    // Steps every particle in order; a dead one is unlinked and released at once.
    void Update(float dt);
    // The interaction pass: sort by low y edge (stable), then the sweep over overlapping squares of half-side
    // scale x size / 2. An action answering false stops the partners of that particle.
    template <class Action>
    void Interact(float size, Action&& action);
    void Clear() { m_nodes.clear(); }

    std::size_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }
    iterator begin() { return m_nodes.begin(); }
    iterator end() { return m_nodes.end(); }
    const_iterator begin() const { return m_nodes.begin(); }
    const_iterator end() const { return m_nodes.end(); }
    ParticleRef& front() { return m_nodes.front(); }
    ParticleRef& back() { return m_nodes.back(); }

private:
    Nodes m_nodes;
};

template <class Action>
void InnerParticleList::Interact(float size, Action&& action)
{
    const float h = size * 0.5f;
    m_nodes.sort([h](const ParticleRef& a, const ParticleRef& b) {
        return a->position.y - a->scale * h < b->position.y - b->scale * h;
    });
    for (auto p = m_nodes.begin(); p != m_nodes.end(); ++p) {
        InnerParticle& P = **p;
        for (auto q = std::next(p); q != m_nodes.end(); ++q) {
            InnerParticle& Q = **q;
            const float ph = P.scale * h;
            const float qh = Q.scale * h;
            if (Q.position.y - qh > P.position.y + ph)
                break;
            if (Q.position.x - qh > P.position.x + ph || P.position.x - ph > Q.position.x + qh)
                continue;
            if (!action(P, *q))
                break;
        }
    }
}
