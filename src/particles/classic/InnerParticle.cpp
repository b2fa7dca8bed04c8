/*
 * Runs the life of a particle: Init sets its starting state, Step lets the attached routines act
 * on it, and the list's Update drops it once a step answers false. Step itself moves nothing and
 * does not age the particle; such changes come from the routines.
 */
#include "particles/classic/InnerParticle.h"

#include <cmath>
#include <cstring>

InnerParticle::InnerParticle(const D3DXVECTOR3& start)
{
    Init(start);
}

InnerParticle::~InnerParticle() = default;

void InnerParticle::Init(const D3DXVECTOR3& start)
{
    D3DXMatrixIdentity(&orientation);
    position = start;
    velocity = acceleration = force = direction = perpendicular = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    age = 0.0f;
    scale = 1.0f;
    opacity = 1.0f;
    spin = 0.0f;
    lateral = 0.0f;
    for (float& f : factors)
        f = 1.0f;
    pathIndex = 0;
    atlasCell[0] = atlasCell[1] = 1.0f;
    atlasCell[2] = atlasCell[3] = 0.0f;
    colour = 0;
    flags = 0;
}

bool InnerParticle::Step(float dt)
{
    // A death here skips the rest of the step, so factors and direction keep their previous
    // values.
    if (lifeRoutine && !lifeRoutine->Apply(dt, *this))
        return false;
    // The factors restart at 1 before the routines run, so modulations do not pile up from step to
    // step.
    for (float& f : factors)
        f = 1.0f;
    force = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    bool alive = true;
    for (RoutineRef& routine : routines) {
        if (!routine->Apply(dt, *this)) {
            alive = false;
            break;
        }
    }
    const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    // A particle at rest has no direction to normalise; it gets straight up, which also avoids
    // dividing by zero.
    if (length > 0.0f)
        direction = velocity / length;
    else
        direction = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    perpendicular.x = -direction.y;
    perpendicular.y = direction.x;
    return alive;
}

void InnerParticle::AddRoutine(const RoutineRef& routine, bool applyNow)
{
    routines.push_back(routine);
    if (applyNow)
        routine->Apply(0.0f, *this);
}

ParticleRef& InnerParticleList::AddNew(const D3DXVECTOR3& start)
{
    m_nodes.emplace_back(new InnerParticle(start));
    return m_nodes.back();
}

void InnerParticleList::Update(float dt)
{
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        if ((*it)->Step(dt))
            ++it;
        else
            it = m_nodes.erase(it);
    }
}
