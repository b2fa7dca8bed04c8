#include "render/RenderGlobals.h"

IDirect3DDevice9* CurrentDevice = nullptr;
int BackBufferWidth = 0;
int BackBufferHeight = 0;
int OffscreenFactor = 3;
DWORD RenderContextSlot = TLS_OUT_OF_INDEXES;

bool AllocateRenderContextSlot()
{
    if (RenderContextSlot == TLS_OUT_OF_INDEXES)
        RenderContextSlot = TlsAlloc();
    return RenderContextSlot != TLS_OUT_OF_INDEXES;
}

void FreeRenderContextSlot()
{
    if (RenderContextSlot != TLS_OUT_OF_INDEXES) {
        TlsFree(RenderContextSlot);
        RenderContextSlot = TLS_OUT_OF_INDEXES;
    }
}

RenderContext* CurrentRenderContext()
{
    if (RenderContextSlot == TLS_OUT_OF_INDEXES)
        return nullptr;
    return static_cast<RenderContext*>(TlsGetValue(RenderContextSlot));
}

void SetCurrentRenderContext(RenderContext* context)
{
    if (RenderContextSlot != TLS_OUT_OF_INDEXES)
        TlsSetValue(RenderContextSlot, context);
}
