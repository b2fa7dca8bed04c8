/*
 * Simulates particles crossing a depth range from 0 to 1 and projects them about a centre. Update
 * advances the clocks, steps the simulation, sets the turn of the field as the batch's world
 * matrix and rewrites the quads. Emit keeps the particle list ordered from far to near, and
 * BuildQuads writes in list order, so nearer quads come later in the batch. The perspective is
 * computed into the vertices by WriteQuad, not left to a projection matrix.
 */
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "render/MathHelpers.h"
#include "render/RenderContext.h"
#include "render/TextureFrames.h"
#include "timing/ZEL_Timing.h"

void ZEL_ThroughSpaceCtrl::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_ThroughSpaceCtrl", kVersion);
    archive->WriteUInt(emitter.counter.rate.value);
    WriteMediaQuad(archive, emitter.geometry.region);
    archive->WriteUInt(rotationSpeed.value);
    archive->WriteInt(rotationDirection.value);
    archive->WriteFloat(centre.value.x);
    archive->WriteFloat(centre.value.y);
    archive->WriteFloat(centre.value.z);
    archive->WriteByte(flyAway);
    archive->WriteUInt(simulationSpeed.value);
    ZEL_ParticleSystemCtrl::Save(archive);
}

bool ZEL_ThroughSpaceCtrl::Load(KR_IOF_Archive& archive, int version)
{
    unsigned int v = 0;
    archive->ReadUInt(v);
    emitter.counter.rate.SetValue(v);
    ReadMediaQuad(archive, emitter.geometry.region);
    archive->ReadUInt(v);
    rotationSpeed.SetValue(v);
    archive->ReadInt(rotationDirection.value);
    archive->ReadFloat(centre.value.x);
    archive->ReadFloat(centre.value.y);
    archive->ReadFloat(centre.value.z);
    archive->ReadByte(flyAway);
    // Version 1 has no simulation speed here; it is recovered further down, once the base block
    // has been read.
    if (version >= 2) {
        archive->ReadUInt(v);
        simulationSpeed.SetValue(v);
    }
    // Versions 1 and 2 get their fades from the direction of flight. Any envelope value that the
    // base block reads afterwards replaces these.
    if (version <= 2) {
        settings.sizeEnvelope.fadeInEnd.SetValue(0);
        settings.sizeEnvelope.fadeOutStart.SetValue(100);
        settings.opacityEnvelope.fadeInEnd.SetValue(flyAway ? 0u : 10u);
        settings.opacityEnvelope.fadeOutStart.SetValue(flyAway ? 90u : 100u);
    }
    if (archive.Failed() || !ZEL_ParticleSystemCtrl::Load(archive))
        return false;
    if (version == 1) {
        // The first version kept the simulation speed in the texture animation speed.
        simulationSpeed = settings.animationSpeed;
        // The clock's state goes over along with the speed, so the simulation carries on from
        // where the animation clock stood.
        simulationSpeed.step = settings.animationSpeed.step;
        simulationSpeed.total = settings.animationSpeed.total;
        simulationSpeed.last = settings.animationSpeed.last;
        // Must come after the copy, or the simulation would take over this 100 instead of the
        // stored speed.
        settings.animationSpeed.SetValue(100);
    }
    return !archive.Failed();
}

void ZEL_ThroughSpaceCtrl::Attach(ZEL_ParticleSystemMech* mech)
{
    ZEL_ParticleSystemCtrl::Attach(mech);
    if (renderer)
        renderer->SetBatchCount(1);
    // A non-zero keepGuid leaves the emitter region and centre as they are.
    if (keepGuid != 0)
        return;
    const RenderContext* context = CurrentRenderContext();
    // Without a render context the rectangle shrinks to a point at the origin.
    const float width = context ? context->pictureWidth : 0.0f;
    const float height = context ? context->pictureHeight : 0.0f;
    MediaQuad& quad = emitter.geometry.region;
    quad.corners[0].value = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    quad.corners[1].value = D3DXVECTOR3(0.0f, height, 0.0f);
    quad.corners[2].value = D3DXVECTOR3(width, 0.0f, 0.0f);
    quad.corners[3].value = D3DXVECTOR3(width, height, 0.0f);
    // Corners 0 and 3 are diagonal, so their mean is the middle: a 1920 x 1080 picture gives (960,
    // 540).
    centre.value = (quad.corners[0].value + quad.corners[3].value) * 0.5f;
}

