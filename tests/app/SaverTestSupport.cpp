#include "SaverTestSupport.h"

#include "app/Settings.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/document/ResourceCache.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "scene/ProjectLoader.h"
#include "sound/KR_AudioFile.h"
#include "support/MemoryWriteStream.h"
#include "support/TestWindows.h"

#include <cwchar>
#include <stdexcept>
#include <thread>

namespace apptest {

const wchar_t kTestKeyPath[] = L"Software\\VelmoraTests\\Screensaver\\";

// Deletes the parent of kTestKeyPath, so anything else kept under it goes too. A key that does not
// exist is no error here: the result is ignored.
void DeleteTestKey()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VelmoraTests");
}

// ---- FakeSystem

BOOL FakeSystem::DisplayDevice(const wchar_t* device, DWORD index, DISPLAY_DEVICEW* out)
{
    if (realDisplays)
        return SaverSystem::DisplayDevice(device, index, out);
    // As with EnumDisplayDevices, a null device asks for the adapter at an index, and a device
    // name asks for the monitors on that adapter. FALSE past the end of the list is what stops a
    // caller that counts the index up.
    if (!device) {
        if (index >= displays.size())
            return FALSE;
        const Display& d = displays[index];
        // Copies at most 31 of the 32 characters, so the last one stays as the caller set it; the
        // 128-character description below is handled the same way.
        wcsncpy(out->DeviceName, d.name.c_str(), 31);
        wcsncpy(out->DeviceString, d.adapter.c_str(), 127);
        out->StateFlags = d.flags;
        return TRUE;
    }
    for (const Display& d : displays) {
        // Each listed display has exactly one monitor, so an index above 0 finds nothing. The
        // monitor's name is the adapter's name with "\Monitor0" added.
        if (d.name == device && index == 0) {
            wcsncpy(out->DeviceName, (d.name + L"\\Monitor0").c_str(), 31);
            wcsncpy(out->DeviceString, d.monitor.c_str(), 127);
            // The monitor reports itself active and attached whatever the flags of its adapter
            // say; d.flags shows up only in the adapter query above.
            out->StateFlags = DISPLAY_DEVICE_ACTIVE | DISPLAY_DEVICE_ATTACHED;
            return TRUE;
        }
    }
    return FALSE;
}

// For listed displays the mode argument is ignored and only position and size are filled in. A
// rect of {640, 0, 1280, 480} gives position 640,0 and 640 by 480 pixels; the other fields keep
// what the caller put there.
BOOL FakeSystem::DisplaySettings(const wchar_t* device, DWORD mode, DEVMODEW* out)
{
    if (realDisplays)
        return SaverSystem::DisplaySettings(device, mode, out);
    for (const Display& d : displays) {
        if (d.name == device) {
            out->dmPosition.x = d.rect.left;
            out->dmPosition.y = d.rect.top;
            out->dmPelsWidth = static_cast<DWORD>(d.rect.right - d.rect.left);
            out->dmPelsHeight = static_cast<DWORD>(d.rect.bottom - d.rect.top);
            return TRUE;
        }
    }
    return FALSE;
}

HMONITOR FakeSystem::MonitorOfRect(const RECT& rect)
{
    if (realDisplays)
        return SaverSystem::MonitorOfRect(rect);
    // A matching top-left corner is enough, so a rect of another size still finds its display. The
    // first match in list order wins.
    for (const Display& d : displays)
        if (EqualRect(&d.rect, &rect) || (d.rect.left == rect.left && d.rect.top == rect.top))
            return d.handle;
    return nullptr;
}

IDirect3D9* FakeSystem::CreateDirect3D()
{
    // Tested first, so noDirect3D wins even when direct3d is set.
    if (noDirect3D)
        return nullptr;
    if (direct3d) {
        direct3d->AddRef();
        return direct3d;
    }
    return SaverSystem::CreateDirect3D();
}

