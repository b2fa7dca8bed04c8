/*
 * Ties each stored class name of the node system to the class that reads it; a name must match the
 * one its Save writes, or saved documents no longer find their reader.
 */
#include "particles/nodes/ParticleNodeReaders.h"

#include "archive/IOF_Readers.h"
#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "particles/nodes/ZEL_PtclSys_Node.h"

void RegisterParticleNodeReaders()
{
    RegisterLayerClass<ZEL_PtclSys_Constructor>(L"ZEL_PtclSys_Constructor");
    RegisterFamilyClass<ZEL_PtclSysNode_Emitter>(ItemReaderRegistry(), L"ZEL_PtclSysNode_Emitter");
    RegisterFamilyClass<ZEL_PtclSysNode_Picture>(ItemReaderRegistry(), L"ZEL_PtclSysNode_Picture");
    RegisterFamilyClass<ZEL_PtclSysNode_Root>(ItemReaderRegistry(), L"ZEL_PtclSysNode_Root");
    RegisterFamilyClass<ZEL_PtclSysNode_Track>(ItemReaderRegistry(), L"ZEL_PtclSysNode_Track");
}
