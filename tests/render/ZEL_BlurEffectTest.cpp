// The blur and the blur surface: target sizes, the passes and their kernel on read-back pixels, device resets,
// and what happens without size, effect or targets.
#include "ZEL_BlurEffectTestSupport.h"

#include "FakeEffect.h"

#include "render/ZEL_BlurEffect.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using blurtest::BlurCpu;
using blurtest::BlurDeviceTest;
using blurtest::Channel;
using blurtest::EmptyPlane;
using blurtest::MaxDifference;
using blurtest::Plane;

// A null texture gives a zeroed description, so a missing target shows up as a wrong size and not
// as a crash.
D3DSURFACE_DESC LevelDesc(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc = {};
    if (texture)
        texture->GetLevelDesc(0, &desc);
    return desc;
}

TEST(BlurSize, TheAmountCutsTheSizeByUpToEightyPercentAndNeverToZero)
{
    struct Case {
        int width, height;
        unsigned int amount;
        int blurWidth, blurHeight;
    };
    // The percentage is cut at 80: 95 and 4000000000, which a signed int cannot hold, both leave
    // 1000 * 20 / 100 = 200. A tiny size is kept at 1, as 1 x 1 at 80 shows, while a zero or
    // negative width makes both sizes 0. At 2000000000 the product with the percentage passes the
    // range of 32 bits, yet the half must come out exactly.
    const Case cases[] = {
        {1000, 500, 0, 1000, 500}, {1000, 500, 50, 500, 250}, {1000, 500, 80, 200, 100},
        {1000, 500, 95, 200, 100}, {1000, 500, 4000000000u, 200, 100}, {1, 1, 80, 1, 1},
        {3, 7, 70, 1, 2},           {0, 500, 0, 0, 0},          {-20, 500, 0, 0, 0},
        {2000000000, 4, 50, 1000000000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.amount);
        ZEL_BlurSurface surface;
        surface.width = c.width;
        surface.height = c.height;
        surface.amount.value = c.amount;
        surface.UpdateSize();
        EXPECT_EQ(surface.blurWidth, c.blurWidth);
        EXPECT_EQ(surface.blurHeight, c.blurHeight);
    }
}

// Registration happens in the constructor with the document current at that moment, so the
// document has to be set before the surface is made. It lists the surface under its Key().
TEST(BlurSize, ASurfaceMadeWithoutDocumentIsNotRegistered)
{
    SetCurrentDocument(nullptr);
    ZEL_BlurSurface surface;
    EXPECT_EQ(surface.RegisteredStore(), nullptr);
    KR_DocResManager document;
    SetCurrentDocument(&document);
    ZEL_BlurSurface registered;
    EXPECT_EQ(registered.RegisteredStore(), &document);
    EXPECT_EQ(document.losableObjects.count(registered.Key()), 1u);
    SetCurrentDocument(nullptr);
}

using BlurSurfaceTest = BlurDeviceTest;

TEST_F(BlurSurfaceTest, ResizeTakesThePictureSizeAndAmountChangesRemakeBothTargets)
{
    ZEL_BlurSurface surface;
    // Resize takes its size from the current render context, whose picture the fixture lays out at
    // 64 x 48. At the starting amount the targets get that full size.
    surface.Resize();
    EXPECT_EQ(surface.width, 64);
    EXPECT_EQ(surface.height, 48);
    ASSERT_NE(surface.targetA, nullptr);
    ASSERT_NE(surface.targetB, nullptr);
    const D3DSURFACE_DESC desc = LevelDesc(surface.targetA.Get());
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 48u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));

    // SetValue alone is enough: the surface remakes its targets on a change of amount, without
    // another Resize. The pointers must be fetched again, since the old textures have been
    // replaced; 50 percent leaves 32 x 24.
    surface.amount.SetValue(50);
    EXPECT_EQ(LevelDesc(surface.targetA.Get()).Width, 32u);
    EXPECT_EQ(LevelDesc(surface.targetA.Get()).Height, 24u);
    EXPECT_EQ(LevelDesc(surface.targetB.Get()).Width, 32u);
    EXPECT_EQ(LevelDesc(surface.targetB.Get()).Height, 24u);
}

