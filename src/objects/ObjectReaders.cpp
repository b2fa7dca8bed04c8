/*
 * Connects archive tags to the layer classes they stand for, one registration per class. The calls
 * do not depend on each other's results here, but each tag has to equal the name that the class's
 * Save writes in its block header, as the static object, flower and discharge show.
 */
#include "objects/ObjectReaders.h"

#include "archive/IOF_Readers.h"
#include "objects/KR_3D_in_2D_array.h"
#include "objects/KR_ButterflyConstructor.h"
#include "objects/KR_ClockConstructor.h"
#include "objects/KR_DischargeFX.h"
#include "objects/KR_FishSwarms.h"
#include "objects/KR_FlowSwarms.h"
#include "objects/KR_PulseSwarms.h"
#include "objects/KR_StaticSwarms.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterObjectReaders()
{
    RegisterLayerClass<KR_3D_in_2D_array_Constructor>(L"KR_3D_in_2D_array_Constructor");
    RegisterLayerClass<KR_BirdConstructor>(L"KR_BirdConstructor");
    RegisterLayerClass<KR_ButterflyConstructor>(L"KR_ButterflyConstructor");
    RegisterLayerClass<KR_ClockConstructor>(L"KR_ClockConstructor");
    // A derived class needs a tag of its own although its record contains the static object's
    // block: the outer header names the discharge, and its Load then reads the inner header
    // itself.
    RegisterLayerClass<KR_DischargeConstructor>(L"KR_DischargeConstructor");
    RegisterLayerClass<KR_DischargeFXConstructor>(L"KR_DischargeFXConstructor");
    RegisterLayerClass<KR_FishConstructor>(L"KR_FishConstructor");
    RegisterLayerClass<KR_FlowConstructor>(L"KR_FlowConstructor");
    // The tag is a separate string, so renaming the class must leave it unchanged for stored
    // archives to match.
    RegisterLayerClass<KR_FlowerConstructor>(L"KR_FlowerConstructor");
    RegisterLayerClass<KR_FogConstructor>(L"KR_FogConstructor");
    RegisterLayerClass<KR_GhostConstructor>(L"KR_GhostConstructor");
    RegisterLayerClass<KR_GodRayConstructor>(L"KR_GodRayConstructor");
    RegisterLayerClass<KR_GrassConstructor>(L"KR_GrassConstructor");
    RegisterLayerClass<KR_LightingConstructor>(L"KR_LightingConstructor");
    RegisterLayerClass<KR_RainConstructor>(L"KR_RainConstructor");
    RegisterLayerClass<KR_SparkleConstructor>(L"KR_SparkleConstructor");
    RegisterLayerClass<KR_StatObjConstructor>(L"KR_StatObjConstructor");
}
