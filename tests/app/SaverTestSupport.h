#pragma once
// Stand-ins for the system under the saver framework, and a saver whose state tests can reach.
#include "app/SaverSystem.h"
#include "app/ZererScreensaver.h"
#include "support/TestWindows.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

// A track of a test project: its stored name and the bytes stored with it (none: the file at the name is played).
struct TestTrack {
    TestTrack(std::wstring name, std::vector<unsigned char> bytes = {}) : name(std::move(name)), bytes(std::move(bytes))
    {
    }
    std::wstring name;
    std::vector<unsigned char> bytes;
};

// The test's own settings key; removed again by the saver's destructor.
extern const wchar_t kTestKeyPath[];
void DeleteTestKey();

// Display devices, command line, Direct3D and the cooperative level as a test wants them.
class FakeSystem : public SaverSystem {
public:
    struct Display {
        std::wstring name;   // "\\.\DISPLAYn"
        std::wstring adapter;
        std::wstring monitor;
        DWORD flags;
        RECT rect;
        HMONITOR handle;
    };

    std::wstring commandLine = L"velmora.scr";
    bool realDisplays = true;
    std::vector<Display> displays;
    // Null: the real Direct3D. Set: handed out with an extra reference.
    IDirect3D9* direct3d = nullptr;
    bool noDirect3D = false;
    std::function<HRESULT(int, IDirect3DDevice9*)> cooperativeLevel;

    // Every wait the saver made, in order: a timer started with its time-out, or a wait for a message of a window
    // with the message that ended it. Messages taken without waiting are counted, the times the queue was empty
    // apart (each is a pass of the loop); a test may read them from another thread while the loop runs.
    struct Wait {
        enum Kind { Timer, Message } kind;
        HWND window;
        UINT_PTR timer;    // Timer: its id
        UINT milliseconds; // Timer: its time-out
        MSG message;       // Message: what the wait returned with
    };
    std::vector<Wait> waits;
    std::atomic<int> messagesTaken{0};
    std::atomic<int> emptyQueues{0};

    const wchar_t* CommandLine() override { return commandLine.c_str(); }
    BOOL DisplayDevice(const wchar_t* device, DWORD index, DISPLAY_DEVICEW* out) override;
    BOOL DisplaySettings(const wchar_t* device, DWORD mode, DEVMODEW* out) override;
    HMONITOR MonitorOfRect(const RECT& rect) override;
    IDirect3D9* CreateDirect3D() override;
    HRESULT TestCooperativeLevel(int unit, IDirect3DDevice9* device) override;
    BOOL TakeMessage(MSG* message) override;
    BOOL WaitForMessage(HWND window, MSG* message) override;
    UINT_PTR StartTimer(HWND window, UINT_PTR id, UINT milliseconds) override;
};

// Direct3D over the real one: adapters, modes, caps and checks can be replaced, CreateDevice can fail chosen
// modes, and references are counted.
class FakeDirect3D : public IDirect3D9 {
public:
    struct Adapter {
        D3DADAPTER_IDENTIFIER9 identifier;
        D3DDISPLAYMODE desktop;
        HMONITOR monitor;
        std::vector<D3DDISPLAYMODE> modes; // answered for any format asked
    };
    struct CreateCall {
        UINT adapter;
        D3DDEVTYPE type;
        HWND focus;
        DWORD behaviour;
        D3DPRESENT_PARAMETERS pp;
        HRESULT result;
    };

    FakeDirect3D();
    virtual ~FakeDirect3D();

    // Empty: the real adapters.
    std::vector<Adapter> adapters;
    std::function<HRESULT(UINT, D3DDEVTYPE, D3DCAPS9*)> caps;
    std::function<HRESULT(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL)> checkDeviceType;
    std::function<HRESULT(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT)> checkDeviceFormat;
    std::function<HRESULT(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT)> checkDepthStencilMatch;
    std::function<HRESULT(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE, DWORD*)> checkMultiSample;
    // Returns a failure to refuse a creation; S_OK creates a real device (windowed, small) on a hidden window.
    std::function<HRESULT(const CreateCall&)> createDevice;
    std::vector<CreateCall> createCalls;
    int releases = 0;
    int references = 1;

    IDirect3D9* Real() const { return real_; }

    // IUnknown
    HRESULT WINAPI QueryInterface(REFIID riid, void** object) override;
    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;
    // IDirect3D9
    HRESULT WINAPI RegisterSoftwareDevice(void* init) override;
    UINT WINAPI GetAdapterCount() override;
    HRESULT WINAPI GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id) override;
    UINT WINAPI GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT WINAPI EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT WINAPI GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT WINAPI CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                                   BOOL windowed) override;
    HRESULT WINAPI CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                     D3DRESOURCETYPE resource, D3DFORMAT format) override;
    HRESULT WINAPI CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                              D3DMULTISAMPLE_TYPE samples, DWORD* levels) override;
    HRESULT WINAPI CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                          D3DFORMAT targetFormat, D3DFORMAT depthFormat) override;
    HRESULT WINAPI CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                               D3DFORMAT target) override;
    HRESULT WINAPI GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR WINAPI GetAdapterMonitor(UINT adapter) override;
    HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                                D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** device) override;

private:
    bool Faked() const { return !adapters.empty(); }
    IDirect3D9* real_ = nullptr;
    HWND deviceWindow_ = nullptr;
};

// A display mode record.
D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format = D3DFMT_X8R8G8B8);

// The application with its state open to tests, on the test's settings key and the given system.
class TestSaver : public CZererScreensaver {
public:
    explicit TestSaver(SaverSystem* system);
    ~TestSaver();

