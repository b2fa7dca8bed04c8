// The text layers on the device: a 2D text with its shadow and background picture through our text effect, a
// lit 3D text from the mesh its record carries, each through a real device reset, and steady frames that
// allocate nothing.
#include "support/AllocationCounter.h"
#include "support/RecordRoundTrip.h"
#include "support/LayerSlideFixture.h"
#include "text/TextTestSupport.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/lights/LightStates.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"
#include "text/ZEL_2DTex.h"
#include "text/ZEL_3DTex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kGreen = 0x00FF00, kRed = 0xFF0000, kBlack = 0x000000, kBlue = 0x0000FF;
const ResourceKey kMainPicture{L"C:\\text\\main.png", 21};
const ResourceKey kEffectPicture{L"C:\\text\\effect.png", 22};
const ResourceKey kBackgroundPicture{L"C:\\text\\background.png", 23};
const KR_HLSLEffectFile kTextEffect{L"C:\\effects\\text.fxo"};

// A 128 x 128 slide over a green picture of the same design size, one design pixel to one screen pixel.
class TextDevice : public testsupport::LayerSlideDeviceTest {
protected:
    int TargetHeight() const override { return 128; }

    void SetUp() override
    {
        LayerSlideDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        testsupport::FilePicture(device(), *document, kPicture, 128, 128, {testsupport::Texels(0xFF00FF00, 4, 4)});
        StartLight(kPicture);
    }

    // The 2D text of the tests: a 64 x 16 rectangle at (32, 56) over a 64 x 16 picture whose texels 8 to 55 of
    // rows 4 to 11 are the text, in red, with a black shadow 6 texels down and to the right.
    ZEL_2DTex TwoDText(bool withBackground)
    {
        StoreEffect(kTextEffect, L"effects\\text_2d.fxo");
        testsupport::FilePicture(
            device(), *document, kMainPicture, 64, 16,
            {testsupport::Texels(
                64, 16, [](int x, int y) { return x >= 8 && x < 56 && y >= 4 && y < 12 ? 0xFFFFFFFFu : 0x00000000u; })},
            testsupport::Filed::AsFrames, {0.1f});
        testsupport::FilePicture(device(), *document, kEffectPicture, 64, 16,
                                 {testsupport::Texels(0xFF000000u, 64, 16)}, testsupport::Filed::AsFrames, {0.1f});
        testsupport::FilePicture(device(), *document, kBackgroundPicture, 64, 16,
                                 {testsupport::Texels(0xFF0000FFu, 64, 16)}, testsupport::Filed::AsFrames, {0.1f});
        ZEL_2DTex text;
        text.effectLink = kTextEffect;
        text.rectangle.SetRect(64.0f, 16.0f, D3DXVECTOR3(64.0f, 64.0f, 0.0f));
        text.textPictures.value.links = {KR_ImageFileLink(kMainPicture), KR_ImageFileLink(kEffectPicture)};
        if (withBackground)
            text.textPictures.value.links.emplace_back(kBackgroundPicture);
        text.params.font.colour.colour.value = 0x0000FF;   // red
        text.shadow.mode.value = 1;
        text.shadow.colour.colour.value = 0;
        text.shadow.colour.transparency.SetValue(0);
        text.shadow.amount.value = 6;
        text.shadowDirection.SetValue(315);
        return text;
    }

