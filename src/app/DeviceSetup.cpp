// Adapters, display modes and device types, and the devices of the render units.
#include "app/D3DScreensaver.h"

#include "app/ResultCodes.h"
#include "app/Settings.h"

#include <algorithm>
#include <new>

namespace {

bool Is32Bit(D3DFORMAT f)
{
    return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8;
}

bool Is16Bit(D3DFORMAT f)
{
    return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4 ||
           f == D3DFMT_X4R4G4B4;
}

// Any format outside Is32Bit counts as 16, including one that Is16Bit does not list, so this is a
// ranking for comparing modes and not a true bit depth.
int ColourBits(D3DFORMAT f)
{
    return Is32Bit(f) ? 32 : 16;
}

// Widening before the multiplication keeps the product from wrapping at 32 bits, whatever sizes a
// driver reports.
unsigned long long Pixels(const ModeInfo& m)
{
    return static_cast<unsigned long long>(m.width) * m.height;
}

// Strict ordering for std::sort: width, then height, both rising, then the numeric format value
// falling. The last step of ChooseFullscreenMode walks the sorted list, so changing the order can
// change which mode it ends on.
bool ModeBefore(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    if (a.Width != b.Width)
        return a.Width < b.Width;
    if (a.Height != b.Height)
        return a.Height < b.Height;
    return a.Format > b.Format;
}

const wchar_t* DeviceTypeName(D3DDEVTYPE type)
{
    switch (type) {
    case D3DDEVTYPE_HAL: return L"HAL";
    case D3DDEVTYPE_SW: return L"SW";
    default: return L"REF";
    }
}

// The first record of a type, or null.
const DeviceInfo* FindDevice(const AdapterInfo& adapter, D3DDEVTYPE type)
{
    for (int i = 0; i < adapter.deviceCount; ++i)
        if (adapter.devices[i].type == type)
            return &adapter.devices[i];
    return nullptr;
}

} // namespace

// Tries vertex processing from most to least hardware work and keeps the first combination that
// AcceptDevice answers with exactly S_OK. Another success code such as S_FALSE counts as a
// refusal. When everything is refused, `behaviour` is left as the caller set it.
HRESULT CD3DScreensaver::ChooseBehaviour(const D3DCAPS9& caps, D3DFORMAT format, DWORD& behaviour)
{
    const DWORD hardware[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING};
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        for (DWORD b : hardware) {
            // A pure device may be requested only where the caps report it; the other two hardware
            // choices remain open without it.
            if ((b & D3DCREATE_PUREDEVICE) && !(caps.DevCaps & D3DDEVCAPS_PUREDEVICE))
                continue;
            if (AcceptDevice(&caps, b, format) == S_OK) {
                behaviour = b;
                return S_OK;
            }
        }
    }
    // Reached both by devices without hardware transform and lighting and by those whose hardware
    // choices were all refused.
    if (AcceptDevice(&caps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, format) == S_OK) {
        behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        return S_OK;
    }
    return E_FAIL;
}

// Returns the first candidate that meets m_minDepthBits and m_minStencilBits and that the device
// can pair with a render target of `adapterFormat`. List order decides, not depth: with minimums
// of 16 and 0, D16 is asked for first. With 16 and 4, D16 and D24X8 fall out for lack of stencil,
// D15S1 for its 15 bits, and D24S8 is the first one checked.
D3DFORMAT CD3DScreensaver::FindDepthFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat)
{
    struct Candidate {
        D3DFORMAT format;
        UINT depth;
        UINT stencil;
        bool needsNoStencil;
    };
    const Candidate candidates[] = {
        {D3DFMT_D16, 16, 0, true},     {D3DFMT_D15S1, 15, 1, false},  {D3DFMT_D24X8, 24, 0, true},
        {D3DFMT_D24S8, 24, 8, false},  {D3DFMT_D24X4S4, 24, 4, false}, {D3DFMT_D32, 32, 0, true},
    };
    for (const Candidate& c : candidates) {
        if (m_minDepthBits > c.depth)
            continue;
        // Formats without stencil pass only when no stencil is required; the others need at least
        // the required number of bits.
        if (c.needsNoStencil ? m_minStencilBits != 0 : m_minStencilBits > c.stencil)
            continue;
        // Two separate questions: whether the format exists as a depth surface at all, and whether
        // it works together with this colour format. CreateWindowedDevice passes its back buffer
        // candidate here as the adapter format.
        if (SUCCEEDED(m_d3d->CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                                c.format)) &&
            SUCCEEDED(m_d3d->CheckDepthStencilMatch(adapter, type, adapterFormat, adapterFormat, c.format)))
            return c.format;
    }
    return D3DFMT_UNKNOWN;
}

