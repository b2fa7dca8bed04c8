// The scene renderer on a real device: the background placed by the picture position, the border bars, layers
// composed in the off-screen targets, the targets through a device reset, and frames that allocate nothing.
#include "scene/KR_2D_Light.h"

#include "support/AllocationCounter.h"
#include "TestLayer.h"
#include "render/FakeEffect.h"
#include "support/UnitDeviceFixture.h"
#include "support/SlideStart.h"
#include "support/TestPaths.h"

#include "archive/document/DesignFrame.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/NamedData.h"
#include "render/ColorQuad.h"
#include "render/D3DUtils.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/ScreenQuad.h"
#include "render/TexturedScreenQuad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The picture (test resource 5): columns of 4 texels in two rows of 4.
constexpr std::uint32_t kRed = 0xFF0000, kDarkRed = 0x800000, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                        kGrey = 0x808080, kBlack = 0x000000;

Bytes FileBytes(const std::wstring& fixture)
{
    std::ifstream file(std::filesystem::path(testsupport::FixturePath(fixture)), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A runtime layer whose votes and drawing the test chooses; it records what it saw when it was drawn.
class ProbeLayer : public KR_ABObj {
public:
    explicit ProbeLayer(unsigned depth = 100) : KR_ABObj(new scenetest::TestLayer()) { Description()->depth.value = depth; }

    void Update(float) override {}
    int NeedsComposedPicture() override { return needs; }
    bool NeedsFreshTarget(bool) override { return fresh; }
    void DrawLayer(KR_ABRender& renderer, int& count) override
    {
        if (composesItself)
            KR_ABObj::DrawLayer(renderer, count);
        else
            Render(renderer);
    }
    void Render(KR_ABRender& renderer) override
    {
        ++renders;
        drawOrder = ++s_drawn;
        const RenderContext* context = CurrentRenderContext();
        parallaxX = context->parallax._41;
        parallaxY = context->parallax._42;
        CurrentDevice->GetRenderState(D3DRS_SRCBLEND, &srcBlend);
        CurrentDevice->GetRenderState(D3DRS_DESTBLEND, &destBlend);
        CurrentDevice->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* backBuffer = nullptr;
        CurrentDevice->GetRenderTarget(0, &target);
        CurrentDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        onBackBuffer = target == backBuffer;
        target->Release();
        backBuffer->Release();
        if (draw)
            draw(renderer);
    }

    static int s_drawn;
    int needs = 0;
    bool fresh = false;
    bool composesItself = true; // false: votes without composing, as an effect that wants a fresh target
    std::function<void(KR_ABRender&)> draw;
    int renders = 0;
    int drawOrder = 0;
    float parallaxX = 0, parallaxY = 0;
    DWORD srcBlend = 0, destBlend = 0, addressU = 0;
    bool onBackBuffer = false;
};
int ProbeLayer::s_drawn = 0;

class SceneRendererDeviceTest : public testsupport::UnitDeviceTest {
protected:
    int TargetWidth() const override { return 128; }
    int TargetHeight() const override { return 96; }

    void SetUp() override
    {
        UnitDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        light = NewLight();
        ProbeLayer::s_drawn = 0;
    }
    void TearDown() override
    {
        layers.clear();
        light.reset();
        if (effect)
            effect->Release();
        UnitDeviceTest::TearDown();
    }

    // A renderer whose picture is the program's own image resource 5 (a link to the absent module finds none).
    static std::unique_ptr<KR_2D_Light> NewLight()
    {
        auto made = std::make_unique<KR_2D_Light>();
        made->image.key = ResourceKey(L"", 5);
        return made;
    }

    // As a slide is made, given its picture position and started.
    void StartSlide(int position)
    {
        testsupport::StartSlide(*light, position, true);
    }

    // One frame in the slide's order: the vote, the off-screen pass when asked, background, layers, borders.
    void Frame(float time = 0.0f, bool borders = true)
    {
        light->Update(time);
        int vote = light->NeedsOffscreen() ? 1 : 0;
        for (KR_SafePtr<KR_ABObj>& layer : layers)
            vote += layer->NeedsComposedPicture();
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        if (vote > 0) {
            if (!clearThroughLight)
                device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            light->BeginOffscreen();
            if (clearThroughLight)
                light->ClearScreen();
        }
        light->RenderBackground();
        light->RenderLayers(layers, vote);
        if (borders)
            light->DrawBorders();
        device()->EndScene();
    }

    ProbeLayer& AddLayer(unsigned depth = 100)
    {
        auto* layer = new ProbeLayer(depth);
        layers.emplace_back(layer);
        return *layer;
    }

    // A layer drawing an opaque colour rectangle in picture coordinates.
    ProbeLayer& AddRectLayer(const FloatRect& rect, D3DCOLOR argb)
    {
        auto quad = std::make_shared<ColorQuad>();
        quad->SetRectAndColor(rect, argb);
        ProbeLayer& layer = AddLayer();
        layer.draw = [quad, light = light.get()](KR_ABRender&) {
            const RenderContext* context = CurrentRenderContext();
            CurrentDevice->SetTransform(D3DTS_VIEW, &context->view);
            CurrentDevice->SetTransform(D3DTS_PROJECTION, &context->projection);
            context->SetWorld(quad->world);
            light->DrawWorldColorQuad(*quad);
        };
        return layer;
    }

    ID3DXEffect* TintEffect()
    {
        if (!effect) {
            const Bytes bytes = FileBytes(L"effects\\tinted_texture.fxo");
            EXPECT_FALSE(bytes.empty());
            EXPECT_EQ(D3DXCreateEffect(device(), bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0,
                                       nullptr, &effect, nullptr),
                      D3D_OK);
            if (effect)
                effect->SetTechnique("Tinted");
        }
        return effect;
    }

    // A layer that reads the composed picture and draws it over the picture quad times a tint.
    ProbeLayer& AddTintLayer(const D3DXVECTOR4& tint)
    {
        ID3DXEffect* fx = TintEffect();
        ProbeLayer& layer = AddLayer();
        layer.needs = 1;
        layer.draw = [fx, tint](KR_ABRender& renderer) {
            const RenderContext* context = CurrentRenderContext();
            D3DXMATRIX world;
            context->ComposeWorld(world, renderer.GetPictureQuad().world);
            const D3DXMATRIX transform = world * context->view * context->projection;
            fx->SetMatrix("Transform", &transform);
            fx->SetVector("Color", &tint);
            fx->SetTexture("Texture0", renderer.GetComposedTexture());
            renderer.DrawTextured(renderer.GetPictureQuad(), fx);
        };
        return layer;
    }

    testsupport::CpuImage Image() { return testsupport::ReadBackBuffer(device()); }

    // The fake effect's passes leave stage 0 on the vertex colour; a real effect restores its states at End.
    void RestoreStageZero()
    {
        device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device()->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    }

    // A managed 1 x 1 texture of one colour.
    IDirect3DTexture9* SolidTexture(std::uint32_t argb)
    {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(device()->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
            return nullptr;
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
            *static_cast<std::uint32_t*>(locked.pBits) = argb;
            texture->UnlockRect(0);
        }
        return texture;
    }

    bool RenderTargetIsBackBuffer()
    {
        IDirect3DSurface9* target = nullptr;
        IDirect3DSurface9* backBuffer = nullptr;
        device()->GetRenderTarget(0, &target);
        device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        const bool same = target == backBuffer;
        target->Release();
        backBuffer->Release();
        return same;
    }

    std::unique_ptr<KR_2D_Light> light;
    std::vector<KR_SafePtr<KR_ABObj>> layers;
    ID3DXEffect* effect = nullptr;
    // Frame clears the screen through the renderer (as a slide does) instead of before the pass.
    bool clearThroughLight = false;
};

// 16 x 8 on 128 x 96: stretch fills the target; fit is 128 x 64 between bars above and below; fill is 192 x 96
// centred, cropping a quarter column on each side.
TEST_F(SceneRendererDeviceTest, BackgroundIsPlacedByThePicturePosition)
{
    struct Case {
        int position;
        std::uint32_t topLeft;     // (24, 8)
        std::uint32_t bottomRight; // (104, 88)
    };
    const Case cases[] = {
        {PictureStretch, kRed, kGrey},
        {PictureFit, kBlack, kBlack},
        {PictureFill, kDarkRed, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        light = NewLight();
        StartSlide(c.position);
        EXPECT_EQ(light->GetPictureWidth(), 16u);
        EXPECT_EQ(light->GetPictureHeight(), 8u);
        Frame();
        const testsupport::CpuImage image = Image();
        EXPECT_PIXEL_NEAR(image, 24, 8, c.topLeft, 4);
        EXPECT_PIXEL_NEAR(image, 104, 88, c.bottomRight, 4);
        EXPECT_PIXEL_NEAR(image, 48, 40, kDarkRed, 4);
        EXPECT_PIXEL_NEAR(image, 80, 64, kWhite, 4);
    }
}

// Whatever blending the last frame left: a picture with alpha blends over the cleared target, an opaque one (also
// one saved with an alpha channel that is everywhere 255) is drawn as it is, and the layers start with blending on.
TEST_F(SceneRendererDeviceTest, BackgroundBlendsOnlyAPictureWithAlphaAndLayersStartBlending)
{
    struct Case {
        D3DFORMAT format;
        D3DXIMAGE_FILEFORMAT file;
        std::uint32_t texel;
        bool opaque;
        std::uint32_t drawn;
    } cases[] = {
        {D3DFMT_A8R8G8B8, D3DXIFF_PNG, 0x80FF0000, false, 0x800000},
        {D3DFMT_A8R8G8B8, D3DXIFF_PNG, 0xFF0000FF, true, 0x0000FF},
        {D3DFMT_X8R8G8B8, D3DXIFF_JPG, 0xFF00FF00, true, 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device()->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked = {};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(static_cast<char*>(locked.pBits) + y * locked.Pitch), 4,
                        c.texel);
        texture->UnlockRect(0);
        ID3DXBuffer* file = nullptr;
        ASSERT_EQ(D3DXSaveTextureToFileInMemory(&file, c.file, texture, nullptr), D3D_OK);
        texture->Release();
        StoredResource record(c.file == D3DXIFF_PNG ? L"picture.png" : L"picture.jpg");
        record.SetData(file->GetBufferPointer(), static_cast<int>(file->GetBufferSize()));
        file->Release();

        light = NewLight();
        light->image.key = document->ImportImage(record).key;
        StartSlide(PictureStretch);
        D3DSURFACE_DESC loaded = {};
        ASSERT_TRUE(light->pictureQuad.drawTexture);
        light->pictureQuad.drawTexture->GetLevelDesc(0, &loaded);
        EXPECT_EQ(loaded.Format, c.format) << "the picture keeps its channels";
        EXPECT_EQ(light->pictureQuad.Opaque(), c.opaque);
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        Frame();
        EXPECT_PIXEL_NEAR(Image(), 64, 48, c.drawn, 3);
        DWORD blending = FALSE;
        device()->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
        EXPECT_EQ(blending, static_cast<DWORD>(TRUE));
    }
}

TEST_F(SceneRendererDeviceTest, BorderBarsCoverWhatLayersDrawOutsideThePicture)
{
    StartSlide(PictureFit);
    AddRectLayer(FloatRect{-8, -8, 32, 24}, 0xFFFFFFFF);
    Frame(0.0f, false);
    testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 64, 8, kWhite, 0) << "the layer reaches beyond the picture";

    Frame();
    image = Image();
    EXPECT_PIXEL_NEAR(image, 64, 8, kBlack, 0);
    EXPECT_PIXEL_NEAR(image, 64, 90, kBlack, 0);
    EXPECT_PIXEL_NEAR(image, 64, 48, kWhite, 0);
    EXPECT_PIXEL_NEAR(image, 2, 17, kWhite, 0) << "the picture's edge is not covered";
}

TEST_F(SceneRendererDeviceTest, DesignFrameTakesThePictureSizeAndItsPlaceOnTheBackBuffer)
{
    StartSlide(PictureFit);
    const DesignFrame& frame = GetDesignFrame();
    EXPECT_FLOAT_EQ(frame.scaleX, 1.0f);
    EXPECT_FLOAT_EQ(frame.scaleY, 1.0f);
    EXPECT_EQ(frame.designWidth, 16);
    EXPECT_EQ(frame.designHeight, 8);
    EXPECT_FLOAT_EQ(frame.pictureQuad.Left(), 0.0f);
    EXPECT_FLOAT_EQ(frame.pictureQuad.Top(), 16.0f);
    EXPECT_FLOAT_EQ(frame.pictureQuad.Right(), 128.0f);
    EXPECT_FLOAT_EQ(frame.pictureQuad.Bottom(), 80.0f);

    // The unit rectangle a slide first gives: the scale from a 1 x 1 view.
    QuadRect unit;
    unit.SetEdges(0, 0, 1, 1);
    light->SetViewRect(unit);
    EXPECT_FLOAT_EQ(frame.scaleX, 128.0f);
    EXPECT_FLOAT_EQ(frame.scaleY, 96.0f);
}

// A layer that reads the composed picture gets, in place, everything drawn before it: the picture and the white
// square of the layer drawn first, composed off screen; its half tint replaces the picture on the back buffer.
TEST_F(SceneRendererDeviceTest, LayerReadingTheComposedPictureIsComposedOverIt)
{
    StartSlide(PictureFit);
    ProbeLayer& tint = AddTintLayer(D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f));
    ProbeLayer& square = AddRectLayer(FloatRect{0, 0, 4, 4}, 0xFFFFFFFF);
    Frame();
    ASSERT_EQ(light->targets.width, 384);
    ASSERT_EQ(light->targets.height, 288);

    EXPECT_EQ(square.drawOrder, 1) << "layers draw from the last to the first";
    EXPECT_EQ(tint.drawOrder, 2);
    EXPECT_FALSE(square.onBackBuffer) << "the layers before the composing one go off screen";
    EXPECT_TRUE(tint.onBackBuffer);
    EXPECT_EQ(tint.srcBlend, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_TRUE(RenderTargetIsBackBuffer());
    EXPECT_FALSE(light->OffscreenActive());
    EXPECT_EQ(light->passFlags, 0u);

    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 16, 32, 0x7F7F7F, 3);  // the square, halved
    EXPECT_PIXEL_NEAR(image, 48, 40, 0x400000, 3);  // dark red, halved
    EXPECT_PIXEL_NEAR(image, 16, 64, 0x00007F, 3);  // blue, halved
    EXPECT_PIXEL_NEAR(image, 104, 64, 0x404040, 3); // grey, halved
    EXPECT_PIXEL_NEAR(image, 64, 8, kBlack, 0);     // bars over the cleared target
    EXPECT_PIXEL_NEAR(image, 64, 90, kBlack, 0);

    // Outside a composition the composed picture is the background picture again.
    EXPECT_EQ(light->composedTexture, light->pictureQuad.picture.texture);
}

// A layer that wants no fresh target followed by one that does: the first draws alone on a cleared texture while
// the picture waits aside; the second gets that texture as the composed picture and blends over the picture.
TEST_F(SceneRendererDeviceTest, LayerWantingAFreshTargetReadsTheLayerBeforeItAlone)
{
    StartSlide(PictureFit);
    ProbeLayer& consumer = AddTintLayer(D3DXVECTOR4(1.0f, 0.0f, 0.0f, 1.0f));
    consumer.fresh = true;
    consumer.composesItself = false;
    AddRectLayer(FloatRect{4, 0, 4, 4}, 0xFFFFFFFF);
    Frame();

    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 48, 32, kRed, 3) << "the square alone, tinted red";
    EXPECT_PIXEL_NEAR(image, 16, 32, kRed, 3);
    EXPECT_PIXEL_NEAR(image, 80, 64, kWhite, 3) << "the picture around the square is untouched";
    EXPECT_PIXEL_NEAR(image, 104, 64, kGrey, 3);
    EXPECT_PIXEL_NEAR(image, 64, 8, kBlack, 0);
    EXPECT_TRUE(RenderTargetIsBackBuffer());
}