    // A 3D text of one letter, a square of one mesh unit facing the viewer, scaled to 40 pixels about (64, 64).
    std::unique_ptr<ZEL_3DTex> ThreeDText(int options)
    {
        ZEL_3DTex text;
        text.textRectangle.SetRect(1.0f, 1.0f, D3DXVECTOR3(0.5f, 0.5f, 0.0f));
        text.letterRectangles.resize(1);
        text.letterRectangles[0].SetRect(1.0f, 1.0f, D3DXVECTOR3(0.5f, 0.5f, 0.0f));
        text.params.font.size.value = 40;
        text.params.font.colour.colour.value = 0x0000FF;
        text.offset.value = D3DXVECTOR3(64.0f, 64.0f, 0.0f);
        const float vertices[4][8] = {
            {0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 1}, {1, 1, 0, 0, 0, 1, 1, 1}};
        const WORD indices[6] = {0, 1, 2, 2, 1, 3};
        const DWORD attributes[2] = {1, 1};
        std::vector<unsigned char> data(sizeof(vertices) + sizeof(indices) + sizeof(attributes));
        std::memcpy(data.data(), vertices, sizeof(vertices));
        std::memcpy(data.data() + sizeof(vertices), indices, sizeof(indices));
        std::memcpy(data.data() + sizeof(vertices) + sizeof(indices), attributes, sizeof(attributes));
        const std::vector<unsigned char> bytes = texttest::WithMeshBlock(
            text, {2, 4, options, static_cast<int>(DX_V::PNT::FVF), static_cast<int>(sizeof(DX_V::PNT))}, data);
        return testsupport::ReadBack<ZEL_3DTex>(bytes);
    }

    const ResourceKey kPicture{L"C:\\pictures\\meadow.png", 3};
};

} // namespace

// The red text over its blue background picture, its black shadow showing below and to the right of it; the
// picture around the rectangle stays green. The same after a device reset.
TEST_F(TextDevice, TwoDTextShowsItsShadowAndBackgroundThroughAReset)
{
    ZEL_2DTex text = TwoDText(true);
    AddLayer(text);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1)
            ResetUnit(*light);
        Frame(0.1f * static_cast<float>(pass + 1));
        const testsupport::CpuImage image = Image();
        EXPECT_PIXEL_NEAR(image, 10, 10, kGreen, 8) << "outside the rectangle";
        EXPECT_PIXEL_NEAR(image, 64, 62, kRed, 8) << "the text";
        EXPECT_PIXEL_NEAR(image, 42, 61, kRed, 8);
        EXPECT_PIXEL_NEAR(image, 34, 58, kBlue, 8) << "the background picture beside the text";
        EXPECT_PIXEL_NEAR(image, 90, 70, kBlack, 8) << "the shadow below and right of the text";
        EXPECT_PIXEL_NEAR(image, 36, 69, kBlue, 8) << "no shadow below and left";
    }
}

// With fewer than three pictures the background pass is skipped: the text and its shadow over the slide.
TEST_F(TextDevice, TwoDTextWithoutABackgroundPictureDrawsTheTextAlone)
{
    ZEL_2DTex text = TwoDText(false);
    text.textPictures.value.links.resize(1);
    AddLayer(text);
    Frame(0.1f);
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 64, 62, kRed, 8);
    EXPECT_PIXEL_NEAR(image, 34, 58, kGreen, 8);
    EXPECT_PIXEL_NEAR(image, 90, 70, kBlack, 8);
}

// Fading in from the right (mode 3): half-way through the text has moved by half its slide, and it shows in
// place once the fade is over.
TEST_F(TextDevice, TwoDTextSlidesInFromTheRight)
{
    ZEL_2DTex text = TwoDText(false);
    text.shadow.mode.value = 0;
    text.fadeInMode.value = 3;
    auto& object = AddLayer(text);
    ZEL_Timing* timeline = object.description->timing.Current();
    timeline->state = TimelineFadingIn;
    timeline->visibility = 0.75f;
    Frame(0.1f);
    testsupport::CpuImage image = Image();
    // A quarter of the slide left: (e + a) / 4 = 16 texels to the right.
    EXPECT_PIXEL_NEAR(image, 42, 62, kGreen, 8) << "the text's left end has not arrived";
    EXPECT_PIXEL_NEAR(image, 60, 62, kRed, 8);
    timeline->state = TimelineShown;
    Frame(0.2f);
    image = Image();
    EXPECT_PIXEL_NEAR(image, 42, 62, kRed, 8);
}