// Builds one record per adapter from the monitor list, which must be filled beforehand. Records
// are appended, while the rest of the code uses the same number as index into m_adapters and as
// Direct3D adapter ordinal, so m_adapterCount has to be 0 on entry. If an allocation fails, the
// records made so far stay in m_adapters.
HRESULT CD3DScreensaver::BuildDeviceList()
{
    const UINT count = std::min<UINT>(m_d3d->GetAdapterCount(), MaxAdapters);
    for (UINT a = 0; a < count; ++a) {
        // The parentheses zero the whole record; the device count, the flags and the saved mode
        // rely on starting at 0.
        AdapterInfo* adapter = new (std::nothrow) AdapterInfo();
        if (!adapter)
            return E_OUTOFMEMORY;
        m_adapters[m_adapterCount++] = adapter;
        m_d3d->GetAdapterIdentifier(a, 0, &adapter->identifier);
        m_d3d->GetAdapterDisplayMode(a, &adapter->desktopMode);
        // -1 stays when no known monitor belongs to the adapter. The link is made in both
        // directions, because device setup walks monitors to find adapters and units carry the
        // monitor index back.
        adapter->monitorIndex = -1;
        HMONITOR monitor = m_d3d->GetAdapterMonitor(a);
        for (int m = 0; m < m_monitorCount; ++m) {
            if (monitor && m_monitors[m].monitor == monitor) {
                adapter->monitorIndex = m;
                m_monitors[m].adapterIndex = static_cast<int>(a);
                break;
            }
        }

        // The distinct modes of at least 640 x 400, and the formats they come in.
        D3DDISPLAYMODE modes[MaxCollectedModes];
        int modeCount = 0;
        D3DFORMAT formats[MaxFormats];
        int formatCount = 0;
        // The desktop format must stay at index 0, since usable[0] later decides whether the
        // device can run in a window.
        formats[formatCount++] = adapter->desktopMode.Format;
        const UINT available = m_d3d->GetAdapterModeCount(a, D3DFMT_X8R8G8B8);
        for (UINT i = 0; i < available && modeCount < MaxCollectedModes; ++i) {
            D3DDISPLAYMODE mode = {};
            if (FAILED(m_d3d->EnumAdapterModes(a, D3DFMT_X8R8G8B8, i, &mode)))
                continue;
            if (mode.Width < 640 || mode.Height < 400)
                continue;
            // The refresh rate is left out of the comparison, so 1024 x 768 at 60 Hz and at 75 Hz
            // become one entry. The full-screen parameters ask for rate 0, which lets Direct3D
            // choose.
            bool known = false;
            for (int k = 0; k < modeCount && !known; ++k)
                known = modes[k].Width == mode.Width && modes[k].Height == mode.Height &&
                        modes[k].Format == mode.Format;
            if (known)
                continue;
            mode.RefreshRate = 0;
            modes[modeCount++] = mode;
            bool formatKnown = std::find(formats, formats + formatCount, mode.Format) != formats + formatCount;
            if (!formatKnown && formatCount < MaxFormats)
                formats[formatCount++] = mode.Format;
        }
        std::sort(modes, modes + modeCount, ModeBefore);

        D3DDEVTYPE types[MaxDeviceTypes] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
        const int typeCount = m_allowRef ? 3 : 2;
        for (int t = 0; t < typeCount; ++t) {
            // The slot is claimed only when deviceCount is raised at the end of the pass. A type
            // that fails or has no modes leaves its slot to be cleared and reused by the next
            // type, so the accepted records stay contiguous in HAL, SW, REF order.
            DeviceInfo& device = adapter->devices[adapter->deviceCount];
            device = {};
            device.type = types[t];
            device.name = DeviceTypeName(types[t]);
            if (FAILED(m_d3d->GetDeviceCaps(a, device.type, &device.caps)))
                continue;

            bool usable[MaxFormats] = {};
            DWORD behaviours[MaxFormats] = {};
            D3DFORMAT depths[MaxFormats] = {};
            for (int f = 0; f < formatCount; ++f) {
                // Asks about full-screen use with the same format for display and back buffer.
                // Passing this marks the type as existing; it becomes usable only if at least one
                // mode survives the checks below.
                if (FAILED(m_d3d->CheckDeviceType(a, device.type, formats[f], formats[f], FALSE)))
                    continue;
                if (device.type == D3DDEVTYPE_HAL)
                    adapter->hardwareExists = 1;
                else if (device.type == D3DDEVTYPE_SW)
                    adapter->softwareExists = 1;
                DWORD behaviour = 0;
                if (FAILED(ChooseBehaviour(device.caps, formats[f], behaviour)))
                    continue;
                if (m_multithreaded)
                    behaviour |= D3DCREATE_MULTITHREADED;
                D3DFORMAT depth = D3DFMT_UNKNOWN;
                if (m_useDepthBuffer) {
                    depth = FindDepthFormat(a, device.type, formats[f]);
                    // With a depth buffer required, a colour format that has no matching depth
                    // format is dropped, and its modes with it.
                    if (depth == D3DFMT_UNKNOWN)
                        continue;
                }
                usable[f] = true;
                behaviours[f] = behaviour;
                depths[f] = depth;
            }
            // Each mode takes over the behaviour and depth format worked out for its colour
            // format. The formats are distinct, so at most one matches; a mode whose format is not
            // usable gets no entry.
            for (int m = 0; m < modeCount && device.modeCount < MaxDeviceModes; ++m) {
                for (int f = 0; f < formatCount; ++f) {
                    if (!usable[f] || formats[f] != modes[m].Format)
                        continue;
                    ModeInfo& info = device.modes[device.modeCount++];
                    info.width = modes[m].Width;
                    info.height = modes[m].Height;
                    info.format = modes[m].Format;
                    info.behaviour = behaviours[f];
                    info.depthFormat = depths[f];
                    break;
                }
            }
            device.canRunWindowed = usable[0] ? 1 : 0;
            // A type without any full-screen mode is not recorded, even if the desktop format
            // itself passed.
            if (device.modeCount > 0) {
                if (device.type == D3DDEVTYPE_HAL)
                    adapter->hardwareUsable = 1;
                else if (device.type == D3DDEVTYPE_SW)
                    adapter->softwareUsable = 1;
                ++adapter->deviceCount;
            }
        }
    }
    return S_OK;
}

