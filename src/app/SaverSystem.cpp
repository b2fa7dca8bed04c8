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
    return Direct3DCreate9(D3D_SDK_VERSION);
}

HRESULT SaverSystem::TestCooperativeLevel(int, IDirect3DDevice9* device)
{
    return device->TestCooperativeLevel();
}

SaverSystem& SaverSystem::Real()
{
    static SaverSystem real;
    return real;
}
