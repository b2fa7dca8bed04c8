/*
 * Runs the meshes, quads and render context on a Direct3D 9 device and judges them by pixels read
 * back from a 128 x 128 back buffer, by buffer sizes and by reference counts. The fixture
 * publishes the device and the back buffer size through globals, because the meshes create their
 * buffers through the current device. A typical drawing test sets up a context, fills a mesh
 * between lock and unlock, draws inside a scene and reads the result after EndScene. The context
 * published as current is a local of the test, so it must be withdrawn once that test is over.
 */
#include "render/D3DUtils.h"
#include "render/GridMesh.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/ScreenQuad.h"
#include "render/SpriteArray.h"
#include "render/ViewTransform.h"

#include "params/MediaQuad.h"

#include "FakeEffect.h"
#include "support/DeviceFixture.h"

#include <d3dx9.h>

using testsupport::MakeTexture;
using testsupport::ReadBackBuffer;

namespace {

// A device made current the way the application publishes a render unit, with its render context.
class RenderDeviceTest : public testsupport::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_NE(device(), nullptr);
        // Published before a test creates meshes: with no current device their buffers stay null.
        // The two size globals agree with the pixel positions the tests probe.
        CurrentDevice = device();
        ::BackBufferWidth = 128;
        ::BackBufferHeight = 128;
        ASSERT_TRUE(AllocateRenderContextSlot());
        // Lighting is on by default in the fixed-function pipeline and would replace the vertex
        // colours the tests look for. With depth testing off, a later draw simply covers an
        // earlier one.
        device()->SetRenderState(D3DRS_LIGHTING, FALSE);
        device()->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
    void TearDown() override
    {
        // By now the test body has ended and a context it published, being a local, is destroyed,
        // so the stale pointer is dropped first, while the device still exists.
        SetCurrentRenderContext(nullptr);
        CurrentDevice = nullptr;
        DeviceTest::TearDown();
    }

    // View and projection of a context laid out 1:1 over the whole back buffer.
    void PublishOneToOne(RenderContext& context)
    {
        // Equal source and target rectangles give scale 1 and offset 0, so a vertex at (16, 40)
        // appears at pixel (16, 40).
        context.SetupProjection(FloatRect{0, 0, 128, 128}, FloatRect{0, 0, 128, 128}, PictureStretch);
        SetCurrentRenderContext(&context);
        device()->SetTransform(D3DTS_VIEW, &context.view);
        device()->SetTransform(D3DTS_PROJECTION, &context.projection);
    }

    // A black target and stage 0 taking colour and alpha from the vertices, blended normally.
    void ClearForVertexColours()
    {
        // Source alpha blending over opaque black turns alpha directly into brightness, which
        // makes it readable from the colour of a pixel.
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device()->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device()->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    void DrawColorQuad(const RenderContext& context, const ColorQuad& quad)
    {
        context.SetWorld(quad.world);
        device()->SetFVF(DX_V::PC::FVF);
        device()->SetStreamSource(0, quad.vertexBuffer.Get(), 0, sizeof(DX_V::PC));
        device()->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(quad.primitiveType), 0, quad.primitiveCount);
    }

    static void WriteQuad(DX_V::PCT* v, float left, float top, float right, float bottom, D3DCOLOR color)
    {
        // Strip corner order: with the indices 0 1 2, 2 1 3 both triangles run clockwise on
        // screen, which the default D3DCULL_CCW keeps.
        const DX_V::PCT corners[4] = {{left, bottom, 0, color, 0, 1},
                                      {left, top, 0, color, 0, 0},
                                      {right, bottom, 0, color, 1, 1},
                                      {right, top, 0, color, 1, 0}};
        for (int i = 0; i < 4; ++i)
            v[i] = corners[i];
    }

    UINT IndexBufferBytes(IDirect3DIndexBuffer9* buffer)
    {
        // The size of the allocated buffer, as opposed to the counts kept in the mesh: 16-bit
        // indices take 6 bytes per triangle and 12 per quad.
        D3DINDEXBUFFER_DESC desc = {};
        buffer->GetDesc(&desc);
        return desc.Size;
    }
};

} // namespace

