// The inner glow on the device: the mask, the glow laid inside the shape on read-back pixels, device resets and
// the cases that must draw nothing.
#include "support/AllocationCounter.h"
#include "ZEL_BlurEffectTestSupport.h"

#include "render/ZEL_InnerGlowEffect.h"

#include <gtest/gtest.h>

namespace {

using blurtest::BlurCpu;
using blurtest::Channel;
using blurtest::EmptyPlane;
using blurtest::Plane;

constexpr D3DCOLOR kBackground = 0xFF0000FF; // blue
constexpr unsigned long kRed = 0x0000FF;      // COLORREF: red in the low byte

class InnerGlowTest : public blurtest::BlurDeviceTest {
protected:
    // A blue back buffer with the glow of a white square (16,12)-(48,36) drawn over it.
    testsupport::CpuImage GlowOfSquare(ZEL_InnerGlowEffect& glow)
    {
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        IDirect3DSurface9* back = RenderTarget();
        EXPECT_TRUE(glow.BeginMask(*light));
        EXPECT_TRUE(light->passFlags & KR_2D_Light::PrerenderPass);
        Paint(16, 12, 48, 36, 0xFFFFFFFF);
        glow.RenderGlow(*light);
        EXPECT_EQ(RenderTarget(), back);
        EXPECT_EQ(light->passFlags, 0u);
        EXPECT_TRUE(light->viewRectStack.empty()) << "every view pushed was popped";
        glow.ComposeMasked(*light);
        return testsupport::ReadBackBuffer(device());
    }

    // The glow of a white rectangle, its outside made and blurred only about the quads when they are given.
    testsupport::CpuImage GlowOf(ZEL_InnerGlowEffect& glow, long x1, long y1, long x2, long y2,
                                 const KR_SpriteArrayT<DX_V::PCT>* quads)
    {
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        EXPECT_TRUE(glow.BeginMask(*light));
        Paint(x1, y1, x2, y2, 0xFFFFFFFF);
        glow.RenderGlow(*light, quads);
        glow.ComposeMasked(*light);
        return testsupport::ReadBackBuffer(device());
    }
};

TEST_F(InnerGlowTest, StartsBlackAndOpaqueAndResizeMakesTheMaskAtTheVisibleSize)
{
    ZEL_InnerGlowEffect glow;
    EXPECT_EQ(glow.colour.colour.value, 0ul);
    EXPECT_EQ(glow.colour.Alpha(), 255);
    EXPECT_EQ(glow.amount.value, 0u);
    EXPECT_EQ(glow.mask, nullptr);

    context.visibleWidth = 40;
    context.visibleHeight = 30;
    glow.Resize();
    ASSERT_NE(glow.mask, nullptr);
    D3DSURFACE_DESC desc = {};
    glow.mask->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 30u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    ASSERT_NE(glow.targetA, nullptr);

    // A zero picture size leaves everything as it was.
    IDirect3DTexture9* mask = glow.mask.Get();
    context.pictureHeight = 0;
    glow.Resize();
    EXPECT_EQ(glow.mask, mask);
    EXPECT_NE(glow.targetA, nullptr);
}

// Red inside the square along its edges, fading inwards; the background and the square's middle untouched.
TEST_F(InnerGlowTest, TheGlowLiesInsideTheShapeAlongItsEdge)
{
    ZEL_InnerGlowEffect glow;
    glow.Resize();
    glow.SetEffect(effect.Get());
    glow.colour.colour.SetValue(kRed);
    const testsupport::CpuImage image = GlowOfSquare(glow);
    ASSERT_FALSE(image.Empty());

    // The outside of the mask blurred four times, laid inside the mask.
    Plane mask = EmptyPlane(64, 48);
    Plane outside = EmptyPlane(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            mask.At(x, y) = (x >= 16 && x < 48 && y >= 12 && y < 36) ? 255 : 0;
            outside.At(x, y) = 255 - mask.At(x, y);
        }
    const Plane glowPlane = BlurCpu(outside, ZEL_InnerGlowEffect::kGlowExtraPasses);
    const Plane red = Channel(image, 16);
    const Plane blue = Channel(image, 0);
    bool saved = false;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const float alpha = glowPlane.At(x, y) / 255.0f * mask.At(x, y) / 255.0f;
            const int expectedRed = static_cast<int>(alpha * 255 + 0.5f);
            if (std::abs(red.At(x, y) - expectedRed) > 3 || std::abs(blue.At(x, y) - (255 - expectedRed)) > 3) {
                ADD_FAILURE() << "at " << x << "," << y << ": red " << red.At(x, y) << " blue " << blue.At(x, y)
                              << ", expected red " << expectedRed;
                if (!saved)
                    testsupport::SaveFailureImage(image);
                saved = true;
            }
        }
    EXPECT_PIXEL_NEAR(image, 8, 24, kBackground, 0);
    EXPECT_PIXEL_NEAR(image, 15, 24, kBackground, 0) << "nothing outside the shape";
    EXPECT_PIXEL_NEAR(image, 32, 24, kBackground, 2) << "the middle is beyond the glow";
    EXPECT_GT(red.At(16, 24), 80) << "the edge glows";
    EXPECT_GT(red.At(16, 24), red.At(19, 24));
    EXPECT_GT(red.At(19, 24), red.At(22, 24));
    EXPECT_EQ(red.At(16, 24), red.At(47, 24)) << "both edges alike";
    EXPECT_GT(red.At(16, 12), red.At(16, 24)) << "a corner has outside on two sides";
}

