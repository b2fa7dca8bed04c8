// The generator layers of the airbrush family, the rays, the plant and the animated font on the device.
#include "GeneratorDeviceFixture.h"

#include "effects/generator/KR_AirBrush.h"
#include "effects/generator/KR_AnimatedFont.h"
#include "effects/generator/KR_Bling.h"
#include "effects/generator/KR_Plant.h"
#include "effects/generator/KR_RadialRays.h"

#include <utility>

namespace
{
using namespace gentest;

// A custom airbrush of one point 4 picture pixels wide at (4, 4), in red 0x80.
void SetUpBrush(KR_CustomAirBrush& brush, const ResourceKey& picture, const KR_HLSLEffectFile& effect, int blend)
{
    brush.brushPicture.key = picture;
    brush.effectLink = effect;
    brush.size.value = 4;
    // Stored colours have red in the low byte while pixels are read back as 0xRRGGBB, so 0x000080
    // is dark red and shows up as 0x800000 where the brush replaces the picture.
    brush.colour1.colour.value = 0x000080;
    brush.blend.value = blend;
    brush.AddPoint(D3DXVECTOR3(4.0f, 4.0f, 0.0f), 0, 0, 0, 0);
}

// Screen and colour dodge need to read what lies below the layer, so these two vote for the
// composed picture; normal and sum do without it. The vote and the drawing must agree, which is
// why Frame has to return 0 in both passes.
TEST_F(GeneratorDeviceTest, MaskedPassComposesByTheBlendModeThroughAReset)
{
    // In red, brush 0x80 meets picture 0x40. Normal keeps 0x80; screen gives 128 + 64 - 128 x 64 /
    // 255 = 160, or 0xA0; dodge gives 64 / (1 - 128 / 255), about 0x80; sum gives 0xC0. The brush
    // has no green or blue, so the modes other than normal leave those at 0x40.
    const struct {
        int blend;
        const char* name;
        std::uint32_t expected;
        int votes;
    } cases[] = {
        {0, "normal", 0x800000, 0},
        {1, "screen", 0xA04040, 1},
        {2, "colour dodge", 0x804040, 1},
        {3, "sum", 0xC04040, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layers.clear();
        KR_CustomAirBrush brush;
        SetUpBrush(brush, kWhite, kLayersFx, c.blend);
        KR_ParticlesObj& object = Add(brush);
        EXPECT_EQ(object.NeedsComposedPicture(), c.votes);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                ResetSlide();
            EXPECT_EQ(Frame(0.05f), 0) << "every vote for the composed picture was used";
            const testsupport::CpuImage image = Image();
            EXPECT_PIXEL_NEAR(image, ScreenX(4.0f), ScreenY(4.0f), c.expected, 10) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(12.0f), ScreenY(6.0f), kGrey, 6) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, ScreenX(1.0f), ScreenY(1.0f), kGrey, 6) << "pass " << pass;
        }
    }
}

// An airbrush whose effect is not in the project falls back to plain drawing. Blend mode 1 votes
// when the effect is there, so the 0 shows that the vote depends on the effect, and the centre
// reads the brush's own 0x800000 instead of the screened 0xA04040.
TEST_F(GeneratorDeviceTest, WithoutItsEffectALayerDrawsStraightAndAsksForNoComposedPicture)
{
    KR_CustomAirBrush brush;
    SetUpBrush(brush, kWhite, KR_HLSLEffectFile(ResourceKey(L"C:\\effects\\missing.fxo", 9)), 1);
    KR_ParticlesObj& object = Add(brush);
    EXPECT_EQ(object.NeedsComposedPicture(), 0);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_PIXEL_NEAR(image, ScreenX(4.0f), ScreenY(4.0f), 0x800000, 8) << "the fixed pipeline, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(12.0f), ScreenY(6.0f), kGrey, 6) << "not a white frame, pass " << pass;
    });

    layers.clear();
    KR_CustomAirBrush pictureless;
    // This time the effect is stored but no picture is filed under the key. Colour dodge would
    // otherwise vote, and a vote from a layer that draws nothing would go unused.
    SetUpBrush(pictureless, ResourceKey(L"C:\\pictures\\missing.png", 5), kLayersFx, 2);
    EXPECT_EQ(Add(pictureless).NeedsComposedPicture(), 0) << "no picture, nothing to draw";
    Frame();
    EXPECT_PIXEL_NEAR(Image(), ScreenX(4.0f), ScreenY(4.0f), kGrey, 6);
}