TEST_F(RenderDeviceTest, DrawnQuadsReadBackWhereAndInTheColourWritten)
{
    RenderContext context;
    PublishOneToOne(context);
    KR_SpriteArrayT<DX_V::PCT> quads;
    quads.CreateQuads(2);
    ASSERT_NE(quads.vertexBuffer, nullptr);
    ASSERT_NE(quads.indexBuffer, nullptr);
    EXPECT_EQ(quads.vertexCount, 8);
    EXPECT_EQ(quads.triangleCapacity, 4);
    DX_V::PCT* v = quads.LockVertices();
    ASSERT_NE(v, nullptr);
    WriteQuad(v, 16, 16, 48, 40, 0xFFFF0000);
    WriteQuad(v + 4, 80, 64, 112, 100, 0xFF00FF00);
    quads.UnlockVertices();
    EXPECT_EQ(quads.lockedVertices, nullptr);

    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    context.SetWorld(quads.world);
    quads.Bind(nullptr);
    // Default culling: the quad corner order must face the viewer.
    device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quads.vertexCount, 0, quads.triangleCapacity);
    device()->EndScene();

    const testsupport::CpuImage image = ReadBackBuffer(device());
    // The probes lie a few pixels inside and outside the edges: x = 45 is still in the first quad,
    // which ends at 48, and x = 50 is past it.
    EXPECT_PIXEL_NEAR(image, 20, 20, 0xFFFF0000, 0);
    EXPECT_PIXEL_NEAR(image, 45, 37, 0xFFFF0000, 0);
    EXPECT_PIXEL_NEAR(image, 50, 20, 0xFF000000, 0);
    EXPECT_PIXEL_NEAR(image, 20, 42, 0xFF000000, 0);
    EXPECT_PIXEL_NEAR(image, 82, 66, 0xFF00FF00, 0);
    EXPECT_PIXEL_NEAR(image, 110, 98, 0xFF00FF00, 0);
    EXPECT_PIXEL_NEAR(image, 100, 50, 0xFF000000, 0);
}

TEST_F(RenderDeviceTest, QuadCountsAreClampedToWhat16BitIndicesAddress)
{
    // 16383 quads use 65532 vertices. Requests above that are cut to this number without failing,
    // so a caller must read QuadCapacity rather than assume its own count.
    const struct {
        int requested, quads;
    } cases[] = {{1, 1}, {16383, 16383}, {16384, 16383}, {100000, 16383}};
    for (const auto& c : cases) {
        KR_SpriteArrayT<DX_V::PCT> quads;
        quads.CreateQuads(c.requested);
        ASSERT_NE(quads.indexBuffer, nullptr) << c.requested;
        EXPECT_EQ(quads.QuadCapacity(), c.quads) << c.requested;
        EXPECT_EQ(quads.vertexCount, 4 * c.quads) << c.requested;
        EXPECT_EQ(IndexBufferBytes(quads.indexBuffer.Get()), static_cast<UINT>(c.quads) * 12) << c.requested;
        EXPECT_EQ(quads.primitiveType, D3DPT_TRIANGLELIST);
    }
    // An empty or negative request also discards what the earlier call made, which is why three
    // quads are created first. Locking then gives null, and a caller has to check for it.
    for (int empty : {0, -4}) {
        KR_SpriteArrayT<DX_V::PCT> quads;
        quads.CreateQuads(3);
        quads.CreateQuads(empty);
        EXPECT_EQ(quads.vertexBuffer, nullptr);
        EXPECT_EQ(quads.indexBuffer, nullptr);
        EXPECT_EQ(quads.vertexCount, 0);
        EXPECT_EQ(quads.QuadCapacity(), 0);
        EXPECT_EQ(quads.LockVertices(), nullptr);
    }
    GridMesh grid;
    // One million cells are far more than 16-bit indices reach. The counts are tested against the
    // clamped columns and rows, not against the request.
    grid.SetGrid(1000, 1000);
    EXPECT_LE((grid.columns + 1) * (grid.rows + 1), 65536);
    EXPECT_EQ(grid.vertexCount, (grid.columns + 1) * (grid.rows + 1));
    EXPECT_EQ(grid.triangleCapacity, 2 * grid.columns * grid.rows);
    EXPECT_EQ(IndexBufferBytes(grid.indexBuffer.Get()), static_cast<UINT>(grid.triangleCapacity) * 6);
}