// At half the size the glow is blurred small and laid back at the picture's size: twice as wide, still only inside
// the shape.
TEST_F(InnerGlowTest, AReducedBlurSizeGlowsInsideTheShapeOnly)
{
    ZEL_InnerGlowEffect glow;
    glow.amount.SetValue(50);
    glow.Resize();
    EXPECT_EQ(glow.blurWidth, 32);
    EXPECT_EQ(glow.maskWidth, 64);
    glow.SetEffect(effect.Get());
    glow.colour.colour.SetValue(kRed);
    const testsupport::CpuImage image = GlowOfSquare(glow);
    const Plane red = Channel(image, 16);
    for (int x = 0; x < 16; ++x)
        EXPECT_PIXEL_NEAR(image, x, 24, kBackground, 0) << x;
    EXPECT_LT(red.At(32, 24), red.At(16, 24) / 2) << "weaker in the middle";
    EXPECT_GT(red.At(22, 24), 30) << "farther in than at full size";
    EXPECT_GT(red.At(16, 24), 60);
    EXPECT_GT(red.At(16, 24), red.At(22, 24));
    EXPECT_NEAR(red.At(16, 24), red.At(47, 24), 2);
    EXPECT_NEAR(red.At(32, 12), red.At(32, 35), 2);
}

// A frame of a blur surface and of an inner glow, after the first, allocates nothing.
TEST_F(InnerGlowTest, FramesAfterTheFirstAllocateNothing)
{
    ZEL_BlurSurface surface;
    surface.SetEffect(effect.Get());
    surface.Resize();
    ZEL_InnerGlowEffect glow;
    glow.Resize();
    glow.SetEffect(effect.Get());
    auto frame = [&] {
        ASSERT_TRUE(surface.BeginSource(*light));
        Paint(20, 10, 24, 14, 0xFFFFFFFF);
        ASSERT_TRUE(surface.Blur(*light, 2));
        ASSERT_TRUE(glow.BeginMask(*light));
        Paint(16, 12, 48, 36, 0xFFFFFFFF);
        glow.RenderGlow(*light);
        glow.ComposeMasked(*light);
    };
    testsupport::ExpectSteadyFramesAllocateNothing(frame, 1, 3);
}

