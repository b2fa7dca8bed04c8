/*
 * Grows a trail behind the particles of another list and stores the trail's settings in a
 * versioned record. For each source particle in turn the one emitter is moved there, its newborns
 * are gathered in m_fresh, set up and spliced onto the trail. The trail itself ages once per call,
 * after the births.
 */
#include "particles/classic/ZEL_ParticleTracer.h"

#include <cstdlib>

#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "params/Random01.h"

// m_fresh is not carried over and m_kinematic is made anew, since neither is named in the
// initialiser list.
ZEL_ParticleTracer::ZEL_ParticleTracer(const ZEL_ParticleTracer& other)
    : emitter(other.emitter), settings(other.settings), lifetime(other.lifetime), sizeFactor(other.sizeFactor),
      spread(other.spread)
{
    for (const ParticleRef& p : other.particles)
        particles.PushBack(p);
}

void ZEL_ParticleTracer::Save(KR_IOF_Archive& archive) const
{
    archive->WriteInt(kVersion);
    archive->WriteInt(ParticleSettings::kBlockVersion);
    archive->WriteWString(settings.textureName.value);
    settings.Save(archive);
    archive->WriteUInt(emitter.counter.rate.value);
    archive->WriteUInt(lifetime.value);
    archive->WriteUInt(sizeFactor.value);
    archive->WriteUInt(spread.value);
}

void ZEL_ParticleTracer::Load(KR_IOF_Archive& archive)
{
    int version = 0;
    archive->ReadInt(version);
    if (version >= 2) {
        int block = 0;
        archive->ReadInt(block);
        archive->ReadWString(settings.textureName.value);
        settings.Load(archive, block);
    }
    ReadSetting(archive, emitter.counter.rate);
    ReadSetting(archive, lifetime);
    // Records up to version 1 hold no settings block, just this bare size between lifetime and
    // size factor.
    if (version <= 1) {
        unsigned int size = 0;
        archive->ReadUInt(size);
        settings.size.SetValue(size);
    }
    ReadSetting(archive, sizeFactor);
    ReadSetting(archive, spread);
    // Up to version 3 one more integer follows the spread; it must be consumed or the next reader
    // starts four bytes early.
    if (version <= 3) {
        int unused = 0;
        archive->ReadInt(unused);
        settings.flags |= ParticleSettings::Accelerate;
    }
    if (version <= 2) {
        settings.sizeEnvelope.fadeInEnd.SetValue(0);
        settings.sizeEnvelope.fadeOutStart.SetValue(0);
        settings.opacityEnvelope.fadeInEnd.SetValue(10);
        settings.opacityEnvelope.fadeOutStart.SetValue(0);
    }
}

void ZEL_ParticleTracer::EmitAlongParticles(const InnerParticleList& source, float sourceSize, float dt)
{
    // Without a lifetime nothing is born, which also keeps v / life from dividing by zero, while
    // older trail particles still age.
    if (lifetime.cached > 0.0f) {
        for (const ParticleRef& q : source) {
            const D3DXVECTOR3 centre = q->DrawnCentre();
            emitter.geometry.point.SetValue(centre);
            emitter.geometry.size = sizeFactor.cached * sourceSize * q->scale;
            m_fresh.Clear();
            // Room is worked out again for each source particle, because the previous splice has
            // lengthened the trail.
            emitter.Emit(m_fresh, dt, WithinRoom(particles, kMaxEmitCount));
            for (ParticleRef& p : m_fresh)
                InitTracerParticle(*p, centre, sourceSize);
            particles.SpliceBack(m_fresh);
        }
    }
    particles.Update(dt);
}

void ZEL_ParticleTracer::InitTracerParticle(InnerParticle& p, const D3DXVECTOR3& centre, float sourceSize)
{
    p.AddRoutine(m_kinematic, false);
    const float life = lifetime.cached;
    settings.InitParticle(p, RoutineRef(new IPR_ConstantAge(life)));
    const float v = spread.cached;
    if (v > 0.0f) {
        const float length = Random01() * sourceSize;
        const float angle = Random01() * 360.0f;
        D3DXMATRIX turn;
        D3DXMatrixRotationZ(&turn, -angle * 3.1415927f / 180.0f);
        const D3DXVECTOR3 base(length, 0.0f, 0.0f);
        D3DXVECTOR3 direction;
        D3DXVec3TransformCoord(&direction, &base, &turn);
        p.velocity = direction * (v / life);
    } else {
        // A negative spread pulls towards the centre: offset 20, life 2 and v = -1 give speed -10,
        // which covers the 20 in one life.
        p.velocity = (p.DrawnCentre() - centre) * (v / life);
    }
    p.opacity = 0.0f;
}