// The two-layer generators lock both layers or neither: a layer left locked would never draw again.
TEST_F(GeneratorDeviceTest, TwoLayersLockTogetherOrNotAtAll)
{
    KR_CustomAirBrush brush;
    SetUpBrush(brush, kWhite, kLayersFx, 0);
    KR_ParticlesObj& object = Add(brush);
    // Three layers exist but only 0 and 1 get room for a quad. Index 2 is therefore valid yet
    // cannot lock, and index 7 lies outside the count: the two ways a lock fails below.
    object.SetLayerCount(3);
    object.SetLayerQuadCount(0, 1);
    object.SetLayerQuadCount(1, 1);   // layer 2 holds no buffer and does not lock
    ASSERT_TRUE(object.LockLayers(0, 1));
    EXPECT_NE(object.Layer(0)->lockedVertices, nullptr);
    EXPECT_NE(object.Layer(1)->lockedVertices, nullptr);
    object.UnlockLayer(1);
    object.UnlockLayer(0);
    // The order in a pair matters: with (0, 2) and (0, 7) layer 0 can lock first and must be
    // undone when its partner fails, while with (2, 0) the failure can come before layer 0 is
    // touched.
    for (const auto& pair : {std::pair(0, 2), std::pair(2, 0), std::pair(0, 7)}) {
        SCOPED_TRACE(testing::Message() << pair.first << " and " << pair.second);
        EXPECT_FALSE(object.LockLayers(pair.first, pair.second));
        EXPECT_EQ(object.Layer(0)->lockedVertices, nullptr) << "the layer that locked is unlocked again";
    }
}

// Each image gets a layer of its own at the same point, image 1 over image 0. Both quads span 6 to
// 10 across, so green at the centre means image 1 took colour1 and was drawn last; image 0 on top
// would read as red.
TEST_F(GeneratorDeviceTest, BlingJoinsItsTwoImagesInTheirColours)
{
    KR_Bling bling;
    bling.images = {KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite2)};
    bling.effectLink = kLayersFx;
    bling.size.value = 4;
    // The scale normally follows a cycle of growing and shrinking. A smallest scale of 100 holds
    // it at 1, so the pixel checks do not depend on where in the cycle a frame falls.
    bling.smallestScale.SetValue(100);   // always full size
    bling.growTime.SetValue(100);
    bling.shrinkTime.SetValue(100);
    bling.colour1.colour.value = 0x00FF00;   // image 1, on top
    bling.colour2.colour.value = 0x0000FF;   // image 0
    bling.AddPoint(D3DXVECTOR3(8.0f, 4.0f, 0.0f), 1.0f, 0.0f, 0.0f, 0.0f);
    KR_ParticlesObj& object = Add(bling);
    ASSERT_EQ(object.LayerCount(), 2);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_EQ(object.LayerQuadCount(0), 1);
        EXPECT_PIXEL_NEAR(image, ScreenX(8.0f), ScreenY(4.0f), 0x00FF00, 8) << "pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(2.0f), ScreenY(4.0f), kGrey, 6) << "pass " << pass;
    });

    layers.clear();
    // Bling needs both images. Screen mode would otherwise vote, but a layer that is skipped must
    // not ask for a composed picture it will not use.
    KR_Bling single(bling);
    single.images.pop_back();
    single.blend.value = 1;
    EXPECT_EQ(Add(single).NeedsComposedPicture(), 0) << "without image 1 the layer is skipped";
    Frame(0.1f);
    EXPECT_PIXEL_NEAR(Image(), ScreenX(8.0f), ScreenY(4.0f), kGrey, 6);
}

// Two generators share a frame without touching: the star sits around x = 4 and the aurora around
// x = 12. With red in the low byte, 0x0000FF reads back as red and 0xFF0000 as blue.
TEST_F(GeneratorDeviceTest, StarsAndAuroraDrawTheirPoints)
{
    KR_TwinklingStars stars;
    stars.images = {KR_ImageFileLink(kWhite)};
    stars.effectLink = kLayersFx;
    stars.size.value = 2;
    stars.colour1.colour.value = 0x0000FF;
    stars.AddPoint(D3DXVECTOR3(4.0f, 4.0f, 0.0f), 1.0f, 0.0f, 0.0f, 0.0f);
    stars.points[0].channels[ChannelAlpha] = 1.0f;
    Add(stars);
    KR_Aurora aurora;
    aurora.images = {KR_ImageFileLink(kWhite)};
    aurora.effectLink = kLayersFx;
    aurora.size.value = 2;
    aurora.height.value = 4;
    aurora.colour1.colour.value = 0xFF0000;
    aurora.AddPoint(D3DXVECTOR3(12.0f, 4.0f, 0.0f), 1.0f, 1.0f, 0.0f, 0.0f);
    Add(aurora);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_PIXEL_NEAR(image, ScreenX(4.0f), ScreenY(4.0f), 0xFF0000, 8) << "the star, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(12.0f), ScreenY(5.5f), 0x0000FF, 8) << "the aurora, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(12.0f), ScreenY(1.25f), kGrey, 6) << "above the band, pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(8.0f), ScreenY(4.0f), kGrey, 6) << "between them, pass " << pass;
    });
}