// What every layer of a slide starts from: the texture colour alone on stage 0 (diffuse as its second argument),
// stage 1 off, normal blend factors; alpha blending on or off and the alpha operation stay as they were.
TEST_F(SceneRendererDeviceTest, SlideStartStatesLeaveAlphaBlendingAndTheAlphaOperationAlone)
{
    struct Case {
        DWORD alphaBlend, alphaOp;
    };
    for (const Case& c : {Case{TRUE, D3DTOP_MODULATE}, Case{FALSE, D3DTOP_SELECTARG2}}) {
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, c.alphaBlend);
        device()->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        device()->SetRenderState(D3DRS_ZENABLE, TRUE);
        device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
        light->ResetDeviceResources();
        struct State {
            const char* what;
            DWORD value, expected;
        };
        const auto render = [&](D3DRENDERSTATETYPE state) {
            DWORD v = 0;
            device()->GetRenderState(state, &v);
            return v;
        };
        const auto stage = [&](DWORD index, D3DTEXTURESTAGESTATETYPE state) {
            DWORD v = 0;
            device()->GetTextureStageState(index, state, &v);
            return v;
        };
        const auto sampler = [&](D3DSAMPLERSTATETYPE state) {
            DWORD v = 0;
            device()->GetSamplerState(0, state, &v);
            return v;
        };
        const State states[] = {
            {"z", render(D3DRS_ZENABLE), FALSE},
            {"z write", render(D3DRS_ZWRITEENABLE), FALSE},
            {"lighting", render(D3DRS_LIGHTING), FALSE},
            {"source blend", render(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA},
            {"destination blend", render(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA},
            {"alpha blending", render(D3DRS_ALPHABLENDENABLE), c.alphaBlend},
            {"stage 0 colour", stage(0, D3DTSS_COLOROP), D3DTOP_SELECTARG1},
            {"stage 0 argument 1", stage(0, D3DTSS_COLORARG1), D3DTA_TEXTURE},
            {"stage 0 argument 2", stage(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE},
            {"stage 0 alpha", stage(0, D3DTSS_ALPHAOP), c.alphaOp},
            {"stage 1 colour", stage(1, D3DTSS_COLOROP), D3DTOP_DISABLE},
            {"stage 1 coordinates", stage(1, D3DTSS_TEXCOORDINDEX), 1},
            {"minification", sampler(D3DSAMP_MINFILTER), D3DTEXF_LINEAR},
            {"magnification", sampler(D3DSAMP_MAGFILTER), D3DTEXF_LINEAR},
            {"address u", sampler(D3DSAMP_ADDRESSU), D3DTADDRESS_MIRROR},
            {"address v", sampler(D3DSAMP_ADDRESSV), D3DTADDRESS_MIRROR},
        };
        for (const State& state : states)
            EXPECT_EQ(state.value, state.expected) << state.what << " with alpha blending " << c.alphaBlend;
    }
}

// Every layer starts from normal blending; any other state stays as the layer before left it.
TEST_F(SceneRendererDeviceTest, LayersStartWithNormalBlendingAndTheirParallax)
{
    StartSlide(PictureFit);
    ProbeLayer& front = AddLayer(25);
    ProbeLayer& hidden = AddLayer(100);
    hidden.visible = 0;
    ProbeLayer& middle = AddLayer(50);
    ProbeLayer& back = AddLayer(100);
    back.draw = [](KR_ABRender&) {
        CurrentDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        CurrentDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        CurrentDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    };
    Frame();

    // A still camera hands the point (0, 0): its offset is half the picture.
    ASSERT_FLOAT_EQ(context.cameraOffset.x, 8.0f);
    ASSERT_FLOAT_EQ(context.cameraOffset.y, 4.0f);
    EXPECT_EQ(back.drawOrder, 1);
    EXPECT_EQ(middle.drawOrder, 2);
    EXPECT_EQ(front.drawOrder, 3);
    EXPECT_EQ(hidden.renders, 0);
    EXPECT_FLOAT_EQ(back.parallaxX, 0.0f) << "depth 100 is not shifted";
    EXPECT_FLOAT_EQ(middle.parallaxX, 8.0f) << "depth 50 by the camera offset";
    EXPECT_FLOAT_EQ(middle.parallaxY, 4.0f);
    EXPECT_FLOAT_EQ(front.parallaxX, 24.0f);
    EXPECT_EQ(middle.srcBlend, static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(middle.destBlend, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(back.addressU, static_cast<DWORD>(D3DTADDRESS_MIRROR)) << "the slide's start state";
    EXPECT_EQ(middle.addressU, static_cast<DWORD>(D3DTADDRESS_CLAMP)) << "the renderer puts nothing else back";
    EXPECT_TRUE(back.onBackBuffer && middle.onBackBuffer && front.onBackBuffer)
        << "no layer needs the composed picture: no off-screen pass";
    DWORD destBlend = 0;
    device()->GetRenderState(D3DRS_DESTBLEND, &destBlend);
    EXPECT_EQ(destBlend, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_FLOAT_EQ(context.parallax._41, 24.0f);
    light->RenderBackground();
    EXPECT_FLOAT_EQ(context.parallax._41, 0.0f) << "the background has no parallax";
}

// The targets live in the default pool: a real reset fails while they are held and succeeds once the renderer has
// released them; the next slide start makes them again and the composed frame is the same.
TEST_F(SceneRendererDeviceTest, TargetsAreReleasedForADeviceResetAndRebuiltAfter)
{
    StartSlide(PictureFit);
    AddTintLayer(D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f));
    AddRectLayer(FloatRect{0, 0, 4, 4}, 0xFFFFFFFF);
    Frame();
    ASSERT_NE(light->composedTexture, nullptr);
    effect->OnLostDevice();
    document->ReleaseDeviceResources();

    EXPECT_NE(ResetDevice(), D3D_OK) << "the held targets keep a reset from succeeding";
    light->ReleaseDeviceResources();
    EXPECT_EQ(light->composedTexture, nullptr);
    EXPECT_EQ(light->targets.textures[0], nullptr);
    ASSERT_EQ(ResetDevice(), D3D_OK);
    effect->OnResetDevice();

    light->ResetDeviceResources();
    EXPECT_EQ(light->targets.currentTexture, nullptr) << "made again by the next pass that needs them";
    Frame();
    EXPECT_EQ(light->targets.width, 384);
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 16, 32, 0x7F7F7F, 3);
    EXPECT_PIXEL_NEAR(image, 48, 40, 0x400000, 3);
    EXPECT_PIXEL_NEAR(image, 64, 8, kBlack, 0);
}

// A slide whose layers never compose makes no off-screen targets; the first layer that reads the composed picture
// makes them, and the next slide's renderer takes the same set over instead of making its own.
TEST_F(SceneRendererDeviceTest, TargetsAreMadeByTheFirstCompositionAndPassedOn)
{
    StartSlide(PictureFit);
    AddRectLayer(FloatRect{0, 0, 4, 4}, 0xFFFFFFFF);
    Frame();
    EXPECT_EQ(light->targets.currentTexture, nullptr);
    for (const auto& texture : light->targets.textures)
        EXPECT_EQ(texture, nullptr);
    testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 16, 32, kWhite, 3);
    EXPECT_PIXEL_NEAR(image, 48, 40, kDarkRed, 4);
    EXPECT_PIXEL_NEAR(image, 64, 8, kBlack, 0);

    layers.clear();
    AddTintLayer(D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f));
    AddRectLayer(FloatRect{0, 0, 4, 4}, 0xFFFFFFFF);
    Frame();
    ASSERT_EQ(light->targets.width, 384);
    const auto targetSet = [this] {
        std::vector<IDirect3DTexture9*> set;
        for (const auto& texture : light->targets.textures)
            set.push_back(texture.Get());
        std::sort(set.begin(), set.end());
        return set;
    };
    const std::vector<IDirect3DTexture9*> made = targetSet();

    std::unique_ptr<KR_2D_Light> next = NewLight();
    next->TakeTargets(*light);
    EXPECT_EQ(light->targets.currentTexture, nullptr);
    EXPECT_EQ(light->targets.width, 0);
    light = std::move(next);
    StartSlide(PictureFit);
    Frame();
    EXPECT_EQ(targetSet(), made) << "the set made by the first renderer";
    image = Image();
    EXPECT_PIXEL_NEAR(image, 16, 32, 0x7F7F7F, 3);
    EXPECT_PIXEL_NEAR(image, 48, 40, 0x400000, 3);
    EXPECT_PIXEL_NEAR(image, 64, 8, kBlack, 0);

    // A renderer that holds a set keeps it; one without a set to give gives nothing.
    std::unique_ptr<KR_2D_Light> empty = NewLight();
    light->TakeTargets(*empty);
    empty->TakeTargets(*empty);
    EXPECT_EQ(light->targets.width, 384);
    EXPECT_EQ(empty->targets.currentTexture, nullptr);
}

TEST_F(SceneRendererDeviceTest, TargetsFallBackToSmallerFactorsAndStayEmptyWhenNoneFits)
{
    D3DCAPS9 caps = {};
    ASSERT_EQ(device()->GetDeviceCaps(&caps), D3D_OK);
    const int largest = static_cast<int>(caps.MaxTextureWidth);

    BackBufferWidth = largest / 2;
    BackBufferHeight = 4;
    EXPECT_TRUE(light->CreateTargets());
    EXPECT_EQ(light->targets.width, largest) << "three times is too wide, two times fits";
    EXPECT_EQ(light->targets.height, 8);

    BackBufferWidth = largest + 1;
    EXPECT_FALSE(light->CreateTargets());
    for (const SafeRelease<IDirect3DTexture9>& texture : light->targets.textures)
        EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(light->targets.currentTexture, nullptr);
    EXPECT_EQ(light->targets.width, 0);
}

// Without targets a frame that asks for the composed picture draws straight to the back buffer: no white clear,
// no lost background, the composing layer reads the background picture. Targets that could not be made are not
// tried again on every frame, only after the next slide start.
TEST_F(SceneRendererDeviceTest, FrameWithoutTargetsDrawsStraightToTheBackBuffer)
{
    BackBufferWidth = 1 << 20;
    StartSlide(PictureFit);
    ProbeLayer& tint = AddTintLayer(D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f));
    ProbeLayer& plain = AddLayer();
    Frame();
    ASSERT_EQ(light->targets.currentTexture, nullptr) << "too large for the device";
    BackBufferWidth = TargetWidth();
    Frame();
    EXPECT_EQ(light->targets.currentTexture, nullptr) << "not tried again before the slide starts again";

    EXPECT_TRUE(plain.onBackBuffer);
    EXPECT_TRUE(tint.onBackBuffer);
    EXPECT_TRUE(RenderTargetIsBackBuffer());
    EXPECT_TRUE(light->viewRectStack.empty());
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 48, 40, 0x400000, 3);
    EXPECT_PIXEL_NEAR(image, 104, 64, 0x404040, 3);
    EXPECT_PIXEL_NEAR(image, 64, 8, kBlack, 0);

    light->ResetDeviceResources();
    Frame();
    EXPECT_EQ(light->targets.width, 384) << "a slide start tries again";
}

