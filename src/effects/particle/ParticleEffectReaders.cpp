/*
 * Ties the archive tag of each classic particle effect to the class that reads it, with one
 * RegisterLayerClass call per tag. The template argument gives the type and the wide string the
 * tag, which in every line equals the class name. Classes such as KR_PtclFog and ZEL_Firefly write
 * that same string in their Save, so the two spellings have to stay identical, odd ones included.
 */
#include "effects/particle/ParticleEffectReaders.h"

#include "archive/IOF_Readers.h"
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

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterParticleEffectReaders()
{
    // One header may supply several of these classes: SprayEffects.h declares this one,
    // KR_PtclFog, KR_PtclSmoke3 and KR_Shimmer.
    RegisterLayerClass<KR_BokehLights>(L"KR_BokehLights");
    RegisterLayerClass<KR_LightBeams>(L"KR_LightBeams");
    RegisterLayerClass<KR_PtclFire>(L"KR_PtclFire");
    RegisterLayerClass<KR_PtclFireStream>(L"KR_PtclFireStream");
    RegisterLayerClass<KR_PtclFog>(L"KR_PtclFog");
    RegisterLayerClass<KR_PtclSmoke>(L"KR_PtclSmoke");
    RegisterLayerClass<KR_PtclSmoke2>(L"KR_PtclSmoke2");
    RegisterLayerClass<KR_PtclSmoke3>(L"KR_PtclSmoke3");
    RegisterLayerClass<KR_RainOnGlass>(L"KR_RainOnGlass");
    RegisterLayerClass<KR_RayOfLight>(L"KR_RayOfLight");
    RegisterLayerClass<KR_Shimmer>(L"KR_Shimmer");
    RegisterLayerClass<KR_StreamPtclSys>(L"KR_StreamPtclSys");
    RegisterLayerClass<KR_WaterJet>(L"KR_WaterJet");
    RegisterLayerClass<ZEL_BrownAnimation>(L"ZEL_BrownAnimation");
    RegisterLayerClass<ZEL_BurstPtclSys>(L"ZEL_BurstPtclSys");
    RegisterLayerClass<ZEL_FieldPtclSys>(L"ZEL_FieldPtclSys");
    // ZEL_Firefly derives from ZEL_BrownAnimation, yet each needs its own line. A firefly record
    // opens with its own tag and holds the Brownian block inside, so the outer tag has to lead to
    // the derived class.
    RegisterLayerClass<ZEL_Firefly>(L"ZEL_Firefly");
    RegisterLayerClass<ZEL_FontainPtclSys>(L"ZEL_FontainPtclSys");
    // Only the second template argument, left at its default elsewhere, tells this call from the
    // one above.
    RegisterLayerClass<ZEL_FontainPtclSys, 1>(L"ZEL_FontainPtclSys");  // the second registration changes nothing
    RegisterLayerClass<ZEL_GrovingLine>(L"ZEL_GrovingLine");
    RegisterLayerClass<ZEL_ParticlePath>(L"ZEL_ParticlePath");
    RegisterLayerClass<ZEL_ParticleTrace>(L"ZEL_ParticleTrace");
    RegisterLayerClass<ZEL_ShootingLine>(L"ZEL_ShootingLine");
    RegisterLayerClass<ZEL_SigleObjectPath>(L"ZEL_SigleObjectPath");
    RegisterLayerClass<ZEL_SlidingLine>(L"ZEL_SlidingLine");
    RegisterLayerClass<ZEL_SplashPtclSys>(L"ZEL_SplashPtclSys");
    RegisterLayerClass<ZEL_SprayPtclSys>(L"ZEL_SprayPtclSys");
    RegisterLayerClass<ZEL_StaticObject>(L"ZEL_StaticObject");
    RegisterLayerClass<ZEL_Tears>(L"ZEL_Tears");
    RegisterLayerClass<ZEL_VortexPtclSys>(L"ZEL_VortexPtclSys");
    RegisterLayerClass<ZEL_WavingLine>(L"ZEL_WavingLine");
}