// Walks the monitors in order and returns the first adapter with usable hardware. Failing that,
// the last one with usable software wins: if monitors 0 and 1 both have only software, the adapter
// of monitor 1 is returned. The reference device does not count, and -1 means neither kind was
// found.
int CD3DScreensaver::FindBestAdapter()
{
    int software = -1;
    for (int m = 0; m < m_monitorCount; ++m) {
        int a = m_monitors[m].adapterIndex;
        if (a < 0 || a >= m_adapterCount)
            continue;
        if (m_adapters[a]->hardwareUsable)
            return a;
        if (m_adapters[a]->softwareUsable)
            software = a;
    }
    return software;
}

// A saved mode wins if the device still offers exactly that size and format; a savedWidth of 0
// means none is saved. Otherwise a software device gets a low mode, other types the desktop size,
// and the last loop is for when those rules find nothing. An empty mode list gives -1.
int CD3DScreensaver::ChooseFullscreenMode(const AdapterInfo& adapter, const DeviceInfo& device)
{
    const ModeInfo* modes = device.modes;
    const int count = device.modeCount;
    if (adapter.savedWidth != 0) {
        for (int i = 0; i < count; ++i)
            if (modes[i].width == adapter.savedWidth && modes[i].height == adapter.savedHeight &&
                modes[i].format == adapter.savedFormat)
                return i;
    }
    int chosen = -1;
    // Looks for the smallest height, passing over 400 lines: from 640 x 400, 640 x 480 and 800 x
    // 600 it picks 640 x 480. On equal height a later mode takes over unless it is 16-bit.
    if (device.type == D3DDEVTYPE_SW) {
        for (int i = 0; i < count; ++i) {
            if (modes[i].height == 400)
                continue;
            if (chosen < 0 || modes[i].height < modes[chosen].height)
                chosen = i;
            else if (modes[i].height == modes[chosen].height && !Is16Bit(modes[chosen].format))
                chosen = i;
        }
    } else {
        // The first mode of desktop size is kept as a reserve while the search goes on for a
        // 32-bit one of the same size.
        for (int i = 0; i < count; ++i) {
            if (modes[i].width != adapter.desktopMode.Width || modes[i].height != adapter.desktopMode.Height)
                continue;
            if (chosen < 0)
                chosen = i;
            if (Is32Bit(modes[i].format)) {
                chosen = i;
                break;
            }
        }
    }
    if (chosen >= 0)
        return chosen;
    // For a software device this is reached when it offers nothing but 400-line modes, for the
    // others when the desktop size is not listed. On the list as sorted by BuildDeviceList it ends
    // on the widest mode, and the tallest of that width.
    for (int i = 0; i < count; ++i) {
        if (chosen < 0 || modes[i].width > modes[chosen].width || modes[i].height > modes[chosen].height ||
            (modes[i].width == modes[chosen].width && modes[i].height == modes[chosen].height &&
             ColourBits(modes[i].format) > ColourBits(modes[chosen].format)))
            chosen = i;
    }
    return chosen;
}

