/*
 * Passes the composed slide through an underwater effect: Update steps the effect, and DrawBorders
 * feeds it the composed picture before the base draws the borders. In the record the effect's
 * block comes before the base's.
 */
#include "effects/lights/FakeUndervater.h"

#include "archive/KR_IOF_Archive.h"

void FakeUndervater::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"FakeUndervater", 2);
    effect.Save(archive);
    KR_2D_Light::Save(archive);
}

bool FakeUndervater::Load(KR_IOF_Archive& archive, int version)
{
    if (version == 1) {
        unsigned int speed = 0;
        archive->ReadUInt(speed);
        effect.speed.SetValue(speed);
        // The older record's speed counts half: a stored 50 becomes 25.
        effect.speed.SetValue(effect.speed.value >> 1);
    } else {
        const int effectVersion = archive.ReadBaseBlockHeader();
        // Read into a temporary, so a failed archive leaves the current effect as it was.
        KR_UnderwaterFX read;
        read.Load(archive, effectVersion);
        if (!archive.Failed())
            TakeSettings(read);
    }
    return KR_2D_Light::Load(archive, archive.ReadBaseBlockHeader());
}

void FakeUndervater::TakeSettings(const KR_UnderwaterFX& read)
{
    effect.Assign(read);
    effect.amplitude = read.amplitude;
    effect.wavelength = read.wavelength;
}

void FakeUndervater::CreateDeviceResources()
{
    KR_2D_Light::CreateDeviceResources();
    effect.Prepare(nullptr);
}

void FakeUndervater::ReleaseDeviceResources()
{
    // The compiled effect keeps a reference to its texture, which is dropped before the base
    // releases its resources.
    if (ID3DXEffect* compiled = effect.effect.Get())
        compiled->SetTexture("Background", nullptr);
    KR_2D_Light::ReleaseDeviceResources();
}

void FakeUndervater::Update(float time)
{
    KR_2D_Light::Update(time);
    effect.Step(time);
}

void FakeUndervater::DrawBorders()
{
    if (effect.CanDraw()) {
        TakeComposedPicture();
        effect.DrawFrame(*this);
    } else {
        FinishOffscreen(); // without its effect the slide shows as it is
    }
    KR_2D_Light::DrawBorders();
}
