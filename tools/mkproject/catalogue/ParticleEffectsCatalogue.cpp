// The classic engine's effects of the catalogue, each with the particle look of ours (the soft disc and the particle
// effect).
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

namespace mkproject {

namespace {

std::unique_ptr<KR_SlideContainer> MakeParticleEffects(DemoBuilder& demo)
{
    return CatalogueSlide(demo, L"Catalogue: particle effects",
                          {
                              CatalogueLayer<KR_BokehLights>(L"KR_BokehLights"),
                              CatalogueLayer<KR_LightBeams>(L"KR_LightBeams"),
                              CatalogueLayer<KR_PtclFire>(L"KR_PtclFire"),
                              CatalogueLayer<KR_PtclFireStream>(L"KR_PtclFireStream"),
                              CatalogueLayer<KR_PtclFog>(L"KR_PtclFog"),
                              CatalogueLayer<KR_PtclSmoke>(L"KR_PtclSmoke"),
                              CatalogueLayer<KR_PtclSmoke2>(L"KR_PtclSmoke2"),
                              CatalogueLayer<KR_PtclSmoke3>(L"KR_PtclSmoke3"),
                              CatalogueLayer<KR_RainOnGlass>(L"KR_RainOnGlass", L"rain_on_glass.fxo"),
                              CatalogueLayer<KR_RayOfLight>(L"KR_RayOfLight"),
                              CatalogueLayer<KR_Shimmer>(L"KR_Shimmer"),
                              CatalogueLayer<KR_StreamPtclSys>(L"KR_StreamPtclSys"),
                              CatalogueLayer<KR_WaterJet>(L"KR_WaterJet"),
                              CatalogueLayer<ZEL_BrownAnimation>(L"ZEL_BrownAnimation"),
                              CatalogueLayer<ZEL_BurstPtclSys>(L"ZEL_BurstPtclSys"),
                              CatalogueLayer<ZEL_FieldPtclSys>(L"ZEL_FieldPtclSys"),
                              CatalogueLayer<ZEL_Firefly>(L"ZEL_Firefly"),
                              CatalogueLayer<ZEL_FontainPtclSys>(L"ZEL_FontainPtclSys"),
                              CatalogueLayer<ZEL_GrovingLine>(L"ZEL_GrovingLine"),
                              CatalogueLayer<ZEL_ParticlePath>(L"ZEL_ParticlePath"),
                              CatalogueLayer<ZEL_ParticleTrace>(L"ZEL_ParticleTrace"),
                              CatalogueLayer<ZEL_ShootingLine>(L"ZEL_ShootingLine"),
                              CatalogueLayer<ZEL_SigleObjectPath>(L"ZEL_SigleObjectPath"),
                              CatalogueLayer<ZEL_SlidingLine>(L"ZEL_SlidingLine"),
                              CatalogueLayer<ZEL_SplashPtclSys>(L"ZEL_SplashPtclSys"),
                              CatalogueLayer<ZEL_SprayPtclSys>(L"ZEL_SprayPtclSys"),
                              CatalogueLayer<ZEL_StaticObject>(L"ZEL_StaticObject"),
                              CatalogueLayer<ZEL_Tears>(L"ZEL_Tears"),
                              CatalogueLayer<ZEL_VortexPtclSys>(L"ZEL_VortexPtclSys"),
                              CatalogueLayer<ZEL_WavingLine>(L"ZEL_WavingLine"),
                              CatalogueLayer<ZEL_ThroughSpaceCtrl>(L"ZEL_ThroughSpaceCtrl"),
                          });
}

const DemoSlideRegistration particleEffects(100, &MakeParticleEffects, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
