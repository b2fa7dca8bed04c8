// The classic engine's effects of the catalogue, each with the particle look of ours (the soft disc and the particle
// effect; a strip picture for the lines and the rays), emitting in the picture with life and speed enough to show.
#include "Catalogue.h"

#include "effects/particle/FountainEffects.h"
#include "effects/particle/KR_RainOnGlass.h"
#include "effects/particle/KR_RayOfLight.h"
#include "effects/particle/KR_StreamPtclSys.h"
#include "effects/particle/SprayEffects.h"
#include "effects/particle/ZEL_BrownAnimation.h"
#include "effects/particle/ZEL_BurstPtclSys.h"
#include "effects/particle/ZEL_FieldPtclSys.h"
#include "effects/particle/ZEL_ParticlePath.h"
#include "effects/particle/ZEL_ParticleTrace.h"
#include "effects/particle/ZEL_ShootingLine.h"
#include "effects/particle/ZEL_SigleObjectPath.h"
#include "effects/particle/ZEL_SingleParticle.h"
#include "effects/particle/ZEL_SplashPtclSys.h"
#include "effects/particle/ZEL_StaticLineCtrl.h"
#include "effects/particle/ZEL_VortexPtclSys.h"
#include "effects/particle/ZEL_WavingLine.h"
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace mkproject {

namespace {

// Made with its defaults, a classic particle layer emits at the picture's origin, over an empty region or along an
// empty path: its emitter, region, quad, line, centre and path are placed in the picture, as far as it has them.
template <class T>
void PlaceInPicture(T& layer)
{
    const D3DXVECTOR3 middle(160, 100, 0);
    if constexpr (requires { layer.emitter.point.value = middle; })
        layer.emitter.point.value = middle;
    if constexpr (requires { layer.emitter.geometry.region.SetRect(1, 1, middle); })
        layer.emitter.geometry.region.SetRect(240, 140, middle);
    if constexpr (requires { layer.emitter.SetPositions(std::vector<D3DXVECTOR3>()); })
        layer.emitter.SetPositions({D3DXVECTOR3(80, 60, 0), middle, D3DXVECTOR3(240, 140, 0)});
    if constexpr (requires { layer.rectEmitter.region.SetRect(1, 1, middle); })
        layer.rectEmitter.region.SetRect(240, 140, middle);
    if constexpr (requires { layer.sectorEmitter.point.value = middle; })
        layer.sectorEmitter.point.value = middle;
    if constexpr (requires { layer.quad.SetRect(1, 1, middle); })
        layer.quad.SetRect(120, 80, middle);
    if constexpr (requires {
                      layer.start.value = middle;
                      layer.end.value = middle;
                  }) {
        layer.start.value = D3DXVECTOR3(40, 100, 0);
        layer.end.value = D3DXVECTOR3(280, 100, 0);
    }
    if constexpr (requires { layer.centre.value = middle; })
        layer.centre.value = middle;
    if constexpr (requires { layer.centre.point.value = middle; })
        layer.centre.point.value = middle;
    if constexpr (requires { layer.path.AddPoint(middle, nullptr); })
        for (const D3DXVECTOR3& p :
             {D3DXVECTOR3(40, 150, 0), D3DXVECTOR3(120, 60, 0), D3DXVECTOR3(200, 140, 0), D3DXVECTOR3(280, 50, 0)})
            layer.path.AddPoint(p, nullptr);
}

// Made with their defaults, the particles of the point, region, stream and vortex systems have neither speed nor
// life: each is drawn once where it is born. They are given 2 s of life and a speed.
template <class T>
void SetInMotion(T& layer)
{
    if constexpr (std::is_base_of_v<ZEL_BurstPtclSys, T>) {
        layer.launchSpeed.SetValue(10); // 40 pixels a second
        layer.distance.value = 80;
        layer.direction.SetValue(90); // upwards
        layer.direction.spread.SetValue(60);
    }
    if constexpr (std::is_base_of_v<ZEL_SplashPtclSys, T>) {
        layer.lifetime.SetValue(200);
        layer.flightSpeed.SetValue(20);
        layer.flight.spread.SetValue(180);
    }
    if constexpr (std::is_base_of_v<KR_StreamPtclSys, T>) {
        layer.lifetime.SetValue(200);
        layer.flowSpeed.SetValue(20); // 40 pixels a second
        layer.spread.SetValue(100);   // a fifth of the bottom edge either way
    }
    if constexpr (std::is_base_of_v<ZEL_VortexPtclSys, T>) {
        layer.radialSpeed.SetValue(10); // 20 pixels a second
        layer.swirl.SetValue(100);      // a radian a second
        layer.armCount.value = 3;
        layer.arms.spread.SetValue(20);
        layer.distance.value = 80;
    }
}

// A layer dressed for the show and placed in the picture; then given what it still lacks to show something.
template <class T, class Extra>
CatalogueEntry Placed(const wchar_t* className, Extra extra, const wchar_t* fxoFile = nullptr)
{
    return CatalogueLayer<T>(className, [fxoFile, extra](DemoBuilder& demo, T& layer) {
        DressForShow(demo, layer, fxoFile);
        PlaceInPicture(layer);
        SetInMotion(layer);
        extra(demo, layer);
    });
}

template <class T>
CatalogueEntry Placed(const wchar_t* className, const wchar_t* fxoFile = nullptr)
{
    return Placed<T>(
        className, [](DemoBuilder&, T&) {}, fxoFile);
}

// A timeline that shows the layer for 3 s after a fade-in of 0.25 s, then fades it out and hides it for 0.5 s: the
// layers that draw once per shown phase need one.
void ShowInPhases(ZEL_RenderObjData& layer)
{
    UseRandomTimeline(layer.timing, 50, 50, 300, 25, 25);
}

// The picture of a strip: white along its middle, darker towards both edges, every row alike, so that a strip looks
// the same all along although the particle effect clamps its texture coordinates past the first copy.
DemoImage StripPicture(DemoBuilder& demo)
{
    constexpr unsigned side = 16;
    std::vector<std::uint32_t> pixels(side * side);
    for (unsigned y = 0; y < side; ++y)
        for (unsigned x = 0; x < side; ++x) {
            const float across = std::fabs((static_cast<float>(x) + 0.5f) / side * 2.0f - 1.0f);
            const auto level = static_cast<std::uint32_t>(255.0f * (1.0f - 0.6f * across * across) + 0.5f);
            pixels[y * side + x] = 0xFF000000u | level << 16 | level << 8 | level;
        }
    return demo.MadePicture(L"Catalogue\\strip.bmp", EncodeBmp(side, side, pixels));
}

// The strip picture instead of the soft disc.
void UseStripPicture(DemoBuilder& demo, ParticleSettings& settings)
{
    const DemoImage strip = StripPicture(demo);
    settings.textureLink.value.links = {strip.link};
    settings.textureLink.value.currentName = strip.link.key.name;
    settings.textureLink.value.currentStamp = strip.link.key.stamp;
}

// The strip of a line, 6 pixels wide, drawn normally with the strip picture; its head particle shown.
template <class T>
void DressLine(DemoBuilder& demo, T& layer)
{
    ParticleSettings& look = layer.line.settings;
    UseParticleLook(demo, look);
    UseStripPicture(demo, look);
    look.blendMode.SetValue(0);
    layer.width.SetValue(6);
    layer.showParticles.value = 1;
}

// The shots of a shooting line: 150 pixels a second, weaving 10 pixels either side, with traces 80 pixels long.
template <class T>
void DressShots(DemoBuilder& demo, T& layer)
{
    DressLine(demo, layer);
    layer.travelSpeed.SetValue(150);
    layer.amplitude.value = 10;
    layer.tailLength.value = 80;
    layer.frequency.SetValue(100);
}

// A swarm of 20 in the middle 240 x 140 of the picture, turning for 0.62 s about once a second (a turn shorter than
// a frame is never made, and the particles wander off for good).
void DressSwarm(ZEL_BrownAnimation& swarm)
{
    swarm.count.value = 20;
    swarm.area.region.SetRect(240, 140, D3DXVECTOR3(160, 100, 0));
    swarm.changeRate.SetValue(45);
    swarm.turnTime.SetValue(30);
}

// The fog counts its rate and speed in hundredths: 8 puffs a second, each living 3 s, drifting 10 pixels a second.
void DressPtclFog(DemoBuilder&, KR_PtclFog& fog)
{
    fog.lifetime.SetValue(300);
    fog.rate.rate.SetValue(800);    // 8 a second
    fog.flightSpeed.SetValue(1000); // 10 pixels a second
    fog.flight.spread.SetValue(180);
}

// Six rays of about 4 s down a 200 x 160 quad, 24 pixels wide at the top and twice that at the bottom.
void DressRayOfLight(DemoBuilder& demo, KR_RayOfLight& rays)
{
    UseStripPicture(demo, rays.settings);
    rays.quad.SetRect(200, 160, D3DXVECTOR3(160, 100, 0));
    rays.rayCount.value = 6;
    rays.life.SetValue(40); // 4 s
    rays.life.jitter.SetValue(50);
    rays.width.SetValue(24);
    rays.width.jitter.SetValue(30);
    rays.drift.SetValue(100);
    rays.widening.SetValue(20);
    rays.topFade.SetValue(20);
    rays.bottomFade.SetValue(30);
    rays.edgeFade.SetValue(20);
}

// Its quads are sized in percent of the picture.
void DressBrownAnimation(DemoBuilder&, ZEL_BrownAnimation& swarm)
{
    DressSwarm(swarm);
    swarm.settings.size.SetValue(100); // percent of the picture
}

// 40 particles flying out in every direction at 20 pixels a second each time it shows, for 5 s.
void DressBurstPtclSys(DemoBuilder&, ZEL_BurstPtclSys& burst)
{
    burst.count.value = 40;
    burst.launchSpeed.SetValue(5); // 20 pixels a second
    burst.distance.value = 100;
    burst.direction.spread.SetValue(360);
}

// A grid of 7 x 4 positions, each always holding a particle of 1 s drifting off at 20 pixels a second.
void DressFieldPtclSys(DemoBuilder&, ZEL_FieldPtclSys& field)
{
    std::vector<D3DXVECTOR3> grid;
    for (int y = 40; y <= 160; y += 40)
        for (int x = 40; x <= 280; x += 40)
            grid.emplace_back(static_cast<float>(x), static_cast<float>(y), 0.0f);
    field.emitter.SetPositions(grid);
    field.lifetime.SetValue(100);
    field.density.SetValue(100);
    field.direction.spread.SetValue(180);
    field.driftSpeed.SetValue(20);
}

// Trails of 10 particles a second round each firefly, each living 0.6 s.
void DressFirefly(DemoBuilder& demo, ZEL_Firefly& flies)
{
    DressSwarm(flies);
    UseParticleLook(demo, flies.trail.settings);
    flies.trail.emitter.counter.rate.SetValue(50); // 10 a second
    flies.trail.lifetime.SetValue(60);
    flies.trail.sizeFactor.SetValue(50);
}

// 80 pixels a second along the path, weaving 8 pixels either side.
void DressParticlePath(DemoBuilder&, ZEL_ParticlePath& stream)
{
    stream.travelSpeed.SetValue(80);
    stream.speedVariation.SetValue(30);
    stream.amplitude.value = 8;
    stream.frequency.SetValue(50); // 0.02 radians a pixel
    stream.rampInEnd.SetValue(10);
    stream.rampOutStart.SetValue(90);
}

// 40 particles of 1.5 s dropped along the path once per shown phase.
void DressParticleTrace(DemoBuilder&, ZEL_ParticleTrace& trace)
{
    ShowInPhases(trace);
    trace.count.value = 40;
    trace.lifetime.SetValue(150);
    trace.scatter.value = 6;
    trace.driftSpeed.SetValue(20);
}

// The soft disc four times its size, walking 2 pixels a frame.
void DressSigleObjectPath(DemoBuilder&, ZEL_SigleObjectPath& walker)
{
    walker.settings.size.SetValue(400); // 64 pixels
    walker.stepSpeed.SetValue(20);      // 2 pixels a frame
}

// A stretch of 120 pixels sliding along the path once per shown phase.
void DressSlidingLine(DemoBuilder& demo, ZEL_SlidingLine& line)
{
    ShowInPhases(line);
    DressLine(demo, line);
    line.tailLength.value = 120;
}

// 40 particles in the region each time it shows, drifting 20 pixels a second for 5 s.
void DressSplashPtclSys(DemoBuilder&, ZEL_SplashPtclSys& splash)
{
    splash.count.value = 40;
    splash.lifetime.SetValue(500);
    splash.flightSpeed.SetValue(20);
    splash.flight.spread.SetValue(180);
}

// Swinging 30 pixels either side.
void DressWavingLine(DemoBuilder& demo, ZEL_WavingLine& line)
{
    DressLine(demo, line);
    line.amplitude.value = 30;
    line.ripple.SetValue(50);
}

// Its simulation at full speed (a hundredth by default).
void DressThroughSpaceCtrl(DemoBuilder&, ZEL_ThroughSpaceCtrl& flight)
{
    flight.simulationSpeed.SetValue(100);
}

std::unique_ptr<KR_SlideContainer> MakeParticleEffects(DemoBuilder& demo)
{
    return CatalogueSlide(demo, L"Catalogue: particle effects",
                          {
                              Placed<KR_BokehLights>(L"KR_BokehLights"),
                              Placed<KR_LightBeams>(L"KR_LightBeams"),
                              Placed<KR_PtclFire>(L"KR_PtclFire"),
                              Placed<KR_PtclFireStream>(L"KR_PtclFireStream"),
                              Placed<KR_PtclFog>(L"KR_PtclFog", &DressPtclFog),
                              Placed<KR_PtclSmoke>(L"KR_PtclSmoke"),
                              Placed<KR_PtclSmoke2>(L"KR_PtclSmoke2"),
                              Placed<KR_PtclSmoke3>(L"KR_PtclSmoke3"),
                              Placed<KR_RainOnGlass>(L"KR_RainOnGlass", L"rain_on_glass.fxo"),
                              Placed<KR_RayOfLight>(L"KR_RayOfLight", &DressRayOfLight),
                              Placed<KR_Shimmer>(L"KR_Shimmer"),
                              Placed<KR_StreamPtclSys>(L"KR_StreamPtclSys"),
                              Placed<KR_WaterJet>(L"KR_WaterJet"),
                              Placed<ZEL_BrownAnimation>(L"ZEL_BrownAnimation", &DressBrownAnimation),
                              Placed<ZEL_BurstPtclSys>(L"ZEL_BurstPtclSys", &DressBurstPtclSys),
                              Placed<ZEL_FieldPtclSys>(L"ZEL_FieldPtclSys", &DressFieldPtclSys),
                              Placed<ZEL_Firefly>(L"ZEL_Firefly", &DressFirefly),
                              Placed<ZEL_FontainPtclSys>(L"ZEL_FontainPtclSys"),
                              Placed<ZEL_GrovingLine>(L"ZEL_GrovingLine", &DressLine<ZEL_GrovingLine>),
                              Placed<ZEL_ParticlePath>(L"ZEL_ParticlePath", &DressParticlePath),
                              Placed<ZEL_ParticleTrace>(L"ZEL_ParticleTrace", &DressParticleTrace),
                              Placed<ZEL_ShootingLine>(L"ZEL_ShootingLine", &DressShots<ZEL_ShootingLine>),
                              Placed<ZEL_SigleObjectPath>(L"ZEL_SigleObjectPath", &DressSigleObjectPath),
                              Placed<ZEL_SlidingLine>(L"ZEL_SlidingLine", &DressSlidingLine),
                              Placed<ZEL_SplashPtclSys>(L"ZEL_SplashPtclSys", &DressSplashPtclSys),
                              Placed<ZEL_SprayPtclSys>(L"ZEL_SprayPtclSys"),
                              Placed<ZEL_StaticObject>(L"ZEL_StaticObject"),
                              Placed<ZEL_Tears>(L"ZEL_Tears", &DressShots<ZEL_Tears>),
                              Placed<ZEL_VortexPtclSys>(L"ZEL_VortexPtclSys"),
                              Placed<ZEL_WavingLine>(L"ZEL_WavingLine", &DressWavingLine),
                              // Only a layer made new takes the picture as its emitter: a stored one is placed.
                              Placed<ZEL_ThroughSpaceCtrl>(L"ZEL_ThroughSpaceCtrl", &DressThroughSpaceCtrl),
                          });
}

const DemoSlideRegistration particleEffects(100, &MakeParticleEffects, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
