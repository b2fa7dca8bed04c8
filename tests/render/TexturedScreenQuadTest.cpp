/*
 * Draws textured screen quads on a real Direct3D 9 device and checks the pixels read back, the
 * vertex buffer fields and the reference counts of the textures. The fixture publishes its device
 * in CurrentDevice, the global the quad needs to make its buffer, and withdraws it on tear-down. A
 * test first gives a quad its texture and rectangle, since that fills the vertices; Draw then
 * clears, blends the strip onto the target and returns a CPU copy. Textures from MakeTexture
 * belong to the test, which releases them at its end.
 */
#include "archive/document/ResourceCache.h"
#include "render/QuadRect.h"
#include "render/RenderGlobals.h"
#include "render/TexturedScreenQuad.h"

#include "support/DeviceFixture.h"

#include <d3dx9.h>

using testsupport::CpuImage;
using testsupport::MakeTexture;
using testsupport::ReadBackBuffer;

namespace {

// Release returns the count that remains, so the pair reads the count and leaves it as it was:
// with 2 references held it goes to 3 and 2 comes back.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// The program's own picture resource, as the quad's callers load it (one level).
SafeRelease<IDirect3DTexture9> ProgramPicture(int id)
{
    SafeRelease<IDirect3DTexture9> picture;
    LoadTextureResource(id, picture, false);
    return picture;
}

// A device published as the current render unit; quads are drawn as the scene renderer draws textured quads.
class TexturedQuadTest : public testsupport::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_NE(device(), nullptr);
        CurrentDevice = device();
        ::BackBufferWidth = TargetWidth();
        ::BackBufferHeight = TargetHeight();
    }
    void TearDown() override
    {
        CurrentDevice = nullptr;
        DeviceTest::TearDown();
    }

    CpuImage Draw(const TexturedScreenQuad& quad, D3DCOLOR background)
    {
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1, 0);
        // With these factors a pixel becomes source * alpha + target * (1 - alpha), so alpha 0
        // leaves the background colour.
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device()->SetRenderState(D3DRS_ZENABLE, FALSE);
        // Stage 0 takes alpha from the texture alone by default; modulating it with the vertex
        // colour's alpha is what makes SetAlpha visible. The default goes back after the draw.
        device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        // Point sampling keeps texel colours unmixed, which the checks with a tolerance of 0 rely
        // on.
        device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        EXPECT_EQ(device()->BeginScene(), D3D_OK);
        quad.Bind();
        device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        device()->EndScene();
        device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        return ReadBackBuffer(device());
    }

    static QuadRect Rect(float left, float top, float right, float bottom)
    {
        QuadRect q;
        q.SetEdges(left, top, right, bottom);
        return q;
    }
};

TEST_F(TexturedQuadTest, DrawsItsTextureWhereItsRectangleLies)
{
    const D3DCOLOR texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00}; // top row, then bottom row
    IDirect3DTexture9* texture = MakeTexture(device(), 2, 2, texels);
    ASSERT_NE(texture, nullptr);
    TexturedScreenQuad quad;
    // The rectangle is 64 x 96 pixels, so each of the 2 x 2 texels covers 32 x 48 and the colours
    // change at x = 64 and y = 64. The samples lie 2 pixels from those lines or from the edges;
    // the last four are just outside and must keep the background.
    quad.SetTexture(texture, Rect(32, 16, 96, 112));
    ASSERT_NE(quad.vertexBuffer, nullptr);
    EXPECT_EQ(quad.vertexCount, 4);
    EXPECT_EQ(quad.primitiveType, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(quad.primitiveCount, 2);
    EXPECT_EQ(quad.lockedVertices, nullptr);

    const CpuImage image = Draw(quad, 0xFF000000);
    const struct {
        int x, y;
        D3DCOLOR color;
    } pixels[] = {{34, 18, 0xFFFF0000},  {62, 62, 0xFFFF0000}, {66, 18, 0xFF00FF00}, {94, 62, 0xFF00FF00},
                  {34, 66, 0xFF0000FF},  {62, 110, 0xFF0000FF}, {66, 66, 0xFFFFFF00}, {94, 110, 0xFFFFFF00},
                  {30, 64, 0xFF000000},  {98, 64, 0xFF000000},  {64, 14, 0xFF000000}, {64, 114, 0xFF000000}};
    for (const auto& p : pixels)
        EXPECT_PIXEL_NEAR(image, p.x, p.y, p.color, 0);
    texture->Release();
}

