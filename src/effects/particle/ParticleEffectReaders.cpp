#include "effects/particle/ParticleEffectReaders.h"

#include "archive/IOF_Readers.h"
#include "effects/particle/KR_RainOnGlass.h"
#include "effects/particle/KR_RayOfLight.h"
#include "effects/particle/ZEL_BrownAnimation.h"
#include "effects/particle/ZEL_ShootingLine.h"
#include "effects/particle/ZEL_SigleObjectPath.h"
#include "effects/particle/ZEL_SingleParticle.h"
#include "effects/particle/ZEL_StaticLineCtrl.h"
#include "effects/particle/ZEL_WavingLine.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterParticleEffectReaders()
{
    RegisterLayerClass<KR_RainOnGlass>(L"KR_RainOnGlass");
    RegisterLayerClass<KR_RayOfLight>(L"KR_RayOfLight");
    RegisterLayerClass<ZEL_BrownAnimation>(L"ZEL_BrownAnimation");
    RegisterLayerClass<ZEL_Firefly>(L"ZEL_Firefly");
    RegisterLayerClass<ZEL_GrovingLine>(L"ZEL_GrovingLine");
    RegisterLayerClass<ZEL_ShootingLine>(L"ZEL_ShootingLine");
    RegisterLayerClass<ZEL_SigleObjectPath>(L"ZEL_SigleObjectPath");
    RegisterLayerClass<ZEL_SlidingLine>(L"ZEL_SlidingLine");
    RegisterLayerClass<ZEL_StaticObject>(L"ZEL_StaticObject");
    RegisterLayerClass<ZEL_Tears>(L"ZEL_Tears");
    RegisterLayerClass<ZEL_WavingLine>(L"ZEL_WavingLine");
}
