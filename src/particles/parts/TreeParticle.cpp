/*
 * Steps particles that may hang from a parent, and drops the dead ones from their list. Each step
 * clears the per-step values, lets the transforms write them anew, then derives direction and
 * world matrix from the result. A child reads its parent's dead flag and world matrix as they
 * stand, so the parent must be stepped first for both to be current. Positions, alpha and node
 * matrices are resolved by climbing the parents.
 */
#include "particles/parts/TreeParticle.h"

#include "params/Random01.h"
#include "render/MathHelpers.h"

#include <cmath>
#include <cstring>

TreeParticle::TreeParticle()
{
    std::memset(f, 0, sizeof(f));
    for (D3DXVECTOR3& vector : v)
        vector = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXMatrixIdentity(&local);
    D3DXMatrixIdentity(&world);
    std::memset(atlas, 0, sizeof(atlas));
    std::memset(strip, 0, sizeof(strip));
    Reset();
}

TreeParticle::TreeParticle(const D3DXVECTOR3& point) : TreeParticle()
{
    v[Position] = point;
}

void TreeParticle::Reset()
{
    f[RelativeAge] = 0.0f;
    f[Scale] = 1.0f;
    f[Alpha] = 1.0f;
    f[Age] = 0.0f;
    // Drawn here and left alone by ResetFrame, so a particle keeps the same jitter from step to
    // step.
    f[Alpha + kJitterOffset] = Random01();
    f[Scale + kJitterOffset] = Random01();
    ResetFrame();
    v[Position] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    v[Velocity] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    v[Force] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    v[Direction] = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    v[Colour] = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    D3DXMatrixIdentity(&world);
    const float cell[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    const float band[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    std::memcpy(atlas, cell, sizeof(atlas));
    std::memcpy(strip, band, sizeof(strip));
}

void TreeParticle::ResetFrame()
{
    // Transforms multiply into these, so they restart from 1; otherwise a factor of 0.5 would give
    // 0.25 on the second step.
    f[Scale] = 1.0f;
    f[Alpha] = 1.0f;
    f[Along] = 0.0f;
    f[Across] = 0.0f;
    D3DXMatrixIdentity(&local);
}

bool TreeParticle::Step(float dt)
{
    const TreeParticle* p = Parent();
    if (p && p->IsDead() && (flags & DiesWithParent)) {
        flags |= Dead;
        return false;
    }
    ResetFrame();
    v[Force] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    v[Displacement] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    f[Age] += dt;
    // Indexed: a transform may append to the list it runs from.
    for (std::size_t i = 0; i < transforms.size(); ++i) {
        ZEL_PtclTransform* transform = transforms[i].Get();
        // A failing transform marks the particle dead, but the later ones still run.
        if (transform && !transform->Apply(dt, *this))
            flags |= Dead;
    }
    const D3DXVECTOR3& velocity = v[Velocity];
    const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // A particle at rest points up, which also avoids dividing by zero.
    if (length > 0.0f)
        v[Direction] = velocity / length;
    else
        v[Direction] = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    const float scale = f[Scale];
    ScalingAboutPointMatrix(&world, WorldPosition(), scale, scale, scale);
    ComposeWithParent(world);
    return !IsDead();
}

D3DXVECTOR3 TreeParticle::WorldPosition() const
{
    const TreeParticle* p = Parent();
    D3DXVECTOR3 base = v[Position];
    if (p && (flags & RelativeToParent))
        base += p->WorldPosition();
    const D3DXVECTOR3& d = v[Direction];
    // Across runs along the direction turned 90 degrees: with direction (0, 1), Along 3 and Across
    // 2 shift the base by (-2, 3).
    return D3DXVECTOR3(base.x + f[Along] * d.x - f[Across] * d.y, base.y + f[Along] * d.y + f[Across] * d.x,
                       base.z);
}

void TreeParticle::ComposeWithParent(D3DXMATRIX& m) const
{
    const TreeParticle* p = Parent();
    if (!p) {
        const D3DXMATRIX own = world;
        m = m * own;
        return;
    }
    if (flags & RelativeToParent) {
        m = m * p->world;
        return;
    }
    // Here the parent's scale acts about this particle's own point, and the climb goes on under
    // the parent's flags.
    D3DXMATRIX k;
    const float s = p->f[Scale];
    ScalingAboutPointMatrix(&k, WorldPosition(), s, s, s);
    p->ComposeWithParent(k);
    m = m * k;
}

D3DXMATRIX TreeParticle::NodeWorldMatrix() const
{
    D3DXMATRIX scaling, translation;
    D3DXMatrixScaling(&scaling, f[Scale], f[Scale], f[Scale]);
    const D3DXVECTOR3 at = v[Position] + v[Displacement];
    D3DXMatrixTranslation(&translation, at.x, at.y, at.z);
    D3DXMATRIX m = scaling * local * translation;
    if (const TreeParticle* p = Parent())
        m = m * p->NodeWorldMatrix();
    return m;
}

float TreeParticle::ChainAlpha() const
{
    // Alphas multiply up to the root: 0.5 under a parent of 0.5 gives 0.25.
    const TreeParticle* p = Parent();
    return p ? f[Alpha] * p->ChainAlpha() : f[Alpha];
}

TreeParticleHandle NewTreeParticle(const TreeParticleHandle& parent)
{
    TreeParticle* particle = new TreeParticle();
    TreeParticleHandle handle(particle);
    particle->parent = parent;
    return handle;
}

void StepParticles(TreeParticleList& particles, float dt)
{
    // Survivors slide down over the gaps in their old order; null handles go with the dead.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        TreeParticle* particle = particles[i].Get();
        if (!particle || !particle->Step(dt))
            continue;
        if (kept != i)
            particles[kept] = std::move(particles[i]);
        ++kept;
    }
    particles.erase(particles.begin() + static_cast<std::ptrdiff_t>(kept), particles.end());
}
