#include "app/SaverSystem.h"

const wchar_t* SaverSystem::CommandLine()
{
    return GetCommandLineW();
}

BOOL SaverSystem::DisplayDevice(const wchar_t* device, DWORD index, DISPLAY_DEVICEW* out)
{
    return EnumDisplayDevicesW(device, index, out, 0);
}

BOOL SaverSystem::DisplaySettings(const wchar_t* device, DWORD mode, DEVMODEW* out)
{
    return EnumDisplaySettingsW(device, mode, out);
}

HMONITOR SaverSystem::MonitorOfRect(const RECT& rect)
{
    return ::MonitorFromRect(&rect, MONITOR_DEFAULTTONULL);
}

IDirect3D9* SaverSystem::CreateDirect3D()
{
    // D3DX is loaded at its first call, and a call without it ends the program: it is looked for before anything
    // draws, and its absence is a Direct3D that cannot be created.
    static const bool d3dx = LoadLibraryW(L"d3dx9_43.dll") != nullptr;
    return d3dx ? Direct3DCreate9(D3D_SDK_VERSION) : nullptr;
}

HRESULT SaverSystem::TestCooperativeLevel(int, IDirect3DDevice9* device)
{
    return device->TestCooperativeLevel();
}

BOOL SaverSystem::TakeMessage(MSG* message)
{
    return PeekMessageW(message, nullptr, 0, 0, PM_REMOVE);
}

BOOL SaverSystem::WaitForMessage(HWND window, MSG* message)
{
    return GetMessageW(message, window, 0, 0);
}

UINT_PTR SaverSystem::StartTimer(HWND window, UINT_PTR id, UINT milliseconds)
{
    return SetTimer(window, id, milliseconds, nullptr);
}

SaverSystem& SaverSystem::Real()
{
    static SaverSystem real;
    return real;
}
