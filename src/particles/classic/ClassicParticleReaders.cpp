#include "particles/classic/ClassicParticleReaders.h"

#include "archive/IOF_Readers.h"
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterClassicParticleReaders()
{
    RegisterLayerClass<ZEL_ThroughSpaceCtrl>(L"ZEL_ThroughSpaceCtrl");
}
