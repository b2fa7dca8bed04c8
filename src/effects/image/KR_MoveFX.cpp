/*
 * Turns the inherited clock and direction into offsets for two effects. Step does the arithmetic
 * and keeps the results in members, and Draw only sends them, so a draw shows the state of the
 * last Step. KR_MoveFX keeps one shift for the whole picture. KR_WaterfallFX keeps one state per
 * wave, sized in Prepare, and draws its grid once for each.
 */
#include "effects/image/KR_MoveFX.h"

#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

#include <cmath>

KR_MoveFX::KR_MoveFX()
{
    amount.SetScale(0.0002f, 0.0f);
    amount.SetValue(50);
    effectLink = KR_HLSLEffectFile(91, kCommonResources);
    speed.SetScale(0.02f, 0.0f);
    speed.SetValue(50);
    timing.flags |= 1;
    trailingValue = 1;
}

void KR_MoveFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_MoveFX", 3);
    archive->WriteInt(motionKind.value);
    archive->WriteUInt(backAmount.value);
    KR_DirectionBased::Save(archive);
}

bool KR_MoveFX::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadInt(motionKind.value);
    if (version >= 2)
        ReadSetting(archive, backAmount);
    const bool loaded = KR_DirectionBased::Load(archive, archive.ReadBaseBlockHeader());
    // Waits for the direction record, which supplies the amount copied here.
    if (version < 2)
        backAmount = amount;
    if (version < 3)
        motionKind.value += 3;
    return loaded;
}

void KR_MoveFX::Step(float time)
{
    KR_DirectionBased::Step(time);
    const float a = amount.cached;
    const float b = backAmount.cached;
    const int kind = motionKind.value;
    float m = 0.0f;
    if (kind == 0)
        m = a;
    else if (kind == 1 || kind < 0)
        m = -a;
    else
        m = PeriodicValue(kind) * (a + b) * 0.5f + (a - b) * 0.5f;
    const float v = Visibility();
    // Visibility scales the shift, so a fully faded layer leaves the picture in place.
    shift = D3DXVECTOR2(-(direction.x * m * v), -(direction.y * m * v));
}

void KR_MoveFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    params.SetFloat2("Direction", shift.x, shift.y);
    DrawPicture(params, renderer);
}

KR_WaterfallFX::KR_WaterfallFX()
{
    amount.SetScale(0.004f, 0.0f);
    speed.SetScale(0.02f, 0.0f);
}

void KR_WaterfallFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_WaterfallFX", 1);
    archive->WriteUInt(translucency.value);
    archive->WriteUInt(layers.value);
    archive->WriteUInt(noiseAmplitude.value);
    archive->WriteUInt(spareAmount.value);
    archive->WriteUInt(threshold.value);
    WriteUsedImageLink(archive, noiseImage);
    archive->WriteInt(static_cast<int>(colour.value));
    archive->WriteInt(hidden.value);
    KR_DirectionBased::Save(archive);
}

bool KR_WaterfallFX::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, translucency);
    archive->ReadUInt(layers.value);
    ReadSetting(archive, noiseAmplitude);
    ReadSetting(archive, spareAmount);
    ReadSetting(archive, threshold);
    ReadImageFileLink(archive, noiseImage);
    int stamp = 0;
    archive->ReadInt(stamp);
    colour.value = static_cast<unsigned long>(static_cast<unsigned int>(stamp));
    archive->ReadInt(hidden.value);
    return KR_DirectionBased::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_WaterfallFX::Prepare(IDirect3DTexture9* mask)
{
    // Fixes the number of waves until the next Prepare; a later change of layers has no effect
    // before that. Waves start with zero shift and translucency until Step fills them.
    waves.assign(LayerCount(), WaveState());
    noiseTexture = CurrentFrameTexture(noiseImage);
    PrepareWithGrid(mask);
}

void KR_WaterfallFX::Step(float time)
{
    KR_DirectionBased::Step(time);
    const float total = speed.total;
    const float n = static_cast<float>(waves.size());
    const float a = amount.cached;
    const float t = translucency.cached;
    for (std::size_t i = 0; i < waves.size(); ++i) {
        // Spreads the waves evenly over one cycle. With 4 waves and a clock of 2.5, wave 1 has d
        // 2.75 and f 0.75. Without waves the loop is skipped, so n is never a divisor of 0.
        const float d = total + static_cast<float>(i) / n;
        const float f = d - std::trunc(d);
        // The translucency factor rises from 0 to 1 at mid-cycle and falls back, so a wave jumps
        // to its start while the factor is near 0. At f 0.75 it is 0.5.
        waves[i] = WaveState{-(direction.x * f * a), -(direction.y * f * a), (1.0f - std::fabs(2.0f * f - 1.0f)) * t};
    }
    const float s = scale.cached;
    // Runs at a tenth of the clock and is divided by the scale, as bump_scale is in Draw.
    noiseShift = D3DXVECTOR2(-SafeRatio(direction.x * 0.1f * total, s), -SafeRatio(direction.y * 0.1f * total, s));
}

void KR_WaterfallFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    params.SetTexture("Mask", maskTexture.Get());
    params.SetTexture("Background", renderer.GetComposedTexture());
    // A hidden layer still sends its mask and background but draws nothing.
    if (hidden.value != 0)
        return;
    if (noiseAmplitude.value > 0) {
        const float s = scale.cached;
        params.SetTexture("NoiseMap", noiseTexture.Get());
        params.SetTechnique("Noise");
        params.SetFloat2("noise_shift", noiseShift.x, noiseShift.y);
        // The aspect factor keeps the noise from stretching with the picture: aspect 1.5 and scale
        // 0.5 give (3, 2).
        params.SetFloat2("bump_scale", SafeRatio(PictureAspect(renderer), s), SafeRatio(1.0f, s));
        params.SetFloat("noise_amplitude", noiseAmplitude.cached);
        renderer.DrawIndexedTextured(grid, params.Effect());
    }
    if (waves.empty())
        return;
    params.SetTechnique("ColorWaves");
    const D3DXVECTOR3 base = ColourVector(colour.value);
    params.SetFloats("base_color", &base.x, 3);
    // Parameter names are matched as text with the effect, so their spelling here must stay as it
    // is.
    params.SetFloat("treshold", threshold.cached);
    // Each wave needs its own draw, as shift and translucency change in between; that can reach
    // 256 draws a frame.
    for (const WaveState& wave : waves) {
        params.SetFloat2("shift", wave.shiftX, wave.shiftY);
        params.SetFloat("transluency", wave.translucency);
        renderer.DrawIndexedTextured(grid, params.Effect());
    }
}