// The 3D text is lit by its light in the font colour: full red facing the light, black with the light along its
// face, and the ambient level lifting that. Its mesh, stored with options 0, survives a reset.
TEST_F(TextDevice, ThreeDTextIsLitByItsLightThroughAReset)
{
    std::unique_ptr<ZEL_3DTex> text = ThreeDText(0);
    ASSERT_NE(text->mesh.Get(), nullptr);
    EXPECT_EQ(text->mesh->GetOptions() & D3DXMESH_MANAGED, static_cast<DWORD>(D3DXMESH_MANAGED));
    ZEL_3DTex& played = static_cast<ZEL_3DTex&>(*AddLayer(*text).Description());
    const struct {
        unsigned angleA, ambient;
        std::uint32_t centre;
    } cases[] = {{90, 0, kRed}, {0, 0, kBlack}, {0, 128, 0x800000}};
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            ResetUnit(*light);
        for (const auto& k : cases) {
            SCOPED_TRACE(::testing::Message() << "pass " << pass << ", angle " << k.angleA << ", ambient "
                                              << k.ambient);
            played.light.angleA.value = k.angleA;
            played.light.ambient.value = k.ambient;
            Frame(0.1f * static_cast<float>(pass + 1));
            const testsupport::CpuImage image = Image();
            EXPECT_PIXEL_NEAR(image, 64, 64, k.centre, 12) << "the letter";
            EXPECT_PIXEL_NEAR(image, 50, 50, k.centre, 12);
            EXPECT_PIXEL_NEAR(image, 40, 40, kGreen, 8) << "outside the letter";
            EXPECT_PIXEL_NEAR(image, 90, 64, kGreen, 8);
        }
    }
}

// Without a depth surface (the off-screen passes) the letter draws without a depth clear or test; a mesh stored
// with 32-bit indices is made with 16-bit ones, as its bytes are.
TEST_F(TextDevice, ThreeDTextDrawsWithoutADepthSurface)
{
    std::unique_ptr<ZEL_3DTex> text = ThreeDText(D3DXMESH_32BIT);
    ASSERT_NE(text->mesh.Get(), nullptr);
    EXPECT_EQ(text->mesh->GetOptions() & D3DXMESH_32BIT, 0u);
    AddLayer(*text);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device()->GetDepthStencilSurface(&depth), D3D_OK);
    device()->SetDepthStencilSurface(nullptr);
    Frame(0.1f);
    device()->SetDepthStencilSurface(depth);
    depth->Release();
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 64, 64, kRed, 12);
    EXPECT_PIXEL_NEAR(image, 40, 40, kGreen, 8);
}

// A clip plane left on by someone else does not cut the text: the clip planes are off while it draws and on again
// afterwards (the picture and the background picture, drawn with them, are cut).
TEST_F(TextDevice, TwoDTextDrawsWithTheClipPlanesOffAndPutsThemBack)
{
    ZEL_2DTex text = TwoDText(true);
    AddLayer(text);
    const float everything[4] = {0.0f, 0.0f, 0.0f, -1.0f};
    ASSERT_EQ(device()->SetClipPlane(0, everything), D3D_OK);
    SetClipPlaneEnableState(D3DCLIPPLANE0);
    Frame(0.1f);
    const DWORD after = ClipPlaneEnableState();
    SetClipPlaneEnableState(0);
    EXPECT_EQ(after, static_cast<DWORD>(D3DCLIPPLANE0));
    const testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, 64, 62, kRed, 8) << "the text";
    EXPECT_PIXEL_NEAR(image, 90, 70, kBlack, 8) << "its shadow";
    EXPECT_PIXEL_NEAR(image, 10, 10, kBlack, 8) << "the picture is cut";
}

TEST_F(TextDevice, SteadyFramesAllocateNothing)
{
    ZEL_2DTex two = TwoDText(true);
    two.fillMode.value = 1;
    AddLayer(two);
    std::unique_ptr<ZEL_3DTex> three = ThreeDText(0);
    three->rotationMode.value = 3;
    three->rotationAmount.SetValue(20);
    three->letterMode.value = 1;
    three->letterAmount.value = 20;
    three->bend.SetValue(30);
    AddLayer(*three);
    Frame(0.05f);
    testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { Frame(0.1f + 0.05f * static_cast<float>(i)); }, 0, 20);
}
