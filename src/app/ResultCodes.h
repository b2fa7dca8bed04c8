#pragma once
// The screensaver's own result codes and the string-table entries of every code it can show.
#include <windows.h>

constexpr HRESULT SaverResult(unsigned number)
{
    return static_cast<HRESULT>(0x82000000u | number);
}

constexpr HRESULT D3DAPPERR_NODIRECT3D = SaverResult(0x01);
constexpr HRESULT D3DAPPERR_NOCOMPATIBLEDEVICES = SaverResult(0x03);
constexpr HRESULT D3DAPPERR_NOHARDWAREDEVICE = SaverResult(0x05);
constexpr HRESULT D3DAPPERR_HALNOTCOMPATIBLE = SaverResult(0x06);
constexpr HRESULT D3DAPPERR_INITFAILED = SaverResult(0x07);
constexpr HRESULT D3DAPPERR_NOWINDOWEDHAL = SaverResult(0x09);
constexpr HRESULT D3DAPPERR_MEDIANOTFOUND = SaverResult(0x0b);
constexpr HRESULT D3DAPPERR_RESETFAILED = SaverResult(0x0c);
constexpr HRESULT D3DAPPERR_DEVICEOBJECTS = SaverResult(0x0d);
constexpr HRESULT D3DAPPERR_CREATEDEVICEFAILED = SaverResult(0x0e);
constexpr HRESULT D3DAPPERR_NOPREVIEW = SaverResult(0x0f);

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
