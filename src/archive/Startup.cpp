#include "archive/Startup.h"

#include "scene/RenderObjectMap.h"
#include "render/RenderGlobals.h"

#include <cstdlib>

DWORD CurrentDocumentSlot = TLS_OUT_OF_INDEXES;

// Reader registration of each family, defined beside the family's classes, registering exactly the names that
// kClassRegistrations lists for it, for example
//     void RegisterTimingReaders()
//     {
//         RegisterFamilyClass<ZEL_ContinuesTimeLine>(TimingReaderRegistry(), L"ZEL_ContinuesTimeLine");
//         ...
//     }
// A family adds its declaration here and its call below, in the order of the table.
void RegisterSoundLayerReaders();
void RegisterParticlePartsReaders();
void RegisterLightReaders();
void RegisterTextureSourceReaders();
void RegisterTimingReaders();
void RegisterVGeom2DReaders();
void RegisterVGraphReaders();
void RegisterVFigureReaders();
void RegisterSlideContainerReaders();

void RegisterPersistentClasses()
{
    RegisterSoundLayerReaders();
    RegisterParticlePartsReaders();
    RegisterLightReaders();
    RegisterTextureSourceReaders();
    RegisterTimingReaders();
    RegisterVGeom2DReaders();
    RegisterVGraphReaders();
    RegisterVFigureReaders();
    RegisterSlideContainerReaders();
}

namespace {

void FreeThreadSlots()
{
    FreeRenderContextSlot();
    if (CurrentDocumentSlot != TLS_OUT_OF_INDEXES)
        TlsFree(CurrentDocumentSlot);
    CurrentDocumentSlot = TLS_OUT_OF_INDEXES;
}

} // namespace

void RunStartupInitialisers()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPersistentClasses();
    RenderObjectMap::Size();
    AllocateRenderContextSlot();
    CurrentDocumentSlot = TlsAlloc();
    std::atexit(FreeThreadSlots);
}
