// A flight through space over the nebula: stars rushing at the viewer out of the whole picture, turning slowly about
// its middle, with a soft blue glow.
#include "DemoSlides.h"

#include "particles/classic/ZEL_ThroughSpaceCtrl.h"

#include <d3dx9math.h>

namespace mkproject {

namespace {

std::unique_ptr<KR_SlideContainer> MakeFlight(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Flight", L"nebula.png", 12.0f);
    const DemoImage picture = demo.Picture(L"nebula.png");
    const DemoImage star = demo.Picture(L"star.png");

    auto* layer = new ZEL_ThroughSpaceCtrl();
    layer->name = L"Flight";
    const float width = static_cast<float>(picture.width), height = static_cast<float>(picture.height);
    MediaQuad& region = layer->emitter.geometry.region;
    region.corners[1].value = D3DXVECTOR3(0.0f, height, 0.0f);
    region.corners[2].value = D3DXVECTOR3(width, 0.0f, 0.0f);
    region.corners[3].value = D3DXVECTOR3(width, height, 0.0f);
    layer->centre.value = D3DXVECTOR3(width * 0.5f, height * 0.5f, 0.0f);
    layer->emitter.counter.rate.SetValue(400);  // 80 stars a second
    layer->rotationSpeed.SetValue(15);          // 6 degrees a second
    layer->simulationSpeed.SetValue(100);
    ParticleSettings& settings = layer->settings;
    settings.textureName.SetValue(L"Star");
    settings.textureLink.value.links.push_back(star.link);
    settings.textureLink.value.currentName = star.link.key.name;
    settings.textureLink.value.currentStamp = star.link.key.stamp;
    settings.effectLink = demo.FileEffect(185, L"particle_system.fxo");
    demo.FileEffect(202, L"blur_effect.fxo");  // the glow's blur
    settings.size.SetValue(10);
    settings.blendMode.SetValue(1);
    settings.opacityEnvelope.fadeInEnd.SetValue(20);
    settings.sizeVariation.SetValue(50);
    settings.glowMode.SetValue(1);
    settings.glowColour.SetValue(0xFFB060);  // light blue (COLORREF)
    settings.glowBrightness.SetValue(60);    // 1.2
    DemoBuilder::AddLayer(*slide, layer);
    return slide;
}

const DemoSlideRegistration flight(40, &MakeFlight);

} // namespace

} // namespace mkproject