// Gives up colour depth before size: a failed 32-bit mode is first followed by another format of
// the same dimensions. After that only modes with fewer pixels qualify: when 1280 x 1024 fails and
// 1024 x 768 and 800 x 600 remain in the same format, 1024 x 768 is next. `tried` needs an entry
// for each mode of the device.
int CD3DScreensaver::NextLowerMode(const DeviceInfo& device, int failed, const bool* tried)
{
    const ModeInfo& f = device.modes[failed];
    if (Is32Bit(f.format)) {
        for (int i = 0; i < device.modeCount; ++i)
            if (i != failed && !tried[i] && device.modes[i].width == f.width && device.modes[i].height == f.height &&
                device.modes[i].format != f.format)
                return i;
    }
    int candidate = -1;
    for (int i = 0; i < device.modeCount; ++i) {
        const ModeInfo& m = device.modes[i];
        if (i == failed || tried[i] || Pixels(m) >= Pixels(f))
            continue;
        if (candidate < 0 || Pixels(m) > Pixels(device.modes[candidate]) ||
            (!Is32Bit(device.modes[candidate].format) && Is32Bit(m.format)))
            candidate = i;
    }
    return candidate;
}

// Sets the sample type, quality and swap effect together, starting from the plain values so that
// each early return leaves a valid combination. unit.type must already be set, because the checks
// are made for that device type; both creation methods do so first.
void CD3DScreensaver::FillMultisampling(const UnitDevice& unit, D3DFORMAT backBuffer, D3DFORMAT depth,
                                        BOOL windowed, D3DPRESENT_PARAMETERS& pp)
{
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.MultiSampleQuality = 0;
    pp.SwapEffect = m_swapEffect;
    if (m_antialiasing <= 0)
        return;
    // Multisampling only where the device accepts it for the back buffer and the depth buffer.
    DWORD levels = 0;
    // `levels` receives the number of quality levels; quality 0 is valid only if there is at least
    // one.
    if (FAILED(m_d3d->CheckDeviceMultiSampleType(unit.adapter, unit.type, backBuffer, windowed,
                                                 D3DMULTISAMPLE_NONMASKABLE, &levels)) ||
        levels == 0)
        return;
    // The depth buffer has to use the same sample type as the back buffer, so a refusal here turns
    // multisampling off for both.
    if (depth != D3DFMT_UNKNOWN &&
        FAILED(m_d3d->CheckDeviceMultiSampleType(unit.adapter, unit.type, depth, windowed,
                                                 D3DMULTISAMPLE_NONMASKABLE, nullptr)))
        return;
    pp.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    // Direct3D 9 permits multisampling only with the discard swap effect, so m_swapEffect is
    // overridden.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
}

// Stores the adapter's saved mode under the monitor's subkey, together with the adapter
// identifier. The caller must have updated the saved fields first. Without a key path, a monitor
// or an existing key it quietly does nothing, and device creation goes on unaffected.
void CD3DScreensaver::WriteFallbackMode(const AdapterInfo& adapter, int monitorIndex)
{
    if (m_keyPath[0] == 0 || monitorIndex < 0)
        return;
    const RegKey key = OpenSettingsSubkey(HKEY_CURRENT_USER, m_keyPath);
    if (!key)
        return;
    wchar_t name[32];
    ScreenKeyName(monitorIndex, name);
    if (const RegKey screen = OpenSettingsSubkey(key.Get(), name)) {
        WriteSettingDword(screen.Get(), L"Width", adapter.savedWidth);
        WriteSettingDword(screen.Get(), L"Height", adapter.savedHeight);
        WriteSettingDword(screen.Get(), L"Format", static_cast<DWORD>(adapter.savedFormat));
        WriteAdapterId(screen.Get(), adapter.identifier.DeviceIdentifier);
    }
}

