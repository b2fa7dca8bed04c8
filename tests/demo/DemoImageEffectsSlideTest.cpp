// The image effects' demo slides as the player loads them: the lagoon through water, waves and a pulsing light, dusk
// with the flame light's fire, its heat shimmer and a camp fire, and night falling over the lagoon's running rings.
#include "tools/DemoProjectFixture.h"

#include "effects/image/KR_DayToNight.h"
#include "effects/image/KR_FireFX.h"
#include "effects/image/KR_LightFX.h"
#include "effects/image/KR_Sarnik.h"
#include "effects/image/KR_WaterFX.h"
#include "effects/image/KR_WavesFX.h"
#include "effects/lights/KR_FlameLight.h"

namespace demotest {
namespace {

class DemoImageEffectsSlideTest : public DemoProjectTest {
};

// The lagoon (4:3, between bars at the sides) moves under the water and the waves; every effect is there.
TEST_F(DemoImageEffectsSlideTest, TheLagoonPlaysUnderWaterWavesAndALight)
{
    Prepare();
    const CpuImage a = GoToSlide(L"Water", 3.0f);
    KR_SlideContainer* slide = show->CurrentSlide();
    ASSERT_EQ(slide->layers.size(), 3u);
    const char* const kinds[] = {"light", "waves", "water"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* brush = dynamic_cast<KR_BrushObj*>(slide->layers[i].Get());
        ASSERT_NE(brush, nullptr) << kinds[i];
        EXPECT_NE(brush->fx->effect, nullptr) << kinds[i] << ": its effect is stored in the project";
    }
    auto* water = dynamic_cast<KR_WaterFX*>(static_cast<KR_BrushObj&>(*slide->layers[2]).fx);
    ASSERT_NE(water, nullptr);
    EXPECT_NE(water->bumpTexture, nullptr) << "the bump map 89 is stored in the project";

    EXPECT_TRUE(AllBlack(a, 0, 0, 50, kHeight));
    EXPECT_GT(ChangedShare(a, WithoutLayers(), 60, 10, 580, 390), 0.3) << "the effects change the picture";
    const CpuImage b = FrameAt(now + 0.5f);
    EXPECT_GT(MeanDifference(a, b, 60, 10, 580, 390), 0.5) << "the water stood still";
}

// Dusk (16:9, between bars above and below): flames rise from the bottom, the camp fire burns in the valley, and
// the heat shimmers over the slide.
TEST_F(DemoImageEffectsSlideTest, DuskBurnsUnderTheFlameLight)
{
    Prepare();
    const CpuImage a = GoToSlide(L"Flames", 3.0f);
    KR_SlideContainer* slide = show->CurrentSlide();
    auto* flames = dynamic_cast<KR_FlameLight*>(slide->root.Get());
    ASSERT_NE(flames, nullptr);
    ASSERT_NE(flames->fire->effect, nullptr);
    EXPECT_EQ(flames->heatOn.value, 1) << "the heat effect 63 is stored in the project";
    ASSERT_EQ(slide->layers.size(), 1u);

    EXPECT_TRUE(AllBlack(a, 0, 0, kWidth, 18));
    // Without the flames and the camp fire: the picture's lower half is darker.
    flames->fireOn.value = 0;
    const CpuImage bare = WithoutLayers();
    flames->fireOn.value = 1;
    int brighter = 0, samples = 0;
    for (int y = 250; y < 375; y += 3)
        for (int x = 0; x < kWidth; x += 3, ++samples)
            brighter += Brightest(a.At(x, y)) > Brightest(bare.At(x, y)) + 20;
    EXPECT_GT(brighter, samples / 5) << "no flames at the bottom";
    EXPECT_LT(ChangedShare(a, bare, 0, 30, kWidth, 80), 0.5) << "the sky stays (but shimmers)";
    const CpuImage b = FrameAt(now + 0.3f);
    EXPECT_GT(MeanDifference(a, b, 0, 250, kWidth, 375), 1.0) << "the flames stood still";
}

// Mean red, green and blue of the rectangle.
D3DXVECTOR3 MeanColour(const CpuImage& image, int left, int top, int right, int bottom)
{
    D3DXVECTOR3 sum(0, 0, 0);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const std::uint32_t c = image.At(x, y);
            sum += D3DXVECTOR3(static_cast<float>((c >> 16) & 0xFF), static_cast<float>((c >> 8) & 0xFF),
                               static_cast<float>(c & 0xFF));
        }
    return sum / static_cast<float>((right - left) * (bottom - top));
}

// Night falls over the lagoon while its rings run: two seconds in the picture is still near its colours, after the
// night's seven seconds it is darker and blue, and the rings move it from frame to frame.
TEST_F(DemoImageEffectsSlideTest, NightFallsOverTheLagoonsRunningRings)
{
    Prepare();
    const CpuImage early = GoToSlide(L"Nightfall", 2.0f);
    KR_SlideContainer* slide = show->CurrentSlide();
    ASSERT_EQ(slide->layers.size(), 2u);
    for (KR_SafePtr<KR_ABObj>& layer : slide->layers) {
        auto* brush = dynamic_cast<KR_BrushObj*>(layer.Get());
        ASSERT_NE(brush, nullptr);
        EXPECT_NE(brush->fx->effect, nullptr) << "its effect is stored in the project";
    }
    EXPECT_NE(dynamic_cast<KR_DayToNight*>(static_cast<KR_BrushObj&>(*slide->layers[0]).fx), nullptr);
    EXPECT_NE(dynamic_cast<KR_SarnikRadial*>(static_cast<KR_BrushObj&>(*slide->layers[1]).fx), nullptr);
    const CpuImage earlyDay = WithoutLayers();
    const CpuImage late = FrameAt(now + 7.0f);
    const CpuImage lateDay = WithoutLayers();

    const auto brightness = [](const D3DXVECTOR3& c) { return c.x + c.y + c.z; };
    const D3DXVECTOR3 e = MeanColour(early, 220, 120, 420, 280), ed = MeanColour(earlyDay, 220, 120, 420, 280);
    const D3DXVECTOR3 l = MeanColour(late, 220, 120, 420, 280), ld = MeanColour(lateDay, 220, 120, 420, 280);
    EXPECT_GT(brightness(e), 0.7f * brightness(ed)) << "early on, still near day";
    EXPECT_LT(brightness(l), 0.6f * brightness(ld)) << "night has fallen";
    EXPECT_GE(ld.y, ld.z) << "the lagoon by day is green-blue";
    EXPECT_GT(l.z, l.y + 10.0f) << "by night blue";
    EXPECT_GT(MeanDifference(late, FrameAt(now + 0.5f), 60, 10, 580, 390), 0.2) << "the rings stood still";
}

} // namespace
} // namespace demotest
