// The closing slide: "THE END" as gold 3D letters rocking gently over the dusk while a wave runs through them, and
// below them a 2D line of thanks filled with a warm gradient, with its shadow on a dark panel, sliding in from the
// right and wiped away again. The text pictures and the letters' mesh are drawn here in our own pixel font.
#include "DemoSlides.h"
#include "TextPictures.h"

#include "effects/lights/DdsFiles.h"
#include "text/ZEL_2DTex.h"
#include "text/ZEL_3DTex.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace mkproject {

namespace {

constexpr float kPi = 3.14159265f;
// The built-in id of the 2D text's effect.
constexpr int kTextEffect = 8110;

std::vector<unsigned char> Dds(unsigned width, unsigned height, const std::vector<std::uint32_t>& texels)
{
    const std::vector<std::uint8_t> file = WriteArgbDds(width, height, texels);
    return std::vector<unsigned char>(file.begin(), file.end());
}

template <class Shade>
std::vector<unsigned char> Painted(unsigned width, unsigned height, Shade shade)
{
    std::vector<std::uint32_t> texels(static_cast<std::size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            texels[static_cast<std::size_t>(y) * width + x] =
                shade((x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height));
    return Dds(width, height, texels);
}

std::uint32_t Argb(float a, float r, float g, float b)
{
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

void SetRectangle(MediaQuad& quad, const TextMesh::Box& box)
{
    quad.corners[0].value = D3DXVECTOR3(box.left, box.bottom, 0.0f);
    quad.corners[1].value = D3DXVECTOR3(box.left, box.top, 0.0f);
    quad.corners[2].value = D3DXVECTOR3(box.right, box.bottom, 0.0f);
    quad.corners[3].value = D3DXVECTOR3(box.right, box.top, 0.0f);
}

// A line of thanks in the lower third: slides in from the right, stays, and is wiped away downwards, over a soft
// dark panel, its letters filled with a gold to orange gradient and shadowed below and to the right.
ZEL_2DTex* ThanksLine(DemoBuilder& demo, const DemoImage& picture)
{
    const std::string line = "Thank you for watching";
    const TextPicture text = DrawTextPicture(line, 4, 0xFFFFFF);
    auto* thanks = new ZEL_2DTex();
    thanks->name = L"Thanks";
    thanks->params.text.value = L"Thank you for watching";
    thanks->params.font.size.value = 28;
    thanks->params.font.colour.colour.value = 0x20C0FF;
    thanks->effectLink = demo.FileEffect(kTextEffect, L"text_2d.fxo");
    const float cx = static_cast<float>(picture.width) * 0.5f, cy = static_cast<float>(picture.height) * 0.76f;
    thanks->rectangle.SetRect(static_cast<float>(text.width) + 40.0f, static_cast<float>(text.height) + 16.0f,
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
    thanks->textPictures.value.links = {demo.FramedPicture(L"Demo\\thanks.dds", Dds(text.width, text.height,
                                                                                    text.pixels))
                                            .link,
                                        demo.FramedPicture(L"Demo\\thanks_wipe.dds", wipe).link,
                                        demo.FramedPicture(L"Demo\\thanks_panel.dds", panel).link};
    thanks->fillMode.value = 1;
    thanks->fillPicture.value.links = {demo.FramedPicture(L"Demo\\gold.dds", Painted(8, 32, [](float, float v) {
                                                             const float k = 0.5f + 0.5f * std::cos(2.0f * kPi * v);
                                                             return Argb(1.0f, 1.0f, 0.62f + 0.3f * k, 0.12f + 0.4f * k);
                                                         })).link};
    thanks->fillScale.SetValue(100);
    thanks->shadow.mode.value = 1;
    thanks->shadow.colour.colour.value = 0x000000;
    thanks->shadow.colour.transparency.SetValue(35);
    thanks->shadow.amount.value = 4;
    thanks->shadowDirection.SetValue(315);
    thanks->fadeInMode.value = 3;
    thanks->fadeOutMode.value = 6;
    if (auto* random = dynamic_cast<ZEL_RandomTimeLine*>(thanks->ownTimeline.Get())) {
        random->hidden.low.SetValue(50);
        random->hidden.high.SetValue(50);
        random->shown.low.SetValue(600);
        random->shown.high.SetValue(600);
        random->fadeIn.SetValue(150);
        random->fadeOut.SetValue(150);
    }
    thanks->timing.SetValue(TimelineRandom);
    return thanks;
}

// "THE END" in extruded gold letters above the middle, rocking about the vertical axis, a wave running through.
ZEL_3DTex* TheEnd(const DemoImage& picture)
{
    const std::string line = "THE END";
    const float depth = 1.6f;
    const TextMesh mesh = BuildTextMesh(line, depth);
    auto* end = new ZEL_3DTex();
    end->name = L"The end";
    end->params.text.value = L"THE END";
    end->params.font.size.value = 16;
    end->params.font.colour.colour.value = 0x30B8F0;
    end->offset.value = D3DXVECTOR3(static_cast<float>(picture.width) * 0.5f,
                                    static_cast<float>(picture.height) * 0.4f, 0.0f);
    end->depth.SetValue(static_cast<unsigned>((depth - 0.001f) / 0.004f + 0.5f));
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
    SetRectangle(end->textRectangle, mesh.text);
    end->letterRectangles.resize(mesh.letters.size());
    for (std::size_t i = 0; i < mesh.letters.size(); ++i)
        SetRectangle(end->letterRectangles[i], mesh.letters[i]);
    end->letterMatrices.resize(mesh.letters.size());
    ZEL_3DTex::MeshBlock& block = end->authoredMesh;
    block.faces = static_cast<int>(mesh.attributes.size());
    block.vertices = static_cast<int>(mesh.vertices.size() / 8);
    const std::size_t vertexBytes = mesh.vertices.size() * 4, indexBytes = mesh.indices.size() * 2;
    block.bytes.resize(vertexBytes + indexBytes + mesh.attributes.size() * 4);
    std::memcpy(block.bytes.data(), mesh.vertices.data(), vertexBytes);
    std::memcpy(block.bytes.data() + vertexBytes, mesh.indices.data(), indexBytes);
    std::memcpy(block.bytes.data() + vertexBytes + indexBytes, mesh.attributes.data(), mesh.attributes.size() * 4);
    return end;
}

std::unique_ptr<KR_SlideContainer> MakeTextSlide(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"The end", L"dusk.png", 14.0f);
    const DemoImage picture = demo.Picture(L"dusk.png");
    DemoBuilder::AddLayer(*slide, TheEnd(picture));
    DemoBuilder::AddLayer(*slide, ThanksLine(demo, picture));
    return slide;
}

const DemoSlideRegistration text(200, &MakeTextSlide);

} // namespace

} // namespace mkproject
