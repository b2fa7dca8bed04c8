// Lines and fireflies at dusk: shooting stars with tapering trails high in the sky, a violet ribbon multiplied into
// the glowing sky, a golden rope waving over the mountains, and fireflies with glowing trails wandering below.
#include "DemoSlides.h"

#include "effects/particle/ZEL_BrownAnimation.h"
#include "effects/particle/ZEL_ShootingLine.h"
#include "effects/particle/ZEL_StaticLineCtrl.h"
#include "effects/particle/ZEL_WavingLine.h"

#include <d3dx9math.h>

#include <initializer_list>

namespace mkproject {

namespace {

// The settings draw the picture with the particle effect (185) and glow through the blur effect (202).
void Look(DemoBuilder& demo, ParticleSettings& settings, const DemoImage& image, const wchar_t* name,
          unsigned long colour, unsigned size)
{
    settings.textureName.SetValue(name);
    settings.textureLink.value.links = {image.link};
    settings.textureLink.value.currentName = image.link.key.name;
    settings.textureLink.value.currentStamp = image.link.key.stamp;
    settings.effectLink = demo.FileEffect(185, L"particle_system.fxo");
    demo.FileEffect(202, L"blur_effect.fxo");
    settings.colour.colours.value = {colour};
    settings.size.SetValue(size);
}

void Glow(ParticleSettings& settings, unsigned long colour, unsigned brightness)
{
    settings.glowMode.SetValue(1);
    settings.glowColour.SetValue(colour);
    settings.glowBrightness.SetValue(brightness);
}

void Points(SplinePath& path, std::initializer_list<D3DXVECTOR3> points)
{
    for (const D3DXVECTOR3& p : points)
        path.AddPoint(p, nullptr);
}

std::unique_ptr<KR_SlideContainer> MakeLines(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Lines", L"dusk.png", 12.0f);
    const DemoImage star = demo.Picture(L"star.png");
    const DemoImage ribbon = demo.Picture(L"ribbon.png");

    // Drawn last, on top: the fireflies over the mountains.
    auto* flies = new ZEL_Firefly();
    flies->name = L"Fireflies";
    flies->count.SetValue(36);
    flies->speedFactor.SetValue(10);  // 30 to 40 pixels a second
    flies->changeRate.SetValue(45);   // a new course about once a second
    flies->turnTime.SetValue(30);     // turning for 0.62 s
    flies->area.region.SetRect(1120.0f, 170.0f, D3DXVECTOR3(640.0f, 605.0f, 0.0f));
    Look(demo, flies->settings, star, L"Firefly", 0x50FFD8, 16);
    flies->settings.blendMode.SetValue(1);
    flies->settings.sizeOscillation.amplitude.SetValue(40);
    Glow(flies->settings, 0x40FFC0, 90);
    Look(demo, flies->trail.settings, star, L"Firefly trail", 0x30E0B0, 6);
    flies->trail.settings.blendMode.SetValue(1);
    flies->trail.settings.opacityEnvelope.fadeOutStart.SetValue(0);
    flies->trail.emitter.counter.rate.SetValue(150);  // 30 a second
    flies->trail.lifetime.SetValue(70);
    flies->trail.sizeFactor.SetValue(30);
    flies->trail.spread.SetValue(50);
    DemoBuilder::AddLayer(*slide, flies);

    // Shooting stars high in the sky, their trails widening and brightening towards the star.
    auto* shots = new ZEL_ShootingLine();
    shots->name = L"Shooting stars";
    Points(shots->path, {D3DXVECTOR3(140, 210, 0), D3DXVECTOR3(620, 120, 0), D3DXVECTOR3(1160, 70, 0)});
    shots->counter.shortest.SetValue(0.8f);
    shots->counter.longest.SetValue(2.2f);
    shots->travelSpeed.SetValue(650);
    shots->amplitude.SetValue(5);
    shots->frequency.SetValue(40);  // 0.008 radians a pixel
    shots->tailLength.SetValue(300);
    shots->width.SetValue(7);
    shots->widthEnvelope.fadeInEnd.SetValue(100);
    shots->widthEnvelope.startLevel.SetValue(10);
    Look(demo, shots->line.settings, ribbon, L"Trail", 0xFFE8D0, 7);
    shots->line.settings.opacityEnvelope.fadeInEnd.SetValue(100);
    Glow(shots->line.settings, 0xFFC080, 70);
    shots->showParticles.SetValue(1);
    Look(demo, shots->settings, star, L"Star", 0xFFF0E0, 20);
    shots->settings.blendMode.SetValue(1);
    DemoBuilder::AddLayer(*slide, shots);

    // A golden rope waving over the mountains, thinning towards its far end where a spark rides.
    auto* rope = new ZEL_WavingLine();
    rope->name = L"Rope";
    rope->start.value = D3DXVECTOR3(60, 470, 0);
    rope->end.value = D3DXVECTOR3(1220, 430, 0);
    rope->amplitude.SetValue(36);
    rope->ripple.SetValue(60);
    rope->width.SetValue(16);
    rope->widthEnvelope.fadeOutStart.SetValue(60);
    rope->widthEnvelope.endLevel.SetValue(30);
    Look(demo, rope->line.settings, ribbon, L"Rope", 0x40B8FF, 16);
    Glow(rope->line.settings, 0x2090FF, 60);
    rope->showParticles.SetValue(1);
    Look(demo, rope->settings, star, L"Spark", 0x80E0FF, 28);
    rope->settings.blendMode.SetValue(1);
    DemoBuilder::AddLayer(*slide, rope);

    // Drawn first: a violet ribbon multiplied into the warm sky, its ends tapering.
    auto* band = new ZEL_GrovingLine();
    band->name = L"Ribbon";
    Points(band->path, {D3DXVECTOR3(100, 330, 0), D3DXVECTOR3(640, 280, 0), D3DXVECTOR3(1180, 330, 0)});
    band->width.SetValue(44);
    band->widthEnvelope.fadeInEnd.SetValue(15);
    band->widthEnvelope.fadeOutStart.SetValue(85);
    Look(demo, band->line.settings, ribbon, L"Ribbon", 0xC04060, 44);
    band->line.settings.blendMode.SetValue(1);
    band->showParticles.SetValue(0);
    Look(demo, band->settings, star, L"Star", 0xFFFFFF, 10);
    DemoBuilder::AddLayer(*slide, band);
    return slide;
}

const DemoSlideRegistration lines(90, &MakeLines);

} // namespace

} // namespace mkproject