// A pass whose composing layer never draws (its object is disabled yet votes) is still ended and shown.
TEST_F(SceneRendererDeviceTest, PassLeftRunningByTheLayersIsEndedAndShown)
{
    StartSlide(PictureFit);
    ProbeLayer& voter = AddLayer();
    voter.needs = 1;
    voter.visible = 0;
    AddRectLayer(FloatRect{0, 0, 4, 4}, 0xFFFFFFFF);
    Frame();

    EXPECT_TRUE(RenderTargetIsBackBuffer());
    EXPECT_FALSE(light->OffscreenActive());
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 16, 32, kWhite, 3);
    EXPECT_PIXEL_NEAR(image, 48, 40, kDarkRed, 4);
    EXPECT_PIXEL_NEAR(image, 64, 8, kBlack, 0);
}

// A composing frame's screen clear waits for the pass to end on the screen: while the layers draw into the targets
// the screen still holds what it held, and the frame shows every pixel as one cleared before its pass. Without
// targets the screen is cleared at once.
TEST_F(SceneRendererDeviceTest, ComposingFrameClearsTheScreenWhenItsPassEnds)
{
    const struct {
        const char* name;
        bool targets;
        bool hiddenVoter; // the pass is left running and ended after the layers; else a layer composes over it
    } cases[] = {
        {"a composing layer ends the pass", true, false},
        {"the pass is ended after the layers", true, true},
        {"no targets", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layers.clear();
        light = NewLight();
        if (!c.targets)
            BackBufferWidth = 1 << 20;
        StartSlide(PictureFit);
        if (c.hiddenVoter) {
            ProbeLayer& voter = AddLayer();
            voter.needs = 1;
            voter.visible = 0;
        } else {
            AddTintLayer(D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f));
        }
        ProbeLayer& square = AddRectLayer(FloatRect{0, 0, 4, 4}, 0xFFFFFFFF);
        bool pendingWhileDrawing = false;
        std::uint32_t barWhileDrawing = 0;
        const std::function<void(KR_ABRender&)> drawSquare = square.draw;
        square.draw = [&, drawSquare](KR_ABRender& renderer) {
            pendingWhileDrawing = light->ScreenClearPending();
            barWhileDrawing = testsupport::ReadBackBuffer(device()).At(64, 8) & 0xFFFFFF;
            drawSquare(renderer);
        };
        const auto frame = [&](bool throughLight) {
            device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
            clearThroughLight = throughLight;
            Frame();
            return Image();
        };
        const testsupport::CpuImage before = frame(false);
        BackBufferWidth = TargetWidth();
        const testsupport::CpuImage image = frame(true);
        ASSERT_EQ(light->targets.currentTexture != nullptr, c.targets);

        EXPECT_EQ(pendingWhileDrawing, c.targets);
        EXPECT_EQ(barWhileDrawing, c.targets ? kRed : kBlack) << "the screen while the layers draw";
        EXPECT_FALSE(light->ScreenClearPending());
        EXPECT_EQ(testsupport::DifferingPixels(before, image, 0, 0, image.width, image.height, 0), 0)
            << testsupport::SaveFailureImage(image);
        EXPECT_PIXEL_NEAR(image, 64, 8, kBlack, 0);
        if (c.targets)
            EXPECT_PIXEL_NEAR(image, 16, 32, c.hiddenVoter ? kWhite : 0x7F7F7F, 3) << "the square, composed";
    }
}

