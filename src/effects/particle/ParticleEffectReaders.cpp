#include "effects/particle/ParticleEffectReaders.h"

#include "archive/IOF_Readers.h"
#include "effects/particle/KR_RainOnGlass.h"
#include "effects/particle/KR_RayOfLight.h"
#include "effects/particle/ZEL_SigleObjectPath.h"
#include "effects/particle/ZEL_SingleParticle.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterParticleEffectReaders()
{
    RegisterLayerClass<KR_RainOnGlass>(L"KR_RainOnGlass");
    RegisterLayerClass<KR_RayOfLight>(L"KR_RayOfLight");
    RegisterLayerClass<ZEL_SigleObjectPath>(L"ZEL_SigleObjectPath");
    RegisterLayerClass<ZEL_StaticObject>(L"ZEL_StaticObject");
}
