// The off-screen surface: drawing into it, the target put back, device resets and a surface without size.
#include "ZEL_BlurEffectTestSupport.h"

#include "render/ZEL_PrerenderSurface.h"

#include <gtest/gtest.h>

namespace {

using PrerenderSurfaceTest = blurtest::BlurDeviceTest;

TEST_F(PrerenderSurfaceTest, WhatIsDrawnBetweenBeginAndEndLandsInTheTexture)
{
    ZEL_PrerenderSurface surface;
    surface.width = 32;
    surface.height = 16;
    // The size has to be set before this call: a texture is made only when width and height are
    // known, as the next test shows.
    surface.OnResetDevice();
    ASSERT_NE(surface.texture, nullptr);

    // Opaque green marks the back buffer, so any painting that missed the redirected target would
    // show up there as red at (5, 3).
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    IDirect3DSurface9* back = RenderTarget();
    ASSERT_TRUE(surface.Begin(*light));
    EXPECT_NE(RenderTarget(), back);
    EXPECT_EQ(light->viewRect.Width(), 32) << "a view of the surface's size";
    // The painted area covers (5, 3) but not (20, 10), the two points read from the texture below.
    Paint(4, 2, 8, 6, 0xFFFF0000);
    IDirect3DTexture9* texture = surface.End(*light);
    EXPECT_EQ(texture, surface.texture);
    EXPECT_EQ(RenderTarget(), back);
    // End must drop the saved target as well as restore it: Direct3D 9 refuses a reset while back
    // buffer references are outstanding.
    EXPECT_EQ(surface.savedTarget, nullptr);
    EXPECT_EQ(light->viewRect.Width(), 64);
    EXPECT_TRUE(light->viewRectStack.empty());

    const testsupport::CpuImage image = testsupport::ReadTexture(device(), texture);
    EXPECT_TRUE(testsupport::PixelNear(image, 5, 3, 0xFFFF0000, 0, true));
    EXPECT_TRUE(testsupport::PixelNear(image, 20, 10, 0x00000000, 0, true)) << "cleared to transparent black";
    EXPECT_PIXEL_NEAR(testsupport::ReadBackBuffer(device()), 5, 3, 0xFF00FF00, 0);
}

TEST_F(PrerenderSurfaceTest, WithoutSizeThereIsNoTextureAndBeginChangesNothing)
{
    ZEL_PrerenderSurface surface;
    surface.OnResetDevice();
    EXPECT_EQ(surface.texture, nullptr);
    IDirect3DSurface9* back = RenderTarget();
    EXPECT_FALSE(surface.Begin(*light));
    // End after a failed Begin has to be harmless: it returns null and pops no view, since none
    // was pushed.
    EXPECT_EQ(surface.End(*light), nullptr);
    EXPECT_EQ(RenderTarget(), back);
    EXPECT_TRUE(light->viewRectStack.empty());
    EXPECT_EQ(light->viewRect.Width(), 64);
}

TEST_F(PrerenderSurfaceTest, TheTextureGoesBeforeADeviceResetAndComesBackAfterIt)
{
    ZEL_PrerenderSurface surface;
    surface.width = 16;
    surface.height = 16;
    // The test does not call the surface itself; the document reaches it through the registration
    // made when the surface was constructed.
    document->ResetDeviceResources();
    ASSERT_NE(surface.texture, nullptr);
    device()->EndScene();
    // Direct3D 9 refuses a reset while default-pool resources exist, so this failure shows that
    // the release below is what lets the second attempt succeed.
    EXPECT_TRUE(FAILED(ResetDevice()));
    document->ReleaseDeviceResources();
    EXPECT_EQ(surface.texture, nullptr);
    ASSERT_EQ(ResetDevice(), D3D_OK);
    document->ResetDeviceResources();
    EXPECT_NE(surface.texture, nullptr);
    // Opens a scene again in place of the one ended before the reset.
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
}

// A line look read with its description before the document exists, then cloned for the runtime object.
TEST_F(PrerenderSurfaceTest, CloneTakesANewKeyInTheCurrentDocumentAndItsTextureComesWithTheNextReset)
{
    SetCurrentDocument(nullptr);
    ZEL_PrerenderSurface read;
    read.width = 16;
    read.height = 8;
    SetCurrentDocument(document.get());
    // Registration happens at construction, so making a document current afterwards does not add
    // the surface to it.
    EXPECT_EQ(read.RegisteredStore(), nullptr);

    ZEL_PrerenderSurface clone(read);
    EXPECT_NE(clone.Key(), read.Key());
    EXPECT_EQ(clone.RegisteredStore(), document.get());
    EXPECT_EQ(document->losableObjects.count(clone.Key()), 1u);
    EXPECT_EQ(clone.width, 16);
    EXPECT_EQ(clone.height, 8);
    // Only the size is copied. The texture stays null until the document's reset reaches the clone
    // through its own entry in losableObjects.
    EXPECT_EQ(clone.texture, nullptr);

    document->ResetDeviceResources();
    ASSERT_NE(clone.texture, nullptr);
    EXPECT_EQ(read.texture, nullptr) << "the unregistered original is left alone";
    D3DSURFACE_DESC desc = {};
    clone.texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);

    // A copy of a registered surface is registered beside it, and each leaves under its own key.
    {
        // The inner scope destroys this copy before the last check, which would fail if its
        // destructor removed the entry of the surface it was copied from.
        ZEL_PrerenderSurface second(clone);
        EXPECT_NE(second.Key(), clone.Key());
        EXPECT_EQ(document->losableObjects.count(second.Key()), 1u);
    }
    EXPECT_EQ(document->losableObjects.count(clone.Key()), 1u);
}

} // namespace
