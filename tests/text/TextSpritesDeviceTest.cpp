// The text sprites on the device: a static text over its background with its shadow, the scrolling texts of both
// families moving between frames, each through a real device reset, and steady frames that allocate nothing.
#include "effects/particle/ParticleEffectDeviceFixture.h"

#include "support/AllocationCounter.h"

#include "scene/KR_FXObj.h"
#include "text/KR_StaticText.h"
#include "text/KR_StaticTextConstructor.h"

#include <gtest/gtest.h>

using particletest::kGrey;

namespace {

// The pictures are built texel by texel in the tests and filed in the document under these keys,
// while SetUp files the constructor effect. A layer finds its picture or effect by the same key,
// so a filing and its link have to use the same constant.
const ResourceKey kTextPicture{L"C:\\pictures\\text.png", 21};
const ResourceKey kBackgroundPicture{L"C:\\pictures\\panel.png", 22};
const ResourceKey kConstructorEffect{L"C:\\effects\\text_constructors.fxo", 23};
constexpr D3DCOLOR kClear = 0x00000000;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// A shown timeline of a fixed cycle.
class CycleTimeline : public ZEL_Timing {
public:
    // The state is left as the base class sets it; this class fixes just the cycle, from which a
    // scrolling text works out its rate.
    explicit CycleTimeline(float cycle) : cycle(cycle) {}
    float CycleLength() const override { return cycle; }
    // Nothing is written because no layer holding this timeline is saved here.
    void Save(KR_IOF_Archive&) override {}
    float cycle;
};

// An 8 x 4 text picture, transparent but for the white texels of columns [first, last] in rows [top, bottom].
std::vector<D3DCOLOR> TextTexels(int first, int last, int top, int bottom)
{
    std::vector<D3DCOLOR> texels(32, kClear);
    // Both bounds are inclusive and the rows lie one after another, 8 texels each. TextTexels(2,
    // 5, 1, 2) whitens indices 10 to 13 and 18 to 21 and leaves the other 24 texels at alpha 0.
    for (int y = top; y <= bottom; ++y)
        for (int x = first; x <= last; ++x)
            texels[static_cast<std::size_t>(y) * 8 + x] = kWhite;
    return texels;
}

class TextSpritesDeviceTest : public particletest::ParticleEffectDeviceTest {
protected:
    void SetUp() override
    {
        ParticleEffectDeviceTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here. Otherwise the effects would be filed on a fixture that was not set up.
        if (HasFatalFailure())
            return;
        // The picture-based texts look their effect up by this library name and id, so the
        // compiled file is filed under that key. The effect-sprite texts name theirs through
        // effectLink instead.
        FileEffect(ResourceKey(L"common_res.dll", KR_StaticText::kEffectId), L"effects\\text_sprites.fxo");
        FileEffect(kConstructorEffect, L"effects\\text_constructors.fxo");
    }
    // The pictures as links of the settings: the text first, then the background.
    static void Link(ParticleSettings& settings, std::initializer_list<ResourceKey> pictures)
    {
        // Links are appended, so their order in the list is their order in the settings, and a
        // second call on the same settings would add to them rather than replace them.
        for (const ResourceKey& key : pictures) {
            settings.textureLink.value.links.emplace_back();
            settings.textureLink.value.links.back().key = key;
        }
    }
    // The quad over design pixels 2..10 x 2..6: screen x 16..80, y 32..64, 8 screen pixels per texel.
    static void PlaceQuad(MediaQuad& quad)
    {
        // The corners go top left, bottom left, top right, bottom right. The quad is 8 x 4 design
        // pixels, the size of the text picture, so one texel covers one design pixel and the pixel
        // checks can be written in texel columns and rows.
        quad.corners[0].value = D3DXVECTOR3(2, 2, 0);
        quad.corners[1].value = D3DXVECTOR3(2, 6, 0);
        quad.corners[2].value = D3DXVECTOR3(10, 2, 0);
        quad.corners[3].value = D3DXVECTOR3(10, 6, 0);
    }
    // The centre of text-picture texel (column, row) on the screen.
    static int TexelX(int column) { return 20 + 8 * column; }
    // The quad begins at y 32 and a row is 8 pixels high, so 36 is the middle of row 0 and row 1
    // gives 44. Sampling the middle keeps filtering at texel edges out of the checks. Rows and
    // columns outside the picture are allowed and give points beside the quad: row 5 is y 76,
    // below its edge at 64.
    static int TexelY(int row) { return 36 + 8 * row; }
    // Creates the scene object from the description and hands it to the fixture's layers. The
    // returned pointer lets the test update the object and reach its effect through fx.
    KR_FXObj* AddSprite(KR_BaseFXCtrl& description)
    {
        auto* object = static_cast<KR_FXObj*>(description.CreateObject());
        layers.emplace_back(object);
        return object;
    }
};

} // namespace

