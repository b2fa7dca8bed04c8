#pragma once
// The Direct3D screensaver framework: command line and modes, one window and device per monitor, the saver loop,
// device loss and reset, input, and the error mode. The application derives from it.
#include <windows.h>
#include <d3d9.h>

class SaverSystem;

enum SaverMode : int {
    ModeSettings = 0,
    ModePreview = 1,
    ModeFull = 2,
    ModeTest = 3,
    ModePassword = 4,
    ModeNone = 5,
};

constexpr int MaxMonitors = 9;
constexpr int MaxAdapters = 9;
constexpr int MaxUnits = 9;
constexpr int MaxCollectedModes = 100;
constexpr int MaxFormats = 20;
constexpr int MaxDeviceModes = 150;
constexpr int MaxDeviceTypes = 3;

struct MonitorInfo {
    wchar_t adapterName[128];
    wchar_t monitorName[128];
    HMONITOR monitor;
    RECT rect;
    int adapterIndex;
    HWND window;
    // The bouncing error box (client pixels; width 0 = not placed yet) and its speeds (pixels per second).
    float boxX, boxY, boxWidth, boxHeight, boxSpeedX, boxSpeedY;
};

struct ModeInfo {
    UINT width;
    UINT height;
    D3DFORMAT format;
    DWORD behaviour;
    D3DFORMAT depthFormat;
};

struct DeviceInfo {
    D3DDEVTYPE type;
    D3DCAPS9 caps;
    const wchar_t* name;
    int canRunWindowed;
    int modeCount;
    ModeInfo modes[MaxDeviceModes];
    int chosenMode;
    int windowed;
};

struct AdapterInfo {
    int monitorIndex;
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DDISPLAYMODE desktopMode;
    int deviceCount;
    DeviceInfo devices[MaxDeviceTypes];
    int hardwareExists;
    int hardwareUsable;
    int softwareExists;
    int softwareUsable;
    UINT savedWidth;
    UINT savedHeight;
    D3DFORMAT savedFormat;
    int leaveBlack;
    int disableHardware;
    int chosenDevice;
    HWND window;
};

struct UnitDevice {
    UINT adapter;
    int monitorIndex;
    D3DDEVTYPE type;
    DWORD behaviour;
    IDirect3DDevice9* device;
    D3DPRESENT_PARAMETERS presentParams;
    bool created;    // CreateDeviceResources has succeeded
    bool restored;   // ResetDeviceResources has succeeded
};

// Returns nonzero when the screensaver password was accepted.
typedef BOOL(WINAPI* VerifyPasswordProc)(HWND);

class CD3DScreensaver {
public:
    CD3DScreensaver();
    ~CD3DScreensaver();
    CD3DScreensaver(const CD3DScreensaver&) = delete;
    CD3DScreensaver& operator=(const CD3DScreensaver&) = delete;

    virtual HRESULT Setup(HINSTANCE instance);
    virtual INT RunMode();
    virtual void ShowSettings();
    virtual void LoadSettings();
    virtual void PaintError(HWND window, HDC dc);
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR SoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL ErrorText(HRESULT code, wchar_t* buffer, DWORD capacity);
    virtual void SelectUnit(int unit);
    virtual HRESULT AddSoftwareDevice();
    virtual HRESULT AcceptDevice(const D3DCAPS9* caps, DWORD behaviour, D3DFORMAT adapterFormat);
    virtual HRESULT AcceptMode(IDirect3DDevice9* device);
    virtual HRESULT PrepareOnce();
    virtual HRESULT CreateDeviceResources();
    virtual HRESULT ResetDeviceResources();
    virtual HRESULT Animate();
    virtual HRESULT Draw();
    virtual HRESULT ReleaseDeviceResources();
    virtual HRESULT DestroyDeviceResources();
    virtual HRESULT Finish();
    virtual void OnMediaEvent(long code);

    SaverMode ParseCommandLine(const wchar_t* commandLine);
    void EnumMonitors();
    HRESULT CreateSaverWindows();
    void ChangePassword();

    // Error reporting.
    HRESULT ShowErrorBox(HRESULT code);
    void ErrorPass();
    void EnterErrorMode(HRESULT code);