TEST_F(RenderDeviceTest, ReserveGrowsBuffersOnlyForLargerRequests)
{
    KR_IndexedMesh<DX_V::PCT> mesh;
    // Reserve sets the counts in use and separately keeps the buffers at the largest size needed
    // so far. A smaller request only lowers vertexCount and triangleCapacity.
    mesh.Reserve(100, 50);
    IDirect3DVertexBuffer9* vertices = mesh.vertexBuffer.Get();
    IDirect3DIndexBuffer9* indices = mesh.indexBuffer.Get();
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    // Extra references keep the addresses from being reused, so equal pointers mean the same buffers.
    vertices->AddRef();
    indices->AddRef();
    // Every frame a node makes room, fills fewer and reserves what it wrote: no buffer is made again.
    for (int frame = 0; frame < 3; ++frame) {
        mesh.Reserve(100, 50);
        mesh.Reserve(60 - frame, 30 - frame);
        EXPECT_EQ(mesh.vertexBuffer, vertices) << frame;
        EXPECT_EQ(mesh.indexBuffer, indices) << frame;
        EXPECT_EQ(mesh.vertexCount, 60 - frame);
        EXPECT_EQ(mesh.triangleCapacity, 30 - frame);
    }
    mesh.Reserve(40, 20);
    EXPECT_EQ(mesh.vertexBuffer, vertices);
    EXPECT_EQ(mesh.indexBuffer, indices);
    EXPECT_EQ(mesh.vertexCount, 40);
    EXPECT_EQ(mesh.triangleCapacity, 20);
    // The two buffers grow independently: 200 vertices exceed the 100 reserved before, while the
    // index buffer stays.
    mesh.Reserve(200, 30);
    EXPECT_EQ(mesh.vertexCount, 200);
    EXPECT_EQ(mesh.triangleCapacity, 30);
    EXPECT_EQ(mesh.indexBuffer, indices); // 30 triangles still fit the buffer made for 50
    EXPECT_EQ(IndexBufferBytes(mesh.indexBuffer.Get()), 50u * 6);
    // 65536 vertices is the ceiling, since a 16-bit index reaches 65535. The first vertex buffer
    // is still alive through the reference taken above, so a new buffer cannot have its address.
    mesh.Reserve(70000, 10);
    EXPECT_EQ(mesh.vertexCount, 65536);
    EXPECT_NE(mesh.vertexBuffer, vertices); // grown
    vertices->Release();
    indices->Release();

    // Copies share the buffers with a reference each.
    KR_IndexedMesh<DX_V::PCT> copy(mesh);
    EXPECT_EQ(copy.vertexBuffer, mesh.vertexBuffer);
    EXPECT_EQ(copy.indexBuffer, mesh.indexBuffer);
    // The original lets go while the copy holds its own reference, so the copy can still lock the
    // buffer.
    mesh.ReleaseBuffers();
    EXPECT_EQ(mesh.vertexBuffer, nullptr);
    ASSERT_NE(copy.vertexBuffer, nullptr);
    EXPECT_NE(copy.LockVertices(), nullptr);
    copy.UnlockVertices();
}

// A 3D node taking over another's mesh, and a grid assigned from another: matrices, children, counts and primitive
// type copied, both buffers shared with a reference each, the old ones given up.
TEST_F(RenderDeviceTest, AssignedMeshesAndGridsShareTheBuffersOfTheirSource)
{
    // Release returns the count that is left, so a matching AddRef and Release read it without
    // changing it.
    const auto references = [](IUnknown* object) {
        object->AddRef();
        return object->Release();
    };
    KR_IndexedMesh<DX_V::PNT> source;
    source.Reserve(8, 4);
    source.primitiveType = D3DPT_TRIANGLESTRIP;
    source.primitiveCount = 3;
    D3DXMatrixTranslation(&source.local, 1, 2, 3);
    source.UpdateWorld(nullptr);
    source.cullCounterClockwise = false;
    KR_Frame child;
    source.AddChild(&child);
    ASSERT_NE(source.vertexBuffer, nullptr);
    ASSERT_NE(source.indexBuffer, nullptr);

    KR_IndexedMesh<DX_V::PNT> node;
    node.Reserve(4, 2);
    IDirect3DVertexBuffer9* oldVertices = node.vertexBuffer.Get();
    // Keeps the buffer alive past the assignment; a count of 1 afterwards is this reference,
    // proving that node dropped its own.
    oldVertices->AddRef();
    node = source;
    EXPECT_EQ(references(oldVertices), 1u) << "the node's own buffer is given up";
    oldVertices->Release();
    EXPECT_EQ(node.vertexBuffer, source.vertexBuffer);
    EXPECT_EQ(node.indexBuffer, source.indexBuffer);
    EXPECT_EQ(references(source.vertexBuffer.Get()), 2u);
    EXPECT_EQ(references(source.indexBuffer.Get()), 2u);
    EXPECT_EQ(node.vertexCount, 8);
    EXPECT_EQ(node.triangleCapacity, 4);
    EXPECT_EQ(node.primitiveCount, 3);
    EXPECT_EQ(node.primitiveType, D3DPT_TRIANGLESTRIP);
    EXPECT_TRUE(node.world == source.world);
    EXPECT_TRUE(node.local == source.local);
    EXPECT_FALSE(node.cullCounterClockwise);
    EXPECT_EQ(node.children, std::vector<KR_Frame*>{&child});
    // An assignment that released its buffer first and took the new reference afterwards could
    // lose the buffer here.
    node = node;
    EXPECT_EQ(references(source.vertexBuffer.Get()), 2u) << "self-assignment keeps the count";

    GridMesh grid;
    grid.SetGrid(3, 2);
    ASSERT_NE(grid.indexBuffer, nullptr);
    GridMesh other;
    other.SetGrid(1, 1);
    other = grid;
    EXPECT_EQ(other.columns, 3);
    EXPECT_EQ(other.rows, 2);
    EXPECT_EQ(other.indexBuffer, grid.indexBuffer);
    EXPECT_EQ(other.vertexBuffer, grid.vertexBuffer);
    EXPECT_EQ(references(grid.indexBuffer.Get()), 2u);
    EXPECT_EQ(other.triangleCapacity, grid.triangleCapacity);
    GridMesh copy(grid);
    EXPECT_EQ(copy.indexBuffer, grid.indexBuffer);
    EXPECT_EQ(references(grid.indexBuffer.Get()), 3u);
}

