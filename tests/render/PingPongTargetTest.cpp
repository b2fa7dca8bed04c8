/*
 * Exercises a set of three render target textures through a Direct3D 9 device: creation, selecting
 * a slot, trading a slot with the spare in slot 2, and a pass that redirects drawing and then
 * restores the device. Raw pointers are compared to see which texture sits where, and pixels are
 * read back to see which one a clear reached. A clear hits whatever target is bound at that
 * moment, so the order of the select, swap and clear calls decides the expected colours.
 */
#include "archive/document/ResourceTestSupport.h"

#include "render/PingPongTarget.h"

#include <gtest/gtest.h>

using resourcetest::RefCount;
using resourcetest::SolidTexture;
using testsupport::ReadTexture;

namespace {

class PingPongTargetTest : public resourcetest::CurrentDeviceTest {
protected:
    // Returns a borrowed pointer for identity checks. GetRenderTarget adds a reference, which is
    // dropped at once so callers have nothing to release.
    IDirect3DSurface9* RenderTarget0()
    {
        IDirect3DSurface9* surface = nullptr;
        device()->GetRenderTarget(0, &surface);
        if (surface)
            surface->Release(); // the device keeps it alive
        return surface;
    }
    // A texture hands out the same surface object for a level, so comparing this with
    // RenderTarget0() tells which texture is bound.
    static IDirect3DSurface9* TopLevel(IDirect3DTexture9* texture)
    {
        IDirect3DSurface9* surface = nullptr;
        texture->GetSurfaceLevel(0, &surface);
        if (surface)
            surface->Release(); // the texture keeps it alive
        return surface;
    }
    // With no rectangles the clear fills the viewport, which Direct3D 9 resets to the full target
    // whenever render target 0 changes.
    void ClearTarget(D3DCOLOR colour) { device()->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0); }
};

} // namespace

TEST_F(PingPongTargetTest, CreateMakesThreeTargetsAndRefusesZeroSizes)
{
    PingPongTarget set;
    EXPECT_FALSE(set.Create(0, 512));
    EXPECT_FALSE(set.Create(512, 0));
    EXPECT_EQ(set.currentTexture, nullptr);
    for (const SafeRelease<IDirect3DTexture9>& texture : set.textures)
        EXPECT_EQ(texture, nullptr);

    ASSERT_TRUE(set.Create(64, 32));
    EXPECT_EQ(set.width, 64);
    EXPECT_EQ(set.height, 32);
    EXPECT_EQ(set.currentTexture, set.textures[0]);
    for (IDirect3DTexture9* texture : {set.textures[0].Get(), set.textures[1].Get(), set.textures[2].Get()}) {
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc = {};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
        EXPECT_EQ(texture->GetLevelCount(), 1u);
    }
    EXPECT_NE(set.textures[0], set.textures[1]);
    EXPECT_NE(set.textures[1], set.textures[2]);

    set.ReleaseTextures();
    EXPECT_EQ(set.currentTexture, nullptr);
    EXPECT_EQ(set.textures[2], nullptr);
}

TEST_F(PingPongTargetTest, SelectAndSwapSpare)
{
    PingPongTarget set;
    ASSERT_TRUE(set.Create(16, 16));
    // Remembers each texture by the slot it was created in. These pointers hold no reference, so
    // they are only good while the set lives.
    IDirect3DTexture9* original[3] = {set.textures[0].Get(), set.textures[1].Get(), set.textures[2].Get()};
    IDirect3DSurface9* backBuffer = RenderTarget0();

    set.Select(1);
    EXPECT_EQ(set.currentIndex, 1);
    EXPECT_EQ(set.currentTexture, original[1]);
    EXPECT_EQ(RenderTarget0(), TopLevel(original[1]));

    // Without clearing: the other of slots 0 and 1 trades places with the spare; the answer is the new slot 0.
    EXPECT_EQ(set.SwapSpare(false), original[2]);
    // Slots 0, 1, 2 went from originals {0, 1, 2} to {2, 1, 0}; the current slot 1 took no part.
    EXPECT_EQ(set.textures[0], original[2]);
    EXPECT_EQ(set.textures[2], original[0]);
    EXPECT_EQ(set.currentIndex, 1);

    // With clearing: the current slot trades with the spare, becomes the render target and is cleared to 0.
    set.Select(0); // original[2], now in slot 0
    // Each texture gets its own colour (original[2] green, original[1] blue, original[0] red), so
    // the read-back shows which one was cleared.
    ClearTarget(0xFF00FF00);
    set.Select(1);
    ClearTarget(0xFF0000FF);
    // Binding the surface directly leaves currentIndex at 1, so the next swap still acts on slot
    // 1.
    device()->SetRenderTarget(0, TopLevel(original[0])); // the spare
    ClearTarget(0xFFFF0000);
    // Slots go from originals {2, 1, 0} to {2, 0, 1}. Slot 0 is untouched, so the answer is
    // original[2] again.
    EXPECT_EQ(set.SwapSpare(true), original[2]);
    EXPECT_EQ(set.textures[1], original[0]);
    EXPECT_EQ(set.textures[2], original[1]);
    EXPECT_EQ(set.currentTexture, original[0]);
    EXPECT_EQ(RenderTarget0(), TopLevel(original[0]));
    testsupport::CpuImage cleared = ReadTexture(device(), original[0]);
    EXPECT_TRUE(testsupport::PixelNear(cleared, 8, 8, 0x00000000, 0, true));
    // The former current texture must reach the spare slot with its blue intact.
    testsupport::CpuImage kept = ReadTexture(device(), original[1]);
    EXPECT_PIXEL_NEAR(kept, 8, 8, 0xFF0000FF, 0);

    // Unbinds original[0] first, so that the counts below show only the set's own holders.
    device()->SetRenderTarget(0, backBuffer);
    // Each texture is held by its slot, and the current one once more.
    EXPECT_EQ(RefCount(original[0]), 2u);
    EXPECT_EQ(RefCount(original[1]), 1u);
}

