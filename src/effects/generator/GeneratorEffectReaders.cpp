#include "effects/generator/GeneratorEffectReaders.h"

#include "archive/IOF_Readers.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp), for example
//     RegisterLayerClass<KR_WaterFX>(L"KR_WaterFX");
void RegisterGeneratorEffectReaders()
{
}
