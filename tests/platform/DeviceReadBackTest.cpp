/*
 * Puts known colours on a Direct3D 9 device and compares the pixels copied back to the CPU with
 * the expected values. The tests climb from a full clear of the back buffer, through a partial
 * clear of a render-target texture, to a drawn triangle. The device comes from the fixture.
 */
#include "support/DeviceFixture.h"

#include <d3dx9.h>

using testsupport::DeviceTest;

TEST_F(DeviceTest, ClearedBackBufferReadsBackItsColour)
{
    ASSERT_EQ(device()->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x20, 0x80, 0xC0), 1.0f, 0), D3D_OK);
    testsupport::CpuImage image = testsupport::ReadBackBuffer(device());
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 128);
    EXPECT_PIXEL_NEAR(image, 0, 0, 0xFF2080C0, 0);
    EXPECT_PIXEL_NEAR(image, 127, 127, 0xFF2080C0, 0);
}

TEST_F(DeviceTest, RectClearAndRenderTargetTextureReadBack)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device()->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                      nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(device()->SetRenderTarget(0, surface), D3D_OK);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0, 0, 0), 1.0f, 0);
    // The far edges of a D3DRECT are excluded, so this covers columns 32 to 63 of all 32 rows.
    // Pixel (10, 10) keeps the first clear and (40, 10) takes the second.
    D3DRECT right = {32, 0, 64, 32};
    device()->Clear(1, &right, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0x80, 0xFF, 0x00, 0x00), 1.0f, 0);
    testsupport::CpuImage image = testsupport::ReadTexture(device(), target);
    EXPECT_PIXEL_NEAR(image, 10, 10, 0xFF000000, 0);
    EXPECT_TRUE(testsupport::PixelNear(image, 40, 10, 0x80FF0000, 0, true));
    // GetSurfaceLevel added a reference of its own, so the surface needs a Release besides the
    // texture's.
    surface->Release();
    target->Release();
}

TEST_F(DeviceTest, DrawnTriangleCoversTheCentre)
{
    struct Vertex {
        // The order must match the FVF set below: position with rhw first, then the diffuse
        // colour.
        float x, y, z, rhw;
        D3DCOLOR color;
    };
    // The long edge runs along x + y = 128. Pixel (20, 20) sums to 40 and lies inside; (110, 110)
    // sums to 220 and keeps the clear colour.
    const Vertex tri[3] = {
        {0.0f, 0.0f, 0.5f, 1.0f, 0xFF00FF00},
        {128.0f, 0.0f, 0.5f, 1.0f, 0xFF00FF00},
        {0.0f, 128.0f, 0.5f, 1.0f, 0xFF00FF00},
    };
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    device()->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex));
    device()->EndScene();
    testsupport::CpuImage image = testsupport::ReadBackBuffer(device());
    EXPECT_PIXEL_NEAR(image, 20, 20, 0xFF00FF00, 0);
    EXPECT_PIXEL_NEAR(image, 110, 110, 0xFF000000, 0);
}
