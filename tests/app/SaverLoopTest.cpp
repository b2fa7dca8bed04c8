// The rendering pass with lost and reset devices, input counting, the password decision and the saver loop.
#include <gtest/gtest.h>

#include "SaverTestSupport.h"
#include "app/ResultCodes.h"
#include "archive/document/DocStoreTestSupport.h"
#include "render/PingPongTarget.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "support/DeviceFixture.h"


using namespace apptest;

namespace {

const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

std::wstring StringResource(UINT id)
{
    wchar_t text[512] = {};
    LoadStringW(GetModuleHandleW(nullptr), id, text, 512);
    return text;
}

bool QuitPosted()
{
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

uint32_t WindowCentre(HWND window);

// The window's centre on screen once it shows `expected`, or what it shows after a second.
uint32_t WaitForCentre(HWND window, uint32_t expected)
{
    uint32_t seen = 0;
    for (int i = 0; i < 50 && (seen = WindowCentre(window)) != expected; ++i)
        PumpMessagesFor(20);
    return seen;
}

uint32_t WindowCentre(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    POINT centre = {r.right / 2, r.bottom / 2};
    ClientToScreen(window, &centre);
    return ScreenPixel(centre.x, centre.y);
}

// A real test-mode saver with its device.
struct RealTestMode {
    FakeSystem system;
    TestSaver saver{&system};

    RealTestMode()
    {
        system.commandLine = L"velmora.scr /t";
        saver.Start();
        saver.SetupDevices();
    }
};

// A full-screen saver on one fake adapter whose devices are small real ones.
struct FullScreenRig : FakeRig {
    FullScreenRig() : FakeRig(1)
    {
        d3d.adapters.push_back(FakeAdapter(0, {Mode(800, 600)}, Mode(800, 600)));
        d3d.createDevice = [this](const FakeDirect3D::CreateCall&) { return refuseDevices ? E_FAIL : S_OK; };
        saver.BuildDeviceList();
        saver.SetupDevices();
    }
    bool refuseDevices = false;
};

// The password check of the tests.
struct PasswordCheck {
    static BOOL answer;
    static int calls;
    static TestSaver* saver;
    static bool quitDuringCheck;
    static BOOL WINAPI Verify(HWND)
    {
        ++calls;
        // While the check runs, further input interrupts nothing.
        saver->Interrupt();
        saver->HandleMessage(saver->m_saverWindow, WM_KEYDOWN, VK_SPACE, 0);
        quitDuringCheck = QuitPosted();
        return answer;
    }
};
BOOL PasswordCheck::answer = FALSE;
int PasswordCheck::calls = 0;
TestSaver* PasswordCheck::saver = nullptr;
bool PasswordCheck::quitDuringCheck = false;

} // namespace

TEST(RenderPass, DeviceLossOnOneUnitSkipsEveryPresentOfThePass)
{
    WindowedUnits rig({{200, 150}, {200, 150}});
    ASSERT_NE(rig.saver.m_units[0].device, nullptr);
    ASSERT_NE(rig.saver.m_units[1].device, nullptr);
    rig.Pass(kRed);
    EXPECT_EQ(WaitForCentre(rig.windows[0], kRed), kRed);
    EXPECT_EQ(WaitForCentre(rig.windows[1], kRed), kRed);

    rig.system.cooperativeLevel = [](int unit, IDirect3DDevice9*) { return unit == 1 ? D3DERR_DEVICELOST : S_OK; };
    rig.saver.recordCalls = true;
    rig.Pass(kGreen);
    EXPECT_EQ(rig.saver.calls, std::vector<std::string>({"draw"})); // unit 0 drew, unit 1 did not
    EXPECT_EQ(WindowCentre(rig.windows[0]), kRed);                  // and nothing was presented
    EXPECT_EQ(WindowCentre(rig.windows[1]), kRed);
    EXPECT_FALSE(rig.saver.m_errorFlag);

    rig.system.cooperativeLevel = nullptr;
    rig.Pass(kGreen);
    EXPECT_EQ(WaitForCentre(rig.windows[0], kGreen), kGreen);
    EXPECT_EQ(WaitForCentre(rig.windows[1], kGreen), kGreen);
}

// Resets the real device of the application's unit: anything of the default pool or any effect that the
// application keeps across the reset makes the real Reset fail here. The unit has a live document whose effect,
// GUID target set and device-loss object must be let go of before the reset and come back after it.
TEST(RenderPass, ResettableDeviceIsResetAndTheUnitDrawsAgain)
{
    RealTestMode rig;
    TestSaver& saver = rig.saver;
    ASSERT_EQ(saver.m_unitCount, 1);
    ASSERT_FALSE(saver.m_errorFlag);
    for (int i = 0; i < 3; ++i)
        saver.RenderPass();

    // The unit plays its loaded show, whose scene renderer holds its off-screen targets; its own document gets
    // an effect, a GUID target set and a device-loss object besides.
    ASSERT_EQ(CurrentDevice, saver.m_units[0].device);
    UnitScene& scene = saver.m_scenes[0];
    ASSERT_TRUE(scene.loaded && scene.show && scene.document);
    KR_DocResManager& document = *scene.document;
    ASSERT_EQ(CurrentDocument(), &document);
    ASSERT_NE(scene.show->CurrentSlide(), nullptr);
    KR_2D_Light* light = scene.show->CurrentSlide()->root.Get();
    ASSERT_NE(light, nullptr);
    // The renderer holds off-screen targets, as the first layer reading the composed picture makes them.
    ASSERT_TRUE(light->CreateTargets());
    ASSERT_NE(light->targets.textures[0], nullptr);
    const ResourceKey effectKey(docstoretest::AbsentModule, docstoretest::EffectId);
    StoredResource stored(docstoretest::EffectId, docstoretest::AbsentModule);
    const docstoretest::Bytes bytes = docstoretest::EffectBytes();
    stored.SetData(bytes.data(), static_cast<int>(bytes.size()));
    document.storedResources[effectKey] = {stored};
    SafeRelease<ID3DXEffect> effect = document.GetEffect(effectKey);
    ASSERT_NE(effect, nullptr);
    PingPongTarget* targets = document.GetTargetSurface(GuidResourceKey(GUID{0x7E57, 0, 0, {1}}));
    docstoretest::CountingLosable owner(64);
    document.ResetDeviceResources(); // as a slide start does
    ASSERT_NE(owner.target, nullptr);
    ASSERT_NE(targets->currentTexture, nullptr);

    int resets = 1;
    rig.system.cooperativeLevel = [&](int, IDirect3DDevice9*) {
        return resets-- > 0 ? D3DERR_DEVICENOTRESET : S_OK;
    };
    saver.recordCalls = true;
    saver.RenderPass();
    EXPECT_EQ(saver.calls, std::vector<std::string>({"release", "reset", "draw"}));
    EXPECT_FALSE(saver.m_errorFlag);
    EXPECT_TRUE(saver.m_units[0].restored);
    EXPECT_EQ(saver.m_units[0].device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(owner.losses, 1);
    EXPECT_EQ(light->targets.textures[0], nullptr) << "made again by the next pass that needs them";
    EXPECT_TRUE(light->CreateTargets());
    EXPECT_NE(owner.target, nullptr);
    EXPECT_NE(targets->currentTexture, nullptr);
    SafeRelease<ID3DXEffect> again = document.GetEffect(effectKey);
    EXPECT_EQ(again, effect);
    again.Release();
    effect.Release();
    for (int i = 0; i < 3; ++i)
        saver.RenderPass();
    EXPECT_FALSE(saver.m_errorFlag);

    saver.drawColour = true;
    saver.colour = 0xFF000000 | kYellow;
    saver.RenderPass();
    testsupport::CpuImage image = testsupport::ReadBackBuffer(saver.m_units[0].device);
    EXPECT_PIXEL_NEAR(image, 300, 200, 0xFF000000 | kYellow, 2);
    // The document's own target came back on the unit's device and can be drawn into.
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DDevice9* device = saver.m_units[0].device;
    ASSERT_EQ(device->GetRenderTarget(0, &back), D3D_OK);
    ASSERT_EQ(owner.target->GetSurfaceLevel(0, &target), D3D_OK);
    device->SetRenderTarget(0, target);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    device->SetRenderTarget(0, back);
    target->Release();
    back->Release();
    EXPECT_PIXEL_NEAR(testsupport::ReadTexture(device, owner.target), 8, 8, 0x0000FF, 0);
}

TEST(RenderPass, FailedResetSkipsTheUnitAndShowsTheGeneralMessage)
{
    RealTestMode rig;
    TestSaver& saver = rig.saver;
    ASSERT_EQ(saver.m_unitCount, 1);
    saver.RenderPass();
    // A default-pool texture left alive makes the real Reset fail.
    IDirect3DTexture9* leaked = nullptr;
    ASSERT_EQ(saver.m_units[0].device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                                     D3DPOOL_DEFAULT, &leaked, nullptr),
              D3D_OK);
    rig.system.cooperativeLevel = [](int, IDirect3DDevice9*) { return D3DERR_DEVICENOTRESET; };
    saver.recordCalls = true;
    saver.RenderPass();
    EXPECT_EQ(saver.calls, std::vector<std::string>({"release"})); // no restore, no draw
    EXPECT_TRUE(saver.m_errorFlag);
    EXPECT_EQ(saver.m_resultCode, S_OK);
    EXPECT_FALSE(saver.m_units[0].restored);
    leaked->Release();

    rig.system.cooperativeLevel = nullptr;
    saver.ErrorPass();
    EXPECT_EQ(saver.m_unitCount, 0);
    EXPECT_EQ(saver.m_d3d, nullptr);
    EXPECT_EQ(std::wstring(saver.m_errorText), StringResource(IDS_ERR_GENERIC));
}

TEST(Input, MouseMovesCountOnlyAtNewPositions)
{
    struct Move {
        short x, y;
        int count;
        bool ends;
    } moves[] = {
        {10, 10, 1, false}, {10, 10, 1, false}, {11, 10, 2, false}, {11, 10, 2, false}, {-5, 300, 3, false},
        {0, 0, 4, false},   {0, 0, 4, false},   {7, 7, 5, false},   {7, 7, 5, false},   {8, 7, 6, true},
    };
    FullScreenRig rig;
    TestSaver& saver = rig.saver;
    ASSERT_EQ(saver.m_unitCount, 1);
    for (const Move& m : moves) {
        saver.HandleMessage(saver.m_saverWindow, WM_MOUSEMOVE, 0, MAKELPARAM(m.x, m.y));
        EXPECT_EQ(saver.m_mouseMoveCount, m.count);
        EXPECT_EQ(QuitPosted(), m.ends) << m.x << "," << m.y;
    }
    EXPECT_EQ(saver.m_unitCount, 0);
}

TEST(Input, WhatEndsEachMode)
{
    struct Case {
        SaverMode mode;
        UINT message;
        WPARAM wParam;
        bool ends;
    } cases[] = {
        {ModeFull, WM_KEYDOWN, VK_SPACE, true},      {ModeFull, WM_LBUTTONDOWN, 0, true},
        {ModeFull, WM_RBUTTONDOWN, 0, true},         {ModeFull, WM_MBUTTONDOWN, 0, true},
        {ModeFull, WM_ACTIVATEAPP, FALSE, true},     {ModeFull, WM_ACTIVATEAPP, TRUE, false},
        {ModeFull, WM_POWERBROADCAST, PBT_APMSUSPEND, true},
        {ModeFull, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, false},
        {ModeTest, WM_KEYDOWN, VK_SPACE, false},     {ModeTest, WM_LBUTTONDOWN, 0, false},
        {ModeTest, WM_ACTIVATEAPP, FALSE, false},    {ModeTest, WM_POWERBROADCAST, PBT_APMSUSPEND, true},
        {ModePreview, WM_KEYDOWN, VK_SPACE, false},  {ModePreview, WM_ACTIVATEAPP, FALSE, false},
        {ModePreview, WM_POWERBROADCAST, PBT_APMSUSPEND, false},
    };
    for (const Case& c : cases) {
        FullScreenRig rig;
        rig.saver.m_mode = c.mode;
        rig.saver.HandleMessage(rig.saver.m_saverWindow, c.message, c.wParam, 0);
        EXPECT_EQ(QuitPosted(), c.ends) << "mode " << c.mode << " message " << std::hex << c.message;
        EXPECT_EQ(rig.saver.m_unitCount, c.ends ? 0 : 1);
    }
    // With a password check loaded, a suspend request does not end the saver.
    FullScreenRig rig;
    rig.saver.m_verifyPassword = PasswordCheck::Verify;
    rig.saver.HandleMessage(rig.saver.m_saverWindow, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_FALSE(QuitPosted());
    rig.saver.m_verifyPassword = nullptr;
}

TEST(Input, FullScreenSwallowsSwitchingCommandsAndHidesTheCursor)
{
    FullScreenRig rig;
    HWND w = rig.saver.m_saverWindow;
    for (WPARAM command : {SC_NEXTWINDOW, SC_PREVWINDOW, SC_CLOSE, SC_SCREENSAVE})
        EXPECT_EQ(rig.saver.HandleMessage(w, WM_SYSCOMMAND, command, 0), 0);
    EXPECT_EQ(rig.saver.HandleMessage(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), HTCLIENT), 1);
    EXPECT_EQ(rig.saver.HandleMessage(w, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_FALSE(QuitPosted());
    EXPECT_TRUE(IsWindow(w));
}

TEST(Input, ExceptionInTheWindowProcedureIsAnsweredWithOne)
{
    FakeSystem system;
    system.noDirect3D = true;
    system.commandLine = L"velmora.scr /t";
    TestSaver saver(&system);
    saver.Start();
    saver.throwOn = WM_APP + 17;
    EXPECT_EQ(SendMessageW(saver.m_saverWindow, WM_APP + 17, 0, 0), 1);
}

TEST(Password, WindowsNtNeverAsksForThePassword)
{
    // Even with a saver password set, this system is NT: no library is loaded and input ends the saver.
    HKEY desktop = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &desktop, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueExW(desktop, L"ScreenSaveUsePassword", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
    FakeSystem system;
    system.commandLine = L"velmora.scr /s";
    {
        TestSaver saver(&system);
        saver.Start();
        HWND window = saver.m_saverWindow;
        WhileRunning([&] { EXPECT_EQ(saver.RunMode(), 0); },
                     [&] {
                         Sleep(400);
                         PostMessageW(window, WM_KEYDOWN, VK_SPACE, 0);
                     });
        EXPECT_EQ(saver.m_isWin9x, 0);
        EXPECT_EQ(saver.m_passwordLibrary, nullptr);
        EXPECT_EQ(saver.m_verifyPassword, nullptr);
    }
    RegDeleteValueW(desktop, L"ScreenSaveUsePassword");
    RegCloseKey(desktop);

    // A check that is loaded is not used on NT.
    FullScreenRig rig;
    PasswordCheck::calls = 0;
    PasswordCheck::saver = &rig.saver;
    rig.saver.m_verifyPassword = PasswordCheck::Verify;
    rig.saver.Interrupt();
    EXPECT_EQ(PasswordCheck::calls, 0);
    EXPECT_TRUE(QuitPosted());
    rig.saver.m_verifyPassword = nullptr;
}

TEST(Password, RefusedPasswordResumesOnNewDevices)
{
    FullScreenRig rig;
    TestSaver& saver = rig.saver;
    ASSERT_EQ(saver.m_unitCount, 1);
    saver.m_isWin9x = 1;
    saver.m_verifyPassword = PasswordCheck::Verify;
    saver.m_mouseMoveCount = 4;
    PasswordCheck::answer = FALSE;
    PasswordCheck::calls = 0;
    PasswordCheck::saver = &saver;
    saver.recordCalls = true;
    size_t created = rig.d3d.createCalls.size();
    saver.Interrupt();
    EXPECT_EQ(PasswordCheck::calls, 1);
    EXPECT_FALSE(PasswordCheck::quitDuringCheck);
    EXPECT_FALSE(QuitPosted());
    EXPECT_EQ(saver.calls, std::vector<std::string>({"release", "destroy", "create", "reset"}));
    ASSERT_EQ(saver.m_unitCount, 1);
    EXPECT_NE(saver.m_units[0].device, nullptr);
    EXPECT_TRUE(saver.m_units[0].created && saver.m_units[0].restored);
    EXPECT_EQ(saver.m_mouseMoveCount, 0);
    EXPECT_EQ(rig.d3d.createCalls.size(), created + 1);
    EXPECT_EQ(rig.d3d.createCalls.back().behaviour, saver.m_units[0].behaviour);
    EXPECT_FALSE(saver.m_errorFlag);
    saver.m_verifyPassword = nullptr;
}

TEST(Password, RefusedPasswordStartsTheUnitsSceneAgainOnItsNewDevice)
{
    FullScreenRig rig;
    TestSaver& saver = rig.saver;
    ASSERT_EQ(saver.m_unitCount, 1);
    saver.RenderPass();
    saver.RenderPass();
    UnitScene& scene = saver.m_scenes[0];
    ASSERT_TRUE(scene.loaded && scene.show);
    IDirect3DDevice9* before = saver.m_units[0].device;
    before->AddRef();
    saver.m_isWin9x = 1;
    saver.m_verifyPassword = PasswordCheck::Verify;
    PasswordCheck::answer = FALSE;
    PasswordCheck::saver = &saver;
    saver.Interrupt();
    ASSERT_EQ(saver.m_unitCount, 1);
    ASSERT_NE(saver.m_units[0].device, before);
    before->Release();
    // Nothing made on the old device is left to draw with on the new one.
    EXPECT_FALSE(scene.loaded || scene.splashShown);
    EXPECT_EQ(scene.show, nullptr);
    EXPECT_EQ(scene.document, nullptr);
    EXPECT_EQ(scene.splash.texture, nullptr);
    saver.RenderPass();
    EXPECT_TRUE(scene.splashShown);
    EXPECT_NE(scene.splash.texture, nullptr);
    saver.RenderPass();
    saver.RenderPass();
    EXPECT_TRUE(scene.loaded);
    ASSERT_NE(scene.show, nullptr);
    EXPECT_NE(scene.show->CurrentSlide(), nullptr);
    EXPECT_FALSE(saver.m_errorFlag);
    saver.m_verifyPassword = nullptr;
}

TEST(Password, UnitWhoseDeviceCannotBeMadeAgainIsDropped)
{
    FullScreenRig rig;
    TestSaver& saver = rig.saver;
    ASSERT_EQ(saver.m_unitCount, 1);
    saver.m_isWin9x = 1;
    saver.m_verifyPassword = PasswordCheck::Verify;
    PasswordCheck::answer = FALSE;
    PasswordCheck::saver = &saver;
    rig.refuseDevices = true;
    saver.Interrupt();
    EXPECT_EQ(saver.m_unitCount, 0);
    EXPECT_TRUE(saver.m_errorFlag);
    EXPECT_EQ(saver.m_resultCode, D3DAPPERR_CREATEDEVICEFAILED);
    // Neither pass touches a missing device.
    saver.RenderPass();
    saver.ErrorPass();
    EXPECT_FALSE(QuitPosted());
    saver.m_verifyPassword = nullptr;
}

TEST(Password, AcceptedPasswordEndsTheSaver)
{
    FullScreenRig rig;
    rig.saver.m_isWin9x = 1;
    rig.saver.m_verifyPassword = PasswordCheck::Verify;
    PasswordCheck::answer = TRUE;
    PasswordCheck::saver = &rig.saver;
    rig.saver.Interrupt();
    EXPECT_EQ(rig.saver.m_unitCount, 0);
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(rig.saver.m_verifyPassword, nullptr);
}

TEST(SaverLoop, RendersWithoutAFrameCapAtIdlePriority)
{
    FakeSystem system;
    system.commandLine = L"velmora.scr /t";
    TestSaver saver(&system);
    saver.Start();
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_IDLE);
    // At idle priority a busy machine (the other test programs) starves the thread: the loop runs at normal priority
    // here, so that its passes come while the helper looks.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    HWND window = saver.m_saverWindow;
    saver.recordCalls = true;
    saver.drawColour = true;
    saver.colour = 0xFF000000 | kBlue;
    uint32_t shown = 0;
    WhileRunning([&] { EXPECT_EQ(saver.RunMode(), 0); },
                 [&] {
                     // Many passes, and the window showing them (or 20 s, for a loop that stopped).
                     for (int i = 0; i < 1000 && (system.emptyQueues < 50 || shown != kBlue); ++i) {
                         Sleep(20);
                         shown = WindowCentre(window);
                     }
                     PostMessageW(window, WM_CLOSE, 0, 0);
                 });
    EXPECT_EQ(shown, kBlue);
    // No frame cap: the loop never waits (no timer, no wait for a message), and draws whenever the queue is empty.
    EXPECT_TRUE(system.waits.empty());
    int draws = 0;
    for (const std::string& c : saver.calls)
        draws += c == "draw";
    EXPECT_GE(draws, 50);
    EXPECT_EQ(draws, system.emptyQueues);
    EXPECT_EQ(saver.m_unitCount, 0);
}
