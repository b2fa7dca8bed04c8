#include "objects/ObjectReaders.h"

#include "archive/IOF_Readers.h"
#include "objects/KR_3D_in_2D_array.h"
#include "objects/KR_ButterflyConstructor.h"
#include "objects/KR_ClockConstructor.h"
#include "objects/KR_PulseSwarms.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterObjectReaders()
{
    RegisterLayerClass<KR_3D_in_2D_array_Constructor>(L"KR_3D_in_2D_array_Constructor");
    RegisterLayerClass<KR_ButterflyConstructor>(L"KR_ButterflyConstructor");
    RegisterLayerClass<KR_ClockConstructor>(L"KR_ClockConstructor");
    RegisterLayerClass<KR_FogConstructor>(L"KR_FogConstructor");
    RegisterLayerClass<KR_GodRayConstructor>(L"KR_GodRayConstructor");
    RegisterLayerClass<KR_LightingConstructor>(L"KR_LightingConstructor");
    RegisterLayerClass<KR_SparkleConstructor>(L"KR_SparkleConstructor");
}
