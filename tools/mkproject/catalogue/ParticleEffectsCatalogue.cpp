// The classic engine's effects of the catalogue, each with the particle look of ours (the soft disc and the particle
// effect), emitting in the picture.
#include "Catalogue.h"

#include "effects/particle/FountainEffects.h"
#include "effects/particle/KR_RainOnGlass.h"
#include "effects/particle/KR_RayOfLight.h"
#include "effects/particle/KR_StreamPtclSys.h"
#include "effects/particle/SprayEffects.h"
#include "effects/particle/ZEL_BrownAnimation.h"
#include "effects/particle/ZEL_FieldPtclSys.h"
#include "effects/particle/ZEL_ParticlePath.h"
#include "effects/particle/ZEL_ParticleTrace.h"
#include "effects/particle/ZEL_ShootingLine.h"
#include "effects/particle/ZEL_SigleObjectPath.h"
#include "effects/particle/ZEL_SingleParticle.h"
#include "effects/particle/ZEL_StaticLineCtrl.h"
#include "effects/particle/ZEL_VortexPtclSys.h"
#include "effects/particle/ZEL_WavingLine.h"
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"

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
    if constexpr (requires { layer.path.AddPoint(middle, nullptr); })
        for (const D3DXVECTOR3& p :
             {D3DXVECTOR3(40, 150, 0), D3DXVECTOR3(120, 60, 0), D3DXVECTOR3(200, 140, 0), D3DXVECTOR3(280, 50, 0)})
            layer.path.AddPoint(p, nullptr);
}

// A layer dressed for the show and placed in the picture.
template <class T>
CatalogueEntry Placed(const wchar_t* className, const wchar_t* fxoFile = nullptr)
{
    return CatalogueLayer<T>(className, [fxoFile](DemoBuilder& demo, T& layer) {
        DressForShow(demo, layer, fxoFile);
        PlaceInPicture(layer);
    });
}

std::unique_ptr<KR_SlideContainer> MakeParticleEffects(DemoBuilder& demo)
{
    return CatalogueSlide(demo, L"Catalogue: particle effects",
                          {
                              Placed<KR_BokehLights>(L"KR_BokehLights"),
                              Placed<KR_LightBeams>(L"KR_LightBeams"),
                              Placed<KR_PtclFire>(L"KR_PtclFire"),
                              Placed<KR_PtclFireStream>(L"KR_PtclFireStream"),
                              Placed<KR_PtclFog>(L"KR_PtclFog"),
                              Placed<KR_PtclSmoke>(L"KR_PtclSmoke"),
                              Placed<KR_PtclSmoke2>(L"KR_PtclSmoke2"),
                              Placed<KR_PtclSmoke3>(L"KR_PtclSmoke3"),
                              Placed<KR_RainOnGlass>(L"KR_RainOnGlass", L"rain_on_glass.fxo"),
                              Placed<KR_RayOfLight>(L"KR_RayOfLight"),
                              Placed<KR_Shimmer>(L"KR_Shimmer"),
                              Placed<KR_StreamPtclSys>(L"KR_StreamPtclSys"),
                              Placed<KR_WaterJet>(L"KR_WaterJet"),
                              Placed<ZEL_BrownAnimation>(L"ZEL_BrownAnimation"),
                              Placed<ZEL_BurstPtclSys>(L"ZEL_BurstPtclSys"),
                              Placed<ZEL_FieldPtclSys>(L"ZEL_FieldPtclSys"),
                              Placed<ZEL_Firefly>(L"ZEL_Firefly"),
                              Placed<ZEL_FontainPtclSys>(L"ZEL_FontainPtclSys"),
                              Placed<ZEL_GrovingLine>(L"ZEL_GrovingLine"),
                              Placed<ZEL_ParticlePath>(L"ZEL_ParticlePath"),
                              Placed<ZEL_ParticleTrace>(L"ZEL_ParticleTrace"),
                              Placed<ZEL_ShootingLine>(L"ZEL_ShootingLine"),
                              Placed<ZEL_SigleObjectPath>(L"ZEL_SigleObjectPath"),
                              Placed<ZEL_SlidingLine>(L"ZEL_SlidingLine"),
                              Placed<ZEL_SplashPtclSys>(L"ZEL_SplashPtclSys"),
                              Placed<ZEL_SprayPtclSys>(L"ZEL_SprayPtclSys"),
                              Placed<ZEL_StaticObject>(L"ZEL_StaticObject"),
                              Placed<ZEL_Tears>(L"ZEL_Tears"),
                              Placed<ZEL_VortexPtclSys>(L"ZEL_VortexPtclSys"),
                              Placed<ZEL_WavingLine>(L"ZEL_WavingLine"),
                              // It takes the picture as its emitter by itself.
                              CatalogueLayer<ZEL_ThroughSpaceCtrl>(L"ZEL_ThroughSpaceCtrl"),
                          });
}

const DemoSlideRegistration particleEffects(100, &MakeParticleEffects, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
