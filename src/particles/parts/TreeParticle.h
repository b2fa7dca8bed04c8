#pragma once
// The particle record of both tree engines: float parameters and vectors by index, matrices, flags, atlas cell,
// strip values, parent and the ordered transforms that do everything the particle does after birth.
#include "archive/KR_SafePtr.h"
#include "particles/parts/ZEL_PtclTransform.h"

#include <d3dx9math.h>

#include <cstdint>
#include <utility>
#include <vector>

// Pooled, as are its handle boxes and its transforms: a steady frame that bears and kills particles allocates
// nothing once the pool holds as many as ever lived at once.
struct TreeParticle : PooledObject {
    // Float parameters; parameter k (0 to 5) keeps its random jitter factor at k + kJitterOffset.
    enum FloatIndex { RelativeAge = 0, Scale = 1, Alpha = 2, Along = 3, Across = 4, Age = 5 };
    static constexpr int kFloatCount = 12;
    static constexpr int kJitterOffset = 6;
    enum VectorIndex { Position = 0, Velocity = 1, Force = 2, Direction = 3, Colour = 4, Displacement = 5 };
    static constexpr int kVectorCount = 6;
    enum Flag : std::uint32_t { Dead = 1u << 0, RelativeToParent = 1u << 1, DiesWithParent = 1u << 2 };

    // Every field zero, flags 0, an empty parent box, no transforms; then Reset.
    TreeParticle();
    // As above, then at the point.
    explicit TreeParticle(const D3DXVECTOR3& point);
    TreeParticle(const TreeParticle&) = delete;
    TreeParticle& operator=(const TreeParticle&) = delete;

    // Start values; flags, parent, transforms and displacement are kept. Draws the alpha jitter factor, then the
    // scale one.
    void Reset();
    // Scale 1, alpha 1, along and across 0, local matrix identity.
    void ResetFrame();
    // One step through the transforms; false once the particle is dead.
    bool Step(float dt);
    // Position with the parent's when relative to it, plus the along/across offsets along the own direction.
    D3DXVECTOR3 WorldPosition() const;
    // m := m x the parent chain's matrix. Without a parent that is the own world matrix, so a parentless
    // particle's step leaves its scaling matrix squared.
    void ComposeWithParent(D3DXMATRIX& m) const;
    // Scaling x local x Translation(position + displacement), then x the parent's, whatever the relative flag.
    D3DXMATRIX NodeWorldMatrix() const;
    // Alpha multiplied down the parent chain.
    float ChainAlpha() const;

    TreeParticle* Parent() const { return parent.Get(); }
    bool IsDead() const { return (flags & Dead) != 0; }
    float& JitterFactor(int k) { return f[k + kJitterOffset]; }
    float JitterFactor(int k) const { return f[k + kJitterOffset]; }

    D3DXVECTOR3& Pos() { return v[Position]; }
    D3DXVECTOR3& Vel() { return v[Velocity]; }
    D3DXVECTOR3& Dir() { return v[Direction]; }
    const D3DXVECTOR3& Pos() const { return v[Position]; }
    const D3DXVECTOR3& Vel() const { return v[Velocity]; }
    const D3DXVECTOR3& Dir() const { return v[Direction]; }

    float f[kFloatCount];
    D3DXVECTOR3 v[kVectorCount];
    D3DXMATRIX local;
    D3DXMATRIX world;
    std::uint32_t flags = 0;
    // u scale, v scale, u offset, v offset; a trace point keeps its segment's length in the u scale.
    float atlas[4];
    // Width factor, length factor, visible start, visible end of a curve group's strip.
    float strip[4];
    // Released after the transforms.
    KR_SafePtr<TreeParticle> parent;
    TransformList transforms;
};

// The most particles one spawn or emission step makes, and the most points of one curve group or noise octave.
inline constexpr unsigned int kMaxPartsPerSpawn = 16384;

using TreeParticleHandle = KR_SafePtr<TreeParticle>;
using TreeParticleList = std::vector<TreeParticleHandle, PoolAllocator<TreeParticleHandle>>;

// A new particle in a new handle, with the parent (shared) and Reset done.
TreeParticleHandle NewTreeParticle(const TreeParticleHandle& parent);
// Steps every particle in order and drops the ones that answer false; the others keep their order.
void StepParticles(TreeParticleList& particles, float dt);

// Appends a new transform in its own handle and answers it.
template <class T, class... Args>
T* AddTransform(TreeParticle& particle, Args&&... args)
{
    T* transform = new T(std::forward<Args>(args)...);
    particle.transforms.push_back(TransformHandle(transform));
    return transform;
}