// The rays step by 360 / 4 = 90 degrees and go right, down, left and up, because y grows
// downwards. The probes lie 2.5 from the origin, inside the length of 4, while (10.5, 1.5) is on
// the diagonal, clear of strips that reach 1 to either side.
TEST_F(GeneratorDeviceTest, FourRaysLeaveTheOriginAQuarterTurnApart)
{
    KR_RadialRays rays;
    rays.images = {KR_ImageFileLink(kWhite)};
    rays.effectLink = kLayersFx;
    rays.origin.value = D3DXVECTOR3(8.0f, 4.0f, 0.0f);
    rays.length.value = 4;
    rays.width.value = 2;
    rays.count.value = 4;
    rays.rayClock.SetValue(0);   // no turning
    KR_ParticlesObj& object = Add(rays);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        for (const D3DXVECTOR2& p : {D3DXVECTOR2(10.5f, 4.0f), D3DXVECTOR2(8.0f, 6.5f), D3DXVECTOR2(5.5f, 4.0f),
                                     D3DXVECTOR2(8.0f, 1.5f)})
            EXPECT_PIXEL_NEAR(image, ScreenX(p.x), ScreenY(p.y), 0xFFFFFF, 10) << p.x << ", " << p.y << " pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(10.5f), ScreenY(1.5f), kGrey, 6) << "between the rays, pass " << pass;
    });

    // The same fan in design pixels: strips towards (300, 200), (200, 300), (100, 200) and (200, 100), in order.
    layers.clear();
    KR_RadialRays big(rays);
    big.origin.value = D3DXVECTOR3(200.0f, 200.0f, 0.0f);
    big.length.value = 100;
    big.width.value = 10;
    KR_ParticlesObj& fan = Add(big);
    std::vector<FloatRect> bounds;
    // Bounds are read without drawing a frame. Ray 0 runs from (200, 200) to (300, 200) with half
    // its width of 10 on each side: x 200, y 195, 100 wide, 10 high. Ray 2 points left, so its
    // rectangle starts at 200 - 100.
    fan.GetBounds(bounds);
    const FloatRect expected[] = {{200, 195, 100, 10}, {195, 200, 10, 100}, {100, 195, 100, 10}, {195, 100, 10, 100}};
    ASSERT_EQ(bounds.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(bounds[i].x, expected[i].x, 1e-3f) << "ray " << i;
        EXPECT_NEAR(bounds[i].y, expected[i].y, 1e-3f) << "ray " << i;
        EXPECT_NEAR(bounds[i].w, expected[i].w, 1e-3f) << "ray " << i;
        EXPECT_NEAR(bounds[i].h, expected[i].h, 1e-3f) << "ray " << i;
    }

    // Visibility mode 0, smallest fade 100 (h = 0), visibility 0.5: half as long and half as wide.
    big.timing.timeScaling.value = 0;
    big.smallestFade.SetValue(100);
    KR_ParticlesObj& faded = Add(big);
    faded.description->timing.Current()->visibility = 0.5f;
    static_cast<KR_RadialRays*>(faded.generator)->BuildRays();
    bounds.clear();
    faded.GetBounds(bounds);
    ASSERT_EQ(bounds.size(), 4u);
    EXPECT_NEAR(bounds[0].w, 50.0f, 1e-3f);
    EXPECT_NEAR(bounds[0].h, 5.0f, 1e-3f);
}

