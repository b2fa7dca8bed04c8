// Construction, command line, monitor table, saver windows, start-up and the mode dispatch.
#include "app/D3DScreensaver.h"

#include "app/ResultCodes.h"
#include "app/SaverSystem.h"
#include "app/Settings.h"
#include "sound/ShowMusic.h"

#include <cwchar>
#include <cwctype>

// The one instance that the static window procedure forwards to; null before construction and
// after destruction.
CD3DScreensaver* TheScreensaver = nullptr;

namespace {

const wchar_t kWindowClass[] = L"D3DSaverWndClass";

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

} // namespace

CD3DScreensaver::CD3DScreensaver()
    : m_mode(ModeSettings), m_allScreensSame(0), m_saverWindow(nullptr), m_parentWindow(nullptr),
      m_instance(nullptr), m_previewWaiting(0), m_mouseMoveCount(0), m_isWin9x(0), m_passwordLibrary(nullptr),
      m_verifyPassword(nullptr), m_passwordCheckRunning(0), m_windowed(0), m_errorFlag(false), m_resultCode(S_OK),
      m_errorText{}, m_monitors{}, m_monitorCount(0), m_units{}, m_unitCount(0), m_adapters{}, m_adapterCount(0),
      m_d3d(nullptr), m_device(nullptr), m_saverRect{}, m_unitRect{}, m_backBufferDesc{}, m_title{},
      m_allowRef(0), m_useDepthBuffer(0), m_multithreaded(0), m_oneScreenOnly(0), m_keyPath{},
      m_minDepthBits(16), m_minStencilBits(0), m_swapEffect(D3DSWAPEFFECT_COPY), m_appTime(0.0f),
      m_elapsedTime(0.0f), m_antialiasing(0), m_system(&SaverSystem::Real()), m_errorLastTime(0), m_errorTimed(false),
      m_lastMouse{-1, -1}, m_displayCopies{}, m_displayAllScreensSame(0)
{
    // Set before any window exists, because CreateWindowExW already sends messages to
    // SaverWindowProc while it runs.
    TheScreensaver = this;
    wcscpy(m_title, L"Screen Saver");
}

CD3DScreensaver::~CD3DScreensaver()
{
    // Windows may outlive the object (the process ends after the saver loop): they fall back to the default.
    ReleaseUnits();
    // RunMode may have freed Direct3D and the adapters already; both calls then find a null
    // pointer and a zero count and do nothing.
    ReleaseDirect3D();
    FreeAdapters();
    if (m_passwordLibrary)
        FreeLibrary(m_passwordLibrary);
    // A newer instance may have taken over the global, and its registration must survive this
    // destructor.
    if (TheScreensaver == this)
        TheScreensaver = nullptr;
}

void CD3DScreensaver::SetSystem(SaverSystem* system)
{
    // Null selects the real system again, so m_system can be used without a null test.
    m_system = system ? system : &SaverSystem::Real();
}

