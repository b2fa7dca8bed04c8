#pragma once
// The screensaver's own result codes (facility bits 0x82000000), raised by any folder and shown by the application.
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