TEST_F(SceneRendererDeviceTest, PictureThatCannotBeLoadedLeavesABlackSlide)
{
    light->image.key = ResourceKey(L"C:\\absent\\picture.png", 0);
    StartSlide(PictureFit);
    EXPECT_EQ(light->GetPictureTexture(), nullptr);
    EXPECT_EQ(light->GetPictureWidth(), 0u);
    EXPECT_EQ(GetDesignFrame().designWidth, 0);
    AddTintLayer(D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f));
    Frame();
    const testsupport::CpuImage image = Image();
    for (int x : {8, 64, 120})
        for (int y : {8, 48, 88})
            EXPECT_PIXEL_NEAR(image, x, y, kBlack, 0);
}

TEST_F(SceneRendererDeviceTest, ChangingThePictureLoadsItAndLaysItOutAgain)
{
    StartSlide(PictureFit);
    const Bytes bytes = FileBytes(L"resources\\red_300x200.png");
    ASSERT_FALSE(bytes.empty());
    StoredResource record(L"red_300x200.png");
    record.SetData(bytes.data(), static_cast<int>(bytes.size()));
    const KR_ImageFileLink imported = document->ImportImage(record);
    light->image.key = imported.key;
    light->image.NotifyChanged(nullptr);

    EXPECT_EQ(light->GetPictureWidth(), 300u);
    EXPECT_EQ(light->GetPictureHeight(), 200u);
    EXPECT_EQ(light->camera.viewWidth.value, 240u);
    EXPECT_EQ(light->camera.viewHeight.value, 160u);
    EXPECT_EQ(GetDesignFrame().designWidth, 300);
    Frame();
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 64, 48, kRed, 3);
    EXPECT_PIXEL_NEAR(image, 64, 2, kBlack, 0) << "3:2 fits with bars above and below";
}

