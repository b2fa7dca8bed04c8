/*
 * Drives four distortions about a centre from the effect's clock. In three of them Step advances
 * the base clock first and then stores the current amplitude or angle, which Draw passes on; the
 * radial wave takes the clock total directly in Draw. Visibility weakens the distortion as the
 * layer fades, except in the rotation, where it can only change the colour's fourth component. The
 * records nest: own fields, then the centre block, then the base block, and Load must follow the
 * same order.
 */
#include "effects/image/KR_ExpandFX.h"

#include "archive/document/DesignFrame.h"
#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

#include <cmath>

namespace
{
constexpr float kDegrees = 3.14159265f / 180.0f;

// +high for motion 0, low for motion 1 (each with the caller's sign), else the periodic swing from -b to +a.
float Swing(const KR_FX_Constructor& effect, int motion, float a, float b)
{
    // Maps a periodic value of -1 to -b and +1 to +a. With a = 0.25 and b = 0.05, +1 gives 0.15 +
    // 0.1 = 0.25, -1 gives -0.05, and an unknown motion stays at the middle, 0.1.
    return effect.PeriodicValue(motion) * (a + b) * 0.5f + (a - b) * 0.5f;
}
}

KR_ExpandFX::KR_ExpandFX()
{
    effectLink = KR_HLSLEffectFile(102, kCommonResources);
    speed.SetScale(0.02f, 0.0f);
    speed.SetValue(50);
    timing.flags |= 1;
    trailingValue = 1;
}

void KR_ExpandFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ExpandFX", 2);
    archive->WriteUInt(amplitudeA.value);
    archive->WriteUInt(amplitudeB.value);
    archive->WriteInt(motion.value);
    KR_CentralBased::Save(archive);
}

bool KR_ExpandFX::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, amplitudeA);
    ReadSetting(archive, amplitudeB);
    archive->ReadInt(motion.value);
    // Older records count the periodic motions from 0, while 0 and 1 now mean the two constant
    // amplitudes. An old 0 therefore becomes 2, the triangle wave.
    if (version < 2)
        motion.SetValue(motion.value + 2);
    return KR_CentralBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_ExpandFX::Step(float time)
{
    KR_CentralBased::Step(time);
    const float a = amplitudeA.cached;
    const float b = amplitudeB.cached;
    const float value = motion.value == 0 ? a : motion.value == 1 ? -b : Swing(*this, motion.value, a, b);
    currentAmplitude = value * Visibility();
}

void KR_ExpandFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    SetCommonParameters(params, renderer);
    const D3DXVECTOR2 centreUV = CentreOverPicture();
    params.SetFloat2("Center", centreUV.x, centreUV.y);
    const float a = currentAmplitude;
    // The sign selects the component and the shader receives a magnitude: -0.03 is sent as (0,
    // 0.03). Zero takes the second branch and sends (0, 0).
    if (a > 0.0f)
        params.SetFloat2("amplitude", a, 0.0f);
    else
        params.SetFloat2("amplitude", 0.0f, std::fabs(a));
    DrawPicture(params, renderer);
}

KR_RadialWaveFX::KR_RadialWaveFX()
{
    effectLink = KR_HLSLEffectFile(103, kCommonResources);
    speed.SetValue(50);
    timing.flags |= 1;
    trailingValue = 1;
}

void KR_RadialWaveFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_RadialWaveFX", 3);
    archive->WriteUInt(amplitude.value);
    archive->WriteUInt(wavePeriod.value);
    archive->WriteUInt(waveScale.value);
    archive->WriteInt(waveDirection.value);
    KR_CentralBased::Save(archive);
}

bool KR_RadialWaveFX::Load(KR_IOF_Archive& archive, int version)
{
    // A version 1 record goes straight on to the centre block, so these settings keep the values
    // they had before loading.
    if (version > 1) {
        ReadSetting(archive, amplitude);
        ReadSetting(archive, wavePeriod);
        ReadSetting(archive, waveScale);
        archive->ReadInt(waveDirection.value);
    }
    return KR_CentralBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_RadialWaveFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    const float pw = static_cast<float>(renderer.GetPictureWidth());
    const float ph = static_cast<float>(renderer.GetPictureHeight());
    // Height over width keeps the background pattern in proportion. A cached wave scale of 75 at
    // 1920 x 1080 gives 0.5625; a scale of 150 halves that.
    params.SetFloat2("bg_scale_factor", 1.0f, SafeRatio(ph * SafeRatio(75.0f, waveScale.cached), pw));
    const DesignFrame& design = GetDesignFrame();
    params.SetFloat2("center", SafeRatio(centre.value.x, static_cast<float>(design.designWidth)),
                     SafeRatio(centre.value.y, static_cast<float>(design.designHeight)));
    params.SetFloat("frequency", SafeRatio(1.0f, wavePeriod.cached));
    params.SetFloat("amplitude", amplitude.cached * Visibility());
    params.SetFloat("time", speed.total * (waveDirection.value != 0 ? 0.08f : -0.08f));
    DrawPicture(params, renderer);
}