    using CD3DScreensaver::m_adapterCount;
    using CD3DScreensaver::m_adapters;
    using CD3DScreensaver::m_allowRef;
    using CD3DScreensaver::m_antialiasing;
    using CD3DScreensaver::m_backBufferDesc;
    using CD3DScreensaver::m_d3d;
    using CD3DScreensaver::m_device;
    using CD3DScreensaver::m_errorFlag;
    using CD3DScreensaver::m_errorText;
    using CD3DScreensaver::m_instance;
    using CD3DScreensaver::m_isWin9x;
    using CD3DScreensaver::m_keyPath;
    using CD3DScreensaver::m_mode;
    using CD3DScreensaver::m_monitorCount;
    using CD3DScreensaver::m_monitors;
    using CD3DScreensaver::m_mouseMoveCount;
    using CD3DScreensaver::m_multithreaded;
    using CD3DScreensaver::m_oneScreenOnly;
    using CD3DScreensaver::m_parentWindow;
    using CD3DScreensaver::m_passwordLibrary;
    using CD3DScreensaver::m_resultCode;
    using CD3DScreensaver::m_saverRect;
    using CD3DScreensaver::m_saverWindow;
    using CD3DScreensaver::m_title;
    using CD3DScreensaver::m_unitCount;
    using CD3DScreensaver::m_units;
    using CD3DScreensaver::m_useDepthBuffer;
    using CD3DScreensaver::m_verifyPassword;
    using CD3DScreensaver::m_windowed;
    using CD3DScreensaver::m_minDepthBits;
    using CD3DScreensaver::m_minStencilBits;
    using CD3DScreensaver::m_swapEffect;
    using CD3DScreensaver::m_allScreensSame;
    using CZererScreensaver::m_scenes;
    using CZererScreensaver::m_currentScene;

    // Calls of the device-object operations, in order ("create", "reset", "draw", "release", "destroy").
    std::vector<std::string> calls;
    bool recordCalls = false;
    HRESULT createResult = S_OK;

    // Replaces the application's device test when set.
    std::function<HRESULT(const D3DCAPS9*, DWORD, D3DFORMAT)> accept;
    HRESULT AcceptDevice(const D3DCAPS9* caps, DWORD behaviour, D3DFORMAT format) override;

    // Draw clears to this colour instead of the application's frame when set.
    bool drawColour = false;
    D3DCOLOR colour = 0;
    // HandleMessage throws for this message (0: never).
    UINT throwOn = 0;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    HRESULT CreateDeviceResources() override;
    HRESULT ResetDeviceResources() override;
    HRESULT Draw() override;
    HRESULT ReleaseDeviceResources() override;
    HRESULT DestroyDeviceResources() override;

    // The unit's project: a show of `projectSlides` slides (scene renderers without pictures) and an empty
    // document, read back through the project loader; the program's own resource (which the tests lack) when
    // `realProject` is set.
    int projectSlides = 1;
    std::vector<TestTrack> projectTracks;
    bool realProject = false;
    // Runs once the project is read and its document published (a test throws from it).
    std::function<void()> afterProjectRead;
    // The web address the settings dialog's Website button opens.
    std::wstring webAddress;
    std::unique_ptr<KR_SlideShow_Light> LoadShow(std::unique_ptr<KR_DocResManager>& document) override;
    std::wstring WebAddress() const override { return webAddress; }

    // Setup with the test program as instance.
    void Start();
    // Destroys every window that the saver made.
    void DestroyWindows();
};

// A project as the loader reads it: header, show of `slides` slides without pictures, empty document block.
std::vector<unsigned char> TestProjectBytes(int slides, const std::vector<TestTrack>& tracks = {});

using testsupport::PumpMessagesFor;

// Runs `body` on a helper thread while the caller runs `modal` (a message box or the saver loop).
void WhileRunning(const std::function<void()>& modal, const std::function<void()>& body);

// Top-level windows of this process with a class name, and the texts of a window's children.
std::vector<HWND> ProcessWindows(const wchar_t* className);
using testsupport::ChildTexts;

// Colour of a screen pixel (0x00RRGGBB).
uint32_t ScreenPixel(int x, int y);

// Fake adapters and a full-screen (or other mode) saver over them: one monitor per adapter, each with a hidden
// window; the saver holds `d3d` as its Direct3D.
extern const GUID kAdapterGuid;
HMONITOR FakeMonitor(int n);
FakeDirect3D::Adapter FakeAdapter(int n, std::vector<D3DDISPLAYMODE> modes, D3DDISPLAYMODE desktop);

struct FakeRig {
    FakeDirect3D d3d;
    FakeSystem system;
    TestSaver saver{&system};
    std::vector<HWND> windows;

    explicit FakeRig(int monitors, SaverMode mode = ModeFull);
    ~FakeRig();
    const AdapterInfo& Adapter(int i) const { return *saver.m_adapters[i]; }
};

// A windowed test-mode saver with one unit per size, each on a visible top-level window of that size (side by side)
// with a real device: WindowedUnits rig({{200, 150}, {320, 240}}).
struct WindowedUnits {
    FakeSystem system;
    TestSaver saver{&system};
    std::vector<HWND> windows;

    explicit WindowedUnits(std::initializer_list<SIZE> sizes);
    ~WindowedUnits();
    WindowedUnits(const WindowedUnits&) = delete;
    WindowedUnits& operator=(const WindowedUnits&) = delete;

    // One render pass in which every unit clears to the colour (0x00RRGGBB) instead of drawing its scene, then the
    // windows' messages.
    void Pass(uint32_t colour);
};

} // namespace apptest