// With jitter on, builds from one seed must give the same rays, or they would flicker from frame
// to frame. The std::rand call between the two builds moves the program's own sequence on, so
// equal results have to come from seed 42. Floats are compared exactly because the same arithmetic
// is repeated.
TEST_F(GeneratorDeviceTest, JitteredRaysRepeatEveryFrameAndKeepTheirLength)
{
    KR_RadialRays rays;
    rays.images = {KR_ImageFileLink(kWhite)};
    rays.effectLink = kLayersFx;
    rays.origin.value = D3DXVECTOR3(200.0f, 200.0f, 0.0f);
    rays.length.value = 100;
    rays.width.value = 10;
    rays.count.value = 6;
    rays.random.value = 1;
    rays.seed.value = 42;
    rays.lengthSpread.SetValue(50);
    KR_ParticlesObj& object = Add(rays);
    auto& generator = static_cast<KR_RadialRays&>(*object.generator);
    std::vector<FloatRect> first, second;
    generator.BuildRays();
    object.GetBounds(first);
    std::rand();
    generator.BuildRays();
    object.GetBounds(second);
    ASSERT_EQ(first.size(), 6u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].w, second[i].w);
    }

    // Without spread (g = 1) every ray keeps its full length at exactly the step.
    generator.lengthSpread.SetValue(0);
    generator.count.value = 4;
    generator.BuildRays();
    std::vector<FloatRect> even;
    object.GetBounds(even);
    ASSERT_EQ(even.size(), 4u);
    // Rays 0, 1 and 2 point right, down and left, so their length shows as a width, a height and a
    // left edge at 200 - 100 = 100. Jitter in angle or length would move these.
    EXPECT_NEAR(even[0].w, 100.0f, 1e-3f);
    EXPECT_NEAR(even[1].h, 100.0f, 1e-3f);
    EXPECT_NEAR(even[2].x, 100.0f, 1e-3f);
}

// Unlike the airbrush, which falls back to the fixed pipeline, a plant without its effect draws
// nothing. The 4 x 4 rectangle about (4, 4) spans 2 to 6, which leaves x = 9 clear even of some
// sway.
TEST_F(GeneratorDeviceTest, PlantSwaysThroughMainWithTheFadeInColor)
{
    KR_Plant plant;
    plant.images = {KR_ImageFileLink(kWhite)};
    plant.effectLink = kPlantFx;
    plant.colour1.colour.value = 0x00FF00;
    plant.rect.SetRect(4.0f, 4.0f, D3DXVECTOR3(4.0f, 4.0f, 0.0f));
    KR_ParticlesObj& object = Add(plant);
    EXPECT_EQ(object.LayerQuadCount(0), 1);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_PIXEL_NEAR(image, ScreenX(4.0f), ScreenY(4.0f), 0x00FF00, 8) << "pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(9.0f), ScreenY(4.0f), kGrey, 6) << "pass " << pass;
    });

    // Visibility mode 1 fades through "color": half the layer's green over the grey.
    plant.timing.timeScaling.value = 1;
    layers.clear();
    KR_ParticlesObj& fading = Add(plant);
    // At visibility 0.5 green and grey mix evenly: red and blue become 0x40 / 2 = 0x20, and green
    // becomes (255 + 64) / 2 = 159, or 0x9F.
    fading.description->timing.Current()->visibility = 0.5f;
    Frame(0.1f);
    EXPECT_PIXEL_NEAR(Image(), ScreenX(4.0f), ScreenY(4.0f), 0x209F20, 10);

    layers.clear();
    KR_Plant noEffect(plant);
    noEffect.effectLink = KR_HLSLEffectFile(ResourceKey(L"C:\\effects\\missing.fxo", 9));
    Add(noEffect);
    Frame(0.1f);
    EXPECT_PIXEL_NEAR(Image(), ScreenX(4.0f), ScreenY(4.0f), kGrey, 6) << "nothing without an effect";
}

