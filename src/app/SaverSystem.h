#pragma once
// What the saver framework asks of the system where a test must stand in: the command line, the display devices,
// Direct3D's creation, the device's cooperative level, and the thread's messages and the preview's timer, through
// which every wait of the framework goes. The default forwards to the real calls.
#include <windows.h>
#include <d3d9.h>

class SaverSystem {
public:
    virtual ~SaverSystem() = default;

    virtual const wchar_t* CommandLine();
    virtual BOOL DisplayDevice(const wchar_t* device, DWORD index, DISPLAY_DEVICEW* out);
    virtual BOOL DisplaySettings(const wchar_t* device, DWORD mode, DEVMODEW* out);
    virtual HMONITOR MonitorOfRect(const RECT& rect);
    // A new reference to Direct3D, or null when it cannot be created or the D3DX runtime (d3dx9_43.dll, which the
    // program loads late) is missing: nothing calls D3DX before this.
    virtual IDirect3D9* CreateDirect3D();
    virtual HRESULT TestCooperativeLevel(int unit, IDirect3DDevice9* device);
    // The saver loop takes the thread's next message without waiting (FALSE: the queue is empty); the preview
    // waits for the next message of its window (GetMessage's answer) until its timer has run out.
    virtual BOOL TakeMessage(MSG* message);
    virtual BOOL WaitForMessage(HWND window, MSG* message);
    virtual UINT_PTR StartTimer(HWND window, UINT_PTR id, UINT milliseconds);

    // The process's real system.
    static SaverSystem& Real();
};
