/*
 * Computes a pulse from the inherited clock and turns it, with intensity and visibility, into the
 * strength of a light over the picture. KR_LightFX sends that strength as one multiplier and
 * leaves the rest to DrawPicture. KR_LightFX_II puts it in the alpha of a colour and picks its own
 * technique by blend mode. Both share PulseValue but number their pulse modes differently.
 */
#include "effects/image/KR_LightFX.h"

#include "archive/KR_IOF_Archive.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"
#include "render/Noise.h"

#include <cmath>

namespace
{
enum class PulseKind { Sine, Blink, Noise, Constant };

float PulseValue(PulseKind kind, float total)
{
    // The sine is moved from -1..1 to 0..1, so a clock at 0 starts at 0.5. A cycle takes about
    // 31.4 units of the clock.
    const float sine = (std::sin(WrapRadians(0.2f * total)) + 1.0f) * 0.5f;
    switch (kind) {
    case PulseKind::Sine:
        return sine;
    case PulseKind::Blink:
        // Lit for half of each cycle; exactly 0.5 counts as dark, so a clock at 0 starts dark.
        return sine > 0.5f ? 1.0f : 0.0f;
    case PulseKind::Noise:
        return static_cast<float>((PerlinNoise1D(2, static_cast<double>(total) * 10.0, 75.0, 0.5) + 1.0) * 0.5);
    default:
        return 1.0f;
    }
}

// Indexed by the stored blend mode, so reordering the entries would change how saved records look.
const char* const kBlendTechniques[] = {"Blend_Normal", "Blend_Screen", "Blend_ColorDodge", "Linear_Dodge",
                                        "Blend_Sum"};
}

KR_LightFX::KR_LightFX()
{
    effectLink = KR_HLSLEffectFile(76, kCommonResources);
    speed.SetValue(40);
    timing.flags |= 1;
    trailingValue = 1;
}

void KR_LightFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_LightFX", 1);
    archive->WriteUInt(intensity.value);
    archive->WriteInt(pulseMode.value);
    KR_FX_Constructor::Save(archive);
}

bool KR_LightFX::Load(KR_IOF_Archive& archive, int version)
{
    unsigned int stored = 0;
    archive->ReadUInt(stored);
    // Set through SetValue because Draw uses the cached factor, not the stored number.
    intensity.SetValue(stored);
    archive->ReadInt(pulseMode.value);
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

float KR_LightFX::Pulse() const
{
    const int mode = pulseMode.value;
    const PulseKind kind = mode <= 0 ? PulseKind::Sine : mode == 1 ? PulseKind::Blink : PulseKind::Noise;
    return PulseValue(kind, speed.total);
}

void KR_LightFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    // Intensity 40 is 0.4, so full visibility and a pulse of 0.5 send 0.2.
    params.SetFloat("multiplier", Visibility() * intensity.cached * Pulse());
    DrawPicture(params, renderer);
}

void KR_LightFX_II::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_LightFX_II", 2);
    archive->WriteUInt(intensity.value);
    archive->WriteInt(pulseMode.value);
    archive->WriteInt(blendMode.value);
    archive->WriteInt(static_cast<int>(colour.value));
    KR_FX_Constructor::Save(archive);
}

bool KR_LightFX_II::Load(KR_IOF_Archive& archive, int version)
{
    unsigned int stored = 0;
    archive->ReadUInt(stored);
    intensity.SetValue(stored);
    archive->ReadInt(pulseMode.value);
    archive->ReadInt(blendMode.value);
    int stamp = 0;
    archive->ReadInt(stamp);
    colour.value = static_cast<unsigned long>(static_cast<unsigned int>(stamp));
    const bool loaded = KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
    // Done after the base record, whose effect link would otherwise overwrite this one. Blend mode
    // 3 moves from "Linear_Dodge" to "Blend_Sum".
    if (version < 2) {
        effectLink = KR_HLSLEffectFile(190, kCommonResources);
        if (blendMode.value == 3)
            blendMode.value = 4;
    }
    return loaded;
}

float KR_LightFX_II::Pulse() const
{
    // Numbered one higher than in KR_LightFX: 1 is sine here but blink there, and 0 holds the
    // light steady.
    const int mode = pulseMode.value;
    const PulseKind kind = mode == 1   ? PulseKind::Sine
                           : mode == 2 ? PulseKind::Blink
                           : mode == 3 ? PulseKind::Noise
                                       : PulseKind::Constant;
    return PulseValue(kind, speed.total);
}

void KR_LightFX_II::Draw(EffectParams& params, KR_ABRender& renderer)
{
    const float a = Visibility() * Pulse();
    const unsigned long c = colour.value;
    // Red is the low byte: 0x0000FF gives (1, 0, 0).
    params.SetFloat4("BlendColor", static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                     static_cast<float>((c >> 16) & 0xFF) / 255.0f, intensity.cached * a);
    params.SetTexture("Mask", maskTexture.Get());
    params.SetTexture("Background", renderer.GetComposedTexture());
    const int mode = blendMode.value;
    // A stored mode outside 0 to 4 leaves the technique unchanged.
    if (mode >= 0 && mode < static_cast<int>(sizeof(kBlendTechniques) / sizeof(kBlendTechniques[0])))
        params.SetTechnique(kBlendTechniques[mode]);
    renderer.DrawTextured(renderer.GetPictureQuad(), params.Effect());
}
