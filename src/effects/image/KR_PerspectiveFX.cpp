/*
 * Bends a picture about or along a line by sending one or two amplitudes to a shader and drawing a
 * 2 x 2 grid. Prepare sets the line values and builds the grid; Draw then sends them together with
 * the amplitudes. Perspective works its angle out in Draw, whereas stretch computes
 * currentAmplitude in Step and Draw merely sends it. In both, motion 0 and 1 hold one extreme and
 * other values swing between the two.
 */
#include "effects/image/KR_PerspectiveFX.h"

#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "render/MathHelpers.h"

#include <algorithm>
#include <cmath>

KR_PerspectiveFX::KR_PerspectiveFX()
{
    speed.SetScale(0.02f, 0.0f);
}

void KR_PerspectiveFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_PerspectiveFX", 3);
    archive->WriteUInt(tiltA.value);
    archive->WriteUInt(depth.value);
    archive->WriteInt(motion.value);
    archive->WriteUInt(tiltB.value);
    KR_LineBased::Save(archive);
}

bool KR_PerspectiveFX::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, tiltA);
    ReadSetting(archive, depth);
    if (version < 2) {
        int oldMotion = 0;
        archive->ReadInt(oldMotion);
        // The copy must come before either tilt is cleared. A stored tilt of 100 with old motion 1
        // ends as A = 0 and B = 100; with old motion 2 both are 100.
        tiltB.SetValue(tiltA.value);
        motion.SetValue(3);
        if (oldMotion == 0)
            tiltB.SetValue(0);
        else if (oldMotion == 1)
            tiltA.SetValue(0);
    } else {
        archive->ReadInt(motion.value);
    }
    // A version 2 block holds no tilt B, so reading one would consume the data that follows; the
    // setting keeps its present value.
    if (version > 2)
        ReadSetting(archive, tiltB);
    return KR_LineBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_PerspectiveFX::Prepare(IDirect3DTexture9* mask)
{
    KR_LineBased::Prepare(mask);
    D3DXVECTOR2 p[3];
    LinePoints(p);
    const float length = std::sqrt(ln.x * ln.x + ln.y * ln.y);
    lt = LineThrough(p[0], p[2], false);
    // Dividing all three coefficients by the same length leaves the line where it is and gives lt
    // the scale of ln.
    lt = D3DXVECTOR3(SafeRatio(lt.x, length), SafeRatio(lt.y, length), SafeRatio(lt.z, length));
    grid.SetGrid(2, 2);
    BuildQuad();
}

void KR_PerspectiveFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    SetLineParameters(params, renderer);
    float a = tiltA.cached;
    float b = tiltB.cached;
    float d = 0.0f;
    if (motion.value == 0) {
        b = 0.0f;
        d = 1.0f;
    } else if (motion.value == 1) {
        a = 0.0f;
        d = -1.0f;
    } else {
        d = PeriodicValue(motion.value);
    }
    // The tilts are reduced to shares of the larger one, which returns as a factor in both
    // amplitudes. When both are 0 the division is skipped and both amplitudes come out 0.
    const float m = std::max(a, b);
    if (m > 0.0f) {
        a /= m;
        b /= m;
    }
    // d = 1 gives a and d = -1 gives -b. With tilts 0.2 and 0.1 the shares are 1 and 0.5, so the
    // angle runs from -0.5 to 1 radian before visibility scales it.
    const float angle = WrapRadians(Visibility() * ((a + b) * 0.5f * d + (a - b) * 0.5f));
    params.SetFloat("amplitude", (std::fabs(std::cos(angle)) - 1.0f) * m);
    params.SetFloat("p_amplitude", std::sin(angle) * depth.cached * m * 10.0f);
    DrawByMode(params, renderer);
}

KR_StretchFX::KR_StretchFX()
{
    speed.SetScale(0.05f, 0.0f);
}

void KR_StretchFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_StretchFX", 1);
    archive->WriteInt(motion.value);
    archive->WriteUInt(amplitudeA.value);
    archive->WriteUInt(amplitudeB.value);
    KR_LineBased::Save(archive);
}

bool KR_StretchFX::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadInt(motion.value);
    ReadSetting(archive, amplitudeA);
    ReadSetting(archive, amplitudeB);
    return KR_LineBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_StretchFX::Prepare(IDirect3DTexture9* mask)
{
    KR_LineBased::Prepare(mask);
    grid.SetGrid(2, 2);
    BuildQuad();
}

void KR_StretchFX::Step(float time)
{
    KR_FX_Constructor::Step(time);
    const float a = amplitudeA.cached;
    const float b = amplitudeB.cached;
    float value = 0.0f;
    if (motion.value == 0)
        value = -b;
    else if (motion.value == 1)
        value = a;
    else
        value = PeriodicValue(motion.value) * (a + b) * 0.5f + (a - b) * 0.5f;
    currentAmplitude = value * Visibility();
}

void KR_StretchFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    SetLineParameters(params, renderer);
    params.SetFloat("amplitude", currentAmplitude);
    DrawByMode(params, renderer);
}
