#include "effects/lights/LightReaders.h"

#include "archive/IOF_Readers.h"
#include "effects/lights/FakeUndervater.h"
#include "scene/KR_2D_Light.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterLightReaders()
{
    RegisterFamilyClass<FakeUndervater>(LightReaderRegistry(), L"FakeUndervater");
    RegisterFamilyClass<KR_2D_Light>(LightReaderRegistry(), L"KR_2D_Light");
}