TEST_F(SceneRendererDeviceTest, ScreenQuadsAndQuadRangesDrawWhereTheyAreGiven)
{
    StartSlide(PictureStretch);
    Frame();
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    // The fade overlay: black at half alpha over the whole target.
    ScreenQuad fade;
    QuadRect whole;
    whole.SetBackBuffer();
    fade.Set(whole, 0x80000000);
    light->DrawColorQuad(&fade);
    light->DrawColorQuad(nullptr);

    // A textured screen quad over the right half.
    IDirect3DTexture9* green = SolidTexture(0xFF00FF00);
    ASSERT_NE(green, nullptr);
    TexturedScreenQuad panel;
    QuadRect right;
    right.SetEdges(64, 0, 128, 48);
    panel.SetTexture(green, right);
    green->Release();
    light->DrawTexturedQuad(panel);

    // Quad 1 of two in picture coordinates through the fixed pipeline, modulated by its vertex colour; a range
    // beyond the quads held draws nothing.
    KR_SpriteArrayT<DX_V::PCT> sprites;
    sprites.CreateQuads(2);
    DX_V::PCT* v = sprites.LockVertices();
    ASSERT_NE(v, nullptr);
    const float rects[2][4] = {{0, 0, 4, 4}, {0, 4, 4, 8}};
    for (int q = 0; q < 2; ++q) {
        const float l = rects[q][0], t = rects[q][1], r = rects[q][2], b = rects[q][3];
        const DX_V::PCT corners[4] = {{l, b, 0, 0xFF0000FF, 0, 1}, {l, t, 0, 0xFF0000FF, 0, 0},
                                      {r, b, 0, 0xFF0000FF, 1, 1}, {r, t, 0, 0xFF0000FF, 1, 0}};
        std::copy(corners, corners + 4, v + 4 * q);
    }
    sprites.UnlockVertices();
    IDirect3DTexture9* white = SolidTexture(0xFFFFFFFF);
    ASSERT_NE(white, nullptr);
    device()->SetTexture(0, white);
    light->DrawIndexedRange(sprites, nullptr, 1, 1);
    light->DrawIndexedRange(sprites, nullptr, 2, 5);
    light->DrawIndexedRange(sprites, nullptr, -1, 1);
    device()->EndScene();

    device()->SetTexture(0, nullptr);
    white->Release();

    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 16, 24, 0x7F0000, 3) << "red under the half black fade; quad 0 is not drawn";
    EXPECT_PIXEL_NEAR(image, 104, 88, 0x404040, 3);
    EXPECT_PIXEL_NEAR(image, 96, 24, 0x00FF00, 3);
    EXPECT_PIXEL_NEAR(image, 16, 72, kBlue, 3);
}