// Picks one device type, then works down its modes until one can be created and is accepted. Only
// the first permitted type is used; if its modes run out, the error of the last attempt is
// returned and the next type is not tried. unit.device is set only on success.
HRESULT CD3DScreensaver::CreateFullscreenDevice(UnitDevice& unit)
{
    AdapterInfo& adapter = *m_adapters[unit.adapter];
    if (adapter.deviceCount == 0)
        return E_FAIL;
    int record = -1;
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF}) {
        if ((type == D3DDEVTYPE_HAL && adapter.disableHardware) || (type == D3DDEVTYPE_REF && !m_allowRef))
            continue;
        if (const DeviceInfo* d = FindDevice(adapter, type)) {
            record = static_cast<int>(d - adapter.devices);
            break;
        }
    }
    if (record < 0)
        return D3DAPPERR_NOHARDWAREDEVICE;
    adapter.chosenDevice = record;
    DeviceInfo& device = adapter.devices[record];

    int mode = ChooseFullscreenMode(adapter, device);
    if (mode < 0)
        return E_FAIL;
    bool tried[MaxDeviceModes] = {};
    bool fellBack = false;
    HRESULT hr = E_FAIL;
    unit.type = device.type;
    // Each pass marks its mode before asking for the next, and NextLowerMode skips marked ones, so
    // the loop ends after at most modeCount attempts.
    while (mode >= 0) {
        tried[mode] = true;
        const ModeInfo& m = device.modes[mode];
        D3DPRESENT_PARAMETERS pp = {};
        pp.BackBufferWidth = m.width;
        pp.BackBufferHeight = m.height;
        pp.BackBufferFormat = m.format;
        pp.BackBufferCount = 1;
        FillMultisampling(unit, m.format, m_useDepthBuffer ? m.depthFormat : D3DFMT_UNKNOWN, FALSE, pp);
        // Each adapter presents into its own window, while m_saverWindow is passed to CreateDevice
        // as the focus window common to all units.
        pp.hDeviceWindow = adapter.window;
        pp.Windowed = FALSE;
        pp.EnableAutoDepthStencil = m_useDepthBuffer ? TRUE : FALSE;
        pp.AutoDepthStencilFormat = m_useDepthBuffer ? m.depthFormat : D3DFMT_UNKNOWN;
        pp.Flags = 0;
        pp.FullScreen_RefreshRateInHz = 0;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        unit.behaviour = m.behaviour;
        // CreateDevice gets the unit's copy because Direct3D writes the values it actually used
        // back into the structure, and the unit keeps them.
        unit.presentParams = pp;
        IDirect3DDevice9* created = nullptr;
        hr = m_d3d->CreateDevice(unit.adapter, device.type, m_saverWindow, m.behaviour, &unit.presentParams,
                                 &created);
        if (SUCCEEDED(hr)) {
            // The application can still veto a mode that Direct3D accepted; anything but S_OK is a
            // refusal.
            if (AcceptMode(created) == S_OK) {
                unit.device = created;
                device.chosenMode = mode;
                // Only a mode reached by falling back is stored. If 1920 x 1080 fails and 1600 x
                // 900 works, the latter becomes the saved mode, and ChooseFullscreenMode then
                // finds it at once.
                if (fellBack) {
                    adapter.savedWidth = m.width;
                    adapter.savedHeight = m.height;
                    adapter.savedFormat = m.format;
                    WriteFallbackMode(adapter, unit.monitorIndex);
                }
                return S_OK;
            }
            // The refused device has to go before the next attempt, since it holds the adapter in
            // full-screen mode.
            created->Release();
            // CreateDevice left a success code in hr. If this was the last mode, returning it
            // would make SetupDevices count a unit that has no device.
            hr = E_FAIL;
        }
        mode = NextLowerMode(device, mode, tried);
        fellBack = true;
    }
    return hr;
}