TEST_F(RenderDeviceTest, DrawnGridReadsBackTheTextureOverTheQuad)
{
    RenderContext context;
    PublishOneToOne(context);
    // 2 x 2 texture: top row blue, yellow; bottom row red, green.
    const D3DCOLOR texels[4] = {0xFF0000FF, 0xFFFFFF00, 0xFFFF0000, 0xFF00FF00};
    IDirect3DTexture9* texture = MakeTexture(device(), 2, 2, texels);
    ASSERT_NE(texture, nullptr);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Point sampling returns one texel unmixed, so the probes can demand exact colours even from a
    // 2 x 2 texture.
    device()->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    GridMesh grid;
    grid.SetGrid(4, 3);
    ASSERT_EQ(grid.vertexCount, 20);
    ASSERT_EQ(grid.triangleCapacity, 24);
    MediaQuad quad;
    quad.SetRect(80, 80, D3DXVECTOR3(60, 70, 0)); // (20, 30) to (100, 110)

    const struct {
        bool wholeTexture;
        D3DCOLOR topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {true, 0xFF0000FF, 0xFFFFFF00, 0xFFFF0000, 0xFF00FF00},
        {false, 0xFFFFFF00, 0xFFFFFF00, 0xFF00FF00, 0xFF00FF00}, // the right texture column only
    };
    for (const auto& c : cases) {
        if (c.wholeTexture)
            grid.SetQuad(1, 1, quad);
        else
            grid.SetQuadUV(quad, 0.5f, 0, 0.5f, 1);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        context.SetWorld(grid.world);
        grid.Bind(texture);
        device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, grid.vertexCount, 0, grid.triangleCapacity);
        device()->EndScene();

        const testsupport::CpuImage image = ReadBackBuffer(device());
        // The quad's centre (60, 70) is where the texels meet when the whole texture is mapped.
        // The first four probes lie one in each quarter, and the last three miss the quad to the
        // left, above and below.
        EXPECT_PIXEL_NEAR(image, 30, 40, c.topLeft, 0);
        EXPECT_PIXEL_NEAR(image, 90, 40, c.topRight, 0);
        EXPECT_PIXEL_NEAR(image, 30, 100, c.bottomLeft, 0);
        EXPECT_PIXEL_NEAR(image, 90, 100, c.bottomRight, 0);
        EXPECT_PIXEL_NEAR(image, 10, 60, 0xFF000000, 0);
        EXPECT_PIXEL_NEAR(image, 60, 20, 0xFF000000, 0);
        EXPECT_PIXEL_NEAR(image, 60, 118, 0xFF000000, 0);
    }
    // The stage holds a reference of its own, so without unbinding the texture would outlive the
    // Release below.
    device()->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(RenderDeviceTest, BorderBarsOfAPlacedPictureReadBackBlack)
{
    const D3DCOLOR white = 0xFFFFFFFF, black = 0xFF000000;
    // 256 x 128 fitted into 128 x 128 is scaled by 0.5 to 128 x 64, leaving (128 - 64) / 2 = 32
    // rows above and below. 100 x 200 is scaled by 0.64 to 64 x 128 and leaves 32 columns at
    // either side. Fill and stretch cover the whole area, so no bar is visible.
    const struct {
        UINT pw, ph;
        int position;
        D3DCOLOR top, left, centre, right, bottom; // at (64, 10), (10, 64), (64, 64), (118, 64), (64, 118)
        int barSize;                               // rows or columns covered at each side
    } cases[] = {
        {256, 128, PictureFit, black, white, white, white, black, 32},
        {100, 200, PictureFit, white, black, white, black, white, 32},
        {256, 128, PictureFill, white, white, white, white, white, 0},
        {256, 128, PictureStretch, white, white, white, white, white, 0},
    };
    for (const auto& c : cases) {
        RenderContext context;
        ViewTransform viewTransform;
        context.viewTransform = &viewTransform;
        context.ResetBorderColors();
        QuadRect screen;
        screen.SetBackBuffer();
        context.SetLayout(screen, c.pw, c.ph, c.pw, c.ph, c.position, false);
        SetCurrentRenderContext(&context);

        // The target starts out white, so a black pixel can only come from a bar.
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, white, 1, 0);
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        context.DrawBorders();
        device()->EndScene();
        const testsupport::CpuImage image = ReadBackBuffer(device());
        const std::string what = std::to_string(c.pw) + "x" + std::to_string(c.ph) + " mode " + std::to_string(c.position);
        EXPECT_PIXEL_NEAR(image, 64, 10, c.top, 0) << what;
        EXPECT_PIXEL_NEAR(image, 10, 64, c.left, 0) << what;
        EXPECT_PIXEL_NEAR(image, 64, 64, c.centre, 0) << what;
        EXPECT_PIXEL_NEAR(image, 118, 64, c.right, 0) << what;
        EXPECT_PIXEL_NEAR(image, 64, 118, c.bottom, 0) << what;
        if (c.barSize > 0) {
            const bool horizontal = c.top == black;
            // The bars end exactly at the fitted rectangle.
            const int inside = c.barSize, outside = c.barSize - 1;
            EXPECT_PIXEL_NEAR(image, horizontal ? 64 : outside, horizontal ? outside : 64, black, 0) << what;
            EXPECT_PIXEL_NEAR(image, horizontal ? 64 : inside, horizontal ? inside : 64, white, 0) << what;
            EXPECT_PIXEL_NEAR(image, horizontal ? 64 : 127 - outside, horizontal ? 127 - outside : 64, black, 0)
                << what;
            EXPECT_PIXEL_NEAR(image, horizontal ? 64 : 127 - inside, horizontal ? 127 - inside : 64, white, 0)
                << what;
        }
        // Drawing the bars restores the texture arguments of stage 0.
        DWORD arg = 0;
        device()->GetTextureStageState(0, D3DTSS_COLORARG1, &arg);
        EXPECT_EQ(arg, static_cast<DWORD>(D3DTA_TEXTURE));
        // The context is destroyed at the end of this round, so it cannot stay current.
        SetCurrentRenderContext(nullptr);
    }
}

