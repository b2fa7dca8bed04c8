/*
 * Turns the stored settings of three picture effects into shader values and leaves the drawing
 * itself to the base class. Prepare has to come first, because it fetches the effect, the grid
 * and, for two of them, the bump picture that CanDraw asks for. Step then moves the clocks, and
 * Draw reads their totals and the cached settings. Each Load reads the fields in the order its
 * Save wrote them, with the base record last, so the two must change together.
 */
#include "effects/image/KR_DayToNight.h"

#include "archive/document/DesignFrame.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"

#include <cmath>

namespace
{
constexpr float kHalfPi = 1.5707964f;
}

void KR_DayToNight::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_DayToNight", 1);
    // The colour is unsigned but stored as a signed int; Load casts it back, so its bits return
    // unchanged.
    archive->WriteInt(static_cast<int>(multiplyColour.value));
    WriteSmartColorHSB(archive, softLightColour);
    archive->WriteUInt(desaturation.value);
    KR_FX_Constructor::Save(archive);
}

bool KR_DayToNight::Load(KR_IOF_Archive& archive, int version)
{
    int stored = 0;
    archive->ReadInt(stored);
    multiplyColour.value = static_cast<unsigned int>(stored);
    ReadSmartColorHSB(archive, softLightColour);
    ReadSetting(archive, desaturation);
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_DayToNight::Draw(EffectParams& params, KR_ABRender& renderer)
{
    SetCommonParameters(params, renderer);
    const D3DXVECTOR3 mul = ColourVector(multiplyColour.value);
    params.SetFloat4("mul_color", mul.x, mul.y, mul.z, 1.0f);
    const SmartColorHSB& soft = softLightColour;
    params.SetFloat4("soft_light_color", soft.red, soft.green, soft.blue, soft.valid);
    // The sine makes the fade rise quickly and settle gently: visibility 0.5 already gives about
    // 0.71, while 0 and 1 keep their values.
    params.SetFloat("Fade", std::sin(Visibility() * kHalfPi));
    params.SetFloat("Disaturate", desaturation.cached);
    DrawByMode(params, renderer);
}

void KR_HeatDistortion::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_HeatDistortion", 1);
    archive->WriteUInt(heatSpeed.value);
    archive->WriteUInt(strength.value);
    archive->WriteUInt(bumpScale.value);
    KR_FX_Constructor::Save(archive);
}

bool KR_HeatDistortion::Load(KR_IOF_Archive& archive, int version)
{
    ReadSetting(archive, heatSpeed);
    ReadSetting(archive, strength);
    ReadSetting(archive, bumpScale);
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_HeatDistortion::Prepare(IDirect3DTexture9* mask)
{
    PrepareWithGrid(mask);
    bumpTexture = CurrentFrameTexture(KR_ImageFileLink(KR_FileLink3(62, kCommonResources).key));
}

void KR_HeatDistortion::Step(float time)
{
    KR_FX_Constructor::Step(time);
    // A second clock beside the base's speed; Draw scrolls the bump picture by this one's total.
    heatSpeed.Advance(time);
}

void KR_HeatDistortion::Draw(EffectParams& params, KR_ABRender& renderer)
{
    SetCommonParameters(params, renderer);
    params.SetFloat("stenght", strength.cached * 0.05f);
    const float t = heatSpeed.total;
    params.SetFloat2("Offset", t, -t);
    const float b = bumpScale.cached;
    // The second scale is multiplied by height over width, so the bump pattern keeps its
    // proportions on a wide picture: at 1920 x 1080 a scale of 1 gives (1, 0.5625). A width of 0
    // uses the ratio 1.
    params.SetFloat2("bump_scale", b,
                     b * SafeRatio(static_cast<float>(renderer.GetPictureHeight()),
                                   static_cast<float>(renderer.GetPictureWidth()), 1.0f));
    params.SetTexture("Bumpmap", bumpTexture.Get());
    DrawByMode(params, renderer);
}

KR_BumpFX::KR_BumpFX() = default;

void KR_BumpFX::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_BumpFX", 1);
    archive->WriteInt(strengthMode.value);
    archive->WriteInt(animation.value);
    archive->WriteUInt(strength.value);
    WriteUsedImageLink(archive, bumpImage);
    archive->WriteUInt(elevation.value);
    archive->WriteUInt(azimuth.value);
    archive->WriteUInt(animationSpeed.value);
    KR_FX_Constructor::Save(archive);
}