TEST_F(TextSpritesDeviceTest, StaticTextShowsItsBackgroundItsTextAndItsShadowAndSurvivesADeviceReset)
{
    // White letters in columns 2 to 5 of rows 1 and 2 leave a clear border of at least one texel,
    // so a shadow moved by one texel still lies inside the quad.
    testsupport::FilePicture(device(), *document, kTextPicture, 8, 4,
                             {testsupport::Texels(8, 4, TextTexels(2, 5, 1, 2))},
                             testsupport::Filed::AsPictureAndFrames);
    testsupport::FilePicture(device(), *document, kBackgroundPicture, 8, 4, {testsupport::Texels(0xFF000080, 8, 4)},
                             testsupport::Filed::AsPictureAndFrames);
    KR_StaticText description;
    Link(description.settings, {kTextPicture, kBackgroundPicture});
    PlaceQuad(description.quad);
    description.shadowOn.value = 1;
    // A COLORREF keeps red in its low byte, so 0x0000FF is the colour that the screen check below
    // expects as 0xFF0000.
    description.shadowColour.colour.value = 0x0000FF;   // COLORREF red, opaque
    description.shadowColour.transparency.SetValue(0);
    // One texel at angle 0 moves the shadow from columns 2 to 5 onto columns 3 to 6 of the same
    // rows. The text covers columns 3 to 5 again, so column 6 is where the shadow shows on its
    // own.
    description.shadowDistance.value = 1;
    description.shadowDirection.SetValue(0);             // one texel to the right
    ZEL_ParticleSystemMech* mech = Add(description);
    // Without its effect the layer could not give the expected pixels, so the test stops here with
    // a clear reason instead of failing at each colour.
    ASSERT_NE(static_cast<KR_StaticText*>(mech->controller)->settings.effect.Get(), nullptr)
        << "the layer takes effect 198";

    // The points are chosen so that each separates two cases. Column 5 of row 2 lies in both text
    // and shadow and must be white, which fixes the drawing order. Column 6 is red in row 1 but
    // background in row 0, which shows that the shadow did not move upwards. Pixel (8, 48) lies
    // left of the quad, which begins at x 16.
    auto check = [&](const char* when) {
        testsupport::CpuImage image = Image();
        EXPECT_PIXEL_NEAR(image, TexelX(2), TexelY(1), 0xFFFFFF, 8) << when << ": the text";
        EXPECT_PIXEL_NEAR(image, TexelX(5), TexelY(2), 0xFFFFFF, 8) << when << ": the text over its shadow";
        EXPECT_PIXEL_NEAR(image, TexelX(6), TexelY(1), 0xFF0000, 8) << when << ": the shadow beside it";
        EXPECT_PIXEL_NEAR(image, TexelX(1), TexelY(1), 0x000080, 8) << when << ": the background";
        EXPECT_PIXEL_NEAR(image, TexelX(6), TexelY(0), 0x000080, 8) << when << ": the background above the shadow";
        EXPECT_PIXEL_NEAR(image, 8, 48, kGrey, 4) << when << ": the slide beside the quad";
    };
    mech->Update(0.0f);
    Frame();
    check("first frame");

    // The same layer is drawn again after the reset and must give the same pixels, so whatever it
    // lost with the device has to be back by this frame.
    ResetSlide();
    mech->Update(0.1f);
    Frame();
    check("after the reset");
}

