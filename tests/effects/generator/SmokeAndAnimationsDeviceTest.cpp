// Smoke, the explosion and the sprite animations on a real device (GeneratorDeviceFixture.h), over a 400 x 300
// grey picture (one design pixel is 0.32 screen pixels), each read back and again after a device reset; and their
// steady frames, which allocate nothing.
#include "GeneratorDeviceFixture.h"

#include "effects/generator/KR_BrownAnimation.h"
#include "effects/generator/KR_ExplosionConstructor.h"
#include "effects/generator/KR_PathAnimtion.h"
#include "effects/generator/KR_Smoke.h"
#include "effects/generator/KR_StaticAnimation.h"
#include "scene/KR_FXObj.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using gentest::kGrey;

// Turns a design coordinate into the screen pixel that holds it, cutting off the fraction: 245
// gives 78.4 and so pixel 78.
int X(float x)
{
    return static_cast<int>(x * 0.32f);
}
int Y(float y)
{
    return static_cast<int>(y * 0.32f);
}

// Files the pictures and effects that the layers link to, on top of what the base fixture
// prepares. A layer finds them by resource key, so the keys in the settings and those filed in
// SetUp must agree.
class SpriteGeneratorDeviceTest : public gentest::GeneratorDeviceTest
{
protected:
    void SetUp() override
    {
        GeneratorDeviceTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function. Without this check
        // the lines below would go on to use a device that may not be there.
        if (HasFatalFailure())
            return;
        testsupport::FilePicture(device(), *document, kBig, 400, 300,
                                 {testsupport::Texels(0xFF000000u | kGrey, 400, 300)});
        testsupport::FilePicture(device(), *document, kNoise, 2, 2, {testsupport::Texels(0xFF808080u, 2, 2)});
        // Three frames of one plain colour each, red, green and blue, shown for 0.1 s apiece, so
        // that one pixel tells which frame is drawn.
        testsupport::FilePicture(device(), *document, kFrames, 2, 2,
                                 {testsupport::Texels(0xFFFF0000u, 2, 2), testsupport::Texels(0xFF00FF00u, 2, 2),
                                  testsupport::Texels(0xFF0000FFu, 2, 2)},
                                 testsupport::Filed::AsPicture, {0.1f, 0.1f, 0.1f});
        StoreEffect(kAnimationFx, L"effects\\generator_animation.fxo");
        StoreEffect(kExplosionFx, L"effects\\generator_explosion.fxo");
        StartLight(kBig);
    }

    // A red plume rising from (200, 250): puffs of 2 s, ten a second, 60 pixels, no wind.
    static void SetUpSmoke(KR_Smoke& smoke, const KR_HLSLEffectFile& effect)
    {
        smoke.images = {KR_ImageFileLink(ResourceKey(L"C:\\pictures\\white.png", 12))};
        smoke.effectLink = effect;
        smoke.origin.value = D3DXVECTOR3(200.0f, 250.0f, 0.0f);
        // A unit of life is 0.04 s here: 50 gives the 2 s named above, and the 5 used in a later
        // test gives 0.2 s.
        smoke.originLife.SetValue(50);
        smoke.originRate.value = 10;
        smoke.originSize.value = 60;
        smoke.direction.SetValue(90);
        smoke.originClock.SetValue(50);
        smoke.wind.SetValue(50);
        // The settings keep red in the low byte, while the pixel checks have it in the high one;
        // 0x0000FF here is therefore expected as 0xFF0000 on the screen.
        smoke.colour1.colour.value = 0x0000FF;
    }

    // A red explosion of 100 pixels at (200, 150) with a white gradient and an even grey noise.
    static void SetUpExplosion(KR_ExplosionConstructor& explosion)
    {
        // The keys are spelled out because a static function cannot reach the fixture's key
        // members. They must equal kExplosionFx and kNoise, so a change has to be made in both
        // places.
        explosion.effectLink = KR_HLSLEffectFile(ResourceKey(L"C:\\effects\\generator_explosion.fxo", 5));
        explosion.picture = KR_ImageFileLink(ResourceKey(L"C:\\pictures\\white.png", 12));
        explosion.secondPicture = KR_ImageFileLink(ResourceKey(L"C:\\pictures\\noise.png", 21));
        explosion.centre.SetValue(D3DXVECTOR3(200.0f, 150.0f, 0.0f));
        explosion.spriteSize.SetValue(100);
        explosion.colour.SetValue(0x0000FF);
    }

