// Adapter records, mode and device choice, the fall-back walk and its registry record, and the real devices.
#include <gtest/gtest.h>

#include "SaverTestSupport.h"
#include "app/ResultCodes.h"
#include "app/Settings.h"
#include "render/RenderGlobals.h"

#include <cwchar>

using namespace apptest;

namespace {

// Builds a device record by hand, so that the mode choice can be tested without an enumeration.
// The rest of the record stays zero, and the caller keeps the list within the capacity of the mode
// table.
DeviceInfo ModeTable(D3DDEVTYPE type, std::vector<ModeInfo> modes)
{
    DeviceInfo d = {};
    d.type = type;
    d.modeCount = static_cast<int>(modes.size());
    for (size_t i = 0; i < modes.size(); ++i)
        d.modes[i] = modes[i];
    return d;
}

// A mode in which only size and format vary. Behaviour and depth format are fixed, so they cannot
// explain a difference between two choices.
ModeInfo M(UINT w, UINT h, D3DFORMAT f = D3DFMT_X8R8G8B8)
{
    return ModeInfo{w, h, f, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16};
}

// True only when both the key and the value exist; a key that cannot be opened counts as no value.
// The query passes no buffers because only existence matters, not type or content.
bool HasValue(const wchar_t* subkey, const wchar_t* name)
{
    std::wstring path = std::wstring(kTestKeyPath) + subkey;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    bool has = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return has;
}

DWORD ScreenValue(const wchar_t* subkey, const wchar_t* name)
{
    std::wstring path = std::wstring(kTestKeyPath) + subkey;
    HKEY key = nullptr;
    // Stays in place when the key cannot be opened, and is also handed to the reader as its third
    // argument. No width, height or format expected in these tests equals it, so a missing record
    // cannot pass for a stored one.
    DWORD value = 0xFFFFFFFF;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        value = ReadSettingDword(key, name, 0xFFFFFFFF);
        RegCloseKey(key);
    }
    return value;
}

} // namespace

// Ten modes go in and six come out. 320 x 200, 640 x 399 and 639 x 480 each miss a minimum, and
// the second 800 x 600 in the same format is a duplicate. 640 x 400 is exactly on the limit and
// stays.
TEST(DeviceList, CollectsDistinctModesOfAtLeast640x400InOrder)
{
    FakeRig rig(1);
    rig.d3d.adapters.push_back(FakeAdapter(0,
                                           {Mode(1024, 768), Mode(320, 200), Mode(640, 399), Mode(800, 600),
                                            Mode(800, 600), Mode(640, 480), Mode(800, 600, D3DFMT_R5G6B5),
                                            Mode(639, 480), Mode(1280, 1024), Mode(640, 400)},
                                           Mode(1024, 768)));
    ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
    ASSERT_EQ(rig.saver.m_adapterCount, 1);
    const AdapterInfo& a = rig.Adapter(0);
    // Monitor and adapter must point at each other, since later steps go from either one to the
    // other by index.
    EXPECT_EQ(a.monitorIndex, 0);
    EXPECT_EQ(rig.saver.m_monitors[0].adapterIndex, 0);
    EXPECT_TRUE(IsEqualGUID(a.identifier.DeviceIdentifier, kAdapterGuid));
    ASSERT_EQ(a.deviceCount, 2); // HAL and SW; REF only when allowed
    EXPECT_EQ(a.devices[0].type, D3DDEVTYPE_HAL);
    EXPECT_STREQ(a.devices[0].name, L"HAL");
    EXPECT_EQ(a.devices[1].type, D3DDEVTYPE_SW);
    EXPECT_TRUE(a.hardwareExists && a.hardwareUsable && a.softwareExists && a.softwareUsable);
    const DeviceInfo& hal = a.devices[0];
    struct Expected {
        // The order is by width, then height. Within 800 x 600 the 16-bit format comes before the
        // 32-bit one, although the adapter reported it later, so the list is really sorted and not
        // just filtered.
        UINT w, h;
        D3DFORMAT f;
    } expected[] = {{640, 400, D3DFMT_X8R8G8B8},  {640, 480, D3DFMT_X8R8G8B8}, {800, 600, D3DFMT_R5G6B5},
                    {800, 600, D3DFMT_X8R8G8B8}, {1024, 768, D3DFMT_X8R8G8B8}, {1280, 1024, D3DFMT_X8R8G8B8}};
    ASSERT_EQ(hal.modeCount, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(hal.modes[i].width, expected[i].w) << i;
        EXPECT_EQ(hal.modes[i].height, expected[i].h) << i;
        EXPECT_EQ(hal.modes[i].format, expected[i].f) << i;
        EXPECT_EQ(hal.modes[i].depthFormat, D3DFMT_D16) << i;
    }
    EXPECT_TRUE(hal.canRunWindowed);

    rig.saver.CleanupUnits();
}