TEST_F(TexturedQuadTest, HoldsOneReferenceOnItsTexture)
{
    const D3DCOLOR white = 0xFFFFFFFF;
    IDirect3DTexture9* first = MakeTexture(device(), 1, 1, &white);
    IDirect3DTexture9* second = MakeTexture(device(), 1, 1, &white);
    ASSERT_TRUE(first && second);
    {
        TexturedScreenQuad quad;
        quad.SetTexture(first, Rect(0, 0, 8, 8));
        // One reference is the test's own from MakeTexture, the other the quad's.
        EXPECT_EQ(References(first), 2u);
        quad.SetTexture(first, Rect(0, 0, 16, 16)); // the same texture again
        EXPECT_EQ(References(first), 2u);
        quad.SetTexture(second, Rect(0, 0, 8, 8));
        EXPECT_EQ(References(first), 1u);
        EXPECT_EQ(References(second), 2u);
        quad.SetTexture(nullptr, Rect(0, 0, 8, 8));
        EXPECT_EQ(References(second), 1u);
        quad.SetTexture(second, Rect(0, 0, 8, 8));
    }
    EXPECT_EQ(References(second), 1u); // released with the quad
    first->Release();
    second->Release();
}

// Alpha 0.5 gives 127 on every vertex; out-of-range values are clamped instead of wrapping.
TEST_F(TexturedQuadTest, AlphaBlendsTheQuadOverTheTarget)
{
    const D3DCOLOR red = 0xFFFF0000;
    IDirect3DTexture9* texture = MakeTexture(device(), 1, 1, &red);
    ASSERT_NE(texture, nullptr);
    TexturedScreenQuad quad;
    quad.SetTexture(texture, Rect(0, 0, 128, 128));
    // At 0.5 the red is 255 * 127 / 255 = 127 (7F) and the blue that shows through is 255 * 128 /
    // 255 = 128 (80). The values 2 and -1 must look like 1 and 0.
    const struct {
        float alpha;
        D3DCOLOR expected;
    } cases[] = {{0.5f, 0xFF7F0080}, {1.0f, 0xFFFF0000}, {0.0f, 0xFF0000FF}, {2.0f, 0xFFFF0000}, {-1.0f, 0xFF0000FF}};
    for (const auto& c : cases) {
        quad.SetAlpha(c.alpha);
        const CpuImage image = Draw(quad, 0xFF0000FF);
        EXPECT_PIXEL_NEAR(image, 20, 20, c.expected, 1) << c.alpha;
        EXPECT_PIXEL_NEAR(image, 100, 110, c.expected, 1) << c.alpha;
    }
    texture->Release();
}

// Without a texture (no image resource 0 exists) the quad still draws, in white.
TEST_F(TexturedQuadTest, DefaultTextureLeavesTheQuadWhite)
{
    const D3DCOLOR red = 0xFFFF0000;
    IDirect3DTexture9* texture = MakeTexture(device(), 1, 1, &red);
    TexturedScreenQuad quad;
    // A texture and a larger rectangle go in first, so the test shows that both are replaced: (50,
    // 32) lies in the old rectangle but outside the new one.
    quad.SetTexture(texture, Rect(0, 0, 64, 64));
    quad.SetDefaultTexture(ProgramPicture(TexturedScreenQuad::DefaultImageId), Rect(16, 16, 48, 48));
    EXPECT_EQ(quad.texture, nullptr);
    EXPECT_EQ(References(texture), 1u);
    ASSERT_NE(quad.vertexBuffer, nullptr);
    const CpuImage image = Draw(quad, 0xFF000000);
    EXPECT_PIXEL_NEAR(image, 18, 18, 0xFFFFFFFF, 0);
    EXPECT_PIXEL_NEAR(image, 46, 46, 0xFFFFFFFF, 0);
    EXPECT_PIXEL_NEAR(image, 50, 32, 0xFF000000, 0);
    texture->Release();
}

