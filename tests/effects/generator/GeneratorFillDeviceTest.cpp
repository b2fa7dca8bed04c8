// A generator layer at the most sprites a record keeps, each of a huge size (a damaged project), draws within its
// fill budget on the real device: the pixels its drawing writes, counted by the device with an occlusion query, are
// the budget's worth of sprites.
#include "GeneratorDeviceFixture.h"

#include "effects/generator/KR_BrownAnimation.h"
#include "render/FillBudget.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
constexpr DWORD kTargetPixels = 128 * 96;
constexpr DWORD kBudgetPixels = static_cast<DWORD>(FillBudget::kFrames) * kTargetPixels;

class GeneratorFillDeviceTest : public gentest::GeneratorDeviceTest {
protected:
    void SetUp() override
    {
        GeneratorDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        StoreEffect(kAnimationFx, L"effects\\generator_animation.fxo");
    }

    const KR_HLSLEffectFile kAnimationFx{ResourceKey(L"C:\\effects\\generator_animation.fxo", 5)};
};
} // namespace

// Wandering sprites over the picture, each covering the whole target: one draws the target, the most (their count
// read as huge) draw 64 targets.
TEST_F(GeneratorFillDeviceTest, WanderingSpritesOfTheMostAndAHugeSizeDrawTheirBudget)
{
    for (unsigned int count : {1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        layers.clear();
        std::srand(1);
        KR_BrownAnimation brown;
        brown.images = {KR_ImageFileLink(kWhite)};
        brown.effectLink = kAnimationFx;
        brown.region.SetRect(16.0f, 8.0f, D3DXVECTOR3(8.0f, 4.0f, 0.0f));
        brown.spriteCount.value = count;
        brown.spriteSize.SetValue(8355711); // of the 2 x 2 picture
        KR_ParticlesObj& object = Add(brown);
        object.Update(0.05f);
        object.Update(0.1f);
        const DWORD samples = LayerSamples();
        if (count == 1) {
            EXPECT_EQ(samples, kTargetPixels) << "one sprite covers the target";
            continue;
        }
        ASSERT_EQ(object.LayerQuadCount(0), KR_ParticlesObj::kMaxLayerQuads) << "the most sprites a layer holds";
        EXPECT_EQ(samples, kBudgetPixels) << "64 sprites";
    }
}
