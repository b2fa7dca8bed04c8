#pragma once
// The process-wide map from GUID to runtime object, created empty at start-up.
#include "archive/ArchiveText.h"

#include <map>

class ZEL_RenderObj;

using RenderObjectMapType = std::map<GUID, ZEL_RenderObj*, GuidByteLess>;

RenderObjectMapType& RenderObjectMap();
