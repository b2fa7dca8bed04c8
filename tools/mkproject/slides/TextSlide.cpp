// The closing slide over the nebula. In its lower part: a line of thanks on the effect-sprite chain, "SEE YOU SOON"
// with its drop shadow on a dark panel, and a credit line scrolling from right to left along the bottom once per
// cycle of its timeline. The letters are drawn here in our own pixel font (TextPictures.h); the text sprites draw
// with our text-sprite effect under its built-in link ("common_res.dll", 198).
#include "DemoSlides.h"
#include "TextPictures.h"

#include "archive/GuidPicture.h"
#include "effects/lights/DdsFiles.h"
#include "text/KR_StaticText.h"
#include "text/KR_StaticTextConstructor.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <algorithm>
#include <cmath>

namespace mkproject {

namespace {

std::vector<unsigned char> Dds(const TextPicture& picture)
{
    return WriteArgbDds(static_cast<int>(picture.width), static_cast<int>(picture.height), picture.pixels);
}

// A dark translucent panel whose alpha falls off towards its rounded ends.
TextPicture Panel(unsigned width, unsigned height)
{
    TextPicture panel{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    const float radius = static_cast<float>(height) * 0.5f;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            const float cx = std::clamp(px, radius, static_cast<float>(width) - radius);
            const float d = std::hypot(px - cx, py - radius) / radius;  // 0 on the middle line, 1 on the edge
            const float alpha = std::clamp((1.0f - d) * 3.0f, 0.0f, 1.0f) * 0.55f;
            panel.pixels[static_cast<std::size_t>(y) * width + x] =
                (static_cast<std::uint32_t>(alpha * 255.0f + 0.5f) << 24) | 0x0A0C20u;
        }
    return panel;
}

// A text sprite's pictures, its quad (design pixels) and the text-sprite effect.
void Look(DemoBuilder& demo, KR_StaticText& text, std::initializer_list<DemoImage> pictures, float left, float top,
          float right, float bottom)
{
    for (const DemoImage& picture : pictures)
        text.settings.textureLink.value.links.push_back(picture.link);
    text.settings.textureLink.value.currentName = pictures.begin()->link.key.name;
    text.settings.textureLink.value.currentStamp = pictures.begin()->link.key.stamp;
    text.settings.effectLink = demo.FileEffect(KR_StaticText::kEffectId, L"text_sprites.fxo");
    text.quad.corners[0].value = D3DXVECTOR3(left, top, 0.0f);
    text.quad.corners[1].value = D3DXVECTOR3(left, bottom, 0.0f);
    text.quad.corners[2].value = D3DXVECTOR3(right, top, 0.0f);
    text.quad.corners[3].value = D3DXVECTOR3(right, bottom, 0.0f);
}

std::unique_ptr<KR_SlideContainer> MakeText(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"The end", L"nebula.png", 16.0f);

    // The credit line along the bottom, in and out once per 15 s cycle (shown 14 s with fades of 0.5 s).
    const std::string credits = "Thank you for watching - pictures, effects, music and letters all made in code";
    const TextPicture creditLine = DrawTextLine(credits, 3, 0xF0E6C8, 2, 2048, 32);
    auto* scrolling = new KR_ScrollingTex();
    scrolling->name = L"Credit line";
    scrolling->text.text.value = std::wstring(credits.begin(), credits.end());
    scrolling->direction.value = KR_ScrollingTex::Left;
    Look(demo, *scrolling, {demo.MadePicture(L"Demo\\credits.dds", Dds(creditLine))}, 0, 652, 1280, 684);
    scrolling->timing.SetValue(TimelineRandom);
    if (auto* cycle = dynamic_cast<ZEL_RandomTimeLine*>(scrolling->timing.Current())) {
        cycle->hidden.low.SetValue(0);
        cycle->hidden.high.SetValue(0);
        cycle->shown.low.SetValue(1400);
        cycle->shown.high.SetValue(1400);
        cycle->fadeIn.SetValue(50);
        cycle->fadeOut.SetValue(50);
    }
    DemoBuilder::AddLayer(*slide, scrolling);

    // "See you soon" with a soft shadow down and to the right, over a dark panel.
    const TextPicture farewell = DrawTextLine("See you soon", 4, 0xFFFFFF, 2, 512, 64);
    auto* still = new KR_StaticText();
    still->name = L"See you soon";
    still->text.text.value = L"See you soon";
    still->shadowOn.value = 1;
    still->shadowColour.colour.value = 0x000000;
    still->shadowColour.transparency.SetValue(35);
    still->shadowDistance.value = 3;
    still->shadowDirection.SetValue(315);
    Look(demo, *still,
         {demo.MadePicture(L"Demo\\see_you_soon.dds", Dds(farewell)),
          demo.MadePicture(L"Demo\\text_panel.dds", Dds(Panel(512, 64)))},
         384, 566, 896, 630);
    DemoBuilder::AddLayer(*slide, still);

    // A small line on the effect-sprite chain, its white letters tinted pale blue by the sprite's colour; its
    // picture is stored in the document under the layer's key.
    const TextPicture thanks = DrawTextLine("Made with love and tiny pixels", 2, 0xFFFFFF, 2, 512, 32);
    auto* sprite = new KR_StaticTextConstructor();
    sprite->name = L"Made with love";
    sprite->text.value = L"Made with love and tiny pixels";
    sprite->colour.value = 0xFFE0B0;   // COLORREF: pale blue
    sprite->effectLink = demo.FileEffect(1, L"text_constructors.fxo", L"Demo\\text_constructors.fxo");
    sprite->keepGuid = 1;   // the centre below, not the middle of the picture
    sprite->centre.value = D3DXVECTOR3(640, 540, 0);
    sprite->width.value = thanks.width;
    sprite->height.value = thanks.height;
    GuidPicture picture;
    picture.key = sprite->textKey;
    const std::vector<unsigned char> bytes = Dds(thanks);
    picture.picture.SetData(bytes.data(), static_cast<int>(bytes.size()));
    demo.document.savedGuidPictures.insert(std::move(picture));
    DemoBuilder::AddLayer(*slide, sprite);
    return slide;
}

const DemoSlideRegistration registration(200, &MakeText);

} // namespace

} // namespace mkproject