TEST_F(RenderDeviceTest, ProjectionFollowsTheCurrentRenderTarget)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device()->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                      nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* back = nullptr;
    target->GetSurfaceLevel(0, &surface);
    device()->GetRenderTarget(0, &back);
    RenderContext context;
    device()->SetRenderTarget(0, surface);
    // No target size is passed, so it is taken from the render target set on the device. In a 64 x
    // 32 target the point (64, 32) is the bottom right corner, (1, -1) in clip space.
    context.SetupProjection(FloatRect{0, 0, 64, 32}, FloatRect{0, 0, 64, 32}, PictureFit);
    D3DXVECTOR3 p(64, 32, 0), out;
    D3DXVec3TransformCoord(&out, &p, &context.projection);
    EXPECT_NEAR(out.x, 1, 1e-5f);
    EXPECT_NEAR(out.y, -1, 1e-5f);
    device()->SetRenderTarget(0, back);
    // The same call with the 128 x 128 back buffer: x = 64 / 128 * 2 - 1 = 0 and y = 1 - 32 / 128
    // * 2 = 0.5. Switching the target on the device does not touch the stored matrix, so
    // SetupProjection has to be repeated after it.
    context.SetupProjection(FloatRect{0, 0, 64, 32}, FloatRect{0, 0, 64, 32}, PictureFit);
    D3DXVec3TransformCoord(&out, &p, &context.projection);
    EXPECT_NEAR(out.x, 0, 1e-5f); // 64 of the 128-pixel back buffer
    EXPECT_NEAR(out.y, 0.5f, 1e-5f);
    // GetRenderTarget and GetSurfaceLevel both add a reference, and a default-pool texture still
    // alive would make a later device reset fail.
    back->Release();
    surface->Release();
    target->Release();
}