void ZEL_ThroughSpaceCtrl::Update(float time)
{
    simulationSpeed.Advance(time);
    rotationSpeed.Advance(time);
    const float step = simulationSpeed.step;
    // Takes the unscaled time, so the simulation speed does not alter the pace of the settings'
    // own clock.
    settings.AdvanceTime(time);
    particles.Update(step);
    Simulate(step);
    rotationAngle += rotationDirection.value != 0 ? -rotationSpeed.step : rotationSpeed.step;
    // Clocks, particles and angle have already moved on by here, so a layer without a batch still
    // keeps time.
    if (!renderer || renderer->batches.empty())
        return;
    // Turning the batch as a whole lets WriteQuad work in unturned coordinates; both use the same
    // centre, so the vanishing point stays put.
    RotationAboutPointMatrix(&renderer->batches[0].world, centre.value, rotationAngle, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    BuildQuads();
}

void ZEL_ThroughSpaceCtrl::Emit(float dt, InnerParticleList& born)
{
    const ZEL_Timing* timeline = timing.Current();
    const float visibility = timeline ? timeline->Visibility() : 1.0f;
    m_fresh.Clear();
    // Visibility scales the time given to the emitter, not the particles' motion: at 0.5 births
    // come as if half the time had passed.
    emitter.Emit(m_fresh, dt * visibility, WithinRoom(particles, kMaxEmitCount));
    for (ParticleRef& p : m_fresh) {
        p->AddRoutine(m_kinematic, false);
        settings.InitParticle(*p, RoutineRef(new IPR_ConstantAge(kLifetime)));
        // Depth is set after InitParticle so that it holds whatever that call left there. A speed
        // of 0.2 over a life of 5 covers exactly the range of 1.
        p->position.z = flyAway ? 0.0f : 1.0f;
        p->velocity.z = flyAway ? kDepthSpeed : -kDepthSpeed;
        born.PushBack(p);
    }
    // Receding newborns are the nearest and go last; approaching ones start farthest away and go
    // first. This keeps the list far to near.
    if (flyAway)
        particles.SpliceBack(m_fresh);
    else
        particles.SpliceFront(m_fresh);
}

// Expects the quad to hold plain texture coordinates, as SetQuadCount leaves them, because they
// are remapped in place; a second call on the same quad would apply the atlas cell twice.
void ZEL_ThroughSpaceCtrl::WriteQuad(const InnerParticle& p, float width, float height, DX_V::PCT* quad) const
{
    const float z = p.position.z;
    // Written as a negated comparison so that a NaN depth also ends here, along with zero and
    // negative ones.
    if (!(z >= kNearestDepth)) {
        // At the viewer: no finite perspective scale; an invisible point instead.
        for (int k = 0; k < 4; ++k) {
            quad[k].x = centre.value.x;
            quad[k].y = centre.value.y;
            quad[k].z = centre.value.z;
        }
        FillQuadColor(settings, 0.0f, quad);
        return;
    }
    const float s = 1.0f / z;
    const D3DXVECTOR3& c = centre.value;
    const D3DXMATRIX m = settings.QuadOrientation(p, p.position - c);
    D3DXVECTOR3 a(width, 0.0f, 0.0f);
    D3DXVECTOR3 b(0.0f, height, 0.0f);
    D3DXVec3TransformCoord(&a, &a, &m);
    D3DXVec3TransformCoord(&b, &b, &m);
    const D3DXVECTOR3& q = p.position;
    // The order matches the texture coordinates (0, V), (0, 0), (U, V), (U, 0) already in the
    // vertices.
    const D3DXVECTOR3 corners[4] = {q - a * 0.5f + b * 0.5f, q - a * 0.5f - b * 0.5f, q + a * 0.5f + b * 0.5f,
                                    q + a * 0.5f - b * 0.5f};
    for (int k = 0; k < 4; ++k) {
        // At z = 0.5 the scale is 2, so a corner 100 from the centre lands 200 away; at z = 1 it
        // stays in place. With the centre at z = 0 an untilted quad always ends up at depth 1.
        const D3DXVECTOR3 v = (corners[k] - c) * s + c;
        quad[k].x = v.x;
        quad[k].y = v.y;
        quad[k].z = v.z;
        // A cell with scale 0.25 and offset 0.5 maps u = 1 to 0.75.
        quad[k].u = p.atlasCell[0] * quad[k].u + p.atlasCell[2];
        quad[k].v = p.atlasCell[1] * quad[k].v + p.atlasCell[3];
    }
    FillQuadColor(settings, settings.OpacityFactor(p), quad);
}

// Needs a renderer with batch 0, which Update checks before calling.
void ZEL_ThroughSpaceCtrl::BuildQuads()
{
    const float w = static_cast<float>(settings.size.value);
    const float h = w * settings.Aspect();
    // Comes before the lock because it may recreate the buffer. The count it answers can be below
    // the particle count, and the loop stops there to stay inside the buffer.
    const int count = renderer->SetQuadCount(0, static_cast<int>(particles.size()), settings.FirstTexture(), settings);
    DX_V::PCT* vertices = renderer->LockBatch(0);
    if (!vertices)
        return;
    int written = 0;
    for (auto it = particles.begin(); it != particles.end() && written < count; ++it, ++written)
        WriteQuad(**it, w, h, vertices + 4 * written);
    renderer->UnlockBatch(0);
}