TEST_F(InnerGlowTest, WithoutMaskEffectOrAGlowNothingIsDrawn)
{
    IDirect3DSurface9* back = RenderTarget();
    auto expectUntouched = [&](ZEL_InnerGlowEffect& glow) {
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        EXPECT_FALSE(glow.BeginMask(*light));
        glow.RenderGlow(*light);
        glow.ComposeMasked(*light);
        EXPECT_EQ(RenderTarget(), back);
        EXPECT_EQ(light->passFlags, 0u);
        EXPECT_TRUE(light->viewRectStack.empty());
        const testsupport::CpuImage image = testsupport::ReadBackBuffer(device());
        EXPECT_PIXEL_NEAR(image, 16, 24, kBackground, 0);
        EXPECT_PIXEL_NEAR(image, 32, 24, kBackground, 0);
    };
    {
        SCOPED_TRACE("no effect");
        ZEL_InnerGlowEffect glow;
        glow.Resize();
        expectUntouched(glow);
    }
    {
        SCOPED_TRACE("no size");
        ZEL_InnerGlowEffect glow;
        glow.SetEffect(effect.Get());
        expectUntouched(glow);
    }
    {
        SCOPED_TRACE("after a glow the amount changes, then the device is lost");
        ZEL_InnerGlowEffect glow;
        glow.Resize();
        glow.SetEffect(effect.Get());
        glow.colour.colour.SetValue(kRed);
        GlowOfSquare(glow);
        glow.amount.SetValue(50);
        EXPECT_EQ(glow.blurWidth, 32);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
        glow.ComposeMasked(*light);
        EXPECT_PIXEL_NEAR(testsupport::ReadBackBuffer(device()), 16, 24, kBackground, 0)
            << "the new targets hold no glow";
        glow.OnLostDevice();
        EXPECT_EQ(glow.mask, nullptr);
        expectUntouched(glow);
    }
}

TEST_F(InnerGlowTest, TheMaskAndTargetsGoBeforeADeviceResetAndComeBackAfterIt)
{
    ZEL_InnerGlowEffect glow;
    glow.Resize();
    glow.SetEffect(effect.Get());
    glow.colour.colour.SetValue(kRed);
    device()->EndScene();

    EXPECT_TRUE(FAILED(ResetDevice())) << "the mask and targets live in the default pool";
    document->ReleaseDeviceResources();
    EXPECT_EQ(glow.mask, nullptr);
    EXPECT_EQ(glow.targetA, nullptr);
    ASSERT_EQ(ResetDevice(), D3D_OK);
    document->ResetDeviceResources();
    ASSERT_NE(glow.mask, nullptr);
    ASSERT_NE(glow.targetA, nullptr);

    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    const testsupport::CpuImage image = GlowOfSquare(glow);
    EXPECT_GT(Channel(image, 16).At(16, 24), 80) << "the glow draws again after the reset";
    EXPECT_PIXEL_NEAR(image, 32, 24, kBackground, 2);
}

} // namespace

// Given the quads that drew the mask, the outside and its blur are made only within their reach of the quads; the
// pixels are the same as when they are made over the whole target.
TEST_F(InnerGlowTest, AGlowKeptToItsMaskQuadsHasTheSamePixels)
{
    ZEL_InnerGlowEffect glow;
    glow.Resize();
    glow.SetEffect(effect.Get());
    glow.colour.colour.SetValue(kRed);
    // A rectangle by the left edge, as high above the middle as below it (whichever way the picture's y runs):
    // the blur's reach about it ends short of the right edge.
    KR_SpriteArrayT<DX_V::PCT> quads;
    quads.CreateQuads(1);
    DX_V::PCT* v = quads.LockVertices();
    ASSERT_NE(v, nullptr);
    const float corners[4][2] = {{2, 28}, {2, 20}, {10, 28}, {10, 20}};
    for (int k = 0; k < 4; ++k)
        v[k] = DX_V::PCT{corners[k][0], corners[k][1], 0.0f, 0xFFFFFFFF, 0.0f, 0.0f};
    quads.MeasureQuads(1);
    quads.UnlockVertices();
    ASSERT_TRUE(quads.boundsKnown);

    const testsupport::CpuImage whole = GlowOf(glow, 2, 20, 10, 28, nullptr);
    const testsupport::CpuImage kept = GlowOf(glow, 2, 20, 10, 28, &quads);
    ASSERT_FALSE(whole.Empty());
    ASSERT_FALSE(kept.Empty());
    int differing = 0, glowing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            differing += whole.At(x, y) != kept.At(x, y);
            glowing += ((kept.At(x, y) >> 16) & 0xFF) > 0x40;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(glowing, 4) << "red along the rectangle's edges";
}
