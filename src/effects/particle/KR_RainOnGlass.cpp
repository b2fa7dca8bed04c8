/*
 * Moves, merges and draws up the drops of a rain layer. Each Emit steps the living drops, lets
 * touching ones start a merge, then adds new drops through InitDrop, which hangs the fall, slide,
 * motion, colour and edge routines on each. The routines take turns through the drop's flags:
 * while a drop lands or merges, the slide leaves it alone, and no new merge starts with it. Attach
 * must have run for drops to get an edge routine.
 */
#include "effects/particle/KR_RainOnGlass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "archive/KR_IOF_Archive.h"
#include "params/Random01.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"

namespace {

constexpr float kPi = 3.1415927f;

// The atlas cells of the four drop kinds (a 2 x 2 atlas); kind 0 is the large drop.
void SetDropCell(InnerParticle& drop, int kind)
{
    drop.atlasCell[0] = drop.atlasCell[1] = 0.5f;
    // Bit 0 of the kind moves the cell along the first axis, bit 1 along the second: kind 2 gives
    // offsets 0 and 0.5.
    drop.atlasCell[2] = (kind & 1) ? 0.5f : 0.0f;
    drop.atlasCell[3] = (kind & 2) ? 0.5f : 0.0f;
}

} // namespace

bool IPR_RainFall::Apply(float dt, InnerParticle& drop)
{
    if (dt >= remaining) {
        // The drop ends on its landing point whatever the last step's length (a long step would otherwise leave
        // it short, outside the pane near its upper edge).
        if (remaining > 0.0f)
            drop.position = landing;
        // The routine stays on the drop and comes through here on every later step. With remaining
        // at 0 the position is no longer touched, or a sliding drop would be pulled back to its
        // landing point; a merging drop keeps its own fade.
        remaining = 0.0f;
        drop.flags &= ~DropFallingIn;
        if (!(drop.flags & DropMerging))
            drop.opacity = 1.0f;
        return true;
    }
    // k is the share of the gap left after this step, measured against the time still to go, which
    // makes the glide even: with 0.15 s left and steps of 0.05 s, k is 2/3 and then 1/2, so the
    // gap falls to two thirds and then one third.
    const float k = 1.0f - dt / remaining;
    remaining -= dt;
    drop.position = landing - (landing - drop.position) * k;
    drop.opacity = 1.0f - (1.0f - drop.opacity) * k;
    return true;
}

IPR_RainDynamic::IPR_RainDynamic(const D3DXVECTOR3& gravity_) : gravity(gravity_)
{
    DrawFriction();
}

void IPR_RainDynamic::DrawFriction()
{
    friction = 1.0f + 19.0f * Random01();
    period = 0.1f + 0.9f * Random01();
    timer = 0.0f;
}

