// Particle systems over the dusk: a water jet arching from the foot of the picture and falling back, a three-armed
// vortex of golden sparks turning in the sky, and stars twinkling at fixed places above the mountains.
#include "DemoSlides.h"

#include "effects/particle/FountainEffects.h"
#include "effects/particle/ZEL_FieldPtclSys.h"
#include "effects/particle/ZEL_VortexPtclSys.h"

#include <d3dx9math.h>

#include <vector>

namespace mkproject {

namespace {

// The star picture, the particle effect and the look every layer of the slide shares.
void Look(DemoBuilder& demo, ParticleSettings& settings, unsigned size, unsigned long colour)
{
    const DemoImage star = demo.Picture(L"star.png");
    settings.textureName.SetValue(L"Star");
    settings.textureLink.value.links.push_back(star.link);
    settings.textureLink.value.currentName = star.link.key.name;
    settings.textureLink.value.currentStamp = star.link.key.stamp;
    settings.effectLink = demo.FileEffect(185, L"particle_system.fxo");
    settings.size.SetValue(size);
    settings.blendMode.SetValue(1);
    settings.colour.colours.value = {colour};
}

KR_WaterJet* WaterJet(DemoBuilder& demo)
{
    auto* jet = new KR_WaterJet();
    jet->name = L"Water jet";
    Look(demo, jet->settings, 14, 0xFFE0A0);  // pale blue (COLORREF)
    jet->emitter.point.value = D3DXVECTOR3(640.0f, 690.0f, 0.0f);
    jet->direction.SetValue(90);
    jet->direction.spread.SetValue(16);
    jet->launchSpeed.SetValue(110);  // 440 pixels a second
    jet->distance.value = 700;       // about 1.6 s in the air
    jet->rate.rate.SetValue(600);    // 120 a second
    ParticleSettings& s = jet->settings;
    s.flags |= ParticleSettings::Accelerate;
    s.accelerationDirection.SetValue(1);  // falling back
    s.acceleration.SetValue(70);          // 350 pixels a second squared
    s.sizeVariation.SetValue(40);
    s.opacityEnvelope.fadeInEnd.SetValue(5);
    s.opacityEnvelope.fadeOutStart.SetValue(70);
    return jet;
}

ZEL_VortexPtclSys* Vortex(DemoBuilder& demo)
{
    auto* vortex = new ZEL_VortexPtclSys();
    vortex->name = L"Vortex";
    Look(demo, vortex->settings, 10, 0x40C0FF);  // gold
    vortex->centre.point.value = D3DXVECTOR3(300.0f, 230.0f, 0.0f);
    vortex->rate.rate.SetValue(700);       // 140 a second
    vortex->radialSpeed.SetValue(30);      // 60 pixels a second
    vortex->swirl.SetValue(120);           // 1.2 radians a second
    vortex->armCount.value = 3;
    vortex->arms.spread.value = 10;
    vortex->armRotation.SetValue(20);      // the arms turn 40 degrees a second
    vortex->distance.value = 180;          // 3 s
    vortex->settings.opacityEnvelope.fadeOutStart.SetValue(50);
    vortex->settings.sizeEnvelope.startLevel.SetValue(30);
    vortex->settings.sizeEnvelope.fadeInEnd.SetValue(40);
    return vortex;
}

ZEL_FieldPtclSys* Stars(DemoBuilder& demo)
{
    auto* field = new ZEL_FieldPtclSys();
    field->name = L"Twinkling stars";
    Look(demo, field->settings, 12, 0xFFFFFF);
    std::vector<D3DXVECTOR3> places;
    for (int i = 0; i < 70; ++i)  // scattered without a random sequence: the project is the same on every build
        places.emplace_back(static_cast<float>(560 + i * 397 % 700), static_cast<float>(30 + i * 151 % 300), 0.0f);
    field->emitter.SetPositions(places);
    field->density.SetValue(60);
    field->lifetime.SetValue(180);  // 1.8 s
    field->driftSpeed.SetValue(4);
    field->direction.spread.value = 180;
    field->settings.opacityEnvelope.fadeInEnd.SetValue(40);
    field->settings.opacityEnvelope.fadeOutStart.SetValue(60);
    return field;
}

std::unique_ptr<KR_SlideContainer> MakeParticleSystems(DemoBuilder& demo)
{
    auto slide = demo.Slide(L"Particle systems", L"dusk.png", 12.0f);
    DemoBuilder::AddLayer(*slide, WaterJet(demo));
    DemoBuilder::AddLayer(*slide, Vortex(demo));
    DemoBuilder::AddLayer(*slide, Stars(demo));
    return slide;
}

const DemoSlideRegistration particleSystems(100, &MakeParticleSystems);

} // namespace

} // namespace mkproject