    // Adapters and devices.
    HRESULT BuildDeviceList();
    D3DFORMAT FindDepthFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat);
    int FindBestAdapter();
    HRESULT SetupDevices();
    HRESULT CreateFullscreenDevice(UnitDevice& unit);
    HRESULT CreateWindowedDevice(UnitDevice& unit);
    void MakeUnitCurrent(int unit);
    void CleanupUnits();

    // The full-screen mode of a device record for an adapter, or -1 (saved mode, then the automatic rules).
    static int ChooseFullscreenMode(const AdapterInfo& adapter, const DeviceInfo& device);
    // The mode tried after `failed` could not be used, or -1; `tried` marks modes already tried.
    static int NextLowerMode(const DeviceInfo& device, int failed, const bool* tried);

    // The saver loop.
    HRESULT RunSaver();
    void RenderPass();
    void Interrupt();
    void Shutdown();

    // The system the framework talks to; tests give their own.
    void SetSystem(SaverSystem* system);

    // The display settings dialog (200 or 201) over the adapter records; OK keeps the changes in memory, Cancel
    // restores them.
    INT_PTR ShowDisplaySettings(HWND owner);
    // The string-table entry of a monitor's help text.
    static UINT DisplayHelpTextId(const MonitorInfo* monitor, const AdapterInfo* adapter);

    static LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Devices, units and Direct3D released, with their device objects.
    void ReleaseUnits();
    void ReleaseDirect3D();
    void FreeAdapters();
    HRESULT ChooseBehaviour(const D3DCAPS9& caps, D3DFORMAT format, DWORD& behaviour);
    void FillMultisampling(const UnitDevice& unit, D3DFORMAT backBuffer, D3DFORMAT depth, BOOL windowed,
                           D3DPRESENT_PARAMETERS& pp);
    void WriteFallbackMode(const AdapterInfo& adapter, int monitorIndex);
    // Units that lost their device are taken out of the list.
    void DropDeviceLessUnits();

    // The display dialog.
    static INT_PTR CALLBACK DisplayDialogThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR DisplayDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // The monitor whose settings the dialog shows (-1 when none).
    int EditedMonitor(HWND dialog);
    AdapterInfo* EditedAdapter(HWND dialog);
    void RefreshDisplayControls(HWND dialog);
    void EnableModeControls(HWND dialog);

    SaverMode m_mode;
    int m_allScreensSame;
    HWND m_saverWindow;
    HWND m_parentWindow;
    HINSTANCE m_instance;
    int m_previewWaiting;
    int m_mouseMoveCount;
    int m_isWin9x;
    HMODULE m_passwordLibrary;
    VerifyPasswordProc m_verifyPassword;
    int m_passwordCheckRunning;
    int m_windowed;
    bool m_errorFlag;
    HRESULT m_resultCode;
    wchar_t m_errorText[400];
    MonitorInfo m_monitors[MaxMonitors];
    int m_monitorCount;
    UnitDevice m_units[MaxUnits];
    int m_unitCount;
    AdapterInfo* m_adapters[MaxAdapters];
    int m_adapterCount;
    IDirect3D9* m_d3d;
    IDirect3DDevice9* m_device;
    RECT m_saverRect;
    RECT m_unitRect;
    D3DSURFACE_DESC m_backBufferDesc;
    wchar_t m_title[200];
    int m_allowRef;
    int m_useDepthBuffer;
    int m_multithreaded;
    int m_oneScreenOnly;
    wchar_t m_keyPath[200];
    UINT m_minDepthBits;
    UINT m_minStencilBits;
    D3DSWAPEFFECT m_swapEffect;
    float m_appTime;
    float m_elapsedTime;
    int m_antialiasing;

    SaverSystem* m_system;
    DWORD m_errorLastTime;
    bool m_errorTimed;
    POINT m_lastMouse;
    // The adapter records and "AllScreensSame" as the open display dialog found them.
    AdapterInfo* m_displayCopies[MaxAdapters];
    int m_displayAllScreensSame;
};

// The framework object that the window procedure and the display and sound dialogs reach.
extern CD3DScreensaver* TheScreensaver;