// Feeds the enumeration more modes and more formats than its tables hold, and checks that the
// surplus is dropped without failing the whole list.
TEST(DeviceList, ListsStopAtTheirCapacities)
{
    FakeRig rig(1);
    // Mode i is 640 + i wide in format 100 + i % 40, so i = 45 gives 685 x 480 in format 105. The
    // widths all differ, hence no mode is lost as a duplicate and only the capacities can shorten
    // the list.
    std::vector<D3DDISPLAYMODE> modes;
    // 300 distinct modes in 40 formats.
    for (UINT i = 0; i < 300; ++i)
        modes.push_back(Mode(640 + i, 480, static_cast<D3DFORMAT>(100 + i % 40)));
    rig.d3d.adapters.push_back(FakeAdapter(0, modes, Mode(640, 480)));
    // Adds the reference device, so the limits are checked on three device records instead of two.
    // It has to be set before the list is built.
    rig.saver.m_allowRef = 1;
    ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
    const AdapterInfo& a = rig.Adapter(0);
    ASSERT_EQ(a.deviceCount, 3);
    for (int d = 0; d < a.deviceCount; ++d) {
        // 100 modes collected; those in formats past the 19 that fit beside the desktop format are left out.
        EXPECT_LE(a.devices[d].modeCount, 100);
        EXPECT_GT(a.devices[d].modeCount, 0);
        for (int m = 0; m < a.devices[d].modeCount; ++m)
            EXPECT_LT(a.devices[d].modes[m].format, 100 + 19);
    }
}

// The enumeration proposes vertex processing behaviours from the fastest to the slowest, and the
// application's callback refuses some of them. The first one accepted is stored with the mode; if
// none is, the device gets no record.
TEST(DeviceList, BehaviourIsTheFirstTheApplicationAccepts)
{
    // The numbers are D3DCREATE flags: 0x40 hardware, 0x80 mixed and 0x20 software vertex
    // processing, with 0x10 added for a pure device and 0x04 for multithreading. For example, a
    // pure device with 0x50 and 0x40 refused ends at 0x80, while a device without hardware
    // transform goes straight to 0x20, or 0x24 when multithreaded.
    struct Case {
        DWORD devCaps;
        std::vector<DWORD> refused; // behaviours the application refuses
        int multithreaded;
        DWORD expected; // 0: no device record
    } cases[] = {
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, {}, 0, 0x50},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, {}, 0, 0x40},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, {0x50}, 0, 0x40},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, {0x50, 0x40}, 0, 0x80},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, {0x40, 0x80}, 0, 0x20},
        {0, {}, 0, 0x20},
        {0, {}, 1, 0x24},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, {0x50, 0x40, 0x80, 0x20}, 0, 0},
    };
    for (const Case& c : cases) {
        FakeRig rig(1);
        rig.d3d.adapters.push_back(FakeAdapter(0, {Mode(800, 600)}, Mode(800, 600)));
        // Only the hardware type answers, so each case yields at most one device record and its
        // behaviour can be read from index 0.
        rig.d3d.caps = [&](UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
            *caps = {};
            caps->AdapterOrdinal = adapter;
            caps->DeviceType = type;
            caps->DevCaps = c.devCaps;
            return type == D3DDEVTYPE_HAL ? S_OK : D3DERR_NOTAVAILABLE;
        };
        // Keeps every behaviour proposed, including the refused ones, because the check at the end
        // of the loop is about what was asked and not about what was chosen.
        std::vector<DWORD> asked;
        rig.saver.accept = [&](const D3DCAPS9*, DWORD b, D3DFORMAT) {
            asked.push_back(b);
            for (DWORD r : c.refused)
                if (b == r)
                    return E_FAIL;
            return S_OK;
        };
        rig.saver.m_multithreaded = c.multithreaded;
        ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
        const AdapterInfo& a = rig.Adapter(0);
        if (c.expected == 0) {
            EXPECT_EQ(a.deviceCount, 0);
            // Existing and usable are separate facts: the capabilities were read, so the hardware
            // exists, but no behaviour was accepted, so it is not usable.
            EXPECT_TRUE(a.hardwareExists);
            EXPECT_FALSE(a.hardwareUsable);
        } else {
            ASSERT_EQ(a.deviceCount, 1) << std::hex << c.expected;
            EXPECT_EQ(a.devices[0].modes[0].behaviour, c.expected);
        }
        // Pure hardware is asked for only with a pure device.
        if (!(c.devCaps & D3DDEVCAPS_PUREDEVICE)) {
            for (DWORD b : asked)
                EXPECT_NE(b, 0x50u);
        }
    }
}