    const ResourceKey kBig{L"C:\\pictures\\big.png", 20};
    const ResourceKey kNoise{L"C:\\pictures\\noise.png", 21};
    const ResourceKey kFrames{L"C:\\pictures\\frames.gif", 22};
    const KR_HLSLEffectFile kAnimationFx{ResourceKey(L"C:\\effects\\generator_animation.fxo", 4)};
    const KR_HLSLEffectFile kExplosionFx{ResourceKey(L"C:\\effects\\generator_explosion.fxo", 5)};
};

TEST_F(SpriteGeneratorDeviceTest, ANewEffectStartsWithItsFirstTechnique)
{
    // No layer has drawn with the effect yet, so the technique found here is the one it was given
    // when it was loaded.
    SafeRelease<ID3DXEffect> effect = document->GetEffect(kAnimationFx);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechniqueByName("Common"));
    EXPECT_NE(effect->GetCurrentTechnique(), effect->GetTechniqueByName("Blend_Normal"));
}

TEST_F(SpriteGeneratorDeviceTest, SmokeRisesOverThePictureThroughAReset)
{
    std::srand(1);
    KR_Smoke smoke;
    SetUpSmoke(smoke, kAnimationFx);
    KR_ParticlesObj& object = Add(smoke);
    // The layer works on its own copy of the generator. The puffs are found there, and the local
    // smoke object shows none of them.
    const auto& clone = static_cast<const KR_Smoke&>(*object.generator);
    // Ten puffs a second living 2 s make a full plume of about 20; 18 leaves room for those at the
    // edges of their life.
    EXPECT_GE(clone.origins.size(), 18u) << "pre-run to a full plume";
    EXPECT_EQ(object.NeedsComposedPicture(), 0);
    // The lambda runs once for each pass, before and after the device reset, and must hold both
    // times. The quad count is compared with the live puffs and not with a fixed number.
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_EQ(object.LayerQuadCount(0), static_cast<int>(clone.origins.size()));
        EXPECT_PIXEL_NEAR(image, X(200.0f), Y(150.0f), 0xFF0000, 24) << "the plume, pass " << pass;
        EXPECT_PIXEL_NEAR(image, X(200.0f), Y(200.0f), 0xFF0000, 24) << "the plume, pass " << pass;
        EXPECT_PIXEL_NEAR(image, X(60.0f), Y(150.0f), kGrey, 6) << "beside it, pass " << pass;
        EXPECT_PIXEL_NEAR(image, X(340.0f), Y(280.0f), kGrey, 6) << "beside it, pass " << pass;
    });

    // Without an effect the puffs are drawn by the fixed pipeline, modulated by their colour.
    layers.clear();
    // The same seed as above, so that the plain plume is built from the same random numbers as the
    // one with an effect.
    std::srand(1);
    KR_Smoke plain;
    SetUpSmoke(plain, KR_HLSLEffectFile(ResourceKey(L"C:\\effects\\missing.fxo", 9)));
    Add(plain);
    Frame(0.05f);
    EXPECT_PIXEL_NEAR(Image(), X(200.0f), Y(150.0f), 0xFF0000, 24);
}

TEST_F(SpriteGeneratorDeviceTest, SmokeWithoutPuffsDrawsNothing)
{
    KR_Smoke smoke;
    SetUpSmoke(smoke, kAnimationFx);
    smoke.originLife.SetValue(5);   // 0.2 s
    KR_ParticlesObj& object = Add(smoke);
    auto& clone = static_cast<KR_Smoke&>(*object.generator);
    Frame(0.05f);
    // Quads must exist first, or the 0 expected at the end would prove nothing.
    ASSERT_GT(object.LayerQuadCount(0), 0);
    // Emission is stopped in the layer's copy, since that is the one being drawn. The frames then
    // run to 0.45 s, 0.4 s after the first one and twice the life of a puff.
    clone.originRate.value = 0;
    for (int i = 2; i < 10; ++i)
        Frame(0.05f * static_cast<float>(i));
    EXPECT_TRUE(clone.origins.empty());
    EXPECT_EQ(object.LayerQuadCount(0), 0) << "no quads of the last puffs left";
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, X(200.0f), Y(240.0f), kGrey, 6);
    EXPECT_PIXEL_NEAR(image, X(200.0f), Y(230.0f), kGrey, 6);
}