void CD3DScreensaver::ShowSettings() {}
void CD3DScreensaver::LoadSettings() {}
INT_PTR CD3DScreensaver::SoundDialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void CD3DScreensaver::SelectUnit(int) {}
// These bodies do nothing and report success, so Setup passes AddSoftwareDevice and goes on to
// BuildDeviceList, and the two Accept methods turn nothing down.
HRESULT CD3DScreensaver::AddSoftwareDevice() { return S_OK; }
HRESULT CD3DScreensaver::AcceptDevice(const D3DCAPS9*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT CD3DScreensaver::AcceptMode(IDirect3DDevice9*) { return S_OK; }
HRESULT CD3DScreensaver::PrepareOnce() { return S_OK; }
HRESULT CD3DScreensaver::CreateDeviceResources() { return S_OK; }
HRESULT CD3DScreensaver::ResetDeviceResources() { return S_OK; }
HRESULT CD3DScreensaver::Animate() { return S_OK; }
HRESULT CD3DScreensaver::Draw() { return S_OK; }
HRESULT CD3DScreensaver::ReleaseDeviceResources() { return S_OK; }
HRESULT CD3DScreensaver::DestroyDeviceResources() { return S_OK; }
HRESULT CD3DScreensaver::Finish() { return S_OK; }
void CD3DScreensaver::OnMediaEvent(long) {}

// Finds the first switch after the program's name and reads its letter and an optional window
// handle. "saver.scr /p 1234" gives ModePreview with 1234 as m_parentWindow; "saver.scr /s" falls
// to the default, ModeFull; a line with no switch gives ModeSettings. The handle is reset first,
// so it stays null when no digits follow.
SaverMode CD3DScreensaver::ParseCommandLine(const wchar_t* line)
{
    m_parentWindow = nullptr;
    if (!line)
        return ModeSettings;
    const wchar_t* p = line;
    // The program's own name, quoted or up to the first blank.
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        if (*p == L'"')
            ++p;
    } else {
        while (*p && !IsBlank(*p))
            ++p;
        if (*p)
            ++p;
    }
    while (*p && *p != L'/' && *p != L'-')
        ++p;
    if (!*p)
        return ModeSettings;
    ++p;
    SaverMode mode;
    switch (std::towlower(*p)) {
    case L'a': mode = ModePassword; break;
    case L'c': mode = ModeSettings; break;
    case L'p': mode = ModePreview; break;
    // This case, the next and the default return at once, so digits after those letters are not
    // read as a handle.
    case L'r': return ModeNone;
    case L't': return ModeTest;
    default: return ModeFull;
    }
    ++p;
    // Skips whatever separates letter and number, so "/c:1234" and "/c 1234" read alike.
    while (*p && !std::iswdigit(*p))
        ++p;
    if (*p) {
        unsigned long long value = 0;
        while (std::iswdigit(*p)) {
            value = value * 10 + static_cast<unsigned>(*p - L'0');
            // Clamping in each round keeps the next product far below the 64-bit limit, however
            // many digits follow; 99999999999 ends as 0xFFFFFFFF.
            if (value > 0xFFFFFFFFull)
                value = 0xFFFFFFFFull;
            ++p;
        }
        m_parentWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
    }
    return mode;
}

// Fills m_monitors from the display devices, up to MaxMonitors. A device that is not on the
// desktop still takes an entry, but with an empty rectangle and a null monitor, by which
// CreateSaverWindows knows to skip it.
void CD3DScreensaver::EnumMonitors()
{
    m_monitorCount = 0;
    DISPLAY_DEVICEW device;
    for (DWORD i = 0; m_monitorCount < MaxMonitors; ++i) {
        device = {};
        device.cb = sizeof device;
        if (!m_system->DisplayDevice(nullptr, i, &device))
            break;
        // Skipped devices use up a device number but no entry: if device 1 is a mirroring driver,
        // device 2 lands in m_monitors[1].
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)
            continue;
        MonitorInfo& info = m_monitors[m_monitorCount++];
        info = {};
        info.adapterIndex = -1;
        // wcsncpy adds no terminator when it cuts a string, so the entry must have been zeroed
        // before.
        wcsncpy(info.adapterName, device.DeviceString, 127);
        DISPLAY_DEVICEW monitor = {};
        monitor.cb = sizeof monitor;
        // Given an adapter's name, the same query describes the monitor attached to it; on failure
        // the name stays empty.
        if (m_system->DisplayDevice(device.DeviceName, 0, &monitor))
            wcsncpy(info.monitorName, monitor.DeviceString, 127);
        if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
            DEVMODEW mode = {};
            mode.dmSize = sizeof mode;
            if (m_system->DisplaySettings(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) {
                if (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) {
                    info.rect.left = 0;
                    info.rect.top = 0;
                } else {
                    info.rect.left = mode.dmPosition.x;
                    info.rect.top = mode.dmPosition.y;
                }
                // Position plus size, in desktop coordinates: a display at x 1920 that is 1280
                // wide spans 1920 to 3200. Displays left of or above the primary one have negative
                // positions.
                info.rect.right = info.rect.left + static_cast<LONG>(mode.dmPelsWidth);
                info.rect.bottom = info.rect.top + static_cast<LONG>(mode.dmPelsHeight);
                info.monitor = m_system->MonitorOfRect(info.rect);
            }
        }
    }
}

