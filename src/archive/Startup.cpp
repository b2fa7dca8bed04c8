#include "archive/Startup.h"

#include "archive/RenderObjectMap.h"
#include "render/RenderGlobals.h"

#include <cstdlib>

DWORD CurrentDocumentSlot = TLS_OUT_OF_INDEXES;

RenderObjectMapType& RenderObjectMap()
{
    static RenderObjectMapType map;
    return map;
}

// Reader registration of each family, defined beside the family's classes. A family adds its function in both lists.

void RegisterPersistentClasses()
{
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
    RenderObjectMap();
    AllocateRenderContextSlot();
    CurrentDocumentSlot = TlsAlloc();
    std::atexit(FreeThreadSlots);
}