// A candidate must have enough depth and stencil bits, be supported by the device and match the
// colour format. The first one that passes all of these wins, even if a later one has more bits.
TEST(DeviceList, DepthFormatIsTheFirstCandidateThatMatches)
{
    // With D16, D24S8 and D24X8 all available, 16 depth bits give D16, 24 depth bits rule it out
    // and give D24X8, and one stencil bit rules out both and gives D24S8. D32 has no stencil bits,
    // so asking for one leaves D3DFMT_UNKNOWN. A format that is supported but does not match is
    // passed over, as in the second case.
    struct Case {
        std::vector<D3DFORMAT> supported;
        std::vector<D3DFORMAT> matching;
        UINT minDepth, minStencil;
        D3DFORMAT expected;
    } cases[] = {
        {{D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8}, {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8}, 16, 0, D3DFMT_D16},
        {{D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8}, {D3DFMT_D24S8, D3DFMT_D24X8}, 16, 0, D3DFMT_D24X8},
        {{D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8}, {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8}, 24, 0, D3DFMT_D24X8},
        {{D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8}, {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8}, 16, 1, D3DFMT_D24S8},
        {{D3DFMT_D15S1, D3DFMT_D24S8}, {D3DFMT_D15S1, D3DFMT_D24S8}, 15, 1, D3DFMT_D15S1},
        {{D3DFMT_D24X4S4, D3DFMT_D32}, {D3DFMT_D24X4S4, D3DFMT_D32}, 16, 0, D3DFMT_D24X4S4},
        {{D3DFMT_D32, D3DFMT_D16}, {D3DFMT_D32}, 16, 0, D3DFMT_D32},
        {{D3DFMT_D24X4S4, D3DFMT_D24S8}, {D3DFMT_D24X4S4}, 16, 2, D3DFMT_D24X4S4},
        {{D3DFMT_D32}, {D3DFMT_D32}, 16, 1, D3DFMT_UNKNOWN},
        {{}, {}, 16, 0, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        FakeRig rig(1);
        rig.d3d.adapters.push_back(FakeAdapter(0, {Mode(800, 600)}, Mode(800, 600)));
        auto has = [](const std::vector<D3DFORMAT>& v, D3DFORMAT f) {
            for (D3DFORMAT x : v)
                if (x == f)
                    return true;
            return false;
        };
        // Every check other than the depth-stencil one succeeds, so that a missing device record
        // can only come from the depth format.
        rig.d3d.checkDeviceFormat = [&](UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE, D3DFORMAT f) {
            return usage != D3DUSAGE_DEPTHSTENCIL || has(c.supported, f) ? S_OK : D3DERR_NOTAVAILABLE;
        };
        rig.d3d.checkDepthStencilMatch = [&](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT f) {
            return has(c.matching, f) ? S_OK : D3DERR_NOTAVAILABLE;
        };
        // The limits go in before the list is built, because the enumeration itself already looks
        // for a depth format for each colour format.
        rig.saver.m_minDepthBits = c.minDepth;
        rig.saver.m_minStencilBits = c.minStencil;
        ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
        EXPECT_EQ(rig.saver.FindDepthFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8), c.expected);
        // Without a depth format (and with the depth buffer on) a format is not usable.
        EXPECT_EQ(rig.Adapter(0).deviceCount > 0, c.expected != D3DFMT_UNKNOWN);
    }
}

