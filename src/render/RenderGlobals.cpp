/*
 * Holds the device and target size as plain globals shared by all threads, and the render context
 * in a thread-local slot, so a thread reads back only the context it published itself.
 */
#include "render/RenderGlobals.h"

#include "archive/ThreadSlot.h"

IDirect3DDevice9* CurrentDevice = nullptr;
int BackBufferWidth = 0;
int BackBufferHeight = 0;
int OffscreenFactor = 3;
DWORD RenderContextSlot = TLS_OUT_OF_INDEXES;

bool AllocateRenderContextSlot()
{
    return AllocateThreadSlot(RenderContextSlot);
}

void FreeRenderContextSlot()
{
    FreeThreadSlot(RenderContextSlot);
}

RenderContext* CurrentRenderContext()
{
    return static_cast<RenderContext*>(ThreadSlotValue(RenderContextSlot));
}

void SetCurrentRenderContext(RenderContext* context)
{
    SetThreadSlotValue(RenderContextSlot, context);
}
