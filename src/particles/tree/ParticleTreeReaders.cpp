#include "particles/tree/ParticleTreeReaders.h"

#include "archive/IOF_Readers.h"
#include "particles/tree/ZEL_PSTree_Node.h"
#include "particles/tree/ZEL_PSTree_Root.h"

void RegisterParticleTreeReaders()
{
    RegisterLayerClass<ZEL_PSTree_Root>(L"ZEL_PSTree_Root");
    RegisterFamilyClass<ZEL_PSTree_Stem>(ItemReaderRegistry(), L"ZEL_PSTree_Stem");
}