TEST_F(RenderDeviceTest, ScreenQuadWithCornerAlphaBlendsOverTheTarget)
{
    ScreenQuad quad;
    QuadRect rect;
    rect.SetEdges(0, 0, 64, 128);
    quad.Set(rect, 0xFFFF0000);
    // 0.5 truncates to alpha 127, so 255 red over black becomes 127, or 0x7F.
    quad.SetCornerAlpha(0.5f, 0.5f, 0.5f, 0.5f);
    ColorQuad colour;
    colour.SetRectAndColor(FloatRect{64, 0, 64, 128}, 0xFF0000FF);
    // The alpha byte of the argument is 0 and is ignored; the quad keeps 0xFF from SetRectAndColor
    // and stays opaque.
    colour.SetColorKeepAlpha(0x0000FF00);

    RenderContext context;
    PublishOneToOne(context);
    ClearForVertexColours();
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    // These vertices carry rhw and are already in screen space, so the transforms do not touch
    // them; the colour quad drawn after them does go through world, view and projection.
    device()->SetFVF(DX_V::PRC::FVF);
    device()->SetStreamSource(0, quad.vertexBuffer.Get(), 0, sizeof(DX_V::PRC));
    device()->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(quad.primitiveType), 0, quad.primitiveCount);
    DrawColorQuad(context, colour);
    device()->EndScene();
    const testsupport::CpuImage image = ReadBackBuffer(device());
    EXPECT_PIXEL_NEAR(image, 32, 64, 0xFF7F0000, 2); // half-transparent red over black
    EXPECT_PIXEL_NEAR(image, 96, 64, 0xFF00FF00, 0); // recoloured, alpha kept opaque
}

// A lake's tint quad: opaque at its two bottom corners and clear at its two top ones, one corner at a time.
TEST_F(RenderDeviceTest, ColorQuadCornerAlphaOneVertexAtATime)
{
    ColorQuad tint;
    tint.SetRectAndColor(FloatRect{0, 0, 128, 128}, 0x00FFFFFF);
    // Vertices 0 and 2 are the bottom edge in strip order, 1 and 3 the top one, so alpha changes
    // with y alone and shows no seam along the diagonal.
    for (int vertex : {0, 2})
        tint.SetCornerAlpha(vertex, 1.0f);   // bottom-left, bottom-right
    for (int vertex : {1, 3})
        tint.SetCornerAlpha(vertex, 0.0f);   // top-left, top-right
    tint.SetCornerAlpha(4, 1.0f);            // no such corner: nothing changes
    const DX_V::PC* v = tint.LockVertices();
    ASSERT_NE(v, nullptr);
    const DWORD alphas[4] = {v[0].color >> 24, v[1].color >> 24, v[2].color >> 24, v[3].color >> 24};
    tint.UnlockVertices();
    EXPECT_EQ(alphas[0], 255u);
    EXPECT_EQ(alphas[1], 0u);
    EXPECT_EQ(alphas[2], 255u);
    EXPECT_EQ(alphas[3], 0u);

    RenderContext context;
    PublishOneToOne(context);
    ClearForVertexColours();
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    DrawColorQuad(context, tint);
    device()->EndScene();
    const testsupport::CpuImage image = ReadBackBuffer(device());
    // White over black shows alpha as grey: near the bottom about 126 / 128 * 255 = 251, in the
    // middle 127.5 and near the top 2. The tolerance of 4 absorbs the rounding of interpolation
    // and blending.
    EXPECT_PIXEL_NEAR(image, 64, 126, 0xFFFDFDFD, 4) << "opaque white at the bottom";
    EXPECT_PIXEL_NEAR(image, 64, 64, 0xFF808080, 4) << "half way up";
    EXPECT_PIXEL_NEAR(image, 64, 1, 0xFF020202, 4) << "clear at the top";
}

TEST_F(RenderDeviceTest, CopyTextureCopiesLevelZero)
{
    const D3DCOLOR texels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    IDirect3DTexture9* source = MakeTexture(device(), 2, 2, texels);
    ASSERT_NE(source, nullptr);
    SafeRelease<IDirect3DTexture9> copy = CopyTexture(source, 2, 2, D3DFMT_A8R8G8B8);
    ASSERT_NE(copy, nullptr);
    D3DSURFACE_DESC desc = {};
    copy->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // A full chain for 2 x 2 has two levels, 2 x 2 and 1 x 1, although only level 0 is compared.
    EXPECT_EQ(copy->GetLevelCount(), 2u);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Rows are Pitch bytes apart, which may be more than the 2 * 4 bytes of a row, so the row
    // address is computed in bytes before the cast to texels.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x],
                      texels[y * 2 + x]);
    copy->UnlockRect(0);
    EXPECT_EQ(CopyTexture(nullptr, 2, 2, D3DFMT_A8R8G8B8), nullptr);
    copy.Release();
    source->Release();
}