TEST_F(PingPongTargetTest, PassDrawsIntoTheTextureAndRestoresTheTargets)
{
    PingPongTarget set;
    ASSERT_TRUE(set.Create(16, 16));
    IDirect3DSurface9* backBuffer = RenderTarget0();
    IDirect3DSurface9* depth = nullptr;
    device()->GetDepthStencilSurface(&depth);
    // Marks the back buffer, so a clear that leaked out of the pass would show in the last pixel
    // check.
    ClearTarget(0xFF101010);

    set.BeginPass(set.currentTexture.Get());
    EXPECT_EQ(RenderTarget0(), TopLevel(set.currentTexture.Get()));
    IDirect3DSurface9* noDepth = nullptr;
    // With no depth surface bound, Direct3D 9 reports an error instead of returning one; either
    // form is accepted.
    EXPECT_TRUE(FAILED(device()->GetDepthStencilSurface(&noDepth)) || noDepth == nullptr);
    ClearTarget(0xFF20A040);
    set.EndPass();

    EXPECT_EQ(RenderTarget0(), backBuffer);
    IDirect3DSurface9* restoredDepth = nullptr;
    device()->GetDepthStencilSurface(&restoredDepth);
    EXPECT_EQ(restoredDepth, depth);
    // A saved reference left behind would keep the back buffer alive and make a later device reset
    // fail.
    EXPECT_EQ(set.savedRenderTarget, nullptr);
    EXPECT_EQ(set.savedDepthStencil, nullptr);
    testsupport::CpuImage drawn = ReadTexture(device(), set.currentTexture.Get());
    EXPECT_PIXEL_NEAR(drawn, 3, 3, 0xFF20A040, 0);
    testsupport::CpuImage screen = testsupport::ReadBackBuffer(device());
    EXPECT_PIXEL_NEAR(screen, 3, 3, 0xFF101010, 0);
    if (restoredDepth)
        restoredDepth->Release();
    if (depth)
        depth->Release();
}

TEST_F(PingPongTargetTest, CreateFromCopiesThePictureOnlyIntoACreatedSet)
{
    IDirect3DTexture9* picture = SolidTexture(device(), 32, 32, 0xFF3060C0);
    ASSERT_NE(picture, nullptr);
    {
        // The inner scope destroys all the sets before the picture's reference count is checked.
        PingPongTarget set;
        ASSERT_TRUE(set.CreateFrom(picture, 64, 64));
        EXPECT_EQ(set.width, 64);
        testsupport::CpuImage copied = ReadTexture(device(), set.currentTexture.Get());
        // Row 50 lies beyond the 32-pixel picture, so the colour appears there only if the picture
        // was stretched over the 64 x 64 target.
        EXPECT_PIXEL_NEAR(copied, 10, 50, 0xFF3060C0, 2);

        PingPongTarget failed;
        EXPECT_FALSE(failed.CreateFrom(picture, 0, 64));
        EXPECT_EQ(failed.currentTexture, nullptr);

        PingPongTarget blank;
        EXPECT_TRUE(blank.CreateFrom(nullptr, 8, 8));
        EXPECT_NE(blank.currentTexture, nullptr);
    }
    EXPECT_EQ(picture->Release(), 0u) << "the set keeps no reference on its source";
}

TEST_F(PingPongTargetTest, CreateRenderTargetTextureReleasesWhatTheHolderHeld)
{
    IDirect3DTexture9* old = SolidTexture(device(), 4, 4, 0);
    ASSERT_NE(old, nullptr);
    // The holder takes over one reference without adding its own; this second one keeps the
    // texture alive for the count check.
    old->AddRef();
    SafeRelease<IDirect3DTexture9> holder(old);
    ASSERT_EQ(CreateRenderTargetTexture(holder, 32, 16), D3D_OK);
    EXPECT_EQ(RefCount(old), 1u);
    ASSERT_NE(holder, nullptr);
    D3DSURFACE_DESC desc = {};
    holder->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);

    SafeRelease<IDirect3DTexture9> other;
    SwapTextureHolders(holder, other);
    EXPECT_EQ(holder, nullptr);
    // Detach gives up ownership without releasing, so this Release must drop the last reference.
    EXPECT_EQ(other.Detach()->Release(), 0u);
    EXPECT_EQ(old->Release(), 0u);
}