HRESULT FakeSystem::TestCooperativeLevel(int unit, IDirect3DDevice9* device)
{
    // The hook can only add failures. Any result other than S_OK, such as D3DERR_DEVICELOST, is
    // returned without asking the device; S_OK lets the usual check decide.
    if (cooperativeLevel) {
        HRESULT hr = cooperativeLevel(unit, device);
        if (hr != S_OK)
            return hr;
    }
    return SaverSystem::TestCooperativeLevel(unit, device);
}

BOOL FakeSystem::TakeMessage(MSG* message)
{
    const BOOL taken = SaverSystem::TakeMessage(message);
    if (taken)
        ++messagesTaken;
    else
        ++emptyQueues;
    return taken;
}

BOOL FakeSystem::WaitForMessage(HWND window, MSG* message)
{
    const BOOL got = SaverSystem::WaitForMessage(window, message);
    // Logged after the wait, because only then does the message hold what ended it, and logged
    // even when the wait returned FALSE. Unlike the atomic counters, this vector has no
    // protection, so read it from another thread only once the loop has ended.
    waits.push_back({Wait::Message, window, 0, 0, *message});
    return got;
}

UINT_PTR FakeSystem::StartTimer(HWND window, UINT_PTR id, UINT milliseconds)
{
    // Logged before the call with the values asked for, so the entry exists whether or not the
    // timer starts.
    waits.push_back({Wait::Timer, window, id, milliseconds, {}});
    return SaverSystem::StartTimer(window, id, milliseconds);
}

// ---- FakeDirect3D

D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format)
{
    D3DDISPLAYMODE m = {};
    m.Width = width;
    m.Height = height;
    // One fixed rate for every record, so test modes differ only in size and format.
    m.RefreshRate = 60;
    m.Format = format;
    return m;
}

// The real object and the hidden window exist even when adapters are faked later: device creation
// and several queries go through them.
FakeDirect3D::FakeDirect3D()
{
    real_ = Direct3DCreate9(D3D_SDK_VERSION);
    deviceWindow_ = testsupport::HiddenWindow(64, 64);
}

FakeDirect3D::~FakeDirect3D()
{
    if (real_)
        real_->Release();
    if (deviceWindow_)
        DestroyWindow(deviceWindow_);
}

// Refuses every interface, IUnknown included, and clears the result as COM asks of a failing
// query.
HRESULT FakeDirect3D::QueryInterface(REFIID, void** object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FakeDirect3D::AddRef()
{
    return static_cast<ULONG>(++references);
}

// Only counts. The object belongs to the test that declared it, so reaching zero deletes nothing,
// and a test can compare the counters after the saver is gone.
ULONG FakeDirect3D::Release()
{
    ++releases;
    return static_cast<ULONG>(--references);
}

HRESULT FakeDirect3D::RegisterSoftwareDevice(void*)
{
    return D3DERR_NOTAVAILABLE;
}

UINT FakeDirect3D::GetAdapterCount()
{
    // Whether adapters are faked is decided anew on each call, so a test may fill the list after
    // construction, as long as it does so before the saver enumerates.
    return Faked() ? static_cast<UINT>(adapters.size()) : real_->GetAdapterCount();
}

HRESULT FakeDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id)
{
    // A faked index beyond the list makes at() throw std::out_of_range instead of returning a
    // Direct3D error, here and in the other adapter queries.
    if (!Faked())
        return real_->GetAdapterIdentifier(adapter, flags, id);
    *id = adapters.at(adapter).identifier;
    return S_OK;
}

UINT FakeDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    // The format is not looked at, so a caller that asks for several formats is given the full
    // list for each of them.
    return Faked() ? static_cast<UINT>(adapters.at(adapter).modes.size()) : real_->GetAdapterModeCount(adapter, format);
}

HRESULT FakeDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out)
{
    if (!Faked())
        return real_->EnumAdapterModes(adapter, format, mode, out);
    const auto& modes = adapters.at(adapter).modes;
    if (mode >= modes.size())
        return D3DERR_INVALIDCALL;
    *out = modes[mode];
    return S_OK;
}

