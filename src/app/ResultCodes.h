#pragma once
// The string-table entries of every result code the screensaver can show; the codes are archive/ResultCodes.h's.
#include "archive/ResultCodes.h"

#include <windows.h>

// String-table ids of the messages.
enum SaverStringId : UINT {
    IDS_ERR_GENERIC = 2100,
    IDS_ERR_NODIRECT3D = 2101,
    IDS_ERR_INITFAILED = 2102,
    IDS_ERR_CREATEDEVICEFAILED = 2103,
    IDS_ERR_NOCOMPATIBLEDEVICES = 2104,
    IDS_ERR_NOHARDWAREDEVICE = 2105,
    IDS_ERR_HALNOTCOMPATIBLE = 2106,
    IDS_ERR_NOHALTHISMODE = 2107,
    IDS_ERR_MEDIANOTFOUND = 2108,
    IDS_ERR_RESIZEFAILED = 2109,
    IDS_ERR_OUTOFMEMORY = 2110,
    IDS_ERR_OUTOFVIDEOMEMORY = 2111,
    IDS_ERR_NOPREVIEW = 2112,
    IDS_TITLE = 1000,
};

// The string of a result code, or 0 when the code shows the general message.
UINT ErrorStringId(HRESULT code);