TEST(MeshWithoutDeviceTest, NothingIsWrittenThroughBuffersThatDoNotExist)
{
    // CurrentDevice is a global shared with the tests that run later, so it is restored at the
    // end; the EXPECT checks do not return early and cannot skip that.
    IDirect3DDevice9* saved = CurrentDevice;
    CurrentDevice = nullptr; // every creation fails
    KR_SpriteArrayT<DX_V::PCT> quads;
    quads.CreateQuads(10);
    EXPECT_EQ(quads.vertexBuffer, nullptr);
    EXPECT_EQ(quads.indexBuffer, nullptr);
    EXPECT_EQ(quads.vertexCount, 0);
    EXPECT_EQ(quads.QuadCapacity(), 0);
    EXPECT_EQ(quads.LockVertices(), nullptr);
    // With no buffers the draw must stop before it touches the null effect, even though triangles
    // are requested.
    quads.drawTriangles = 20;
    quads.DrawWithTechnique(nullptr, "Common");

    GridMesh grid;
    grid.SetGrid(4, 4);
    const D3DXVECTOR3 quad[4] = {};
    grid.SetQuad(1, 1, quad);
    EXPECT_EQ(grid.indexBuffer, nullptr);
    EXPECT_EQ(grid.triangleCapacity, 0);

    ColorQuad colour;
    colour.SetRectAndColor(FloatRect{0, 0, 10, 10}, 0xFF000000);
    colour.SetColorKeepAlpha(0xFFFFFF);
    colour.SetCornerAlpha(1, 1, 1, 1);
    EXPECT_EQ(colour.vertexBuffer, nullptr);
    ScreenQuad screen;
    screen.Set(QuadRect(), 0xFF000000);
    screen.SetCornerAlpha(1, 1, 1, 1);
    EXPECT_EQ(screen.vertexBuffer, nullptr);

    RenderContext context;
    context.ResetBorderColors();
    // A target size is passed explicitly here, since there is no render target to ask for one.
    context.SetupProjection(FloatRect{0, 0, 10, 10}, FloatRect{0, 0, 10, 10}, PictureFit, 10, 10);
    context.DrawBorders();
    EXPECT_EQ(context.borders[0].vertexBuffer, nullptr);
    QuadRect back;
    back.SetBackBuffer();
    EXPECT_EQ(back.Right(), 0.0f);
    EXPECT_EQ(GetRenderTargetDesc().Width, 0u);
    CurrentDevice = saved;
}

TEST_F(RenderDeviceTest, DrawWithTechniqueDrawsTheFilledTrianglesThroughEveryPass)
{
    RenderContext context;
    context.SetupProjection(FloatRect{0, 0, 128, 128}, FloatRect{0, 0, 128, 128}, PictureStretch);
    SetCurrentRenderContext(&context);
    KR_SpriteArrayT<DX_V::PCT> quads;
    quads.CreateQuads(2);
    DX_V::PCT* v = quads.LockVertices();
    ASSERT_NE(v, nullptr);
    WriteQuad(v, 10, 10, 40, 40, 0xFFFF0000);
    WriteQuad(v + 4, 70, 70, 100, 100, 0xFF0000FF);
    quads.UnlockVertices();
    // Only world is set, and UpdateWorld is not called, since it would compute world again from
    // local and drop the offset.
    D3DXMatrixTranslation(&quads.world, 10, 0, 0); // drawn through the context's world composition

    // drawTriangles is limited to the 4 triangles in the buffer, so 100 draws both quads, 2 draws
    // just the first, and 0 returns before the effect is begun.
    const struct {
        int drawTriangles;
        bool second;
    } cases[] = {{2, false}, {4, true}, {100, true}, {0, false}};
    for (const auto& c : cases) {
        FakeEffect effect(device(), 2);
        D3DXMATRIX scrambled;
        D3DXMatrixScaling(&scrambled, 0.01f, 0.01f, 1);
        // A wrong view left on the device shrinks things to a hundredth; the pixels come out right
        // only if DrawWithTechnique sets the context's transforms itself.
        device()->SetTransform(D3DTS_VIEW, &scrambled);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        quads.drawTriangles = c.drawTriangles;
        quads.DrawWithTechnique(&effect, "Common");
        device()->EndScene();
        const testsupport::CpuImage image = ReadBackBuffer(device());
        const std::string what = "drawTriangles " + std::to_string(c.drawTriangles);
        if (c.drawTriangles > 0) {
            EXPECT_EQ(effect.technique, "Common");
            EXPECT_EQ(effect.passesBegun, 2) << what;
            EXPECT_EQ(effect.passesEnded, 2) << what;
            EXPECT_EQ(effect.ends, 1) << what;
            EXPECT_PIXEL_NEAR(image, 22, 20, 0xFFFF0000, 0) << what; // (10..40) moved right by 10
            // This point lies in the quad as written, 10 to 40, but outside the moved one, 20 to
            // 50, so it catches a lost world matrix.
            EXPECT_PIXEL_NEAR(image, 15, 20, 0xFF000000, 0) << what;
        } else {
            EXPECT_EQ(effect.begins, 0) << what;
        }
        EXPECT_PIXEL_NEAR(image, 90, 85, c.second ? 0xFF0000FF : 0xFF000000, 0) << what;
    }
}

