#pragma once
// The current render unit's device, target size and render context.
#include <d3d9.h>

class RenderContext;

// The current render unit's device state. The application rewrites all of it each time it makes a unit
// current; drawing and creating code reads it at the moment it works and keeps no copy.
extern IDirect3DDevice9* CurrentDevice; // not reference-counted here
extern int BackBufferWidth;
extern int BackBufferHeight;
extern int OffscreenFactor;

// Thread-local slot holding the current unit's RenderContext (TLS_OUT_OF_INDEXES until allocated).
extern DWORD RenderContextSlot;

// Start-up and exit: allocate and free the slot. Allocation is idempotent.
bool AllocateRenderContextSlot();
void FreeRenderContextSlot();

// The current unit's render context (null when none is published or the slot is not allocated).
RenderContext* CurrentRenderContext();
void SetCurrentRenderContext(RenderContext* context);