// Steady frames with an off-screen composition, a layer pushing its own view state and a moving camera.
TEST_F(SceneRendererDeviceTest, FramesAllocateNothing)
{
    light->camera.mode.value = KRW_Camera::RandomPan;
    StartSlide(PictureFit);
    AddTintLayer(D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f));
    ProbeLayer& glow = AddRectLayer(FloatRect{0, 0, 4, 4}, 0xFFFFFFFF);
    glow.draw = [inner = glow.draw](KR_ABRender& renderer) {
        renderer.PushViewState(64, 64, PictureAsIs);
        renderer.PopViewState();
        inner(renderer);
    };
    AddLayer(50);
    Frame(0.0f);
    Frame(0.1f);
    testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { Frame(0.2f + 0.1f * static_cast<float>(i)); }, 0, 10);
}

// A one-sided mesh drawn at two frames of opposite cull flags shows at exactly one of them; two-sided, and with
// both cull orders per child frame, it shows at both.
TEST_F(SceneRendererDeviceTest, FrameTreesCullPerFrameAndTwoSidedMeshesShowBothFaces)
{
    StartSlide(PictureFit);
    KR_IndexedMesh<DX_V::PNT> mesh;
    mesh.Reserve(4, 2);
    DX_V::PNT* v = mesh.LockVertices();
    WORD* indices = mesh.LockIndices();
    ASSERT_TRUE(v && indices);
    const float corners[4][4] = {{0, 4, 0, 1}, {0, 0, 0, 0}, {4, 4, 1, 1}, {4, 0, 1, 0}};
    for (int i = 0; i < 4; ++i)
        v[i] = DX_V::PNT{corners[i][0], corners[i][1], 0, 0, 0, -1, corners[i][2], corners[i][3]};
    FillQuadIndices(indices, 1);
    mesh.UnlockIndices();
    mesh.UnlockVertices();
    IDirect3DTexture9* white = SolidTexture(0xFFFFFFFF);
    ASSERT_NE(white, nullptr);

    KR_Frame left, right;
    D3DXMatrixTranslation(&right.world, 4, 0, 0);
    left.cullCounterClockwise = true;
    right.cullCounterClockwise = false;
    const std::vector<KR_Frame*> frames = {&left, &right};
    auto whiteAt = [](const testsupport::CpuImage& image, int x, int y) {
        return testsupport::ColorDistance(image.At(x, y), kWhite) <= 3;
    };

    for (bool twoSided : {false, true}) {
        SCOPED_TRACE(twoSided);
        Frame();
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        light->DrawFrameTree(mesh, white, twoSided, frames);
        device()->EndScene();
        const testsupport::CpuImage image = Image();
        const int shown = (whiteAt(image, 16, 32) ? 1 : 0) + (whiteAt(image, 48, 32) ? 1 : 0);
        EXPECT_EQ(shown, twoSided ? 2 : 1);
        EXPECT_PIXEL_NEAR(image, 80, 32, 0x00FF00, 4) << "nothing beside the frames";
        DWORD cull = 0, blend = TRUE;
        device()->GetRenderState(D3DRS_CULLMODE, &cull);
        device()->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
        EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));
        EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
    }

    mesh.AddChild(&left);
    mesh.AddChild(&right);
    Frame();
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    light->DrawTwoSided(mesh, white);
    device()->EndScene();
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 16, 32, kWhite, 3);
    EXPECT_PIXEL_NEAR(image, 48, 32, kWhite, 3);
    white->Release();
}