HRESULT FakeDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    if (!Faked())
        return real_->GetAdapterDisplayMode(adapter, mode);
    *mode = adapters.at(adapter).desktop;
    return S_OK;
}

HRESULT FakeDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                                      BOOL windowed)
{
    // The checks share one order: a test's hook decides first, then faked adapters accept
    // everything, and otherwise the real Direct3D answers.
    if (checkDeviceType)
        return checkDeviceType(adapter, type, adapterFormat, backBuffer, windowed);
    return Faked() ? S_OK : real_->CheckDeviceType(adapter, type, adapterFormat, backBuffer, windowed);
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                        D3DRESOURCETYPE resource, D3DFORMAT format)
{
    if (checkDeviceFormat)
        return checkDeviceFormat(adapter, type, adapterFormat, usage, resource, format);
    return Faked() ? S_OK : real_->CheckDeviceFormat(adapter, type, adapterFormat, usage, resource, format);
}

HRESULT FakeDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                                 D3DMULTISAMPLE_TYPE samples, DWORD* levels)
{
    if (checkMultiSample)
        return checkMultiSample(adapter, type, format, windowed, samples, levels);
    // Faked adapters get no blanket yes here, as the quality levels need a genuine answer. The
    // question goes to real adapter 0, because a faked index may not exist on the machine and
    // devices for faked adapters are created on adapter 0 as well.
    return real_->CheckDeviceMultiSampleType(Faked() ? 0 : adapter, type, format, windowed, samples, levels);
}

HRESULT FakeDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                             D3DFORMAT targetFormat, D3DFORMAT depthFormat)
{
    if (checkDepthStencilMatch)
        return checkDepthStencilMatch(adapter, type, adapterFormat, targetFormat, depthFormat);
    return Faked() ? S_OK : real_->CheckDepthStencilMatch(adapter, type, adapterFormat, targetFormat, depthFormat);
}

HRESULT FakeDirect3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target)
{
    return real_->CheckDeviceFormatConversion(Faked() ? 0 : adapter, type, source, target);
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* out)
{
    if (caps)
        return caps(adapter, type, out);
    HRESULT hr = real_->GetDeviceCaps(Faked() ? 0 : adapter, type, out);
    // The values come from real adapter 0, so ordinal and type are rewritten to look like those of
    // the adapter that was asked about.
    if (SUCCEEDED(hr) && Faked()) {
        out->AdapterOrdinal = adapter;
        out->DeviceType = type;
    }
    return hr;
}

HMONITOR FakeDirect3D::GetAdapterMonitor(UINT adapter)
{
    return Faked() ? adapters.at(adapter).monitor : real_->GetAdapterMonitor(adapter);
}

HRESULT FakeDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                                   D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** device)
{
    // Copies the parameters before anything can change them, so the log shows what the saver asked
    // for. The hook sees S_OK in the result field.
    CreateCall call = {adapter, type, focus, behaviour, *pp, S_OK};
    call.result = createDevice ? createDevice(call) : S_OK;
    if (SUCCEEDED(call.result)) {
        // The request is passed on unchanged only with real adapters and no hook. Otherwise a
        // full-screen 1024 by 768 request for adapter 1, for example, yields a 64 by 64 windowed
        // device on real adapter 0, and the caller's own parameters are left untouched.
        if (!Faked() && !createDevice) {
            call.result = real_->CreateDevice(adapter, type, focus, behaviour, pp, device);
        } else {
            D3DPRESENT_PARAMETERS small = {};
            small.Windowed = TRUE;
            small.SwapEffect = D3DSWAPEFFECT_DISCARD;
            small.BackBufferWidth = 64;
            small.BackBufferHeight = 64;
            small.BackBufferFormat = D3DFMT_X8R8G8B8;
            small.hDeviceWindow = deviceWindow_;
            call.result = real_->CreateDevice(0, D3DDEVTYPE_HAL, deviceWindow_, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                              &small, device);
        }
    }
    // Covers a refusal by the hook too, where no creation call ran that could have cleared the
    // pointer.
    if (FAILED(call.result))
        *device = nullptr;
    // Refused and failed attempts are logged as well, so a test can follow the saver through its
    // fallbacks.
    createCalls.push_back(call);
    return call.result;
}