bool IPR_RainDynamic::Apply(float dt, InnerParticle& drop)
{
    // Passes only drops that are large and neither merging nor landing: a large merging drop has 4
    // + 1 = 5, which differs from 4.
    if ((drop.flags & (DropLarge | DropMerging | DropFallingIn)) != DropLarge)
        return true;
    const float s = drop.scale;
    // Above size 1, which a merge can bring about, a drop runs freely. Below it the friction grows
    // with the inverse cube of the size: at 0.8 it is divided by 0.512, so nearly doubled. A
    // strong friction over a long step can turn the velocity against gravity; the last branch then
    // stops the drop instead of letting it climb.
    if (s > 1.0f) {
        drop.acceleration = gravity;
    } else if (D3DXVec3Dot(&drop.velocity, &gravity) >= 0.0f) {
        drop.acceleration = gravity - drop.velocity * (friction / (s * s * s));
    } else {
        drop.velocity = drop.acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    // A drop loses 0.001 of size per unit of distance: 200 units per second over 0.1 s cost 0.02.
    // At 0.7 or less it stops shrinking.
    if (s > 0.7f)
        drop.scale = s - D3DXVec3Length(&drop.velocity) * dt * 0.001f;
    if (timer > period) {
        lastPosition = drop.position;
        DrawFriction();
    } else {
        timer += dt;
    }
    return true;
}

bool IPR_RainMerge::Apply(float dt, InnerParticle& drop)
{
    InnerParticle& into = *target;
    if (dt > remaining) {
        // Volumes add up, not sizes: 1.0 and 0.8 give the cube root of 1.512, about 1.15. Two
        // drops of 1.1 would give 1.39 and are held at 1.3.
        const float a = drop.scale, b = into.scale;
        into.scale = std::min(kLargestSize, std::cbrt(a * a * a + b * b * b));
        // A small target turns large whatever its new size, which lets its slide routine start; it
        // also takes the large drop's cell and loses its random angle.
        if (!(into.flags & DropLarge)) {
            into.flags |= DropLarge;
            SetDropCell(into, 0);
            D3DXMatrixIdentity(&into.orientation);
        }
        return false;
    }
    const float k = 1.0f - dt / remaining;
    remaining -= dt;
    drop.opacity *= k;
    // Measured from the target's present position, so the glide follows a target that is itself
    // sliding.
    drop.position = into.position - (into.position - drop.position) * k;
    return true;
}

bool PRA_RainMerge::Do(InnerParticle& upper, ParticleRef& lower)
{
    constexpr int busy = DropMerging | DropFallingIn;
    if (upper.flags & busy)
        return false;
    // A lower drop that is landing or being swallowed cannot take in another; the upper one is
    // left unchanged.
    if (lower->flags & busy)
        return true;
    upper.AddRoutine(RoutineRef(new IPR_RainMerge(lower)), false);
    upper.flags |= DropMerging;
    // The merge routine places the drop from now on; a leftover velocity would let IPR_Kinematic
    // push it off that path.
    upper.velocity = upper.acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return false;
}

const ActionRef& PRA_RainMerge::Shared()
{
    static const ActionRef instance(new PRA_RainMerge);
    return instance;
}

bool IPR_RainInteractionRoutine::Apply(float dt, InnerParticle& drop)
{
    // A new drop starts up the rain's axis, possibly outside the quad, and may cross an edge on
    // its way in. Testing it then would kill it before it lands.
    if (drop.flags & DropFallingIn)
        return true;
    return IPR_InteractionRoutine::Apply(dt, drop);
}

void KR_RainOnGlass::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_RainOnGlass", kVersion);
    archive->WriteUInt(emitter.counter.rate.value);
    WriteMediaQuad(archive, emitter.geometry.region);
    archive->WriteUInt(gravity.value);
    archive->WriteUInt(direction.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool KR_RainOnGlass::Load(KR_IOF_Archive& archive, int)
{
    unsigned int v = 0;
    archive->ReadUInt(v);
    emitter.counter.rate.SetValue(v);
    ReadMediaQuad(archive, emitter.geometry.region);
    archive->ReadUInt(v);
    gravity.SetValue(v);
    archive->ReadUInt(direction.value);
    // The angle was read straight into value, so the vectors that Axis uses must be rebuilt from
    // it.
    direction.UpdateVectors();
    if (archive.Failed())
        return false;
    return ZEL_ParticleSystemCtrl::Load(archive);
}

void KR_RainOnGlass::Attach(ZEL_ParticleSystemMech* mech)
{
    settings.flags |= ParticleSettings::ExplicitSize | ParticleSettings::ExplicitOpacity;
    ZEL_ParticleSystemCtrl::Attach(mech);
    if (renderer) {
        renderer->SetBatchCount(1);
        renderer->counts[0] = 0;
    }
    // A clone still holds its source's edge routine; this gives the layer one made from its own
    // quad.
    MakeEdgeRoutine();
}

void KR_RainOnGlass::MakeEdgeRoutine()
{
    KR_SharedRef<IPR_RainInteractionRoutine> edge(new IPR_RainInteractionRoutine);
    edge->SetCondition(ConditionRef(new PRC_CrossQuad(emitter.geometry.region)));
    edge->SetAction(ActionRef(new PRA_Die));
    edgeRoutine = edge;
}

D3DXVECTOR3 KR_RainOnGlass::Axis() const
{
    return D3DXVECTOR3(direction.axisX.x, -direction.axisX.y, 0.0f);
}

void KR_RainOnGlass::Emit(float dt, InnerParticleList&)
{
    particles.Update(dt);
    const ActionRef& merge = PRA_RainMerge::Shared();
    particles.Interact(0.9f * static_cast<float>(settings.size.value),
                       [&merge](InnerParticle& upper, ParticleRef& lower) { return merge->Do(upper, lower); });

    // Small drops never die by age: the live drops are kept to one batch.
    const int room = kMaxDrops - static_cast<int>(particles.size());
    // room is held at 0 or above, so a full layer asks for no drops rather than a negative number.
    const int n = std::min(emitter.counter.Count(dt), std::max(room, 0));
    m_fresh.Clear();
    emitter.geometry.Emit(m_fresh, n);
    for (ParticleRef& drop : m_fresh)
        InitDrop(*drop);
    particles.SpliceBack(m_fresh);
}

void KR_RainOnGlass::InitDrop(InnerParticle& drop)
{
    const int kind = std::rand() % 4;
    const D3DXVECTOR3 axis = Axis();
    // Built before the position is moved, because the emitted point is where the drop must land.
    // The start then lies ten drop sizes back along the axis: size 16 at scale 1 gives 160.
    drop.AddRoutine(RoutineRef(new IPR_RainFall(drop.position)), false);
    drop.flags |= DropFallingIn;
    drop.opacity = 0.0f;
    drop.position -= axis * (static_cast<float>(settings.size.value) * 10.0f * drop.scale);
    // Small drops get the slide too: it idles until a merge makes them large.
    drop.AddRoutine(RoutineRef(new IPR_RainDynamic(axis * gravity.cached)), false);
    drop.AddRoutine(RoutineRef(new IPR_Kinematic), false);
    drop.AddRoutine(RoutineRef(new IPR_Color(&settings.colour, Random01())), false);
    if (edgeRoutine)
        drop.AddRoutine(edgeRoutine, false);

    // Whole degrees; the range is taken in 64 bits so that no stored spread makes it wrap.
    const long long base = settings.rotationAngle.value;
    long long degrees = base;
    // About one drop in four is large and keeps the plain angle. The others get size 0.5 to 0.8
    // and a whole-degree offset: a spread of 10 gives rand % 21 - 10, so -10 to 10, and a spread
    // of 0 gives 0.
    if (kind == 0) {
        drop.flags |= DropLarge;
    } else {
        drop.scale = 0.5f + 0.3f * Random01();
        const long long spread = settings.rotationSpread.value;
        degrees = base + static_cast<long long>(std::rand()) % (2 * spread + 1) - spread;
    }
    SetDropCell(drop, kind);
    // Reduced while still an integer, so that a huge angle loses no precision as a float: 725
    // becomes 5, -370 becomes -10.
    D3DXMatrixRotationZ(&drop.orientation, static_cast<float>(degrees % 360) * kPi / 180.0f);
}