TEST_F(SpriteGeneratorDeviceTest, ExplosionBurnsOverThePictureThroughAReset)
{
    KR_ExplosionConstructor explosion;
    SetUpExplosion(explosion);
    // The explosion is held by a KR_FXObj and not by a particle object, so its copy is reached
    // through fx.
    auto& object = static_cast<KR_FXObj&>(AddLayer(explosion));
    auto& clone = static_cast<KR_ExplosionConstructor&>(*object.fx);
    ASSERT_TRUE(clone.effect);
    EXPECT_TRUE(clone.gradientTexture);
    EXPECT_TRUE(clone.noiseTexture);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        // The radius is 50 pixels. The point at 220 lies 20 out, where 1 - 20 / 50 = 0.6 of the
        // red is left, 0x99 of 0xFF. The one at 245 is nine tenths of the way to the rim, and 300
        // lies well outside.
        EXPECT_PIXEL_NEAR(image, X(200.0f), Y(150.0f), 0xFF0000, 16) << "its hot centre, pass " << pass;
        EXPECT_PIXEL_NEAR(image, X(220.0f), Y(150.0f), 0x990000, 20) << "cooling outwards, pass " << pass;
        EXPECT_PIXEL_NEAR(image, X(245.0f), Y(150.0f), kGrey, 8) << "transparent at the rim, pass " << pass;
        EXPECT_PIXEL_NEAR(image, X(300.0f), Y(150.0f), kGrey, 6) << "outside, pass " << pass;
    });

    // Hidden, it has no size and draws nothing.
    clone.timing.Current()->state = TimelineHidden;
    Frame(0.2f);
    EXPECT_EQ(object.sprites[0].halfWidth, 0.0f);
    EXPECT_PIXEL_NEAR(Image(), X(200.0f), Y(150.0f), kGrey, 6);
}

TEST_F(SpriteGeneratorDeviceTest, StaticAnimationPlaysItsFramesThroughBlendNormal)
{
    KR_StaticAnimation animation;
    // A new animation links to a built-in resource by default. The default is checked here and
    // then replaced by the effect the fixture has filed.
    EXPECT_EQ(animation.effectLink.key.name, L"common_res.dll");
    EXPECT_EQ(animation.effectLink.key.stamp, 116);
    animation.effectLink = kAnimationFx;
    animation.images = {KR_ImageFileLink(kFrames)};
    animation.rect.SetRect(100.0f, 100.0f, D3DXVECTOR3(200.0f, 150.0f, 0.0f));
    animation.frameClock.SetValue(100);
    KR_ParticlesObj& object = Add(animation);
    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_PIXEL_NEAR(image, X(200.0f), Y(150.0f), 0xFF0000, 8) << "frame 0, pass " << pass;
        EXPECT_PIXEL_NEAR(image, X(300.0f), Y(150.0f), kGrey, 6) << "outside, pass " << pass;
    });
    Frame(0.25f);   // more than the frame's 0.1 s since the start
    // Green is frame 1, the one after red.
    EXPECT_PIXEL_NEAR(Image(), X(200.0f), Y(150.0f), 0x00FF00, 8);

    // Reversed, frame 0 goes on to the last; a half-visible layer lays half its colour over the picture.
    layers.clear();
    KR_StaticAnimation reversed(animation);
    reversed.reverse.value = 1;
    KR_ParticlesObj& back = Add(reversed);
    // The visibility belongs to the layer's copy, so it is changed there after Add; changing the
    // local object would no longer have an effect on the picture.
    back.description->timing.Current()->visibility = 0.5f;
    Frame(0.05f);
    Frame(0.3f);
    // Half of the blue frame, 0x7F, over half of a grey of 0x40, 0x20, gives 0x9F in blue and 0x20
    // in red and green.
    EXPECT_PIXEL_NEAR(Image(), X(200.0f), Y(150.0f), 0x20209F, 10);

    layers.clear();
    KR_StaticAnimation noEffect(animation);
    noEffect.effectLink = KR_HLSLEffectFile(ResourceKey(L"C:\\effects\\missing.fxo", 9));
    // Unlike smoke, this animation has no way to draw without its effect, so it must not ask for
    // the composed picture either.
    EXPECT_EQ(Add(noEffect).NeedsComposedPicture(), 0);
    Frame(0.1f);
    EXPECT_PIXEL_NEAR(Image(), X(200.0f), Y(150.0f), kGrey, 6) << "nothing without an effect";
}