// A position is the top-left corner of its letter: the 2 x 2 glyph at (2, 2) reaches (4, 4) and is
// probed at (3, 3). Three positions with two glyph pictures give two quads, so x = 13 stays grey.
TEST_F(GeneratorDeviceTest, AnimatedFontDrawsItsGlyphsAtTheirLettersAndAnimatesThem)
{
    const ResourceKey still(L"common_res.dll", 300), animated(L"common_res.dll", 301);
    testsupport::FilePicture(device(), *document, still, 2, 2, {testsupport::Texels(0xFFFF0000u, 2, 2)});
    testsupport::FilePicture(device(), *document, animated, 2, 2,
                             {testsupport::Texels(0xFFFF0000u, 2, 2), testsupport::Texels(0xFF00FF00u, 2, 2),
                              testsupport::Texels(0xFF0000FFu, 2, 2)},
                             testsupport::Filed::AsPicture, {0.1f, 0.1f, 0.1f});
    KR_AnimatedFont font;
    font.effectLink = kGlyphFx;
    font.glyphPictures = {KR_ImageFileLink(still), KR_ImageFileLink(animated)};
    for (float x : {2.0f, 8.0f, 12.0f})   // a third position without a glyph is ignored
        font.live.emplace_back(D3DXVECTOR3(x, 2.0f, 0.0f));
    font.fontClock.SetValue(100);
    font.scale.SetValue(100);
    KR_ParticlesObj& object = Add(font);
    EXPECT_EQ(object.LayerQuadCount(0), 2);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_PIXEL_NEAR(image, ScreenX(3.0f), ScreenY(3.0f), 0xFF0000, 8) << "pass " << pass;
        EXPECT_PIXEL_NEAR(image, ScreenX(13.0f), ScreenY(3.0f), kGrey, 6) << "pass " << pass;
    });
    // Three frames 0.1 s apart at speed 1: the second letter moves on when more than 0.1 s has passed.
    Frame(0.2f);   // 0.2 s of font time since the first frame
    EXPECT_PIXEL_NEAR(Image(), ScreenX(9.0f), ScreenY(3.0f), 0x00FF00, 8);
    // The letter changed on the frame at 0.2, and 0.25 is only 0.05 s later. The frame at 0.31
    // comes 0.11 s after the change, past the 0.1 s delay, and shows the third picture.
    Frame(0.25f);
    EXPECT_PIXEL_NEAR(Image(), ScreenX(9.0f), ScreenY(3.0f), 0x00FF00, 8) << "not before its delay has passed";
    Frame(0.31f);
    EXPECT_PIXEL_NEAR(Image(), ScreenX(9.0f), ScreenY(3.0f), 0x0000FF, 8);
    EXPECT_PIXEL_NEAR(Image(), ScreenX(3.0f), ScreenY(3.0f), 0xFF0000, 8) << "one frame never changes";

    // Scale 50 about the origin (0, 0): half size, half as far.
    layers.clear();
    KR_AnimatedFont half(font);
    half.scale.SetValue(50);
    Add(half);
    Frame(0.4f);
    // The first letter now spans 1 to 2 on both axes and the second starts at x = 4, so (3, 3),
    // red at full scale, is bare picture.
    EXPECT_PIXEL_NEAR(Image(), ScreenX(1.5f), ScreenY(1.5f), 0xFF0000, 8);
    EXPECT_PIXEL_NEAR(Image(), ScreenX(3.0f), ScreenY(3.0f), kGrey, 6);
}

TEST_F(GeneratorDeviceTest, SteadyFramesAllocateNothing)
{
    KR_TwinklingStars stars;
    KR_Aurora aurora;
    KR_RadialRays rays;
    KR_Bling bling;
    for (KR_AirBrush* brush : {static_cast<KR_AirBrush*>(&stars), static_cast<KR_AirBrush*>(&aurora),
                               static_cast<KR_AirBrush*>(&bling)}) {
        brush->images = {KR_ImageFileLink(kWhite), KR_ImageFileLink(kWhite2)};
        brush->effectLink = kLayersFx;
        brush->size.value = 2;
        for (int i = 0; i < 20; ++i)
            brush->AddPoint(D3DXVECTOR3(static_cast<float>(i % 16), 4.0f, 0.0f), 1.0f, 1.0f, 0.0f,
                            static_cast<float>(i));
    }
    // Times of 0.1 s each make a bling cycle 0.2 s long, four of the 0.05 s steps used here, so
    // points come to the end of their cycle within a few frames.
    bling.growTime.SetValue(10);
    bling.shrinkTime.SetValue(10);
    rays.images = {KR_ImageFileLink(kWhite)};
    rays.effectLink = kLayersFx;
    rays.count.value = 12;
    rays.length.value = 5;
    rays.width.value = 1;
    rays.random.value = 1;
    rays.blend.value = 1;
    for (KR_ParticleGenerator* g : {static_cast<KR_ParticleGenerator*>(&stars),
                                    static_cast<KR_ParticleGenerator*>(&aurora),
                                    static_cast<KR_ParticleGenerator*>(&bling),
                                    static_cast<KR_ParticleGenerator*>(&rays)})
        Add(*g);
    // These two frames may still allocate. The measured ones carry on from them, at 0.15 s for i =
    // 0, so time keeps running forwards.
    Frame(0.05f);
    Frame(0.1f);
    testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { Frame(0.05f * static_cast<float>(3 + i)); }, 0, 57);
}
} // namespace