// ---- TestSaver

TestSaver::TestSaver(SaverSystem* system)
{
    SetSystem(system);
    // Clears the key before use, so values left by a run that was cut short cannot reach this
    // test; the cached settings are dropped below for the same reason.
    DeleteTestKey();
    wcscpy(m_keyPath, kTestKeyPath);
    wcscpy(SettingsKeyPath, kTestKeyPath);
    ForgetCachedSettings();
}

TestSaver::~TestSaver()
{
    // Units go before windows, since their devices were created on those windows.
    CleanupUnits();
    DestroyWindows();
    DeleteTestKey();
    ForgetCachedSettings();
    // Leave no quit message behind for the next test.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

std::vector<unsigned char> TestProjectBytes(int slides, const std::vector<TestTrack>& tracks)
{
    testsupport::ArchiveWriter writer;
    writer.Stream().WriteWString(L"Velmora test project");
    writer.Stream().WriteUInt(1);
    KR_SlideShow_Light show;
    for (int i = 0; i < slides; ++i) {
        KR_SafePtr<KR_SlideContainer> slide(new KR_SlideContainer());
        slide->fadeIn.SetValue(0.5f);
        slide->hold.SetValue(2.0f);
        slide->fadeOut.SetValue(0.5f);
        slide->root.SetObject(new KR_2D_Light());
        show.slides.push_back(slide);
    }
    for (const TestTrack& stored : tracks) {
        KR_SafePtr<KR_AudioFile> track(new KR_AudioFile());
        track->name = stored.name;
        track->data.name = stored.name;
        // Without bytes the track keeps only its name, which makes it refer to a file instead of
        // stored sound.
        if (!stored.bytes.empty())
            track->data.SetData(stored.bytes.data(), static_cast<int>(stored.bytes.size()));
        show.playList.push_back(track);
    }
    show.Save(writer.Archive());
    // A store makes its cache the current one while it lives: the published one is put back.
    ResourceCache* const published = ResourceCache::Current();
    {
        KR_DocResManager document;
        document.Save(writer.Archive());
    }
    // The pointer was read before the store was made and is put back after its block has ended;
    // read any later, it would already be the store's own cache.
    ResourceCache::MakeCurrent(published);
    return writer.Bytes();
}

std::unique_ptr<KR_SlideShow_Light> TestSaver::LoadShow(std::unique_ptr<KR_DocResManager>& document)
{
    if (realProject)
        return CZererScreensaver::LoadShow(document);
    const std::vector<unsigned char> bytes = TestProjectBytes(projectSlides, projectTracks);
    std::unique_ptr<KR_SlideShow_Light> show = LoadProjectBytes(bytes.data(), bytes.size(), document);
    // An exception from the hook leaves this method, destroying the show on the way, while
    // whatever the loader placed in document stays with the caller.
    if (afterProjectRead)
        afterProjectRead();
    return show;
}

void TestSaver::Start()
{
    Setup(GetModuleHandleW(nullptr));
}

void TestSaver::DestroyWindows()
{
    TheScreensaver = nullptr; // the windows go without ending anything
    for (int i = 0; i < MaxMonitors; ++i) {
        // The saver window can also be a monitor's window, as in FakeRig, so it is left for the
        // end and not destroyed twice. Clearing the handles makes a second call, such as the
        // destructor's after a test's own, do nothing.
        if (m_monitors[i].window && IsWindow(m_monitors[i].window) && m_monitors[i].window != m_saverWindow)
            DestroyWindow(m_monitors[i].window);
        m_monitors[i].window = nullptr;
    }
    if (m_saverWindow && IsWindow(m_saverWindow))
        DestroyWindow(m_saverWindow);
    m_saverWindow = nullptr;
}

HRESULT TestSaver::AcceptDevice(const D3DCAPS9* caps, DWORD behaviour, D3DFORMAT format)
{
    return accept ? accept(caps, behaviour, format) : CZererScreensaver::AcceptDevice(caps, behaviour, format);
}

// Unlike the other device operations, this one does not call the application: it returns the
// result the test chose.
HRESULT TestSaver::CreateDeviceResources()
{
    if (recordCalls)
        calls.push_back("create");
    return createResult;
}

HRESULT TestSaver::ResetDeviceResources()
{
    if (recordCalls)
        calls.push_back("reset");
    return CZererScreensaver::ResetDeviceResources();
}

HRESULT TestSaver::Draw()
{
    if (recordCalls)
        calls.push_back("draw");
    if (!drawColour)
        return CZererScreensaver::Draw();
    // Without a device, or when the scene cannot begin, nothing is drawn and the call still
    // reports success.
    if (m_device && SUCCEEDED(m_device->BeginScene())) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        m_device->EndScene();
    }
    return S_OK;
}