TEST_F(TextSpritesDeviceTest, ScrollingTextMovesItsPictureThroughTheQuadAndSurvivesADeviceReset)
{
    // The white bar fills columns 0 and 1 over the full height, so a horizontal scroll can be read
    // at the single height y 48, the middle of the quad.
    testsupport::FilePicture(device(), *document, kTextPicture, 8, 4,
                             {testsupport::Texels(8, 4, TextTexels(0, 1, 0, 3))},
                             testsupport::Filed::AsPictureAndFrames);
    KR_ScrollingTex description;
    Link(description.settings, {kTextPicture});
    PlaceQuad(description.quad);
    description.direction.value = KR_ScrollingTex::Left;
    // A window of the whole picture: the offset runs from 1 to -1 in a cycle of 2 s, 1 texture unit a second.
    description.timing.SetTimeLine(new CycleTimeline(2.0f));
    ZEL_ParticleSystemMech* mech = Add(description);
    auto* layer = static_cast<KR_ScrollingTex*>(mech->controller);
    // A window of 1 shows the whole picture width across the quad. At offset 1 the picture is
    // shifted right by one full window, so its left edge meets the quad's right edge and nothing
    // is visible yet.
    EXPECT_FLOAT_EQ(layer->window, 1.0f);
    EXPECT_FLOAT_EQ(layer->offset, 1.0f) << "the text starts beyond the quad's right edge";

    // The clock advances in steps of 0.1 s because the layer counts no more than 0.2 s for a long
    // frame; a single jump to 0.5 s would scroll too little.
    float t = 0.0f;
    for (int i = 0; i < 5; ++i)
        mech->Update(t += 0.1f);
    // Five steps make 0.5 s, and 1 - 0.5 * 1 = 0.5. Half of 8 columns is 4, so the white columns 0
    // and 1 of the picture appear at columns 4 and 5 of the quad.
    EXPECT_NEAR(layer->offset, 0.5f, 1e-5f);
    Frame();
    testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, TexelX(4), 48, 0xFFFFFF, 8) << "half way in";
    EXPECT_PIXEL_NEAR(image, TexelX(5), 48, 0xFFFFFF, 8);
    EXPECT_PIXEL_NEAR(image, TexelX(0), 48, kGrey, 4) << "nothing yet on the left";
    EXPECT_PIXEL_NEAR(image, TexelX(7), 48, kGrey, 4) << "nothing drawn after the picture's end";

    ResetSlide();
    // The time runs on from 0.5 s to 1.0 s, which brings the offset to 0 and the picture into
    // place. The bar at columns 0 and 1 therefore shows both that the layer draws again and that
    // the reset did not restart its scroll.
    for (int i = 0; i < 5; ++i)
        mech->Update(t += 0.1f);
    Frame();
    image = Image();
    EXPECT_PIXEL_NEAR(image, TexelX(0), 48, 0xFFFFFF, 8) << "at the left edge after the reset";
    EXPECT_PIXEL_NEAR(image, TexelX(1), 48, 0xFFFFFF, 8);
    EXPECT_PIXEL_NEAR(image, TexelX(4), 48, kGrey, 4) << "moved on";
}

TEST_F(TextSpritesDeviceTest, EffectSpriteScrollingTextMovesThroughItsSpriteAndSurvivesADeviceReset)
{
    const GuidResourceKey key(GUID{0x7E47, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}}, L"credits");
    const std::vector<D3DCOLOR> texels = TextTexels(0, 1, 0, 3);
    // The texture has to be in the map before the sprite is created: the checks below expect the
    // layer to hold its effect and its picture as soon as AddSprite returns.
    document->guidTextures[key].Attach(testsupport::MakeTexture(device(), 8, 4, texels.data()));
    KR_ScrollingTextConstructor description;
    description.effectLink.key = kConstructorEffect;
    description.keepGuid = 1;
    description.textKey = key;
    description.centre.value = D3DXVECTOR3(6, 4, 0);   // design 2..10 x 2..6, as the quad above
    description.width.value = 8;
    description.height.value = 4;
    // The sprite shows width / secondExtent of the picture across and height / firstExtent down.
    // Here that is 8 / 8 and 4 / 4, the whole picture, so the texel columns line up with those of
    // the quad tests.
    description.secondExtent = 8.0f;
    description.firstExtent = 4.0f;
    description.direction.value = 2;
    description.speed.value = 1;   // one offset unit per second of the view clock
    KR_FXObj* object = AddSprite(description);
    auto* layer = static_cast<KR_ScrollingTextConstructor*>(object->fx);
    ASSERT_NE(layer->effect.Get(), nullptr);
    ASSERT_NE(layer->textTexture.Get(), nullptr) << "the document's picture under the key";

    // The first update passes no time. The offset stays at its start of 1/3, and 3 * 1/3 - 1 = 0
    // leaves the picture unscrolled. The white texels come out red because the sprite's default
    // colour tints them.
    object->Update(0.0f);
    Frame();
    testsupport::CpuImage image = Image();
    EXPECT_NEAR(layer->scrollX, 0.0f, 1e-5f);
    EXPECT_PIXEL_NEAR(image, TexelX(0), 48, 0xFF0000, 8) << "the text in place, in the sprite's red";
    EXPECT_PIXEL_NEAR(image, TexelX(1), 48, 0xFF0000, 8);
    EXPECT_PIXEL_NEAR(image, TexelX(3), 48, kGrey, 4);

    ResetSlide();
    // 5/6 s on: the offset's fraction 1/6 scrolls the picture by -1/2, half the sprite to the right.
    for (int i = 1; i <= 5; ++i)
        object->Update(static_cast<float>(i) / 6.0f);
    // The offset starts at 1/3 and gains 5/6, which makes 7/6 and wraps to 1/6. Reading the
    // picture from u = -0.5 puts its column 0 at column 4 of the sprite, so columns 0 and 3 must
    // show the bare slide.
    EXPECT_NEAR(layer->scrollX, -0.5f, 1e-4f);
    Frame();
    image = Image();
    EXPECT_PIXEL_NEAR(image, TexelX(4), 48, 0xFF0000, 8) << "moved to the middle after the reset";
    EXPECT_PIXEL_NEAR(image, TexelX(5), 48, 0xFF0000, 8);
    EXPECT_PIXEL_NEAR(image, TexelX(0), 48, kGrey, 4);
    EXPECT_PIXEL_NEAR(image, TexelX(3), 48, kGrey, 4);
}

