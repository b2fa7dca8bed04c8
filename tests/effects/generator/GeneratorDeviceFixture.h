#pragma once
// The generator layers on a real device: a 16 x 8 grey picture fitted into a 128 x 96 target (one picture pixel is
// 8 x 8 screen pixels, the picture starting 16 rows down), each layer drawn through the compiled effects of
// tests/fixtures/effects as a project stores them, read back, and again after a device reset.
#include "support/AllocationCounter.h"
#include "support/LayerSlideFixture.h"

#include "archive/document/KR_DocResManager.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "effects/generator/KR_ParticleGenerator.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace gentest
{
inline constexpr std::uint32_t kGrey = 0x404040;

inline int ScreenX(float x)
{
    return static_cast<int>(x * 8.0f);
}
inline int ScreenY(float y)
{
    return 16 + static_cast<int>(y * 8.0f);
}

class GeneratorDeviceTest : public testsupport::LayerSlideDeviceTest
{
protected:
    void SetUp() override
    {
        LayerSlideDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        testsupport::FilePicture(device(), *document, kPicture, 16, 8,
                                 {testsupport::Texels(0xFF000000u | kGrey, 16, 8)});
        testsupport::FilePicture(device(), *document, kWhite, 2, 2, {testsupport::Texels(0xFFFFFFFFu, 2, 2)});
        testsupport::FilePicture(device(), *document, kWhite2, 2, 2, {testsupport::Texels(0xFFFFFFFFu, 2, 2)});
        StoreEffect(kLayersFx, L"effects\\generator_layers.fxo");
        StoreEffect(kPlantFx, L"effects\\generator_plant.fxo");
        StoreEffect(kGlyphFx, L"effects\\generator_glyphs.fxo");
        StoreEffect(kGlowFx, L"effects\\generator_glow.fxo");
        StartLight(kPicture);
    }

    KR_ParticlesObj& Add(KR_ParticleGenerator& description)
    {
        return static_cast<KR_ParticlesObj&>(AddLayer(description));
    }

    // The check on a frame, then again on a frame after a device reset.
    void CheckThroughReset(const std::function<void(const testsupport::CpuImage&, int pass)>& check)
    {
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                ResetSlide();
            Frame(0.05f * static_cast<float>(pass + 1));
            check(Image(), pass);
        }
    }

    const ResourceKey kPicture{L"C:\\pictures\\grey.png", 11};
    const ResourceKey kWhite{L"C:\\pictures\\white.png", 12};
    const ResourceKey kWhite2{L"C:\\pictures\\white2.png", 13};
    const KR_HLSLEffectFile kLayersFx{ResourceKey(L"C:\\effects\\generator_layers.fxo", 1)};
    const KR_HLSLEffectFile kPlantFx{ResourceKey(L"C:\\effects\\generator_plant.fxo", 2)};
    const KR_HLSLEffectFile kGlyphFx{ResourceKey(L"C:\\effects\\generator_glyphs.fxo", 3)};
    const KR_HLSLEffectFile kGlowFx{ResourceKey(L"C:\\effects\\generator_glow.fxo", 4)};
};
} // namespace gentest