TEST_F(RenderDeviceTest, EveryBufferAndCopiedTextureSurvivesADeviceResetUntouched)
{
    // The objects of a laid-out unit: border bars, quads, a grid, a screen quad, an indexed mesh and a copied
    // texture. A reset fails while anything of them lives in the default pool.
    RenderContext context;
    ViewTransform viewTransform;
    context.viewTransform = &viewTransform;
    context.ResetBorderColors();
    QuadRect screen;
    screen.SetBackBuffer();
    context.SetLayout(screen, 256, 128, 256, 128, PictureFit, false); // black bars 32 rows high
    KR_SpriteArrayT<DX_V::PCT> quads;
    quads.CreateQuads(1);
    DX_V::PCT* v = quads.LockVertices();
    ASSERT_NE(v, nullptr);
    WriteQuad(v, 16, 48, 48, 80, 0xFFFF0000);
    quads.UnlockVertices();
    GridMesh grid;
    grid.SetGrid(2, 2);
    ScreenQuad overlay;
    overlay.Set(QuadRect(), 0);
    KR_IndexedMesh<DX_V::PNT> mesh;
    mesh.Reserve(8, 4);
    const D3DCOLOR texels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    IDirect3DTexture9* source = MakeTexture(device(), 2, 2, texels);
    ASSERT_NE(source, nullptr);
    SafeRelease<IDirect3DTexture9> copy = CopyTexture(source, 2, 2, D3DFMT_A8R8G8B8);
    ASSERT_NE(copy, nullptr);

    // Direct3D restores managed resources itself, so nothing below is created or filled again.
    ASSERT_EQ(ResetDevice(), D3D_OK);

    // A reset puts render states, transforms and stage states back to their defaults, so those
    // from SetUp are set again.
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_ZENABLE, FALSE);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1, 0);
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    SetCurrentRenderContext(&context);
    context.DrawBorders();
    device()->SetTransform(D3DTS_VIEW, &context.view);
    device()->SetTransform(D3DTS_PROJECTION, &context.projection);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device()->SetTransform(D3DTS_WORLD, &identity);
    // Set after DrawBorders, because that call leaves the colour argument of stage 0 at the
    // texture; made before it, this setting would be lost.
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    quads.Bind(nullptr);
    device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quads.vertexCount, 0, quads.triangleCapacity);
    device()->EndScene();

    // The quad was written before the reset in picture coordinates: 256 x 128 fitted into 128 x 128 halves them.
    const testsupport::CpuImage image = ReadBackBuffer(device());
    EXPECT_PIXEL_NEAR(image, 64, 10, 0xFF000000, 0);  // top bar
    EXPECT_PIXEL_NEAR(image, 64, 118, 0xFF000000, 0); // bottom bar
    EXPECT_PIXEL_NEAR(image, 64, 64, 0xFFFFFFFF, 0);  // picture area
    EXPECT_PIXEL_NEAR(image, 12, 60, 0xFFFF0000, 0);  // (16..48, 48..80) / 2 + (0, 32)
    // Drawn without the halving, the quad would reach x = 48 and cover this point.
    EXPECT_PIXEL_NEAR(image, 30, 60, 0xFFFFFFFF, 0);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const D3DCOLOR*>(locked.pBits), texels[0]);
    copy->UnlockRect(0);
    copy.Release();
    source->Release();
    SetCurrentRenderContext(nullptr);
}
