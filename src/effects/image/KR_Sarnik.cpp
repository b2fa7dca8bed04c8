/*
 * Drives three ripple shaders whose phase is the effect clock folded into a single turn.
 * Preparation builds a region grid, and each Draw sends the common values first, then the phase
 * and its own shape parameters, and finally draws by mode. The radial and vortical effects share
 * helpers for the grid and the centre, while the linear one relies on its direction base for both
 * its grid and its stored fields.
 */
#include "effects/image/KR_Sarnik.h"

#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"

#include <cmath>

namespace
{
constexpr float kTwoPi = 6.2831855f;

// The centre's own preparation, then a 2 x 2 grid over the region.
void PrepareCentralGrid(KR_CentralBased& effect, IDirect3DTexture9* mask)
{
    // The qualified name bypasses virtual dispatch. Both callers are Prepare overrides, so a plain
    // effect.Prepare(mask) would come back here without end.
    effect.KR_CentralBased::Prepare(mask);
    effect.grid.SetGrid(2, 2);
    effect.BuildQuad();
}

void SendCentre(EffectParams& params, const KR_CentralBased& effect)
{
    const D3DXVECTOR2 centre = effect.CentreOverPicture();
    params.SetFloat2("Center", centre.x, centre.y);
}
}

float SarnikShift(float total)
{
    const float turns = total / kTwoPi;
    // floor rounds downwards, so negative times also land in the range: a quarter turn back is
    // -0.25 - (-1) = 0.75, and a total of 7.0 gives about 0.114.
    return turns - std::floor(turns);
}

KR_SarnikLinear::KR_SarnikLinear()
{
    amount.SetScale(0.002f, 0.0f);
    speed.SetScale(0.1f, 0.0f);
}

void KR_SarnikLinear::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_SarnikLinear", 1);
    KR_DirectionBased::Save(archive);
}

bool KR_SarnikLinear::Load(KR_IOF_Archive& archive, int version)
{
    return KR_DirectionBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_SarnikLinear::Draw(EffectParams& params, KR_ABRender& renderer)
{
    SetCommonParameters(params, renderer);
    params.SetFloat("Shift", SarnikShift(speed.total));
    const float s = amount.cached;
    params.SetFloat2("Direction", direction.x * s, direction.y * s);
    DrawByMode(params, renderer);
}

KR_SarnikRadial::KR_SarnikRadial()
{
    speed.SetScale(0.1f, 0.0f);
}

void KR_SarnikRadial::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_SarnikRadial", 2);
    archive->WriteUInt(amplitude.value);
    archive->WriteInt(axis.value);
    KR_CentralBased::Save(archive);
}

bool KR_SarnikRadial::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, amplitude);
    // Older blocks have no axis field; reading one would take bytes of the centre record, so the
    // axis is set to 0, which ripples on the second component.
    if (version < 2)
        axis.SetValue(0);
    else
        archive->ReadInt(axis.value);
    return KR_CentralBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_SarnikRadial::Prepare(IDirect3DTexture9* mask)
{
    PrepareCentralGrid(*this, mask);
}

void KR_SarnikRadial::Draw(EffectParams& params, KR_ABRender& renderer)
{
    SetCommonParameters(params, renderer);
    params.SetFloat("Shift", SarnikShift(speed.total));
    SendCentre(params, *this);
    const float a = amplitude.cached;
    // Any non-zero axis selects the first component; the other is sent as 0 so that no earlier
    // value remains in it.
    if (axis.value != 0)
        params.SetFloat2("Amplitude", a, 0.0f);
    else
        params.SetFloat2("Amplitude", 0.0f, a);
    DrawByMode(params, renderer);
}

KR_SarnikVortical::KR_SarnikVortical()
{
    speed.SetScale(0.1f, 0.0f);
}

void KR_SarnikVortical::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_SarnikVortical", 1);
    archive->WriteUInt(ellipseDeformation.value);
    archive->WriteUInt(swirlAngle.value);
    archive->WriteInt(reverse.value);
    archive->WriteUInt(amplitude.value);
    KR_CentralBased::Save(archive);
}

bool KR_SarnikVortical::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, ellipseDeformation);
    // Read as a raw value because Draw uses the whole degrees and not a cached number.
    archive->ReadUInt(swirlAngle.value);
    archive->ReadInt(reverse.value);
    ReadSetting(archive, amplitude);
    return KR_CentralBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_SarnikVortical::Prepare(IDirect3DTexture9* mask)
{
    PrepareCentralGrid(*this, mask);
}

void KR_SarnikVortical::Draw(EffectParams& params, KR_ABRender& renderer)
{
    SetCommonParameters(params, renderer);
    params.SetFloat("Shift", SarnikShift(speed.total));
    SendCentre(params, *this);
    // Whole turns are removed while the angle is still an integer: 450 becomes 90, or about 1.571
    // radians.
    const float swirl = static_cast<float>(swirlAngle.value % 360u) * (kTwoPi / 360.0f);
    D3DXMATRIX turn;
    // D3DXMatrixRotationZ returns the matrix it fills, so one local serves both calls, and each
    // turn must be sent before the next overwrites it. The two matrices are inverses of each
    // other.
    params.SetMatrix("r_matrix2", *D3DXMatrixRotationZ(&turn, swirl));
    params.SetMatrix("r_matrix3", *D3DXMatrixRotationZ(&turn, -swirl));
    params.SetFloat("ElipsDeform", ellipseDeformation.cached);
    // Only the value 1 reverses the ripple; other values leave the amplitude positive.
    params.SetFloat("Amplitude", reverse.value == 1 ? -amplitude.cached : amplitude.cached);
    DrawByMode(params, renderer);
}