TEST_F(TextSpritesDeviceTest, EffectSpriteLinkTextShowsItsPictureInItsColour)
{
    const GuidResourceKey key(GUID{0x7E49, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}}, L"link");
    // Letters that stay off the border leave clear texels inside the sprite, where the slide has
    // to show through.
    const std::vector<D3DCOLOR> texels = TextTexels(2, 5, 1, 2);
    document->guidTextures[key].Attach(testsupport::MakeTexture(device(), 8, 4, texels.data()));
    KR_TextLinkConstructor description;
    description.effectLink.key = kConstructorEffect;
    description.keepGuid = 1;
    description.textKey = key;
    // Blue is in the high byte of a COLORREF and red in the low one, so 0xFF8000 has blue 0xFF,
    // green 0x80 and red 0 and appears on the screen as 0x0080FF.
    description.colour.value = 0xFF8000;   // COLORREF: azure
    description.centre.value = D3DXVECTOR3(6, 4, 0);
    description.width.value = 8;
    description.height.value = 4;
    KR_FXObj* object = AddSprite(description);
    object->Update(0.0f);
    Frame();
    testsupport::CpuImage image = Image();
    EXPECT_PIXEL_NEAR(image, TexelX(3), TexelY(1), 0x0080FF, 8) << "the letters in the sprite's colour";
    EXPECT_PIXEL_NEAR(image, TexelX(1), TexelY(1), kGrey, 4) << "the picture's clear texels show the slide";
    EXPECT_PIXEL_NEAR(image, TexelX(3), TexelY(3), kGrey, 4);
}

