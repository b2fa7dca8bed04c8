// Rain on glass on the device: a drop seen through in the glow pass over the composed picture, turning the view
// beyond it about, and rain falling on the pane through a device reset.
#include "effects/particle/ParticleEffectDeviceFixture.h"

#include "effects/particle/KR_RainOnGlass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using particletest::ParticleEffectDeviceTest;

namespace {

const ResourceKey kRainEffect{L"Demo\\rain_on_glass.fx", 1};
const ResourceKey kSky{L"C:\\pictures\\red over blue.png", 21};
const ResourceKey kDrop{L"C:\\pictures\\drop.png", 22};

class RainOnGlassDeviceTest : public ParticleEffectDeviceTest {
protected:
    void SetUp() override
    {
        ParticleEffectDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        // A 64 x 32 picture, red above its middle and blue below: two screen pixels per design pixel.
        std::vector<D3DCOLOR> rows(32);
        for (int y = 0; y < 32; ++y)
            rows[y] = y < 16 ? 0xFFFF0000 : 0xFF0000FF;
        testsupport::FilePicture(device(), *document, kSky, 64, 32, {testsupport::Texels(1, 32, rows)},
                                 testsupport::Filed::AsPictureAndFrames);
        light->image.key = kSky;
        light->OnPictureChanged();
        // A drop: no highlight, its coverage a dome.
        constexpr int kSide = 32;
        std::vector<D3DCOLOR> dome(kSide * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float u = (x + 0.5f) / kSide * 2 - 1, v = (y + 0.5f) / kSide * 2 - 1;
                const float a = std::max(0.0f, 1 - (u * u + v * v));
                dome[y * kSide + x] = static_cast<D3DCOLOR>(a * 255.0f + 0.5f) << 24;
            }
        testsupport::FilePicture(device(), *document, kDrop, kSide, kSide, {testsupport::Texels(kSide, kSide, dome)},
                                 testsupport::Filed::AsPictureAndFrames);
        FileEffect(kRainEffect, L"effects\\rain_on_glass.fxo");
    }
    // Rain over the whole picture, in glow mode 2 through the rain effect, with drops of 12 design pixels.
    void Describe(KR_RainOnGlass& rain)
    {
        ParticleEffectDeviceTest::Describe(rain.settings, kDrop, 12);
        rain.settings.effectLink.key = kRainEffect;
        rain.settings.glowMode.value = 2;
        rain.settings.glowBlurAmount.value = 0;
        rain.settings.glowBlurPasses.value = 0;
        rain.settings.glowColour.value = 0xFFFFFF;
        rain.settings.glowBrightness.SetValue(200);  // gain 4
        MediaQuad& q = rain.emitter.geometry.region;
        q.corners[0].value = D3DXVECTOR3(0, 0, 0);
        q.corners[1].value = D3DXVECTOR3(0, 32, 0);
        q.corners[2].value = D3DXVECTOR3(64, 0, 0);
        q.corners[3].value = D3DXVECTOR3(64, 32, 0);
        rain.direction.SetValue(270);
        timing.value = 0;
    }
    ZEL_SmartTiming timing;
};

// Rain that composes before its glow's source and blur passes: the glow pass runs whole after the composition.
class BlurAfterComposing : public ZEL_ParticleSystemMech {
public:
    using ZEL_ParticleSystemMech::ZEL_ParticleSystemMech;
    void DrawLayer(KR_ABRender& light, int& count) override
    {
        if (controller->NeedsComposedPicture())
            light.ComposeLayer(count, false);
        controller->settings.Draw(*this, 0, light);
    }
};

} // namespace

TEST_F(RainOnGlassDeviceTest, TheGlowIsBlurredBeforeTheCompositionWithTheSameFrame)
{
    KR_RainOnGlass description;
    Describe(description);
    description.emitter.counter.rate.SetValue(200);
    description.settings.glowBlurPasses.value = 1;
    const auto frame = [&](bool blurFirst) {
        layers.clear();
        std::srand(1);
        ZEL_ParticleSystemMech* mech = blurFirst ? Add(description)
                                                 : static_cast<ZEL_ParticleSystemMech*>(
                                                       layers.emplace_back(new BlurAfterComposing(description.Clone()))
                                                           .Get());
        mech->Update(0.05f);
        mech->Update(0.1f);
        EXPECT_GT(mech->counts[0], 5u);
        Frame();
        EXPECT_EQ(composedLeft, 0) << "every vote was spent";
        return Image();
    };
    const testsupport::CpuImage reference = frame(false);
    const testsupport::CpuImage image = frame(true);
    const int differing = testsupport::DifferingPixels(reference, image, 0, 0, image.width, image.height, 0);
    EXPECT_EQ(differing, 0);
    int seenThrough = 0;
    for (int y = 16; y < 80; ++y)
        for (int x = 0; x < 128; ++x)
            seenThrough += testsupport::ColorDistance(image.At(x, y), y < 48 ? 0xFF0000 : 0x0000FF) > 16;
    EXPECT_GT(seenThrough, 50) << "the drops show";
    if (HasFailure()) {
        testsupport::SaveFailureImage(reference, "reference");
        testsupport::SaveFailureImage(image, "blur-first");
    }
}

