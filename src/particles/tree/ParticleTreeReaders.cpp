/*
 * Ties class names to the particle tree's classes: the root and the preset go in through
 * RegisterLayerClass, the leaf, stem, trace, curve and balloon nodes into the item registry.
 */
#include "particles/tree/ParticleTreeReaders.h"

#include "archive/IOF_Readers.h"
#include "particles/tree/ZEL_PSTree_Curve.h"
#include "particles/tree/ZEL_PSTree_Leaf.h"
#include "particles/tree/ZEL_PSTree_Node.h"
#include "particles/tree/ZEL_PSTree_Root.h"
#include "particles/tree/ZEL_PSTree_Trace.h"
#include "particles/tree/ZEL_PartyBalloon.h"
#include "particles/tree/ZEL_PtclSysPreset.h"

void RegisterParticleTreeReaders()
{
    RegisterLayerClass<ZEL_PSTree_Root>(L"ZEL_PSTree_Root");
    RegisterLayerClass<ZEL_PtclSysPreset>(L"ZEL_PtclSysPreset");
    RegisterFamilyClass<ZEL_PSTree_Leaf>(ItemReaderRegistry(), L"ZEL_PSTree_Leaf");
    RegisterFamilyClass<ZEL_PSTree_Stem>(ItemReaderRegistry(), L"ZEL_PSTree_Stem");
    RegisterFamilyClass<ZEL_PSTree_Trace>(ItemReaderRegistry(), L"ZEL_PSTree_Trace");
    // The same string heads the block that ZEL_PSTree_Curve::Save writes, so the two change
    // together.
    RegisterFamilyClass<ZEL_PSTree_Curve>(ItemReaderRegistry(), L"ZEL_PSTree_Curve");
    RegisterFamilyClass<ZEL_PartyBalloon>(ItemReaderRegistry(), L"ZEL_PartyBalloon");
}
