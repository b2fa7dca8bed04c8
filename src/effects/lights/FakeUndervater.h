#pragma once
// The underwater light: a scene renderer that always draws the slide off-screen and then shows the composed
// picture, background and layers, through its embedded underwater effect.
#include "effects/image/KR_WaterFX.h"
#include "effects/lights/ScreenPassLight.h"

class FakeUndervater : public ScreenPassLight
{
public:
    FakeUndervater() = default;

    // "FakeUndervater" (version 2): the whole underwater record, then the renderer's own.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 holds only the effect's speed, which plays at half its value; later versions the underwater
    // record, whose settings are taken only when it reads.
    bool Load(KR_IOF_Archive& archive, int version);

    // The base's resources, then the effect from the current document.
    void CreateDeviceResources() override;
    // The camera, then the effect's clock with the slide time.
    void Update(float time) override;
    // The base's release; the effect lets go of the composed picture it was given, a default-pool texture.
    void ReleaseDeviceResources() override;
    bool NeedsOffscreen() override { return true; }
    // The composed picture through the effect (left as the layers drew it when the effect did not load), then
    // the borders.
    void DrawBorders() override;

    KR_UnderwaterFX effect;

private:
    // Takes the settings of an underwater record read on its own.
    void TakeSettings(const KR_UnderwaterFX& read);
};
