/*
 * Holds the reader registries, one per family, that the registration templates fill and tag
 * lookups search; a macro stamps out the ones that differ only in base class.
 */
#include "archive/IOF_Readers.h"

// Each registry comes into existence on its first use and lives until the program exits.
LayerRegistry& LayerReaderRegistry()
{
    // A function-local static is built before any caller gets it, so a registration made during
    // another source file's static initialisation finds a working map.
    static LayerRegistry registry;
    return registry;
}

#define VELMORA_FAMILY_REGISTRY(Accessor, Base) \
    FamilyRegistry<Base>& Accessor()            \
    {                                           \
        static FamilyRegistry<Base> registry;   \
        return registry;                        \
    }

VELMORA_FAMILY_REGISTRY(ItemReaderRegistry, ZEL_IOF_Item)
VELMORA_FAMILY_REGISTRY(LightReaderRegistry, KR_2D_Light)
VELMORA_FAMILY_REGISTRY(TextureSourceReaderRegistry, ZEL_TextureSRC)
VELMORA_FAMILY_REGISTRY(TimingReaderRegistry, ZEL_Timing)
VELMORA_FAMILY_REGISTRY(VGeom2DReaderRegistry, ZEL_VGeom2D)
VELMORA_FAMILY_REGISTRY(VGraphReaderRegistry, ZEL_VGraph)
VELMORA_FAMILY_REGISTRY(VFigureReaderRegistry, ZEL_VFigure)
VELMORA_FAMILY_REGISTRY(SlideContainerReaderRegistry, KR_SlideContainer)

#undef VELMORA_FAMILY_REGISTRY
