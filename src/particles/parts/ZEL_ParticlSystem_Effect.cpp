/*
 * Changes particles step by step: one effect turns or mirrors them according to their velocity,
 * the others follow a wave over time that scales a float parameter or shifts the displacement.
 * Each works on top of the value it finds, by multiplying or adding, so the result depends on what
 * ran before it in the same step. The wave effects share one routine that advances a phase kept by
 * the caller, and one record layout. Their Apply methods answer true in all cases.
 */
#include "particles/parts/ZEL_ParticlSystem_Effect.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/parts/TreeParticle.h"
#include "render/MathHelpers.h"
#include "render/Noise.h"

#include <cmath>

void ZEL_ParticlSystem_Effect::SaveEffectBlock(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_ParticlSystem_Effect", 1);
    archive->WriteWString(name);
}

void ZEL_ParticlSystem_Effect::LoadEffectBlock(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    archive->ReadWString(name);
}

ZEL_OrientationInMotion::ZEL_OrientationInMotion() : mode(new MediaParamT<int>(0))
{
}

void ZEL_OrientationInMotion::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_OrientationInMotion", 1);
    archive->WriteInt(mode ? mode->value : 0);
    SaveEffectBlock(archive);
}

bool ZEL_OrientationInMotion::Load(KR_IOF_Archive& archive, int)
{
    int m = 0;
    archive->ReadInt(m);
    // The mode may be an empty handle, which saving and applying treat as 0; loading needs an
    // object to store into.
    if (!mode)
        mode.SetObject(new MediaParamT<int>(0));
    mode->Assign(m);
    LoadEffectBlock(archive);
    return true;
}

bool ZEL_OrientationInMotion::Apply(float, TreeParticle& p)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    const D3DXVECTOR3& vel = p.Vel();
    switch (mode ? mode->value : 0) {
    case 1: RotationFromTo(vel, D3DXVECTOR3(1.0f, 0.0f, 0.0f), &m); break;
    // Mirrors x for a particle moving towards negative x: a velocity x of -3 gives -1. Zero counts
    // as forward, so a resting particle is not mirrored.
    case 2: m._11 = vel.x < 0.0f ? -1.0f : 1.0f; break;
    case 3: m._22 = vel.y > 0.0f ? -1.0f : 1.0f; break;
    default: break;
    }
    // Multiplied on the right, so with row vectors it acts after the rotation already in the local
    // matrix.
    p.local = p.local * m;
    return true;
}

ZEL_PtclSysEffect_TimeFunc::ZEL_PtclSysEffect_TimeFunc() : value(new ZEL_JitterParam(0, 0)), wave(new TimeFunctionParams())
{
}

float ZEL_PtclSysEffect_TimeFunc::NextWave(float dt, float& phase) const
{
    // The phase advances before the wave is read, so call this once per step; a second call would
    // run the wave at double speed. With frequency 2 and dt 0.5 it grows by 1 radian, and from 0
    // the cosine gives about 0.54.
    phase += wave->frequency.cached * dt;
    if (wave->mode.value == 1)
        return static_cast<float>(PerlinNoise1D(2, phase, 2.0, 0.5));
    return static_cast<float>(std::cos(WrapRadians(static_cast<double>(phase))));
}

void ZEL_PtclSysEffect_TimeFunc::SaveTimeFuncBlocks(KR_IOF_Archive& archive) const
{
    archive.WriteBlockHeader(L"ZEL_PtclSysEffect_TimeFunc", 1);
    archive->WriteUInt(value->value);
    archive->WriteUInt(value->jitter.value);
    // The wave's fields are written inline with a plain version number in front instead of a block
    // header. Loading reads that number to stay in step and does not use it.
    archive->WriteInt(1);
    archive->WriteInt(wave->mode.value);
    archive->WriteUInt(wave->frequency.value);
    archive->WriteUInt(wave->amplitude.value);
    archive->WriteUInt(wave->third.value);
    SaveEffectBlock(archive);
}

void ZEL_PtclSysEffect_TimeFunc::LoadTimeFuncBlocks(KR_IOF_Archive& archive)
{
    archive.ReadBaseBlockHeader();
    unsigned int u = 0;
    archive->ReadUInt(u);
    value->SetValue(u);
    archive->ReadUInt(u);
    value->jitter.SetValue(u);
    int waveVersion = 0;
    archive->ReadInt(waveVersion);
    int m = 0;
    archive->ReadInt(m);
    wave->mode.Assign(m);
    for (UINTSclaleTo<float>* scaled : {&wave->frequency, &wave->amplitude, &wave->third}) {
        archive->ReadUInt(u);
        scaled->SetValue(u);
    }
    LoadEffectBlock(archive);
}

ZEL_PtclSysEffect_Pulsation::ZEL_PtclSysEffect_Pulsation()
{
    wave->third.SetValue(100);
}

void ZEL_PtclSysEffect_Pulsation::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysEffect_Pulsation", 1);
    archive->WriteInt(index);
    SaveTimeFuncBlocks(archive);
}

bool ZEL_PtclSysEffect_Pulsation::Load(KR_IOF_Archive& archive, int)
{
    int stored = 0;
    archive->ReadInt(stored);
    // Apply indexes the parameters without a test, so a stored index outside 0 to 11 is dropped
    // and the current one stays.
    if (stored >= 0 && stored < TreeParticle::kFloatCount)
        index = stored;
    LoadTimeFuncBlocks(archive);
    return true;
}

bool ZEL_PtclSysEffect_Pulsation::Apply(float dt, TreeParticle& p)
{
    const float w = NextWave(dt, phase);
    // On the cosine the factor runs from 1 down to 1 - amplitude, so the pulse only shrinks the
    // value. With amplitude 0.5 a wave of 0 gives 0.75 and a wave of 1 gives 0.5.
    p.f[index] *= 1.0f - (w + 1.0f) * (wave->amplitude.cached * 0.5f);
    return true;
}

ZEL_PtclSysEffect_Vibration::ZEL_PtclSysEffect_Vibration() : angle(new ZEL_SmartAngle(90))
{
    wave->amplitude.SetScale(1.0f, 0.0f);
}

void ZEL_PtclSysEffect_Vibration::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_PtclSysEffect_Vibration", 1);
    archive->WriteUInt(angle->value);
    SaveTimeFuncBlocks(archive);
}

bool ZEL_PtclSysEffect_Vibration::Load(KR_IOF_Archive& archive, int)
{
    unsigned int degrees = 0;
    archive->ReadUInt(degrees);
    angle->SetValue(degrees);
    LoadTimeFuncBlocks(archive);
    return true;
}

bool ZEL_PtclSysEffect_Vibration::Apply(float dt, TreeParticle& p)
{
    const float w = NextWave(dt, phase);
    const D3DXVECTOR4& axis = angle->direction;
    const float shift = w * wave->amplitude.cached;
    // The wave moves the displacement, not the position, so the particle's own path is unaffected.
    // With amplitude 4 a wave of -0.5 adds -2 along the axis.
    p.v[TreeParticle::Displacement] += D3DXVECTOR3(axis.x, axis.y, axis.z) * shift;
    return true;
}