LRESULT TestSaver::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Throws before the application sees the message. Zero means no throw, so WM_NULL, whose value
    // is 0, cannot be chosen.
    if (throwOn && message == throwOn)
        throw std::runtime_error("test");
    return CZererScreensaver::HandleMessage(window, message, wParam, lParam);
}

HRESULT TestSaver::ReleaseDeviceResources()
{
    if (recordCalls)
        calls.push_back("release");
    return CZererScreensaver::ReleaseDeviceResources();
}

HRESULT TestSaver::DestroyDeviceResources()
{
    if (recordCalls)
        calls.push_back("destroy");
    return CZererScreensaver::DestroyDeviceResources();
}

// ---- FakeRig

const GUID kAdapterGuid = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// Made-up handles that are distinct and not null even for 0: FakeMonitor(1) is 0x2001. They must
// not be passed to the real system as monitors.
HMONITOR FakeMonitor(int n)
{
    return reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(0x2000 + n));
}

FakeDirect3D::Adapter FakeAdapter(int n, std::vector<D3DDISPLAYMODE> modes, D3DDISPLAYMODE desktop)
{
    FakeDirect3D::Adapter a = {};
    a.identifier.DeviceIdentifier = kAdapterGuid;
    // Gives each adapter its own identifier: n = 2 turns 0x12345678 into 0x1234567A.
    a.identifier.DeviceIdentifier.Data1 += static_cast<unsigned long>(n);
    a.desktop = desktop;
    a.monitor = FakeMonitor(n);
    a.modes = std::move(modes);
    return a;
}

// Needs monitors to be no more than MaxMonitors, as the loop writes straight into the saver's
// array.
FakeRig::FakeRig(int monitors, SaverMode mode)
{
    saver.m_mode = mode;
    saver.m_instance = GetModuleHandleW(nullptr);
    saver.m_monitorCount = monitors;
    for (int i = 0; i < monitors; ++i) {
        MonitorInfo& m = saver.m_monitors[i];
        m = {};
        m.monitor = FakeMonitor(i);
        // Places the monitors side by side: monitor 1 covers {640, 0, 1280, 480}.
        m.rect = {640 * i, 0, 640 * (i + 1), 480};
        m.adapterIndex = -1;
        m.window = testsupport::HiddenWindow(64, 64);
        windows.push_back(m.window);
    }
    saver.m_saverWindow = windows.empty() ? nullptr : windows[0];
    saver.m_d3d = &d3d;
    // Counts the reference that the saver now holds, which the assignment of the bare pointer does
    // not do.
    d3d.AddRef();
}

