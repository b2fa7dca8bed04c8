/*
 * Steps an animated picture by its frame delays and draws the current frame on one rectangle.
 * Update advances the clock and moves the index held in image 0's record, and Render then draws
 * that image with the tint and fade. The index and the time of the last switch live in the picture
 * record, not in the generator's settings.
 */
#include "effects/generator/KR_StaticAnimation.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"

void StepPictureFrames(PictureTextures& picture, float t, bool reverse)
{
    // Without this the elapsed time would be negative after the clock went back, and the picture
    // would stand still until the clock caught up.
    if (t < picture.lastSwitch)
        picture.lastSwitch = t;
    const std::size_t n = picture.delays.size();
    if (n == 0)
        return;
    // An index past the end would read outside the delays just below.
    if (picture.current >= n)
        picture.current = 0;
    // The comparison is strict: with a delay of 0.5 and a switch at 2.0, time 2.5 still keeps the
    // frame and 2.75 changes it.
    if (!(picture.delays[picture.current] < t - picture.lastSwitch))
        return;
    // The next wait starts at t, so the overshoot is dropped; long gaps between updates slow the
    // animation rather than skip frames.
    picture.lastSwitch = t;
    if (!reverse)
        picture.current = static_cast<std::uint32_t>((picture.current + 1) % n);
    else
        picture.current = picture.current == 0 ? static_cast<std::uint32_t>(n - 1) : picture.current - 1;
}

KR_StaticAnimation::KR_StaticAnimation()
{
    effectLink = KR_HLSLEffectFile(ResourceKey(kGeneratorResources, 116));
}

void KR_StaticAnimation::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_StaticAnimation", 1);
    archive->WriteUInt(frameClock.value);
    archive->WriteInt(reverse.value);
    KR_SingleRectGN::Save(archive);
}

bool KR_StaticAnimation::Load(KR_IOF_Archive& archive, int)
{
    ReadSetting(archive, frameClock);
    archive->ReadInt(reverse.value);
    return KR_SingleRectGN::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_StaticAnimation::Update(float time, KR_ParticlesObj&)
{
    frameClock.Advance(time);
    if (!textures.empty())
        StepPictureFrames(textures.front(), frameClock.total, reverse.value != 0);
}

void KR_StaticAnimation::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    KR_SpriteArrayT<DX_V::PCT>* layer = runtime.Layer(0);
    if (!effect || !layer || !HasPictures())
        return;
    ID3DXEffect* fx = effect.Get();
    fx->SetTechnique("Blend_Normal");
    fx->SetTexture("Texture", ImageTexture(0));
    const unsigned long c = colour1.colour.value;
    // Red sits in the lowest byte, so 0x000080FF becomes red 1, green about 0.5 and blue 0.
    const float colour[4] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                             static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                             Visibility() * static_cast<float>(colour1.Alpha()) / 255.0f};
    fx->SetFloatArray("Color", colour, 4);
    renderer.DrawIndexedRange(*layer, fx, 0, runtime.DrawnQuads(0));
}
