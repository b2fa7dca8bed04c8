// The text layers of the catalogue: their text pictures drawn in our pixel font (TextPictures.h) and filed under
// the links they name, with the text effects of ours; the text sprites draw with the built-in one (198). The 3D
// text stores its mesh, made in the same font, in its own record.
#include "Catalogue.h"
#include "TextPictures.h"

#include "archive/document/GuidPicture.h"
#include "effects/lights/DdsFiles.h"
#include "text/KR_StaticText.h"
#include "text/KR_StaticTextConstructor.h"
#include "text/ZEL_2DTex.h"
#include "text/ZEL_3DTex.h"
#include "timing/ZEL_RandomTimeLine.h"

namespace mkproject {

namespace {

std::vector<unsigned char> TextDds(const std::string& text)
{
    const TextPicture picture = DrawTextLine(text, 2, 0xFFFFFF, 2, 128, 16);
    return WriteArgbDds(static_cast<int>(picture.width), static_cast<int>(picture.height), picture.pixels);
}

// A text sprite: its class name as its picture over a quad across the picture's middle.
template <class T>
CatalogueEntry TextSprite(const wchar_t* className, float top)
{
    return CatalogueLayer<T>(className, [className, top](DemoBuilder& demo, T& text) {
        const std::wstring name(className);
        const DemoImage picture =
            demo.MadePicture(L"Catalogue\\" + name + L".dds", TextDds(std::string(name.begin(), name.end())));
        text.settings.textureLink.value.links.push_back(picture.link);
        text.settings.textureLink.value.currentName = picture.link.key.name;
        text.settings.textureLink.value.currentStamp = picture.link.key.stamp;
        text.settings.effectLink = demo.FileEffect(KR_StaticText::kEffectId, L"text_sprites.fxo");
        text.quad.corners[0].value = D3DXVECTOR3(40, top, 0.0f);
        text.quad.corners[1].value = D3DXVECTOR3(40, top + 20, 0.0f);
        text.quad.corners[2].value = D3DXVECTOR3(280, top, 0.0f);
        text.quad.corners[3].value = D3DXVECTOR3(280, top + 20, 0.0f);
    });
}

// A text on the effect-sprite chain: its picture stored under the layer's text key, centred at the height.
template <class T>
CatalogueEntry TextConstructor(const wchar_t* className, float centreY)
{
    return CatalogueLayer<T>(className, [className, centreY](DemoBuilder& demo, T& text) {
        const std::wstring name(className);
        text.text.value = name;
        UseEffect(demo, text.effectLink, L"text_constructors.fxo");
        text.keepGuid = 1;
        text.centre.value = D3DXVECTOR3(160, centreY, 0);
        text.width.value = 240;
        text.height.value = 20;
        GuidPicture picture;
        picture.key = text.textKey;
        const std::vector<unsigned char> bytes = TextDds(std::string(name.begin(), name.end()));
        picture.picture.SetData(bytes.data(), static_cast<int>(bytes.size()));
        demo.document.savedGuidPictures.insert(std::move(picture));
    });
}

// The entry with its layer on a random timeline of 5 s, all of it shown: faded in and out in 0.5 s each.
CatalogueEntry WithRandomCycle(CatalogueEntry entry)
{
    return {entry.className, [add = std::move(entry.add)](DemoBuilder& demo, KR_SlideContainer& slide) {
                add(demo, slide);
                UseRandomTimeline(slide.layers.back()->GetTiming(), 0, 0, 400, 50, 50);
            }};
}

std::unique_ptr<KR_SlideContainer> MakeText(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: text",
        {
            TextSprite<KR_StaticText>(L"KR_StaticText", 20),
            // Through its quad once a cycle of its timeline: 5 s, so that it crosses within the slide.
            WithRandomCycle(TextSprite<KR_ScrollingTex>(L"KR_ScrollingTex", 45)),
            TextSprite<KR_TextLink>(L"KR_TextLink", 70),
            TextConstructor<KR_StaticTextConstructor>(L"KR_StaticTextConstructor", 105),
            TextConstructor<KR_ScrollingTextConstructor>(L"KR_ScrollingTextConstructor", 130),
            TextConstructor<KR_TextLinkConstructor>(L"KR_TextLinkConstructor", 155),
            CatalogueLayer<ZEL_2DTex>(L"ZEL_2DTex",
                                      [](DemoBuilder& demo, ZEL_2DTex& text) {
                                          UseEffect(demo, text.effectLink, L"text_2d.fxo");
                                          text.rectangle.SetRect(240.0f, 20.0f, D3DXVECTOR3(160.0f, 185.0f, 0.0f));
                                          const DemoImage picture =
                                              demo.MadePicture(L"Catalogue\\ZEL_2DTex.dds", TextDds("ZEL_2DTex"));
                                          text.textPictures.value.links = {picture.link, picture.link};
                                      }),
            CatalogueLayer<ZEL_3DTex>(L"ZEL_3DTex",
                                      [](DemoBuilder&, ZEL_3DTex& text) {
                                          text.params.text.value = L"ZEL_3DTex";
                                          SetTextMesh(text, "ZEL_3DTex", 1.6f);
                                          text.params.font.size.value = 3;
                                          text.params.font.colour.colour.value = 0xFFFFFF;
                                          text.offset.value = D3DXVECTOR3(160.0f, 100.0f, 0.0f);
                                      }),
        });
}

const DemoSlideRegistration text(200, &MakeText, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