KR_RotationFX::KR_RotationFX()
{
    speed.SetScale(0.005f, 0.0f);
    timing.timeScaling.value = 2;
    timing.flags |= 1;
    trailingValue = 6;
}

void KR_RotationFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_RotationFX", 1);
    archive->WriteUInt(aspect.value);
    archive->WriteUInt(axisAngle.value);
    archive->WriteInt(reverse.value);
    KR_CentralBased::Save(archive);
}

bool KR_RotationFX::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, aspect);
    archive->ReadUInt(axisAngle.value);
    archive->ReadInt(reverse.value);
    return KR_CentralBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_RotationFX::Step(float time)
{
    KR_CentralBased::Step(time);
    currentAngle = reverse.value == 0 ? speed.total : -speed.total;
}

D3DXMATRIX KR_RotationFX::Transform() const
{
    D3DXMATRIX r, p, q;
    D3DXMatrixRotationZ(&r, WrapRadians(currentAngle));
    const float a = aspect.cached;
    // Multiplying one sine term and dividing the other makes points travel on an ellipse instead
    // of a circle, without changing the determinant of 1. At a quarter turn with an aspect of 0.5
    // the terms are 0.5 and -2. The test avoids a division by zero.
    r._12 *= a;
    if (a != 0.0f)
        r._21 /= a;
    const float axis = static_cast<float>(axisAngle.value % 360u) * kDegrees;
    D3DXMatrixRotationZ(&p, axis);
    D3DXMatrixRotationZ(&q, -axis);
    // With row vectors the leftmost matrix acts first: turn the axis back to horizontal, apply the
    // squeezed rotation, then turn the axis forward again.
    return q * r * p;
}

void KR_RotationFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    const D3DXMATRIX m = Transform();
    params.SetFloat4("coord_transf", m._11, m._12, m._21, m._22);
    const D3DXVECTOR2 centreUV = CentreOverPicture();
    // Negated, so that adding it moves the centre to the origin, about which the matrix turns.
    params.SetFloat2("offset", -centreUV.x, -centreUV.y);
    // The layer fades through the fourth component for time scaling 1 only; the constructor's 2
    // keeps it at 1.
    params.SetFloat4("mix_color", 1.0f, 1.0f, 1.0f, timing.timeScaling.value == 1 ? Visibility() : 1.0f);
    DrawPicture(params, renderer);
}

KR_BendFX::KR_BendFX()
{
    speed.SetScale(0.02f, 0.0f);
}

void KR_BendFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_BendFX", 2);
    archive->WriteUInt(angleA.value);
    archive->WriteUInt(angleB.value);
    archive->WriteUInt(bend.value);
    archive->WriteInt(motion.value);
    KR_CentralBased::Save(archive);
}

bool KR_BendFX::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, angleA);
    ReadSetting(archive, angleB);
    ReadSetting(archive, bend);
    archive->ReadInt(motion.value);
    // Shifts the old numbering past the two constant angles and the triangle wave: an old 0
    // becomes 3, the sine.
    if (version < 2)
        motion.SetValue(motion.value + 3);
    return KR_CentralBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_BendFX::Step(float time)
{
    KR_CentralBased::Step(time);
    const float a = angleA.cached;
    const float b = angleB.cached;
    // The constant motions are both built from angle A, one per sign; angle B matters only to the
    // swing, as its negative end. Visibility is applied later, in Draw.
    currentAngle = motion.value == 0 ? -a : motion.value == 1 ? a : Swing(*this, motion.value, a, b);
}

void KR_BendFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    SetCommonParameters(params, renderer);
    const D3DXVECTOR2 centreUV = CentreOverPicture();
    params.SetFloat2("Center", centreUV.x, centreUV.y);
    params.SetFloat("Angle", Visibility() * currentAngle);
    params.SetFloat("Bend", bend.cached);
    DrawByMode(params, renderer);
}
