/*
 * Stores, loads and draws one textured rectangle whose swaying is done by the effect. The clock
 * advanced in Update supplies the phase, and Render passes it on with the scaled settings, so no
 * vertices are rewritten here as the picture moves.
 */
#include "effects/generator/KR_Plant.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"

void KR_Plant::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_Plant", 1);
    archive->WriteUInt(swayClock.value);
    archive->WriteUInt(frequency.value);
    archive->WriteUInt(wMagnitude.value);
    archive->WriteUInt(bMagnitude.value);
    KR_SingleRectGN::Save(archive);
}

bool KR_Plant::Load(KR_IOF_Archive& archive, int)
{
    // The fields carry no tags, so the reads must keep Save's order; a swapped pair would load
    // each value into the other setting.
    ReadSetting(archive, swayClock);
    ReadSetting(archive, frequency);
    ReadSetting(archive, wMagnitude);
    ReadSetting(archive, bMagnitude);
    return KR_SingleRectGN::Load(archive, archive.ReadBaseBlockHeader());
}

float KR_Plant::FadeAlpha() const
{
    return VisibilityMode() == 1 ? Visibility() : 1.0f;
}

void KR_Plant::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    KR_SpriteArrayT<DX_V::PCT>* layer = runtime.Layer(0);
    if (!effect || !layer || !HasPictures())
        return;
    ID3DXEffect* fx = effect.Get();
    fx->SetTechnique("Main");
    fx->SetTexture("Texture", ImageTexture(0));
    // The accumulated total goes in rather than the last step, so the phase runs on smoothly from
    // frame to frame.
    fx->SetFloat("Time", swayClock.total);
    fx->SetFloat("Frequency", frequency.cached);
    fx->SetFloat("WMagnitude", wMagnitude.cached);
    fx->SetFloat("BMagnitude", bMagnitude.cached);
    const float colour[4] = {1.0f, 1.0f, 1.0f, FadeAlpha()};
    fx->SetFloatArray("color", colour, 4);
    renderer.DrawIndexedRange(*layer, fx, 0, runtime.DrawnQuads(0));
}