// Without a device no buffer can be made: nothing is written, nothing is bound, the texture is still held.
TEST_F(TexturedQuadTest, WithoutABufferNothingIsWritten)
{
    const D3DCOLOR red = 0xFFFF0000;
    IDirect3DTexture9* texture = MakeTexture(device(), 1, 1, &red);
    TexturedScreenQuad quad;
    // The device itself lives on, so the texture above is real; only the global the quad looks at
    // is empty.
    CurrentDevice = nullptr;
    quad.SetTexture(texture, Rect(0, 0, 64, 64));
    EXPECT_EQ(quad.vertexBuffer, nullptr);
    EXPECT_EQ(quad.vertexCount, 0);
    EXPECT_EQ(quad.lockedVertices, nullptr);
    EXPECT_EQ(quad.texture, texture);
    // There are no vertices to write to, so these calls must return without touching the null
    // buffer.
    quad.SetAlpha(0.5f);
    quad.SetGeometry(Rect(0, 0, 8, 8));
    quad.BuildSplash(ProgramPicture(TexturedScreenQuad::SplashImageId));
    EXPECT_EQ(quad.vertexBuffer, nullptr);
    EXPECT_EQ(quad.texture, nullptr); // the splash's own picture cannot be made either
    quad.Bind();
    CurrentDevice = device();
    texture->Release();
}

// The splash on a back buffer of 480 x 270 (a quarter of 1920 x 1080, where the square is 720 x 720 at
// (600, 180)): a square of side 180 at (150, 45), the picture (image resource 5, green) stretched into it.
class SplashTest : public TexturedQuadTest {
protected:
    int TargetWidth() const override { return 480; }
    int TargetHeight() const override { return 270; }
};

TEST_F(SplashTest, SplashIsACentredSquareTwoThirdsOfTheHeight)
{
    TexturedScreenQuad quad;
    quad.BuildSplash(ProgramPicture(TexturedScreenQuad::SplashImageId));
    ASSERT_NE(quad.texture, nullptr);
    D3DSURFACE_DESC desc = {};
    quad.texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(quad.texture->GetLevelCount(), 1u);
    quad.SetAlpha(1.0f);

    const CpuImage image = Draw(quad, 0xFF000000);
    // The square's right and bottom edges follow as 150 + 180 = 330 and 45 + 180 = 225, so x = 328
    // and y = 223 are inside while 331 and 226 are outside.
    const struct {
        int x, y;
        D3DCOLOR color;
    } pixels[] = {{151, 46, 0xFF00FF00},  {328, 46, 0xFF00FF00}, {151, 223, 0xFF00FF00}, {328, 223, 0xFF00FF00},
                  {240, 135, 0xFF00FF00}, {148, 135, 0xFF000000}, {331, 135, 0xFF000000}, {240, 43, 0xFF000000},
                  {240, 226, 0xFF000000}};
    for (const auto& p : pixels)
        EXPECT_PIXEL_NEAR(image, p.x, p.y, p.color, 0);

    // Built again, the quad holds a single reference on its new picture.
    quad.BuildSplash(ProgramPicture(TexturedScreenQuad::SplashImageId));
    ASSERT_NE(quad.texture, nullptr);
    // The temporary from ProgramPicture has died by the end of its statement, so the quad's
    // reference is the one left.
    EXPECT_EQ(References(quad.texture.Get()), 1u);
}

} // namespace