// Takes the first permitted type whose record can run windowed, then the first back buffer format
// that passes all checks. Unlike the full-screen path it makes a single creation attempt and
// returns that result directly.
HRESULT CD3DScreensaver::CreateWindowedDevice(UnitDevice& unit)
{
    AdapterInfo& adapter = *m_adapters[unit.adapter];
    int record = -1;
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF}) {
        if ((type == D3DDEVTYPE_HAL && adapter.disableHardware) || (type == D3DDEVTYPE_REF && !m_allowRef))
            continue;
        for (int i = 0; i < adapter.deviceCount && record < 0; ++i)
            if (adapter.devices[i].type == type && adapter.devices[i].canRunWindowed)
                record = i;
        if (record >= 0)
            break;
    }
    if (record < 0)
        return D3DAPPERR_NOHARDWAREDEVICE;
    adapter.chosenDevice = record;
    DeviceInfo& device = adapter.devices[record];
    device.windowed = 1;
    unit.type = device.type;

    const D3DFORMAT desktop = adapter.desktopMode.Format;
    // The desktop format comes first as it needs no conversion on presenting. If it appears again
    // further down, the repeated check does no harm.
    const D3DFORMAT candidates[] = {desktop, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5};
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD behaviour = 0;
    D3DFORMAT depth = D3DFMT_UNKNOWN;
    for (D3DFORMAT candidate : candidates) {
        // Here display and back buffer formats may differ, so the list built for full-screen use
        // cannot answer this; behaviour and depth format are worked out anew for each candidate.
        if (FAILED(m_d3d->CheckDeviceType(unit.adapter, device.type, desktop, candidate, TRUE)))
            continue;
        DWORD b = 0;
        if (FAILED(ChooseBehaviour(device.caps, candidate, b)))
            continue;
        if (m_multithreaded)
            b |= D3DCREATE_MULTITHREADED;
        D3DFORMAT d = D3DFMT_UNKNOWN;
        if (m_useDepthBuffer) {
            d = FindDepthFormat(unit.adapter, device.type, candidate);
            if (d == D3DFMT_UNKNOWN)
                continue;
        }
        format = candidate;
        behaviour = b;
        depth = d;
        break;
    }
    if (format == D3DFMT_UNKNOWN)
        return E_FAIL;

    D3DPRESENT_PARAMETERS pp = {};
    // In windowed mode a size of 0 makes Direct3D take the client area of hDeviceWindow.
    pp.BackBufferWidth = 0;
    pp.BackBufferHeight = 0;
    pp.BackBufferFormat = format;
    pp.BackBufferCount = 1;
    FillMultisampling(unit, format, depth, TRUE, pp);
    pp.hDeviceWindow = adapter.window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = m_useDepthBuffer ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = depth;
    pp.Flags = 0;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    unit.behaviour = behaviour;
    unit.presentParams = pp;
    return m_d3d->CreateDevice(unit.adapter, device.type, m_saverWindow, behaviour, &unit.presentParams,
                               &unit.device);
}

