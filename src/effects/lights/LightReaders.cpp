/*
 * Ties the light tags to their classes in the registry that LightReaderRegistry returns, with one
 * RegisterFamilyClass call per tag. The wide string is the tag a light is registered under, so a
 * new light needs its include, its call and a place in the order named below.
 */
#include "effects/lights/LightReaders.h"

#include "archive/IOF_Readers.h"
#include "effects/lights/FakeLake2D.h"
#include "effects/lights/FakeUndervater.h"
#include "effects/lights/KR_FlameLight.h"
#include "effects/lights/KR_GlassBallLight.h"
#include "effects/lights/KR_MatrixCodeLight.h"
#include "effects/lights/KR_WaterRingLight.h"
#include "scene/KR_2D_Light.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterLightReaders()
{
    RegisterFamilyClass<FakeLake2D>(LightReaderRegistry(), L"FakeLake2D");
    RegisterFamilyClass<FakeUndervater>(LightReaderRegistry(), L"FakeUndervater");
    RegisterFamilyClass<KR_2D_Light>(LightReaderRegistry(), L"KR_2D_Light");
    RegisterFamilyClass<KR_FlameLight>(LightReaderRegistry(), L"KR_FlameLight");
    RegisterFamilyClass<KR_GlassBallLight>(LightReaderRegistry(), L"KR_GlassBallLight");
    RegisterFamilyClass<KR_MatrixCodeLight>(LightReaderRegistry(), L"KR_MatrixCodeLight");
    RegisterFamilyClass<KR_WaterRingLight>(LightReaderRegistry(), L"KR_WaterRingLight");
}