TEST_F(RainOnGlassDeviceTest, ADropShowsThePictureBeyondItTurnedAbout)
{
    // The drop's radius is 6 / 64 of the picture's width: its view turns about at a lens strength of its square.
    document->effects[kRainEffect]->SetFloat("LensStrength", 0.0088f);
    KR_RainOnGlass description;
    Describe(description);
    description.emitter.counter.rate.SetValue(0);
    ZEL_ParticleSystemMech* mech = Add(description);
    ASSERT_EQ(mech->NeedsComposedPicture(), 1) << "the drops look through the composed picture";
    auto* rain = static_cast<KR_RainOnGlass*>(mech->controller);
    // One drop standing on the middle, drawn one pixel along (0, 1) and (-1, 0) from its position: at (32, 16).
    ParticleRef& drop = rain->particles.AddNew(D3DXVECTOR3(33, 15, 0));
    drop->flags = DropLarge;
    drop->atlasCell[0] = drop->atlasCell[1] = 1.0f;
    drop->colour = 0xFFFFFF;
    mech->Update(0.1f);
    ASSERT_EQ(mech->counts[0], 1u);
    Frame();
    const testsupport::CpuImage image = Image();
    // Screen (64, 48) is the picture's middle; the drop spans 12 screen pixels about it.
    const std::uint32_t aboveInDrop = image.At(64, 48 - 5);
    const std::uint32_t belowInDrop = image.At(64, 48 + 5);
    // Where the picture is pure red the drop shows blue from below, where it is pure blue red from above (the
    // drop's highlightless picture only dims).
    EXPECT_GT(Channel(aboveInDrop, 0), 0x40) << "blue above the middle: " << std::hex << aboveInDrop;
    EXPECT_GT(Channel(belowInDrop, 16), 0x40) << "red below it: " << std::hex << belowInDrop;
    EXPECT_PIXEL_NEAR(image, 64, 48 - 16, 0xFF0000, 8) << "the picture beside the drop";
    EXPECT_PIXEL_NEAR(image, 64, 48 + 16, 0x0000FF, 8);
    EXPECT_PIXEL_NEAR(image, 30, 30, 0xFF0000, 8);
    if (HasFailure())
        testsupport::SaveFailureImage(image);
}

TEST_F(RainOnGlassDeviceTest, RainFallsOnThePaneThroughADeviceReset)
{
    KR_RainOnGlass description;
    Describe(description);
    description.emitter.counter.rate.SetValue(200);  // 40 drops a second
    description.gravity.SetValue(40);
    ZEL_ParticleSystemMech* mech = Add(description);
    auto* rain = static_cast<KR_RainOnGlass*>(mech->controller);
    EXPECT_GT(rain->particles.size(), 5u) << "pre-warmed for 15 s";
    auto changed = [&](const char* when) {
        float t = 0.0f;
        for (int i = 0; i < 3; ++i)
            mech->Update(t += 0.05f);
        Frame();
        const testsupport::CpuImage image = Image();
        int touched = 0;
        for (int y = 16; y < 80; ++y)
            for (int x = 0; x < 128; ++x) {
                const std::uint32_t expected = y < 48 ? 0xFF0000 : 0x0000FF;
                touched += testsupport::ColorDistance(image.At(x, y), expected) > 24;
            }
        EXPECT_GT(touched, 100) << when << ": drops on the picture";
        EXPECT_LT(touched, 128 * 64 * 9 / 10) << when << ": the picture between them";
        if (HasFailure())
            testsupport::SaveFailureImage(image);
    };
    changed("before the reset");
    ResetSlide();
    changed("after the reset");
    EXPECT_TRUE(rain->settings.CanDrawGlow()) << "the glow targets are made again";
}