FakeRig::~FakeRig()
{
    saver.CleanupUnits();
    // The rig destroys these windows itself. The saver's own destructor runs after this body, so
    // it must find no handles left.
    for (int i = 0; i < MaxMonitors; ++i)
        saver.m_monitors[i].window = nullptr;
    saver.m_saverWindow = nullptr;
    for (HWND w : windows)
        DestroyWindow(w);
}

// ---- WindowedUnits

WindowedUnits::WindowedUnits(std::initializer_list<SIZE> sizes)
{
    saver.m_mode = ModeTest;
    saver.m_windowed = 1;
    saver.m_instance = GetModuleHandleW(nullptr);
    saver.m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    saver.m_adapters[0] = new AdapterInfo();
    saver.m_adapterCount = 1;
    int i = 0;
    for (const SIZE& size : sizes) {
        // Popup windows have no frame, so the client area is the full size asked for. They start
        // at x = 100, 400, 700 and so on, which means that a window wider than 300 is partly
        // covered by a later one. Topmost and visible, they can be read back with ScreenPixel.
        HWND window = testsupport::TestWindow({.width = size.cx,
                                               .height = size.cy,
                                               .style = WS_POPUP | WS_VISIBLE,
                                               .exStyle = WS_EX_TOPMOST,
                                               .x = 100 + 300 * i,
                                               .y = 600});
        windows.push_back(window);
        UnitDevice& u = saver.m_units[i];
        u = {};
        u.type = D3DDEVTYPE_HAL;
        u.behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        // Back buffer width and height stay 0, which for a windowed device means the size of the
        // window's client area.
        u.presentParams.Windowed = TRUE;
        u.presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
        u.presentParams.BackBufferCount = 1;
        u.presentParams.SwapEffect = D3DSWAPEFFECT_COPY;
        u.presentParams.hDeviceWindow = window;
        saver.m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, windows[0], u.behaviour, &u.presentParams, &u.device);
        // Marks the unit's resources as already made and restored, although no device-resource
        // method has run.
        u.created = u.restored = true;
        ++i;
    }
    saver.m_saverWindow = windows.empty() ? nullptr : windows[0];
    saver.m_unitCount = i;
    PumpMessagesFor(50);
}

WindowedUnits::~WindowedUnits()
{
    saver.CleanupUnits();
    saver.m_saverWindow = nullptr;
    for (HWND w : windows)
        DestroyWindow(w);
}

void WindowedUnits::Pass(uint32_t colour)
{
    saver.drawColour = true;
    // Adds full alpha: 0x00FF0000 becomes 0xFFFF0000. The colour drawing stays switched on after
    // the pass.
    saver.colour = 0xFF000000 | colour;
    saver.RenderPass();
    PumpMessagesFor(30);
}

// ---- helpers

void WhileRunning(const std::function<void()>& modal, const std::function<void()>& body)
{
    // The modal call stays on the calling thread, which owns the saver's windows. The join means
    // that body must finish by itself after modal returns, and neither function may let an
    // exception out.
    std::thread helper(body);
    modal();
    helper.join();
}

std::vector<HWND> ProcessWindows(const wchar_t* className)
{
    struct Search {
        const wchar_t* cls;
        std::vector<HWND> found;
    } search = {className, {}};
    EnumWindows(
        [](HWND w, LPARAM p) WINAPI -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 64);
            // EnumWindows covers the whole desktop, so windows of other processes are left out.
            // The class name must match exactly, case included, and names are cut at 63
            // characters.
            if (pid == GetCurrentProcessId() && wcscmp(cls, s->cls) == 0)
                s->found.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

uint32_t ScreenPixel(int x, int y)
{
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    // A COLORREF keeps red in its lowest byte, so the channels are swapped: pure red goes from
    // 0x000000FF to 0x00FF0000. A point outside the screen gives CLR_INVALID, which comes out here
    // as white.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

} // namespace apptest