// A white pixel and a white block: the blurred picture is the kernel's, symmetric, falling off, and keeps its
// brightness; more passes spread it further.
TEST_F(BlurSurfaceTest, BlurSpreadsAPixelAndABlockByTheKernel)
{
    ZEL_BlurSurface surface;
    surface.SetEffect(effect.Get());
    surface.Resize();
    ASSERT_NE(surface.targetA, nullptr);

    struct Case {
        long x1, y1, x2, y2;
        int extra;
    };
    // A single pixel, a 3 x 3 block, the same block with three more pairs, and a block that
    // touches the top, right and bottom edges, where the clamped addressing of the reference
    // counts.
    const Case cases[] = {{32, 24, 33, 25, 0}, {30, 22, 33, 25, 0}, {30, 22, 33, 25, 3}, {16, 0, 64, 48, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "white " << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2
                                        << ", extra pairs " << c.extra);
        IDirect3DSurface9* back = RenderTarget();
        // BeginSource redirects drawing to the surface and sets the prerender bit; Blur undoes
        // both. Paint clears whatever target is current, so it must come between the two to land
        // in the blur's source.
        ASSERT_TRUE(surface.BeginSource(*light));
        EXPECT_NE(RenderTarget(), back);
        EXPECT_TRUE(light->passFlags & KR_2D_Light::PrerenderPass);
        Paint(c.x1, c.y1, c.x2, c.y2, 0xFFFFFFFF);
        ASSERT_TRUE(surface.Blur(*light, c.extra));
        EXPECT_EQ(RenderTarget(), back) << "the blur puts the target back";
        EXPECT_FALSE(light->passFlags & KR_2D_Light::PrerenderPass);
        EXPECT_TRUE(light->viewRectStack.empty());

        Plane source = EmptyPlane(64, 48);
        for (long y = c.y1; y < c.y2; ++y)
            for (long x = c.x1; x < c.x2; ++x)
                source.At(x, y) = 255;
        const Plane expected = BlurCpu(source, c.extra);
        const testsupport::CpuImage image = testsupport::ReadTexture(device(), surface.targetA.Get());
        ASSERT_FALSE(image.Empty());
        // White over a cleared target has equal channels, so one reference plane serves all four.
        // The tolerance of 2 leaves room for different rounding in the passes, whose results are
        // each stored in 8 bits.
        for (int shift : {24, 16, 8, 0}) {
            const Plane got = Channel(image, shift);
            int x = 0, y = 0;
            const int difference = MaxDifference(got, expected, &x, &y);
            EXPECT_LE(difference, 2) << "channel " << shift << " at " << x << "," << y << ": " << got.At(x, y)
                                     << " for " << expected.At(x, y);
            if (difference > 2)
                testsupport::SaveFailureImage(image);
        }
        const Plane alpha = Channel(image, 24);
        // The kernel's weights add up to about 1 (0.199676 + 2 * 0.400161), so the sum of alpha
        // stays near 255 times the white area; a tenth is allowed for rounding.
        const long total = 255L * (c.x2 - c.x1) * (c.y2 - c.y1);
        EXPECT_NEAR(static_cast<double>(alpha.Sum()), static_cast<double>(total), 0.1 * total)
            << "the blur keeps the brightness";
        // In the reference the centre goes from 255 to 51 in the vertical pass and to 10 in the
        // horizontal one, and two texels aside 51 * 0.121109 gives 6.
        if (c.x2 - c.x1 == 1) {
            // Symmetric about the pixel and falling off from it in both directions.
            for (int d = 1; d <= 6; ++d) {
                EXPECT_EQ(alpha.At(32 + d, 24), alpha.At(32 - d, 24)) << d;
                EXPECT_EQ(alpha.At(32, 24 + d), alpha.At(32, 24 - d)) << d;
                EXPECT_NEAR(alpha.At(32 + d, 24), alpha.At(32, 24 + d), 1) << d;
                EXPECT_LE(alpha.At(32 + d, 24), alpha.At(32 + d - 1, 24)) << d;
            }
            EXPECT_GT(alpha.At(32, 24), alpha.At(34, 24));
            EXPECT_EQ(alpha.At(32 + 8, 24), 0) << "nothing beyond the kernel";
        }
    }
}