TEST_F(SpriteGeneratorDeviceTest, WanderingAndPathSpritesShowTheirFrames)
{
    std::srand(1);
    KR_BrownAnimation brown;
    brown.images = {KR_ImageFileLink(kFrames)};
    brown.effectLink = kAnimationFx;
    brown.region.SetRect(40.0f, 40.0f, D3DXVECTOR3(100.0f, 100.0f, 0.0f));
    brown.spriteCount.value = 3;
    brown.spriteSize.SetValue(2000);   // 40 x 40 pixels
    brown.frameClock.SetValue(0);      // frame 0 only
    KR_ParticlesObj& wandering = Add(brown);

    KR_PathAnimtion path;
    path.images = {KR_ImageFileLink(kFrames)};
    path.effectLink = KR_HLSLEffectFile(ResourceKey(L"C:\\effects\\generator_animation_path.fxo", 6));
    // The same effect file is filed a second time, under the key that only the path layer links
    // to.
    StoreEffect(path.effectLink, L"effects\\generator_animation.fxo");
    path.path.AddPoint(D3DXVECTOR3(300.0f, 200.0f, 0.0f), nullptr);
    // The second point is there to be empty: with the move clock at 0 the sprite never leaves the
    // first one, and the check at (300, 260) must find the bare picture.
    path.path.AddPoint(D3DXVECTOR3(300.0f, 260.0f, 0.0f), nullptr);
    path.spriteSize.SetValue(2000);
    path.moveClock.SetValue(0);   // standing at the first point
    path.frameClock.SetValue(0);
    Add(path);

    CheckThroughReset([&](const testsupport::CpuImage& image, int pass) {
        EXPECT_EQ(wandering.LayerQuadCount(0), 3);
        // The wandering positions are random, so the pixels to look at are taken from the centres
        // of the bounds the layer reports. Sprites may overlap without harm, since all of them
        // show the same red frame.
        std::vector<FloatRect> bounds;
        wandering.GetBounds(bounds);
        ASSERT_EQ(bounds.size(), 3u);
        for (const FloatRect& b : bounds) {
            EXPECT_NEAR(b.w, 40.0f, 1e-3f);
            const float x = b.x + b.w / 2, y = b.y + b.h / 2;
            EXPECT_PIXEL_NEAR(image, X(x), Y(y), 0xFF0000, 8) << "a wandering sprite, pass " << pass;
        }
        EXPECT_PIXEL_NEAR(image, X(300.0f), Y(200.0f), 0xFF0000, 8) << "the path sprite, pass " << pass;
        EXPECT_PIXEL_NEAR(image, X(300.0f), Y(260.0f), kGrey, 6) << "the path's far end, pass " << pass;
    });
}

// Five kinds of layer run together, all added before the measuring starts, because copying a
// generator and loading its pictures may allocate. The smoke starts with a full plume, so its
// number of puffs has settled as well.
TEST_F(SpriteGeneratorDeviceTest, SteadyFramesAllocateNothing)
{
    std::srand(1);
    KR_Smoke smoke;
    SetUpSmoke(smoke, kAnimationFx);
    // A spread gives the puffs differing directions, so the random part of the emission runs in
    // the measured frames too.
    smoke.direction.spread.value = 30;
    Add(smoke);
    KR_ExplosionConstructor explosion;
    SetUpExplosion(explosion);
    AddLayer(explosion);
    KR_StaticAnimation animation;
    animation.effectLink = kAnimationFx;
    animation.images = {KR_ImageFileLink(kFrames)};
    animation.rect.SetRect(50.0f, 50.0f, D3DXVECTOR3(100.0f, 100.0f, 0.0f));
    animation.frameClock.SetValue(100);
    Add(animation);
    KR_BrownAnimation brown;
    brown.images = {KR_ImageFileLink(kFrames)};
    brown.effectLink = kAnimationFx;
    brown.region.SetRect(100.0f, 100.0f, D3DXVECTOR3(200.0f, 150.0f, 0.0f));
    brown.spriteCount.value = 20;
    brown.spriteSize.SetValue(500);
    brown.motionScale.SetValue(50);
    Add(brown);
    KR_PathAnimtion path;
    path.images = {KR_ImageFileLink(kFrames)};
    path.effectLink = kAnimationFx;
    for (const D3DXVECTOR3& p : {D3DXVECTOR3(50.0f, 50.0f, 0.0f), D3DXVECTOR3(350.0f, 60.0f, 0.0f),
                                 D3DXVECTOR3(300.0f, 250.0f, 0.0f)})
        path.path.AddPoint(p, nullptr);
    path.spriteSize.SetValue(1000);
    path.moveClock.SetValue(100);
    // Sprites that follow the motion must have their angle worked out anew as they move, which
    // brings that work into the measured frames.
    path.orientation.value = KR_PathAnimtion::kAlongMotion;
    Add(path);
    // Each frame is 0.05 s after the one before, so puffs are born and die, frames change and the
    // path is travelled while allocations are counted.
    testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { Frame(0.05f * static_cast<float>(i + 1)); }, 39, 60);
}
} // namespace