// Creates the windows that m_mode calls for: a child filling the preview parent, one topmost popup
// per monitor, or a captioned test window. It needs m_mode, m_parentWindow and m_instance set, and
// for full screen the table from EnumMonitors. On success m_saverWindow is not null.
HRESULT CD3DScreensaver::CreateSaverWindows()
{
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SaverWindowProc;
    wc.hInstance = m_instance;
    wc.hIcon = LoadIconW(m_instance, MAKEINTRESOURCEW(1));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    // A class left from an earlier call is as good as a new one, so that error is let through.
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return E_FAIL;

    if (m_mode == ModePreview) {
        RECT parent = {};
        if (!m_parentWindow || !GetClientRect(m_parentWindow, &parent))
            return E_FAIL;
        m_saverWindow = CreateWindowExW(0, kWindowClass, m_title, WS_CHILD | WS_VISIBLE, parent.left, parent.top,
                                        parent.right - parent.left, parent.bottom - parent.top, m_parentWindow,
                                        nullptr, m_instance, this);
        // Preview and test use entry 0 for their only window, whatever EnumMonitors found there.
        m_monitors[0].window = m_saverWindow;
    } else if (m_mode == ModeFull) {
        for (int i = 0; i < m_monitorCount; ++i) {
            MonitorInfo& info = m_monitors[i];
            if (!info.monitor)
                continue;
            const RECT& r = info.rect;
            // m_saverWindow is still null for the first popup and owns the later ones, so Windows
            // destroys them along with it.
            info.window = CreateWindowExW(WS_EX_TOPMOST, kWindowClass, m_title, WS_POPUP | WS_VISIBLE, r.left,
                                          r.top, r.right - r.left, r.bottom - r.top, m_saverWindow, nullptr,
                                          m_instance, this);
            if (!info.window)
                return E_FAIL;
            if (!m_saverWindow)
                m_saverWindow = info.window;
        }
    } else if (m_mode == ModeTest) {
        const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
        RECT r = {50, 50, 650, 450};
        // The rectangle describes a client area of 600 by 400; this grows it by the borders and
        // caption.
        AdjustWindowRect(&r, style, FALSE);
        m_saverWindow = CreateWindowExW(0, kWindowClass, m_title, style, r.left, r.top, r.right - r.left,
                                        r.bottom - r.top, nullptr, nullptr, m_instance, this);
        m_monitors[0].window = m_saverWindow;
    }
    if (!m_saverWindow)
        return E_FAIL;
    GetClientRect(m_saverWindow, &m_saverRect);
    m_unitRect = m_saverRect;
    return S_OK;
}

// Only records the failure; the caller decides whether to go on. A later call replaces the code,
// so a missing Direct3D overrides an earlier window failure.
void CD3DScreensaver::EnterErrorMode(HRESULT code)
{
    m_errorFlag = true;
    m_resultCode = code;
}