TEST_F(BlurSurfaceTest, PassCountsOutsideWhatIsSafeAreKeptToZeroAndTheMost)
{
    ZEL_BlurSurface surface;
    surface.SetEffect(effect.Get());
    surface.Resize();
    // Each call paints the source anew and returns a CPU copy, so the order in which the two
    // arguments below are evaluated does not matter.
    auto blurred = [&](int count) {
        EXPECT_TRUE(surface.BeginSource(*light));
        Paint(20, 10, 44, 38, 0xFFFFFFFF);
        EXPECT_TRUE(surface.Blur(*light, count));
        return Channel(testsupport::ReadTexture(device(), surface.targetA.Get()), 24);
    };
    EXPECT_EQ(MaxDifference(blurred(-5), blurred(0)), 0);
    // Taken literally, INT_MAX would mean over four billion passes.
    EXPECT_EQ(MaxDifference(blurred(INT_MAX), blurred(ZEL_BlurEffect::kMaxExtraPasses)), 0);
}

// The passes in order, each clearing its target, with the prerender bit set while they run.
TEST_F(BlurSurfaceTest, BlurRunsOnePairAndThenCountPairsMore)
{
    // Takes the place of the real effect and writes down the technique names in the order they are
    // selected. flagged drops to false for good if one is selected without the prerender bit.
    struct Recorder : FakeEffect {
        Recorder(IDirect3DDevice9* device, KR_2D_Light& light) : FakeEffect(device), light(light) {}
        HRESULT STDMETHODCALLTYPE SetTechnique(D3DXHANDLE name) override
        {
            techniques.push_back(name);
            flagged = flagged && (light.passFlags & KR_2D_Light::PrerenderPass);
            return D3D_OK;
        }
        HRESULT STDMETHODCALLTYPE SetTexture(D3DXHANDLE, IDirect3DBaseTexture9*) override { return D3D_OK; }
        HRESULT STDMETHODCALLTYPE SetFloat(D3DXHANDLE, FLOAT) override { return D3D_OK; }
        KR_2D_Light& light;
        std::vector<std::string> techniques;
        bool flagged = true;
    };
    ZEL_BlurSurface surface;
    surface.Resize();
    for (int count : {0, 3}) {
        Recorder recorder(device(), *light);
        surface.SetEffect(&recorder);
        ASSERT_TRUE(surface.BeginSource(*light));
        EXPECT_TRUE(surface.Blur(*light, count));
        // The recorder dies at the end of this turn of the loop, so the surface must let go of it
        // first.
        surface.SetEffect(nullptr);
        // The first vertical pass has a technique of its own. For a count of 3 the list grows to 8
        // names, and passesBegun must be 2 * (3 + 1) = 8 too.
        std::vector<std::string> expected = {"GaussianBlurVFirst", "GaussianBlurH"};
        for (int i = 0; i < count; ++i) {
            expected.push_back("GaussianBlurV");
            expected.push_back("GaussianBlurH");
        }
        EXPECT_EQ(recorder.techniques, expected);
        EXPECT_EQ(recorder.passesBegun, 2 * (count + 1)) << "every pass draws";
        EXPECT_TRUE(recorder.flagged);
    }
}

// A picture past the device's largest texture blurs in targets of the largest texture's size.
TEST_F(BlurSurfaceTest, APictureWiderThanTheLargestTextureBlursInTargetsOfItsSize)
{
    D3DCAPS9 caps = {};
    ASSERT_EQ(device()->GetDeviceCaps(&caps), D3D_OK);
    ZEL_BlurSurface surface;
    surface.SetEffect(effect.Get());
    surface.amount.SetValue(0);
    // The size is set by hand because Resize would take the context's 64 x 48; OnResetDevice then
    // makes targets from these fields.
    surface.width = 200000;
    surface.height = 16;
    surface.OnResetDevice();
    ASSERT_NE(surface.targetA, nullptr);
    ASSERT_NE(surface.targetB, nullptr);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(surface.targetA->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, caps.MaxTextureWidth);
    EXPECT_EQ(desc.Height, 16u);
    EXPECT_EQ(surface.blurWidth, static_cast<int>(caps.MaxTextureWidth));
    ASSERT_TRUE(surface.BeginSource(*light));
    EXPECT_TRUE(surface.Blur(*light, 0));
}