// Sprites over dark red: blended by their alpha normally, added when the blend mode is nonzero; a second texture
// draws them again.
TEST_F(SceneRendererDeviceTest, SpriteArraysBlendNormallyOrAdditively)
{
    StartSlide(PictureFit);
    KR_SpriteArrayT<DX_V::PCT> sprites;
    sprites.CreateQuads(2);
    DX_V::PCT* v = sprites.LockVertices();
    ASSERT_NE(v, nullptr);
    const float rects[2][4] = {{4, 0, 8, 4}, {8, 0, 12, 4}}; // dark red, then green
    for (int q = 0; q < 2; ++q) {
        const float l = rects[q][0], t = rects[q][1], r = rects[q][2], b = rects[q][3];
        const DX_V::PCT corners[4] = {{l, b, 0, 0xFF000080, 0, 1}, {l, t, 0, 0xFF000080, 0, 0},
                                      {r, b, 0, 0xFF000080, 1, 1}, {r, t, 0, 0xFF000080, 1, 0}};
        std::copy(corners, corners + 4, v + 4 * q);
    }
    sprites.UnlockVertices();
    IDirect3DTexture9* white = SolidTexture(0xFFFFFFFF);
    IDirect3DTexture9* half = SolidTexture(0x80FFFFFF);
    ASSERT_TRUE(white && half);

    struct Case {
        int blendMode;
        IDirect3DTexture9* second;
        int sprites;
        std::uint32_t overDarkRed, overGreen;
    } cases[] = {
        {0, nullptr, 2, 0x000080, 0x000080},
        {1, nullptr, 2, 0x800080, 0x00FF80},
        {1, nullptr, 1, 0x800080, 0x00FF00}, // the sprite count bounds the draw
        {0, half, 1, 0x8080C0, 0x00FF00},    // second pass: the texture colour at half alpha over the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blendMode << " " << c.sprites << " " << (c.second != nullptr));
        Frame();
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        light->DrawSpriteArray(sprites, white, c.second, c.blendMode, c.sprites);
        device()->EndScene();
        const testsupport::CpuImage image = Image();
        EXPECT_PIXEL_NEAR(image, 48, 32, c.overDarkRed, 3);
        EXPECT_PIXEL_NEAR(image, 80, 32, c.overGreen, 3);
        DWORD destBlend = 0;
        device()->GetRenderState(D3DRS_DESTBLEND, &destBlend);
        EXPECT_EQ(destBlend, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    }
    white->Release();
    half->Release();
}

// The effect services draw through every pass of the effect; the technique service sets its technique and draws
// the triangles asked for (at most those held); while a composition runs, its passes replace instead of blending.
TEST_F(SceneRendererDeviceTest, EffectServicesDrawEveryPassAndReplaceWhileComposing)
{
    StartSlide(PictureFit);
    KR_SpriteArrayT<DX_V::PCT> sprites;
    sprites.CreateQuads(2);
    DX_V::PCT* v = sprites.LockVertices();
    ASSERT_NE(v, nullptr);
    const float rects[2][4] = {{4, 0, 8, 4}, {8, 0, 12, 4}}; // over dark red, then over green
    for (int q = 0; q < 2; ++q) {
        const float l = rects[q][0], t = rects[q][1], r = rects[q][2], b = rects[q][3];
        const DX_V::PCT corners[4] = {{l, b, 0, 0x80000080, 0, 1}, {l, t, 0, 0x80000080, 0, 0},
                                      {r, b, 0, 0x80000080, 1, 1}, {r, t, 0, 0x80000080, 1, 0}};
        std::copy(corners, corners + 4, v + 4 * q);
    }
    sprites.UnlockVertices();

    struct Case {
        std::uint32_t flags;
        int triangles;
        std::uint32_t overDarkRed, overGreen;
    } cases[] = {
        {0, 2, 0x200060, 0x00FF00},                                      // one quad, blended twice by its alpha
        {0, 100, 0x200060, 0x004060},                                    // at most the two quads held
        {KR_2D_Light::ComposingInPlace, 4, 0x000080, 0x000080},          // replaced
        {KR_2D_Light::ComposingSpare, 4, 0x000080, 0x000080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.triangles);
        Frame();
        FakeEffect fx(device(), 2);
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device()->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        light->passFlags = c.flags;
        light->DrawWithTechnique(sprites, &fx, "BlendNormal", c.triangles);
        light->passFlags = 0;
        device()->EndScene();
        RestoreStageZero();
        EXPECT_EQ(fx.technique, "BlendNormal");
        EXPECT_EQ(fx.passesBegun, 2);
        EXPECT_EQ(fx.passesEnded, 2);
        EXPECT_EQ(fx.ends, 1);
        const testsupport::CpuImage image = Image();
        EXPECT_PIXEL_NEAR(image, 48, 32, c.overDarkRed, 3);
        EXPECT_PIXEL_NEAR(image, 80, 32, c.overGreen, 3);
    }

    // The whole mesh, and a range of it, through the effect's current technique (the caller's).
    Frame();
    FakeEffect fx(device(), 1);
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    light->DrawIndexedRange(sprites, &fx, 1, 1);
    device()->EndScene();
    RestoreStageZero();
    EXPECT_TRUE(fx.technique.empty());
    testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 48, 32, kDarkRed, 4);
    EXPECT_PIXEL_NEAR(image, 80, 32, 0x000080, 3);

    Frame();
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    light->DrawIndexedSprites(sprites, &fx);
    light->DrawIndexedSprites(sprites, nullptr);
    device()->EndScene();
    RestoreStageZero();
    image = Image();
    EXPECT_PIXEL_NEAR(image, 48, 32, 0x000080, 3);
    EXPECT_PIXEL_NEAR(image, 80, 32, 0x000080, 3);
}

} // namespace