// A failed capability query must cost only that device type. The software device is still listed,
// and it moves up to index 0 because the failed type leaves no gap.
TEST(DeviceList, DeviceTypeWhoseCapsFailIsSkipped)
{
    FakeRig rig(1);
    rig.d3d.adapters.push_back(FakeAdapter(0, {Mode(800, 600)}, Mode(800, 600)));
    IDirect3D9* real = rig.d3d.Real();
    rig.d3d.caps = [&](UINT, D3DDEVTYPE type, D3DCAPS9* caps) {
        if (type == D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        // The other types get the real hardware capabilities whatever was asked, so the software
        // device is accepted without a software rasteriser being registered.
        return real->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
    };
    ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
    const AdapterInfo& a = rig.Adapter(0);
    ASSERT_EQ(a.deviceCount, 1);
    EXPECT_EQ(a.devices[0].type, D3DDEVTYPE_SW);
    EXPECT_FALSE(a.hardwareExists);
    EXPECT_FALSE(a.hardwareUsable);
    EXPECT_TRUE(a.softwareUsable);
}

// Pins the order of the rules for picking the starting mode: the saved mode first, then the
// desktop size with 32-bit formats preferred, then the largest mode. A software device goes its
// own way and looks for a low resolution to keep the pixel count down.
TEST(FullscreenMode, ChoiceRules)
{
    const D3DFORMAT X8 = D3DFMT_X8R8G8B8, A8 = D3DFMT_A8R8G8B8, R565 = D3DFMT_R5G6B5, X555 = D3DFMT_X1R5G5B5;
    // A saved width of 0 means nothing is saved. A saved mode must agree in format too: 800 x 600
    // in R565 is not found among X8 modes, so the desktop size decides and gives index 1. Without
    // the desktop size, the running best moves from 1280 x 1024 in R565 to the same size in X8,
    // and the smaller mode after it changes nothing. The software case with a 640 x 480 desktop
    // still expects 720 x 480, so the desktop size has no say there.
    struct Case {
        const char* what;
        D3DDEVTYPE type;
        std::vector<ModeInfo> modes;
        UINT desktopW, desktopH;
        UINT savedW, savedH;
        D3DFORMAT savedF;
        int expected;
    } cases[] = {
        {"saved mode", D3DDEVTYPE_HAL, {M(800, 600), M(1024, 768), M(1280, 1024)}, 1280, 1024, 800, 600, X8, 0},
        {"saved mode gone", D3DDEVTYPE_HAL, {M(800, 600), M(1024, 768)}, 1024, 768, 800, 600, R565, 1},
        {"desktop size, 32-bit preferred", D3DDEVTYPE_HAL, {M(1024, 768, R565), M(1024, 768, X8)}, 1024, 768, 0,
         0, D3DFMT_UNKNOWN, 1},
        {"desktop size, A8 counts as 32-bit", D3DDEVTYPE_REF, {M(1024, 768, R565), M(1024, 768, A8)}, 1024, 768, 0,
         0, D3DFMT_UNKNOWN, 1},
        {"desktop size, only 16-bit", D3DDEVTYPE_HAL, {M(800, 600), M(1024, 768, R565), M(1024, 768, X555)}, 1024,
         768, 0, 0, D3DFMT_UNKNOWN, 1},
        {"no desktop size: running best", D3DDEVTYPE_HAL,
         {M(800, 600), M(1280, 1024, R565), M(1280, 1024, X8), M(1024, 768)}, 1600, 1200, 0, 0, D3DFMT_UNKNOWN, 2},
        {"software: lowest height but 400, first 16-bit stays", D3DDEVTYPE_SW,
         {M(640, 400), M(640, 480, R565), M(640, 480, X8), M(800, 600)}, 1024, 768, 0, 0, D3DFMT_UNKNOWN, 1},
        {"software: a later mode of that height replaces a 32-bit one", D3DDEVTYPE_SW,
         {M(640, 480, X8), M(720, 480, X8), M(800, 600)}, 640, 480, 0, 0, D3DFMT_UNKNOWN, 1},
        {"software: only 400-line modes get the largest", D3DDEVTYPE_SW, {M(640, 400), M(720, 400)}, 640, 400, 0,
         0, D3DFMT_UNKNOWN, 1},
    };
    for (const Case& c : cases) {
        // The choice is a static function of the two records, so neither a device list nor a
        // window is needed. Only the desktop mode and the saved mode are filled in.
        AdapterInfo adapter = {};
        adapter.desktopMode = Mode(c.desktopW, c.desktopH);
        adapter.savedWidth = c.savedW;
        adapter.savedHeight = c.savedH;
        adapter.savedFormat = c.savedF;
        DeviceInfo device = ModeTable(c.type, c.modes);
        EXPECT_EQ(CD3DScreensaver::ChooseFullscreenMode(adapter, device), c.expected) << c.what;
    }
}

// Runs the walk twice on one device list: first with every mode failing, then with a single low
// mode working. The second run must not be influenced by the failure of the first.
TEST(FullscreenMode, FallsBackThroughLowerModesAndRecordsTheOneThatWorked)
{
    const D3DFORMAT R565 = D3DFMT_R5G6B5;
    FakeRig rig(1);
    rig.d3d.adapters.push_back(FakeAdapter(
        0, {Mode(640, 480, R565), Mode(640, 480), Mode(800, 600, R565), Mode(800, 600), Mode(1024, 768)},
        Mode(1024, 768)));
    ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
    // Every mode fails: the walk goes down in pixels, 32-bit first at each size, then gives the last error.
    rig.d3d.createDevice = [](const FakeDirect3D::CreateCall&) { return D3DERR_NOTAVAILABLE; };
    UnitDevice unit = {};
    unit.adapter = 0;
    unit.monitorIndex = 0;
    // Set by hand because the test calls CreateFullscreenDevice directly and skips SetupDevices.
    rig.saver.m_adapters[0]->window = rig.windows[0];
    EXPECT_EQ(rig.saver.CreateFullscreenDevice(unit), D3DERR_NOTAVAILABLE);
    struct Size {
        UINT w, h;
        D3DFORMAT f;
    } walk[] = {{1024, 768, D3DFMT_X8R8G8B8}, {800, 600, D3DFMT_X8R8G8B8}, {800, 600, R565},
                {640, 480, D3DFMT_X8R8G8B8}, {640, 480, R565}};
    // Five modes and five attempts: each mode is tried exactly once, and the walk stops after the
    // smallest.
    ASSERT_EQ(rig.d3d.createCalls.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const D3DPRESENT_PARAMETERS& pp = rig.d3d.createCalls[i].pp;
        EXPECT_EQ(pp.BackBufferWidth, walk[i].w) << i;
        EXPECT_EQ(pp.BackBufferHeight, walk[i].h) << i;
        EXPECT_EQ(pp.BackBufferFormat, walk[i].f) << i;
    }
    // A walk that fails to the end must leave no record, otherwise the next start would begin from
    // a mode that never worked.
    EXPECT_FALSE(HasValue(L"Screen 1", L"Width"));

    // Only 800 x 600 in 16 bits works: that mode is kept and written under the monitor's key.
    rig.d3d.createCalls.clear();
    rig.d3d.createDevice = [](const FakeDirect3D::CreateCall& call) {
        return call.pp.BackBufferWidth == 800 && call.pp.BackBufferFormat == D3DFMT_R5G6B5 ? S_OK
                                                                                            : D3DERR_NOTAVAILABLE;
    };
    // A fresh unit, so that nothing left from the failed walk can reach the second one.
    unit = {};
    unit.adapter = 0;
    unit.monitorIndex = 0;
    ASSERT_EQ(rig.saver.CreateFullscreenDevice(unit), S_OK);
    ASSERT_NE(unit.device, nullptr);
    // The attempts are 1024 x 768, then 800 x 600 in X8, then 800 x 600 in R565. That the count
    // starts at 1024 x 768 again shows the failed walk saved nothing. The key name counts from
    // one, so monitor 0 is "Screen 1".
    EXPECT_EQ(rig.d3d.createCalls.size(), 3u);
    EXPECT_EQ(ScreenValue(L"Screen 1", L"Width"), 800u);
    EXPECT_EQ(ScreenValue(L"Screen 1", L"Height"), 600u);
    EXPECT_EQ(ScreenValue(L"Screen 1", L"Format"), static_cast<DWORD>(R565));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kTestKeyPath) + L"Screen 1").c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    GUID stored = {};
    // In and out parameter of the query: the room in the buffer before the call, the bytes stored
    // after it. A value larger than a GUID would make the query fail.
    DWORD size = sizeof stored, type = 0;
    EXPECT_EQ(RegQueryValueExW(key, L"Adapter ID", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    // The identifier is stored beside the mode and ties the record to the adapter it was found on.
    EXPECT_TRUE(IsEqualGUID(stored, rig.Adapter(0).identifier.DeviceIdentifier));
    // The record in memory is updated along with the registry, so a later choice in the same run
    // finds the working mode too.
    EXPECT_EQ(rig.Adapter(0).savedWidth, 800u);
    // The test owns the reference that the creation handed out and gives it back while the rig
    // still exists.
    unit.device->Release();
}

// The registry record is for fall-backs only. When the starting mode works, here the desktop size
// of 1024 x 768, nothing is written, and the single creation call shows the complete set of full
// screen parameters.
TEST(FullscreenMode, FirstModeThatWorksWritesNothing)
{
    FakeRig rig(1);
    rig.d3d.adapters.push_back(FakeAdapter(0, {Mode(800, 600), Mode(1024, 768)}, Mode(1024, 768)));
    ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
    rig.saver.m_adapters[0]->window = rig.windows[0];
    UnitDevice unit = {};
    unit.adapter = 0;
    unit.monitorIndex = 0;
    rig.d3d.createDevice = [](const FakeDirect3D::CreateCall&) { return S_OK; };
    ASSERT_EQ(rig.saver.CreateFullscreenDevice(unit), S_OK);
    ASSERT_EQ(rig.d3d.createCalls.size(), 1u);
    const FakeDirect3D::CreateCall& call = rig.d3d.createCalls[0];
    EXPECT_EQ(call.focus, rig.saver.m_saverWindow);
    EXPECT_EQ(call.behaviour, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE));
    EXPECT_EQ(call.pp.BackBufferWidth, 1024u);
    // Direct3D 9 allows the copy swap effect with one back buffer only, so this count and the swap
    // effect checked below belong together.
    EXPECT_EQ(call.pp.BackBufferCount, 1u);
    EXPECT_FALSE(call.pp.Windowed);
    EXPECT_EQ(call.pp.hDeviceWindow, rig.windows[0]);
    EXPECT_TRUE(call.pp.EnableAutoDepthStencil);
    EXPECT_EQ(call.pp.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(call.pp.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_ONE));
    EXPECT_EQ(call.pp.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(call.pp.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_FALSE(HasValue(L"Screen 1", L"Width"));
    unit.device->Release();
}

// X8R8G8B8 and A8R8G8B8 both count as 32-bit, so at one size neither is lower than the other.
// Exactly two attempts show that the walk moves on from each of them and does not swing back and
// forth between the pair.
TEST(FullscreenMode, SameSizeFormatsOfBoth32BitKindsEndTheWalk)
{
    FakeRig rig(1);
    rig.d3d.adapters.push_back(FakeAdapter(
        0, {Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_A8R8G8B8)}, Mode(1024, 768)));
    ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
    rig.d3d.createDevice = [](const FakeDirect3D::CreateCall&) { return D3DERR_NOTAVAILABLE; };
    // The zeroed unit already names adapter 0 and monitor 0.
    UnitDevice unit = {};
    EXPECT_TRUE(FAILED(rig.saver.CreateFullscreenDevice(unit)));
    EXPECT_EQ(rig.d3d.createCalls.size(), 2u);
}

// With antialiasing switched on in both rounds, the device's answer alone decides. A refusal must
// lead to a plain device and not to a failed creation.
TEST(FullscreenMode, MultisamplingOnlyWhereTheDeviceAcceptsIt)
{
    for (bool accepted : {false, true}) {
        FakeRig rig(1);
        rig.d3d.adapters.push_back(FakeAdapter(0, {Mode(800, 600)}, Mode(800, 600)));
        ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
        rig.saver.m_antialiasing = 1;
        rig.d3d.checkMultiSample = [&](UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE t, DWORD* levels) {
            // One quality level is reported, and valid qualities run from 0 to the level count
            // less one, so 0 is the only quality that can be asked for.
            if (levels)
                *levels = accepted ? 1 : 0;
            return accepted && t == D3DMULTISAMPLE_NONMASKABLE ? S_OK : D3DERR_NOTAVAILABLE;
        };
        rig.d3d.createDevice = [](const FakeDirect3D::CreateCall&) { return S_OK; };
        UnitDevice unit = {};
        ASSERT_EQ(rig.saver.CreateFullscreenDevice(unit), S_OK);
        const D3DPRESENT_PARAMETERS& pp = rig.d3d.createCalls.at(0).pp;
        EXPECT_EQ(pp.MultiSampleType, accepted ? D3DMULTISAMPLE_NONMASKABLE : D3DMULTISAMPLE_NONE);
        EXPECT_EQ(pp.MultiSampleQuality, 0u);
        // Direct3D 9 accepts multisampling only with the discard swap effect, so the two settings
        // have to change together.
        EXPECT_EQ(pp.SwapEffect, accepted ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY);
        unit.device->Release();
    }
}

// Monitor 0 comes first but has only a software device, so the search passes it over and settles
// on monitor 1. Monitor 2 would do as well, which shows that the first match is taken.
TEST(UnitSetup, OneScreenOnlyUsesTheFirstMonitorWithHardware)
{
    FakeRig rig(3);
    for (int i = 0; i < 3; ++i)
        rig.d3d.adapters.push_back(FakeAdapter(i, {Mode(800, 600)}, Mode(800, 600)));
    IDirect3D9* real = rig.d3d.Real();
    // Adapter 0 has only a software device.
    rig.d3d.caps = [&](UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
        if (adapter == 0 && type == D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        // The real query is made for adapter 0 each time, so the ordinal and the type are
        // overwritten to make the answer look like that of the adapter asked about.
        HRESULT hr = real->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
        caps->AdapterOrdinal = adapter;
        caps->DeviceType = type;
        return hr;
    };
    rig.d3d.createDevice = [](const FakeDirect3D::CreateCall&) { return S_OK; };
    ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
    EXPECT_EQ(rig.saver.FindBestAdapter(), 1);
    rig.saver.m_oneScreenOnly = 1;
    rig.saver.SetupDevices();
    EXPECT_FALSE(rig.saver.m_errorFlag);
    ASSERT_EQ(rig.saver.m_unitCount, 1);
    EXPECT_EQ(rig.saver.m_units[0].adapter, 1u);
    EXPECT_EQ(rig.saver.m_units[0].monitorIndex, 1);
    EXPECT_TRUE(rig.saver.m_units[0].created && rig.saver.m_units[0].restored);
    EXPECT_EQ(rig.d3d.createCalls.size(), 1u);
    // The saver's rectangle shrinks to the chosen monitor, which spans x from 640 to 1280 on the
    // rig's desktop, and no longer covers all three.
    EXPECT_EQ(rig.saver.m_saverRect.left, 640);
    EXPECT_EQ(rig.saver.m_saverRect.right, 1280);
}

// Gives each of three monitors a different fate. The first has its hardware disabled and nothing
// to replace it, so it is left black; the second works; the creation for the third fails, so its
// unit is dropped and the error is raised.
TEST(UnitSetup, DisabledHardwareWithoutAlternativeStaysBlackAndAFailedMonitorIsDropped)
{
    FakeRig rig(3);
    for (int i = 0; i < 3; ++i)
        rig.d3d.adapters.push_back(FakeAdapter(i, {Mode(800, 600)}, Mode(800, 600)));
    IDirect3D9* real = rig.d3d.Real();
    rig.d3d.caps = [&](UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE; // hardware only
        HRESULT hr = real->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
        caps->AdapterOrdinal = adapter;
        return hr;
    };
    rig.d3d.createDevice = [](const FakeDirect3D::CreateCall& call) {
        return call.adapter == 2 ? D3DERR_NOTAVAILABLE : S_OK;
    };
    ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
    // The adapter records are made by BuildDeviceList, so the flag can be set only after it and
    // must be set before SetupDevices reads it.
    rig.saver.m_adapters[0]->disableHardware = 1;
    rig.saver.SetupDevices();
    EXPECT_TRUE(rig.Adapter(0).leaveBlack);
    // The remaining unit sits at index 0 although it belongs to adapter 1: units are packed and
    // their index is not the adapter's.
    ASSERT_EQ(rig.saver.m_unitCount, 1);
    EXPECT_EQ(rig.saver.m_units[0].adapter, 1u);
    EXPECT_TRUE(rig.saver.m_errorFlag);
    EXPECT_EQ(rig.saver.m_resultCode, D3DAPPERR_CREATEDEVICEFAILED);
    // In the error mode the device objects are not made.
    EXPECT_FALSE(rig.saver.m_units[0].created);
}

// In preview mode a failed creation ends in its own result code, not the general creation failure
// that full screen mode reports, and no unit is left.
TEST(UnitSetup, FailedPreviewDeviceShowsNoPreviewAvailable)
{
    FakeRig rig(1, ModePreview);
    rig.d3d.adapters.push_back(FakeAdapter(0, {Mode(800, 600)}, Mode(800, 600)));
    rig.d3d.createDevice = [](const FakeDirect3D::CreateCall&) { return D3DERR_NOTAVAILABLE; };
    ASSERT_EQ(rig.saver.BuildDeviceList(), S_OK);
    rig.saver.SetupDevices();
    EXPECT_EQ(rig.saver.m_unitCount, 0);
    EXPECT_TRUE(rig.saver.m_errorFlag);
    EXPECT_EQ(rig.saver.m_resultCode, D3DAPPERR_NOPREVIEW);
    const FakeDirect3D::CreateCall& call = rig.d3d.createCalls.at(0);
    EXPECT_TRUE(call.pp.Windowed);
    // In a windowed device a width of 0 lets Direct3D take the size from the client area of the
    // window. The format is that of the desktop.
    EXPECT_EQ(call.pp.BackBufferWidth, 0u);
    EXPECT_EQ(call.pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(call.pp.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
}

// Goes through the real Direct3D from the command line to the render globals, so it needs a
// desktop session and a hardware device on the machine that runs it.
TEST(RealDevice, TestModeCreatesAWindowedHalDeviceOfTheClientSize)
{
    // Declared before the saver, which gets a pointer to it, so that it is destroyed after the
    // saver.
    FakeSystem system;
    system.commandLine = L"velmora.scr /t";
    TestSaver saver(&system);
    saver.Start();
    // Stops here on an error, because SetupDevices would only add failures that follow from this
    // one; the streamed code tells which step failed.
    ASSERT_FALSE(saver.m_errorFlag) << std::hex << saver.m_resultCode;
    saver.SetupDevices();
    ASSERT_FALSE(saver.m_errorFlag) << std::hex << saver.m_resultCode;
    ASSERT_EQ(saver.m_unitCount, 1);
    const UnitDevice& unit = saver.m_units[0];
    ASSERT_NE(unit.device, nullptr);
    EXPECT_EQ(unit.type, D3DDEVTYPE_HAL);
    EXPECT_TRUE(saver.m_windowed);
    EXPECT_TRUE(unit.created && unit.restored);
    // The back buffer description and the render globals checked below describe the current unit,
    // so they are read only after this call.
    saver.MakeUnitCurrent(0);
    EXPECT_EQ(saver.m_backBufferDesc.Width, 600u);
    EXPECT_EQ(saver.m_backBufferDesc.Height, 400u);
    EXPECT_EQ(CurrentDevice, unit.device);
    EXPECT_EQ(BackBufferWidth, 600);
    EXPECT_EQ(BackBufferHeight, 400);
    EXPECT_EQ(OffscreenFactor, 3);
}

// The starting mode has the size of the primary screen, and on a working machine it succeeds at
// the first attempt. That is why no fall-back record may appear under the monitor's key.
TEST(RealDevice, FullScreenCreatesADeviceOfTheDesktopSizeAndWritesNothing)
{
    FakeSystem system;
    system.commandLine = L"velmora.scr /s";
    TestSaver saver(&system);
    saver.Start();
    ASSERT_FALSE(saver.m_errorFlag) << std::hex << saver.m_resultCode;
    saver.SetupDevices();
    ASSERT_FALSE(saver.m_errorFlag) << std::hex << saver.m_resultCode;
    ASSERT_EQ(saver.m_unitCount, 1);
    const UnitDevice& unit = saver.m_units[0];
    ASSERT_NE(unit.device, nullptr);
    EXPECT_FALSE(unit.presentParams.Windowed);
    EXPECT_EQ(unit.presentParams.BackBufferWidth, static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(unit.presentParams.BackBufferHeight, static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN)));
    // Expects the fastest behaviour, so the test passes only on hardware that offers a pure
    // device.
    EXPECT_EQ(unit.behaviour, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE));
    saver.MakeUnitCurrent(0);
    EXPECT_EQ(saver.m_backBufferDesc.Width, unit.presentParams.BackBufferWidth);
    EXPECT_FALSE(HasValue(L"Screen 1", L"Width"));
    // The application accepts the real device: bump mapping and V8U8 textures.
    EXPECT_TRUE(saver.m_adapters[0]->hardwareUsable);
}