// Creates the units, settles the rectangles, then builds the application's device objects. The
// monitors, their windows and the adapter records must exist beforehand. The return value is S_OK
// in every case; failures are reported through EnterErrorMode.
HRESULT CD3DScreensaver::SetupDevices()
{
    if (m_mode == ModeFull) {
        m_windowed = 0;
        if (m_oneScreenOnly) {
            // All adapters are blacked out first and only the best one is released again. If there
            // is none, all stay black and the loop below creates no unit.
            for (int a = 0; a < m_adapterCount; ++a)
                m_adapters[a]->leaveBlack = 1;
            int best = FindBestAdapter();
            if (best < 0)
                EnterErrorMode(D3DAPPERR_NOCOMPATIBLEDEVICES);
            else
                m_adapters[best]->leaveBlack = 0;
        }
        for (int m = 0; m < m_monitorCount; ++m) {
            int a = m_monitors[m].adapterIndex;
            if (a < 0 || a >= m_adapterCount)
                continue;
            AdapterInfo& adapter = *m_adapters[a];
            // With hardware disabled, no software device and no reference device permitted,
            // nothing could be created here, so the monitor is left black instead of raising an
            // error.
            if (adapter.disableHardware && !adapter.softwareUsable && !m_allowRef)
                adapter.leaveBlack = 1;
            if (adapter.leaveBlack || adapter.deviceCount == 0 || m_unitCount >= MaxUnits)
                continue;
            adapter.window = m_monitors[m].window;
            // The unit is filled in place behind the current end of the list, and the count rises
            // only on success. A failed slot is cleared and reused by the next monitor, so one
            // failure does not stop the remaining ones.
            UnitDevice& unit = m_units[m_unitCount];
            unit = {};
            unit.adapter = static_cast<UINT>(a);
            unit.monitorIndex = m;
            if (SUCCEEDED(CreateFullscreenDevice(unit))) {
                ++m_unitCount;
            } else {
                unit = {};
                EnterErrorMode(D3DAPPERR_CREATEDEVICEFAILED);
            }
        }
    } else {
        m_windowed = 1;
        // Outside full-screen mode the saver rectangle is in client coordinates; in full-screen
        // mode it is replaced below by the union of the monitor rectangles in screen coordinates.
        GetClientRect(m_saverWindow, &m_saverRect);
        int best = FindBestAdapter();
        if (best < 0) {
            EnterErrorMode(D3DAPPERR_CREATEDEVICEFAILED);
        } else {
            m_adapters[best]->window = m_saverWindow;
            if (!m_errorFlag) {
                UnitDevice& unit = m_units[m_unitCount];
                unit = {};
                unit.adapter = static_cast<UINT>(best);
                unit.monitorIndex = m_adapters[best]->monitorIndex;
                if (SUCCEEDED(CreateWindowedDevice(unit))) {
                    ++m_unitCount;
                } else {
                    unit = {};
                    EnterErrorMode(m_mode == ModePreview ? D3DAPPERR_NOPREVIEW : D3DAPPERR_CREATEDEVICEFAILED);
                }
            }
        }
    }

    // Monitor rectangles are read again after device creation, because switching to full-screen
    // modes can change the size and position of screens. The windows are then moved to match.
    RECT all = {};
    for (int m = 0; m < m_monitorCount; ++m) {
        MonitorInfo& info = m_monitors[m];
        MONITORINFO mi = {};
        mi.cbSize = sizeof mi;
        if (info.monitor && GetMonitorInfoW(info.monitor, &mi))
            info.rect = mi.rcMonitor;
        if (m_mode != ModeFull)
            continue;
        if (info.window)
            SetWindowPos(info.window, HWND_TOPMOST, info.rect.left, info.rect.top, info.rect.right - info.rect.left,
                         info.rect.bottom - info.rect.top, SWP_NOACTIVATE);
        // Only monitors with a unit enter the union, and UnionRect ignores the empty starting
        // rectangle. Two units at 0 to 1920 and 1920 to 3840 give a saver 3840 wide.
        for (int u = 0; u < m_unitCount; ++u)
            if (m_units[u].monitorIndex == m)
                UnionRect(&all, &all, &info.rect);
    }
    if (m_mode == ModeFull)
        m_saverRect = all;

    // Each unit is made current first, so that the application's overrides find their device in
    // m_device. The two flags are set one by one after each success and so record how far a unit
    // got when a failure ends the loop.
    if (!m_errorFlag) {
        for (int u = 0; u < m_unitCount; ++u) {
            MakeUnitCurrent(u);
            if (FAILED(CreateDeviceResources())) {
                EnterErrorMode(D3DAPPERR_DEVICEOBJECTS);
                break;
            }
            m_units[u].created = true;
            if (FAILED(ResetDeviceResources())) {
                EnterErrorMode(D3DAPPERR_DEVICEOBJECTS);
                break;
            }
            m_units[u].restored = true;
        }
    }
    m_mouseMoveCount = 0;
    return S_OK;
}

// Points the shared members at one unit; `index` is not checked and must be below m_unitCount.
// Outside full-screen mode m_unitRect keeps its value, and if the back buffer cannot be read, so
// does m_backBufferDesc.
void CD3DScreensaver::MakeUnitCurrent(int index)
{
    UnitDevice& unit = m_units[index];
    m_device = unit.device;
    if (m_mode == ModeFull && unit.monitorIndex >= 0)
        m_unitRect = m_monitors[unit.monitorIndex].rect;
    if (m_device) {
        IDirect3DSurface9* back = nullptr;
        if (SUCCEEDED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
            back->GetDesc(&m_backBufferDesc);
            // GetBackBuffer adds a reference, and a back buffer still referenced would make a
            // later Reset of the device fail.
            back->Release();
        }
    }
    // Called last, so an override sees the device, rectangle and description of the new unit.
    SelectUnit(index);
}

// The order matters: the units' devices are released before the Direct3D object that created them.
void CD3DScreensaver::CleanupUnits()
{
    ReleaseUnits();
    ReleaseDirect3D();
}
