// The closing slide over the nebula. Above the middle, "THE END" in gold 3D letters rocking gently with a wave
// running through them, and below them a 2D line filled with a warm gradient, shadowed on a dark panel, sliding in
// from the right and wiped away. In its lower part: a line of thanks on the effect-sprite chain, "SEE YOU SOON"
// with its drop shadow on a dark panel, and a credit line scrolling from right to left along the bottom once per
// cycle of its timeline. The letters and the 3D letters' mesh are made here in our own pixel font
// (TextPictures.h); the text sprites draw with our text-sprite effect under its built-in link ("common_res.dll",
// 198), the 2D line with our text effect (8110).
#include "DemoSlides.h"
#include "SlideArt.h"
#include "TextPictures.h"

#include "archive/document/GuidPicture.h"
#include "effects/lights/DdsFiles.h"
#include "text/KR_StaticText.h"
#include "text/KR_StaticTextConstructor.h"
#include "text/ZEL_2DTex.h"
#include "text/ZEL_3DTex.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

constexpr float kPi = 3.14159265f;
// The built-in id of the 2D text's effect.
constexpr int kTextEffect = 8110;

template <class Shade>
std::vector<unsigned char> Painted(unsigned width, unsigned height, Shade shade)
{
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            texels[static_cast<std::size_t>(y) * width + x] =
                shade((x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height));
    return Dds(TextPicture{width, height, texels});
}

// A line under the letters: slides in from the right, stays, and is wiped away downwards, over a soft
// dark panel, its letters filled with a gold to orange gradient and shadowed below and to the right.
ZEL_2DTex* SubtitleLine(DemoBuilder& demo, const DemoImage& picture)
{
    const TextPicture text = DrawTextLine("Lights, letters and motion", 4, 0xFFFFFF);
    auto* line = new ZEL_2DTex();
    line->name = L"Lights, letters and motion";
    line->params.text.value = L"Lights, letters and motion";
    line->params.font.size.value = 28;
    line->params.font.colour.colour.value = 0x20C0FF;
    line->effectLink = demo.FileEffect(kTextEffect, L"text_2d.fxo");
    const float cx = static_cast<float>(picture.width) * 0.5f, cy = static_cast<float>(picture.height) * 0.55f;
    line->rectangle.SetRect(static_cast<float>(text.width) + 40.0f, static_cast<float>(text.height) + 16.0f,
                              D3DXVECTOR3(cx, cy, 0.0f));
    // The wipe's picture: red grows across the text, green downwards.
    const std::vector<unsigned char> wipe = Painted(text.width, text.height, [](float u, float v) {
        return Argb(1.0f, u, v, 0.0f);
    });
    // The panel: black at 45 %, its edges soft.
    const std::vector<unsigned char> panel = Painted(64, 16, [](float u, float v) {
        const float edge = std::min({u, 1.0f - u, v * 0.25f, (1.0f - v) * 0.25f}) * 12.0f;
        return Argb(0.45f * std::clamp(edge, 0.0f, 1.0f), 0.02f, 0.02f, 0.06f);
    });
    line->textPictures.value.links = {demo.FramedPicture(L"Demo\\subtitle.dds", Dds(text)).link,
                                        demo.FramedPicture(L"Demo\\subtitle_wipe.dds", wipe).link,
                                        demo.FramedPicture(L"Demo\\subtitle_panel.dds", panel).link};
    line->fillMode.value = 1;
    // A warm gradient repeating every 32 design pixels down the letters.
    const std::vector<unsigned char> fill = Painted(8, 32, [](float, float v) {
        const float k = 0.5f + 0.5f * std::cos(2.0f * kPi * v);
        return Argb(1.0f, 1.0f, 0.62f + 0.3f * k, 0.12f + 0.4f * k);
    });
    line->fillPicture.value.links = {demo.FramedPicture(L"Demo\\subtitle_fill.dds", fill).link};
    line->fillScale.SetValue(100);
    line->shadow.mode.value = 1;
    line->shadow.colour.colour.value = 0x000000;
    line->shadow.colour.transparency.SetValue(35);
    line->shadow.amount.value = 4;
    line->shadowDirection.SetValue(315);
    line->fadeInMode.value = 3;
    line->fadeOutMode.value = 6;
    if (auto* random = dynamic_cast<ZEL_RandomTimeLine*>(line->ownTimeline.Get())) {
        random->hidden.low.SetValue(50);
        random->hidden.high.SetValue(50);
        random->shown.low.SetValue(600);
        random->shown.high.SetValue(600);
        random->fadeIn.SetValue(150);
        random->fadeOut.SetValue(150);
    }
    line->timing.SetValue(TimelineRandom);
    return line;
}

// "THE END" in extruded gold letters above the middle, rocking about the vertical axis, a wave running through.
ZEL_3DTex* TheEnd(const DemoImage& picture)
{
    auto* end = new ZEL_3DTex();
    end->name = L"The end";
    end->params.text.value = L"THE END";
    end->params.font.size.value = 16;
    end->params.font.colour.colour.value = 0x30B8F0;
    end->offset.value = D3DXVECTOR3(static_cast<float>(picture.width) * 0.5f,
                                    static_cast<float>(picture.height) * 0.32f, 0.0f);
    end->light.ambient.value = 70;
    end->light.angleA.value = 70;
    end->light.angleB.value = 75;
    end->rotationAxis.value = 1;
    end->rotationMode.value = 3;
    end->rotationAmount.SetValue(18);
    end->rotationSpeed.SetValue(6);
    end->letterMode.value = 3;
    end->letterAmount.value = 12;
    end->letterSpeed.SetValue(60);
    end->letterDelay.SetValue(140);
    SetTextMesh(*end, "THE END", 1.6f);
    return end;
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

    const DemoImage nebula = demo.Picture(L"nebula.png");
    DemoBuilder::AddLayer(*slide, TheEnd(nebula));
    DemoBuilder::AddLayer(*slide, SubtitleLine(demo, nebula));
    return slide;
}

const DemoSlideRegistration registration(200, &MakeText);

} // namespace

} // namespace mkproject