// Without a size, an effect or targets nothing is drawn and the renderer's state stays as it was.
TEST_F(BlurSurfaceTest, NoSizeNoEffectOrFailedTargetsLeaveTheTargetAndTheRenderer)
{
    IDirect3DSurface9* back = RenderTarget();
    auto expectNothing = [&](ZEL_BlurSurface& surface) {
        EXPECT_FALSE(surface.BeginSource(*light));
        EXPECT_FALSE(surface.Blur(*light, 2));
        EXPECT_EQ(RenderTarget(), back);
        EXPECT_EQ(light->passFlags, 0u);
        EXPECT_TRUE(light->viewRectStack.empty());
        EXPECT_EQ(surface.savedTarget, nullptr);
    };
    {
        SCOPED_TRACE("no size");
        ZEL_BlurSurface surface;
        surface.SetEffect(effect.Get());
        EXPECT_FALSE(surface.CreateTargets());
        context.pictureWidth = 0;
        surface.Resize();
        context.pictureWidth = 64;
        EXPECT_EQ(surface.targetA, nullptr);
        surface.amount.SetValue(30);
        EXPECT_EQ(surface.targetA, nullptr);
        surface.OnResetDevice();
        EXPECT_EQ(surface.targetA, nullptr);
        expectNothing(surface);
    }
    {
        SCOPED_TRACE("no effect");
        ZEL_BlurSurface surface;
        surface.Resize();
        ASSERT_NE(surface.targetA, nullptr);
        expectNothing(surface);
    }
    {
        SCOPED_TRACE("targets that could not be made");
        ZEL_BlurSurface surface;
        surface.SetEffect(effect.Get());
        surface.width = 64;
        surface.height = 16;
        IDirect3DDevice9* const made = CurrentDevice;
        // Target creation goes through CurrentDevice, so a null one makes it fail. It is put back
        // before the checks, which leaves the missing targets as the reason for the refusal.
        CurrentDevice = nullptr;
        surface.OnResetDevice();
        CurrentDevice = made;
        EXPECT_EQ(surface.targetA, nullptr);
        EXPECT_EQ(surface.targetB, nullptr);
        expectNothing(surface);
    }
    {
        SCOPED_TRACE("no render context");
        SetCurrentRenderContext(nullptr);
        ZEL_BlurSurface surface;
        surface.Resize();
        EXPECT_EQ(surface.width, 0);
        EXPECT_EQ(surface.targetA, nullptr);
        SetCurrentRenderContext(&context);
    }
}

// The document drops the targets before a reset (which fails while they live) and remakes them after it.
TEST_F(BlurSurfaceTest, TargetsGoBeforeADeviceResetAndComeBackAfterIt)
{
    ZEL_BlurSurface surface;
    surface.SetEffect(effect.Get());
    surface.amount.SetValue(25);
    surface.Resize();
    ASSERT_NE(surface.targetA, nullptr);
    // SetUp left a scene open; it is closed here before the reset and opened again below.
    device()->EndScene();

    // The document reaches the surface through the registration made in its constructor, so the
    // surface is not called directly.
    document->ReleaseDeviceResources();
    EXPECT_EQ(surface.targetA, nullptr);
    EXPECT_EQ(surface.targetB, nullptr);
    ASSERT_EQ(ResetDevice(), D3D_OK);
    document->ResetDeviceResources();
    ASSERT_NE(surface.targetA, nullptr);
    ASSERT_NE(surface.targetB, nullptr);
    // The size and amount outlive the reset: 64 * 75 / 100 = 48 and 48 * 75 / 100 = 36.
    EXPECT_EQ(LevelDesc(surface.targetA.Get()).Width, 48u);
    EXPECT_EQ(LevelDesc(surface.targetB.Get()).Height, 36u);

    // Still blurs after the reset.
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    ASSERT_TRUE(surface.BeginSource(*light));
    Paint(24, 18, 25, 19, 0xFFFFFFFF);
    ASSERT_TRUE(surface.Blur(*light, 0));
    Plane source = EmptyPlane(48, 36);
    source.At(24, 18) = 255;
    EXPECT_LE(MaxDifference(Channel(testsupport::ReadTexture(device(), surface.targetA.Get()), 24), BlurCpu(source, 0)),
              2);
    device()->EndScene();

    // A reset with the targets alive fails: they are in the default pool.
    EXPECT_TRUE(FAILED(ResetDevice()));
    // After a failed reset the device stays unusable until one succeeds, so the targets are
    // dropped and the reset repeated.
    document->ReleaseDeviceResources();
    EXPECT_EQ(ResetDevice(), D3D_OK);
    document->ResetDeviceResources();
    // TearDown ends a scene, so one is left open.
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
}

} // namespace