// A key with no picture in the document draws the sprite untextured: its rectangle in its plain colour, faded by
// its alpha, through a device reset.
TEST_F(TextSpritesDeviceTest, EffectSpriteTextsWithoutAPictureShowTheirPlainColour)
{
    KR_StaticTextConstructor still;
    KR_ScrollingTextConstructor scrolling;
    KR_TextLinkConstructor link;
    struct Case {
        const char* name;
        KR_StaticTextConstructor* description;
        unsigned long colour;   // COLORREF
        unsigned int transparency;
        std::uint32_t shown;    // over the grey slide
    };
    // The colours swap red and blue between the COLORREF and the screen value. For the half
    // transparent link, about half of red 0xFF is 0x7F and the grey slide adds 0x10 to each
    // channel, which gives 0x8F1010.
    const Case cases[] = {
        {"static", &still, 0x00FF00, 0, 0x00FF00},
        {"scrolling", &scrolling, 0xFF0000, 0, 0x0000FF},
        {"link, half transparent", &link, 0x0000FF, 50, 0x8F1010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sprite of the previous case fills the same rectangle, so it has to go before the
        // next colour is read there.
        layers.clear();
        const GuidResourceKey key(GUID{0x7E4A, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}}, L"missing");
        c.description->effectLink.key = kConstructorEffect;
        c.description->keepGuid = 1;
        c.description->textKey = key;
        c.description->colour.value = c.colour;
        c.description->transparency.SetValue(c.transparency);
        c.description->centre.value = D3DXVECTOR3(6, 4, 0);   // design 2..10 x 2..6
        c.description->width.value = 8;
        c.description->height.value = 4;
        KR_FXObj* object = AddSprite(*c.description);
        auto* layer = static_cast<KR_StaticTextConstructor*>(object->fx);
        // The effect must be present while the picture is absent. That way the plain colour is
        // known to come from drawing without a picture, not from a layer that failed to load.
        ASSERT_NE(layer->effect.Get(), nullptr);
        ASSERT_EQ(layer->textTexture.Get(), nullptr) << "the document has no picture under the key";
        for (const char* when : {"first frame", "after a reset"}) {
            // The label also selects the pass: the one beginning with 'a' resets the device first.
            // A new wording has to keep that first letter, or the second pass would run without a
            // reset.
            if (when[0] == 'a')
                ResetSlide();
            object->Update(0.1f);
            Frame();
            const testsupport::CpuImage image = Image();
            // Two opposite corner texels and one inner texel stand for the whole rectangle, since
            // without a picture no texel may be clear.
            for (const auto& [column, row] : {std::pair{0, 0}, std::pair{3, 1}, std::pair{7, 3}})
                EXPECT_PIXEL_NEAR(image, TexelX(column), TexelY(row), c.shown, 8) << when << ": inside the sprite";
            // Column -2 is x 4, left of the sprite's edge at 16, and row 5 in the next check is y
            // 76, below its edge at 64.
            EXPECT_PIXEL_NEAR(image, TexelX(-2), TexelY(1), kGrey, 4) << when << ": beside it";
            EXPECT_PIXEL_NEAR(image, TexelX(3), TexelY(5), kGrey, 4) << when << ": below it";
        }
    }
}

TEST_F(TextSpritesDeviceTest, SteadyFramesOfEveryTextSpriteAllocateNothing)
{
    testsupport::FilePicture(device(), *document, kTextPicture, 8, 4,
                             {testsupport::Texels(8, 4, TextTexels(2, 5, 1, 2))},
                             testsupport::Filed::AsPictureAndFrames);
    testsupport::FilePicture(device(), *document, kBackgroundPicture, 8, 4, {testsupport::Texels(0xFF000080, 8, 4)},
                             testsupport::Filed::AsPictureAndFrames);
    const GuidResourceKey key(GUID{0x7E48, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}}, L"text");
    const std::vector<D3DCOLOR> texels = TextTexels(2, 5, 1, 2);
    document->guidTextures[key].Attach(testsupport::MakeTexture(device(), 8, 4, texels.data()));

    KR_StaticText still;
    KR_ScrollingTex scrolling;
    KR_TextLink link;
    // The list type is spelled out because the three addresses have different types, from which a
    // plain braced list could not deduce one.
    for (KR_StaticText* text : std::initializer_list<KR_StaticText*>{&still, &scrolling, &link}) {
        Link(text->settings, {kTextPicture, kBackgroundPicture});
        PlaceQuad(text->quad);
        text->shadowOn.value = 1;
        // A timeline for each layer keeps the scrolling text moving during the measured frames.
        // The shadow and the background are on as well, so their drawing is part of what must not
        // allocate.
        text->timing.SetTimeLine(new CycleTimeline(2.0f));
        Add(*text);
    }
    KR_StaticTextConstructor sprite;
    KR_ScrollingTextConstructor scrollingSprite;
    KR_TextLinkConstructor linkSprite;
    for (KR_StaticTextConstructor* text :
         std::initializer_list<KR_StaticTextConstructor*>{&sprite, &scrollingSprite, &linkSprite}) {
        text->effectLink.key = kConstructorEffect;
        text->textKey = key;
        text->width.value = 8;
        text->height.value = 4;
        AddSprite(*text);
    }
    float t = 0.0f;
    // The time is captured by reference and goes on growing from call to call, so the frames
    // measured are moving ones and not repeats of one still picture.
    auto frame = [&] {
        t += 0.02f;
        for (auto& layer : layers)
            layer->Update(t);
        Frame();
    };
    testsupport::ExpectSteadyFramesAllocateNothing(frame, 20, 10);
}
