#pragma once
// Device states the lights save and restore around their own drawing. A pure device answers no state queries:
// there the state is the one the program last set through these calls (nothing else in it sets clip planes).
#include <d3d9.h>

// D3DRS_CLIPPLANEENABLE of the current device (0 without a device).
DWORD ClipPlaneEnableState();
void SetClipPlaneEnableState(DWORD planes);
