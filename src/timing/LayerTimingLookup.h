#pragma once
// The look-up of a layer's timing by GUID, which depended timelines need to find their partner. Declared here and
// defined where the runtime objects live (scene/RenderObjectMap.cpp), so that timing/ knows no layer.
#include <windows.h>

class ZEL_SmartTiming;

// The timing of the runtime layer registered under the GUID in the current unit, or null.
ZEL_SmartTiming* FindLayerTiming(const GUID& guid);