// Brings the saver to the point where RunMode can take over. Failures are kept through
// EnterErrorMode while the return value stays S_OK, so a caller must look at the error state and
// not at the result. The order matters: the command line selects the mode, and the mode and the
// monitor table decide which windows are made.
HRESULT CD3DScreensaver::Setup(HINSTANCE instance)
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    m_instance = instance;
    m_mode = ParseCommandLine(m_system->CommandLine());
    m_antialiasing = static_cast<int>(CachedAntialiasing());
    EnumMonitors();

    if (m_mode == ModePreview || m_mode == ModeFull || m_mode == ModeTest) {
        HRESULT hr = CreateSaverWindows();
        if (FAILED(hr))
            EnterErrorMode(hr);
    }

    // The preview waits for its timer before anything renders; without a window there is nothing to wait for.
    if (m_mode == ModePreview && m_saverWindow) {
        m_previewWaiting = 1;
        PostMessageW(m_saverWindow, WM_USER, 0, 0);
        MSG msg;
        // The loop itself never clears the flag; it ends normally once handling a dispatched
        // message has done so.
        while (m_previewWaiting) {
            BOOL got = m_system->WaitForMessage(m_saverWindow, &msg);
            if (got == 0) {
                // The wait has consumed the quit message, so it is posted again for a later
                // message loop to see.
                PostQuitMessage(0);
                break;
            }
            if (got == -1)
                break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        m_previewWaiting = 0;
    }

    m_d3d = m_system->CreateDirect3D();
    if (!m_d3d) {
        EnterErrorMode(D3DAPPERR_NODIRECT3D);
        return S_OK;
    }

    HRESULT hr = AddSoftwareDevice();
    if (SUCCEEDED(hr))
        hr = BuildDeviceList();
    if (FAILED(hr)) {
        EnterErrorMode(hr);
        return S_OK;
    }

    bool usable = false;
    // One adapter that can be used in either way, hardware or software, is enough to go on.
    for (int i = 0; i < m_adapterCount; ++i)
        if (m_adapters[i]->hardwareUsable || m_adapters[i]->softwareUsable)
            usable = true;
    if (usable) {
        LoadSettings();
        // The preview and the settings get no music graph here.
        if (m_mode == ModeFull || m_mode == ModeTest)
            CreateMusicGraph(m_saverWindow);
    } else {
        EnterErrorMode(D3DAPPERR_NOCOMPATIBLEDEVICES);
    }
    return S_OK;
}

// Runs the mode chosen by Setup, then frees the adapters and Direct3D whichever branch was taken.
// The return is 0 even after an error, which the user sees only as a message box.
INT CD3DScreensaver::RunMode()
{
    switch (m_mode) {
    case ModeSettings:
        // A failure kept by Setup takes the place of the settings dialog.
        if (m_errorFlag)
            ShowErrorBox(m_resultCode);
        else
            ShowSettings();
        break;
    case ModePreview:
    case ModeFull:
    case ModeTest: {
        HRESULT hr = RunSaver();
        if (FAILED(hr))
            ShowErrorBox(hr);
        break;
    }
    case ModePassword:
        ChangePassword();
        break;
    case ModeNone:
        break;
    }
    FreeAdapters();
    ReleaseDirect3D();
    return 0;
}

// Looks the function up at run time, so the program does not depend on the library having this
// export; if the library or the function is absent, nothing happens and nothing is reported.
void CD3DScreensaver::ChangePassword()
{
    HMODULE mpr = LoadLibraryW(L"MPR.DLL");
    if (!mpr)
        return;
    typedef DWORD(WINAPI * ChangeProc)(LPCSTR, HWND, DWORD, LPVOID);
    auto change = reinterpret_cast<ChangeProc>(reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
    if (change)
        change("SCRSAVE", m_parentWindow, 0, nullptr);
    FreeLibrary(mpr);
}

// The array owns its first m_adapterCount entries. Clearing the pointers and the count makes a
// second call harmless.
void CD3DScreensaver::FreeAdapters()
{
    for (int i = 0; i < m_adapterCount; ++i) {
        delete m_adapters[i];
        m_adapters[i] = nullptr;
    }
    m_adapterCount = 0;
}

void CD3DScreensaver::ReleaseDirect3D()
{
    if (m_d3d) {
        m_d3d->Release();
        m_d3d = nullptr;
    }
}

// Hands each message to the current instance, or to Windows' default handling when there is none.
// Exceptions stop here because they must not unwind through the system code that called it. The 1
// returned then does not cancel window creation, which WM_NCCREATE would do with 0 and WM_CREATE
// with -1.
LRESULT CALLBACK CD3DScreensaver::SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (TheScreensaver)
            return TheScreensaver->HandleMessage(window, message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    } catch (...) {
        return 1;
    }
}