bool KR_BumpFX::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadInt(strengthMode.value);
    archive->ReadInt(animation.value);
    ReadSetting(archive, strength);
    ReadImageFileLink(archive, bumpImage);
    // Both angles go through SetValue instead of straight into value, because Draw works with the
    // radians kept beside it.
    unsigned int degrees = 0;
    archive->ReadUInt(degrees);
    elevation.SetValue(degrees);
    archive->ReadUInt(degrees);
    azimuth.SetValue(degrees);
    ReadSetting(archive, animationSpeed);
    return KR_FX_Constructor::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_BumpFX::Prepare(IDirect3DTexture9* mask)
{
    PrepareWithGrid(mask);
    // Cleared first, so frames from an earlier preparation don't survive when there is no
    // document.
    bumpFrames = TextureFrames();
    if (KR_DocResManager* document = CurrentDocument())
        bumpFrames = document->GetImageFrames(bumpImage, 4);
    BuildBumpQuad();
}

void KR_BumpFX::BuildBumpQuad()
{
    BuildQuad();
    const DesignFrame& design = GetDesignFrame();
    const float w = static_cast<float>(design.designWidth);
    const float h = static_cast<float>(design.designHeight);
    const D3DXVECTOR3& c0 = region.corners[0].value;
    const D3DXVECTOR3& c2 = region.corners[2].value;
    const D3DXVECTOR3& c3 = region.corners[3].value;
    // Origin and inverse size of the region in texture space, so that (u - u0) times the scale
    // runs from 0 to 1 across it. With a design width of 1000, edges at 250 and 750 give u0 = 0.25
    // and a scale of 1 / 0.5 = 2.
    const float u0 = SafeRatio(c0.x, w), v0 = SafeRatio(c0.y, h);
    // A region without width or height scales the bump picture by 1.
    bumpTexScale = D3DXVECTOR4(u0, v0, SafeRatio(1.0f, SafeRatio(c2.x, w) - u0, 1.0f),
                               SafeRatio(1.0f, SafeRatio(c3.y, h) - v0, 1.0f));
}

void KR_BumpFX::Step(float time)
{
    KR_FX_Constructor::Step(time);
    animationSpeed.Advance(time);
}

float KR_BumpFX::AnimationValue() const
{
    if (animation.value <= 0)
        return Visibility();
    // Adding 1 skips the kinds for which PeriodicValue returns 0: animation 1 is the triangle
    // wave, 2 the sine. The motion follows the base's speed, not animationSpeed. An unknown kind
    // yields half the visibility.
    return (PeriodicValue(animation.value + 1) + 1.0f) * 0.5f * Visibility();
}

void KR_BumpFX::Draw(EffectParams& params, KR_ABRender& renderer)
{
    params.SetTexture("Background", renderer.GetComposedTexture());
    const float e = elevation.radians;
    const float a = azimuth.radians;
    // A unit vector from the two angles: elevation 45 and azimuth 0 give (-0.71, 0, 0.71). The
    // ambient value is what z lacks to 1, here about 0.29.
    params.SetFloat3("LightDir", -std::cos(a) * std::cos(e), -std::sin(a) * std::cos(e), std::sin(e));
    params.SetFloat("AmbientLight", 1.0f - std::sin(e));
    params.SetFloat2("BumpStep", SafeRatio(1.0f, static_cast<float>(bumpFrames.imageWidth)),
                     SafeRatio(1.0f, static_cast<float>(bumpFrames.imageHeight)));
    params.SetFloats("BumpTexScale", &bumpTexScale.x, 4);
    const float k = AnimationValue();
    const float s = strength.cached;
    // Mode 0 lets the animation scale the strength itself; mode 1 keeps the full strength and
    // passes 1 - k beside it; other modes ignore the animation.
    if (strengthMode.value == 0)
        params.SetFloat2("Animator", s * k, 0.0f);
    else if (strengthMode.value == 1)
        params.SetFloat2("Animator", s, 1.0f - k);
    else
        params.SetFloat2("Animator", s, 0.0f);
    if (IDirect3DTexture9* texture = bumpFrames.CurrentTexture())
        params.SetTexture("Bumpmap1", texture);
    DrawByMode(params, renderer);
}
