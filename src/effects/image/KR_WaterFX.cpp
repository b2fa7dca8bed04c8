/*
 * Distorts the picture as if seen through water, either with plain waves or with a bump-mapped
 * surface that has two flows, shadows, a highlight and a tint. The wave effect derives its
 * parameters in Draw alone. The surface effect spreads the work: Prepare takes the bump texture,
 * Step turns the bump transform, a change of angle updates flowDirection, and Draw sends the
 * results. Because callbacks tie the angle to its own object, construction, copying and
 * destruction need explicit handling.
 */
#include "effects/image/KR_WaterFX.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/image/KR_DirectionBased.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

#include <cmath>

KR_UnderwaterFX::KR_UnderwaterFX()
{
    effectLink = KR_HLSLEffectFile(88, kCommonResources);
    speed.SetValue(25);
}

void KR_UnderwaterFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_UnderwaterFX", 1);
    archive->WriteUInt(amplitude.value);
    archive->WriteUInt(wavelength.value);
    KR_FX_Constructor::Save(archive);
}

bool KR_UnderwaterFX::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, amplitude);
    ReadSetting(archive, wavelength);
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_UnderwaterFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    // Frequency is the reciprocal of the wavelength: 0.1 gives 10, and an aspect of 1.5 makes the
    // pair (15, 10), which keeps the waves in proportion on a non-square picture.
    const float f = SafeRatio(1.0f, wavelength.cached);
    params.SetFloat2("frequency", f * PictureAspect(renderer), f);
    params.SetFloat("amplitude", amplitude.cached);
    params.SetFloat("time", speed.total * 0.08f);
    DrawPicture(params, renderer);
}

KR_WaterFX::KR_WaterFX()
{
    effectLink = KR_HLSLEffectFile(90, kCommonResources);
    speed.SetScale(0.02f, 0.0f);
    speed.SetValue(50);
    scale.SetValue(30);
    Bind();
}

// The callback list is not copied, as its target must be this object and not the source; Bind
// registers it anew and recomputes flowDirection. A member added to the class must also be added
// here or copies lose it.
KR_WaterFX::KR_WaterFX(const KR_WaterFX& other)
    : KR_FX_Constructor(other), surface(other.surface), bumpTurn(other.bumpTurn), flow2(other.flow2),
      flow1(other.flow1), angle(other.angle.value), shadows(other.shadows), highlight(other.highlight),
      colour(other.colour.value), bumpImage(other.bumpImage), bumpTexture(other.bumpTexture),
      bumpTransform(other.bumpTransform)
{
    Bind();
}

KR_WaterFX::~KR_WaterFX()
{
    // The registered callback targets this object, so the list is emptied before the members are
    // destroyed.
    callbacks.Clear();
}

void KR_WaterFX::Bind()
{
    callbacks.SetTarget(this);
    callbacks.AddCallback(angle, &KR_WaterFX::UpdateDirection);
    // Registration comes too late for the angle's initial value, so the direction is computed once
    // here; otherwise it would stay at (1, 0) while the angle is 40.
    UpdateDirection();
}

void KR_WaterFX::UpdateDirection()
{
    flowDirection = TurnedAboutZ(1.0f, 0.0f, static_cast<int>(angle.value));
}

void KR_WaterFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_WaterFX", 1);
    archive->WriteUInt(surface.value);
    archive->WriteUInt(bumpTurn.value);
    archive->WriteUInt(flow2.value);
    archive->WriteUInt(flow1.value);
    archive->WriteUInt(angle.value);
    archive->WriteUInt(shadows.value);
    archive->WriteUInt(highlight.value);
    archive->WriteInt(static_cast<int>(colour.value));
    WriteUsedImageLink(archive, bumpImage);
    KR_FX_Constructor::Save(archive);
}

bool KR_WaterFX::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, surface);
    ReadSetting(archive, bumpTurn);
    ReadSetting(archive, flow2);
    ReadSetting(archive, flow1);
    archive->ReadUInt(angle.value);
    // The angle was read straight into its value, so the direction is brought up to date
    // explicitly.
    UpdateDirection();
    ReadSetting(archive, shadows);
    ReadSetting(archive, highlight);
    int stamp = 0;
    archive->ReadInt(stamp);
    // The colour is stored as a signed integer; passing through unsigned int keeps its 32 bits
    // without sign extension, so -1 becomes 0xFFFFFFFF.
    colour.value = static_cast<unsigned long>(static_cast<unsigned int>(stamp));
    ReadImageFileLink(archive, bumpImage);
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_WaterFX::Prepare(IDirect3DTexture9* mask)
{
    bumpTexture = CurrentFrameTexture(bumpImage);
    KR_FX_Constructor::Prepare(mask);
}

void KR_WaterFX::Step(float time)
{
    KR_FX_Constructor::Step(time);
    const float w = WrapRadians(speed.total * 0.5f * 9.0f);
    const float b = bumpTurn.cached;
    // A 2 x 2 rotation by w scaled by b, stored row by row; at w = 0 it is (b, 0, 0, b).
    bumpTransform = D3DXVECTOR4(b * std::cos(w), -b * std::sin(w), b * std::sin(w), b * std::cos(w));
}

D3DXVECTOR3 KR_WaterFX::SurfaceP1(float a)
{
    return D3DXVECTOR3(a - 1.0f, -1.0f, a - 1.0f);
}

D3DXVECTOR3 KR_WaterFX::SurfaceP2(float a)
{
    const float k = SafeRatio(2.0f, a, INFINITY) - 1.0f;
    // For a = 0.5, k is 3 and y is (1.732 + 3) / 2 = 2.366. At a = 1 the divisor is 0, at a = 0 k
    // is infinite, and above 2 the root is of a negative number; the finite check below catches
    // these.
    const float y = (std::sqrt(k) + k) / (k - 1.0f);
    return D3DXVECTOR3(1.0f, std::isfinite(y) ? y : 1.0f, 1.0f);
}

void KR_WaterFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    params.SetTexture("BumpMap", bumpTexture.Get());
    params.SetFloats("BampTrans", &bumpTransform.x, 4);
    const float a = surface.cached;
    const D3DXVECTOR3 p1 = SurfaceP1(a);
    const D3DXVECTOR3 p2 = SurfaceP2(a);
    params.SetFloats("P1", &p1.x, 3);
    params.SetFloats("P2", &p2.x, 3);
    params.SetFloat("Time", speed.total * 2.0f);
    const float dx = flowDirection.x;
    const float dy = flowDirection.y;
    // flow1 divides while flow2 multiplies, so raising flow1 shortens Direction1 and raising flow2
    // lengthens Direction2. A flow1 of 0.01 gives -50.
    const float d1 = SafeRatio(-0.5f, flow1.cached);
    params.SetFloat2("Direction1", dx * d1, dy * d1);
    params.SetFloat2("Direction2", dx * (-0.5f * flow2.cached), dy * (-0.5f * flow2.cached));
    params.SetFloat("Shadows", shadows.cached);
    D3DXVECTOR3 half(1.0f, 2.0f, highlight.cached);
    // The fixed 1 and 2 keep the length above zero even with no highlight, where the result is
    // about (0.447, 0.894, 0).
    D3DXVec3Normalize(&half, &half);
    params.SetFloats("Vhalf", &half.x, 3);
    const D3DXVECTOR3 tint = ColourVector(colour.value);
    params.SetFloats("Color", &tint.x, 3);
    DrawPicture(params, renderer);
}
