// The saver loop, the rendering pass with device loss and reset, the window procedure and the end of the saver.
#include "app/D3DScreensaver.h"

#include "app/AppTimer.h"
#include "app/ResultCodes.h"
#include "app/SaverSystem.h"
#include "app/Settings.h"
#include "sound/ShowMusic.h"

namespace {

// Whether the per-user desktop settings ask for the saver password.
bool SaverPasswordSet()
{
    // A missing key or value, a value of another type and a stored zero all count as no password.
    // The query is given room for four bytes, so longer data makes it fail and counts as no
    // password too.
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    const RegKey key(opened);
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    return RegQueryValueExW(key.Get(), L"ScreenSaveUsePassword", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                            &size) == ERROR_SUCCESS &&
           type == REG_DWORD && value != 0;
}

} // namespace

HRESULT CD3DScreensaver::RunSaver()
{
    // GetVersionExW fills the structure only when its size field is set beforehand. The platform
    // id then tells the Windows 95 family from the NT family.
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExW(&version);
    m_isWin9x = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;

    // The password routine is looked up only for a full-screen run on the Windows 95 family with
    // the password switched on. In every other case, or when the library or its export is missing,
    // m_verifyPassword is not set here and Interrupt goes straight to Shutdown.
    if (m_mode == ModeFull && m_isWin9x && SaverPasswordSet()) {
        m_passwordLibrary = LoadLibraryW(L"PASSWORD.CPL");
        if (m_passwordLibrary)
            m_verifyPassword = reinterpret_cast<VerifyPasswordProc>(
                reinterpret_cast<void*>(GetProcAddress(m_passwordLibrary, "VerifyScreenSavePwd")));
    }

    AppTimer(TimerStart);

    // With the error flag already set, no device is prepared and the loop below runs only error
    // passes. A failed PrepareOnce returns its code before the system is told that a saver is
    // running, so nothing has to be undone for that.
    if (!m_errorFlag) {
        HRESULT hr = PrepareOnce();
        if (FAILED(hr))
            return hr;
        SetupDevices();
    }

    if (m_mode == ModeFull)
        SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);

    // Without a window nothing can be shown, and nothing could end the loop.
    if (!m_saverWindow) {
        // Shutdown posts WM_QUIT, so the loop below still starts but leaves as soon as it takes
        // that message.
        Shutdown();
    }

    MSG msg = {};
    // Waiting messages come first, one for each turn, and a frame is made only when the queue is
    // empty. Input is therefore handled between frames, never in the middle of one.
    for (;;) {
        if (m_system->TakeMessage(&msg)) {
            if (msg.message == WM_QUIT)
                break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else if (m_errorFlag) {
            ErrorPass();
        } else {
            RenderPass();
        }
    }
    return S_OK;
}

void CD3DScreensaver::RenderPass()
{
    // Both times are taken once for each pass, before the units are visited, so that all units
    // draw the same moment of the animation.
    m_appTime = AppTimer(TimerAppTime);
    m_elapsedTime = AppTimer(TimerElapsed);
    Animate();

    for (int i = 0; i < m_unitCount; ++i) {
        UnitDevice& unit = m_units[i];
        // The unit is made current before its device is tested, because the resource methods and
        // Draw take no unit argument and work on the current one.
        MakeUnitCurrent(i);
        if (!unit.device)
            continue;
        HRESULT hr = m_system->TestCooperativeLevel(i, unit.device);
        // A lost device cannot be reset yet. The whole pass ends here without presenting any unit,
        // and the next pass asks again.
        if (hr == D3DERR_DEVICELOST)
            return;
        if (hr == D3DERR_DEVICENOTRESET) {
            // In a window the desktop's display mode may have changed while the device was lost,
            // so the adapter's record of it is refreshed before the reset.
            if (m_windowed)
                m_d3d->GetAdapterDisplayMode(unit.adapter, &m_adapters[unit.adapter]->desktopMode);
            // Reset fails while resources of the default pool are still held, so they are released
            // first. The flag is cleared at once, so that a failed reset does not lead to a second
            // release.
            if (unit.restored) {
                ReleaseDeviceResources();
                unit.restored = false;
            }
            if (SUCCEEDED(unit.device->Reset(&unit.presentParams)) && SUCCEEDED(ResetDeviceResources())) {
                unit.restored = true;
            } else {
                // The error pass takes over; this unit's device is not fit to draw into.
                m_errorFlag = true;
                continue;
            }
        }
        Draw();
    }

    // Presenting waits until every unit has been drawn, which keeps the screens close together in
    // time. Units without a device are passed over.
    for (int i = 0; i < m_unitCount; ++i) {
        MakeUnitCurrent(i);
        if (m_units[i].device)
            m_units[i].device->Present(nullptr, nullptr, nullptr, nullptr);
    }
}

LRESULT CD3DScreensaver::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        if (m_mode == ModePreview || m_mode == ModeTest)
            Shutdown();
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        // Outside the preview every paint goes through PaintError, with or without an error. A
        // preview without an error is filled with black.
        if (m_errorFlag || m_mode != ModePreview) {
            PaintError(window, dc);
        } else {
            RECT client;
            GetClientRect(window, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ACTIVATEAPP:
        // wParam is zero when another application becomes the active one. That ends the saver like
        // a key press does, except in the test mode.
        if (!wParam && m_mode != ModeTest)
            Interrupt();
        break;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (m_mode != ModeTest)
            Interrupt();
        break;
    case WM_SETCURSOR:
        // The pointer stays hidden over a full-screen saver but is left to Windows during the
        // password check, where the user needs it.
        if (m_mode == ModeFull && !m_passwordCheckRunning) {
            SetCursor(nullptr);
            return 1;
        }
        break;
    case WM_ERASEBKGND:
        // A nonzero answer says that the background is already erased, so Windows does not paint
        // over the picture before a frame.
        return 1;
    case WM_SYSCOMMAND:
        if (m_mode == ModeFull) {
            // Windows uses the low four bits of wParam itself, so they are masked off before
            // comparing: 0xF063 becomes 0xF060, which is SC_CLOSE. Returning 0 swallows the
            // command, so that a full-screen saver cannot be closed or switched away from by it.
            switch (wParam & 0xFFF0) {
            case SC_NEXTWINDOW:
            case SC_PREVWINDOW:
            case SC_CLOSE:
            case SC_SCREENSAVE:
                return 0;
            }
        }
        break;
    case WM_TIMER:
        // This is the far end of the timer started by WM_USER: after 500 ms the preview's wait is
        // over, and the timer is stopped because it would otherwise repeat.
        m_previewWaiting = 0;
        KillTimer(window, 1);
        break;
    case WM_MOUSEMOVE:
        if (m_mode != ModeTest) {
            // The casts to short keep the sign of the coordinates: a low word of 0xFFF6 gives -10,
            // not 65526.
            const LONG x = static_cast<short>(LOWORD(lParam));
            const LONG y = static_cast<short>(HIWORD(lParam));
            // Windows also sends mouse moves when the pointer has not moved, so only a changed
            // position counts. Counting from zero, five changes are tolerated and the sixth
            // interrupts, which lets a small knock of the mouse pass.
            if (x != m_lastMouse.x || y != m_lastMouse.y) {
                m_lastMouse.x = x;
                m_lastMouse.y = y;
                if (++m_mouseMoveCount > 5)
                    Interrupt();
            }
        }
        break;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMSUSPEND && !m_verifyPassword)
            Interrupt();
        break;
    case WM_USER: m_system->StartTimer(window, 1, 500); return 0;
    case MusicEventMessage:
        OnMediaEvent(GetMusicEvent());
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void CD3DScreensaver::DropDeviceLessUnits()
{
    // The units that have a device move to the front in their old order: with devices in slots 1
    // and 2 only, they move to 0 and 1 and the count becomes 2. The slots behind are blanked
    // without a release, because their device pointers are null or now live further forward.
    int kept = 0;
    for (int i = 0; i < m_unitCount; ++i)
        if (m_units[i].device)
            m_units[kept++] = m_units[i];
    for (int i = kept; i < m_unitCount; ++i)
        m_units[i] = {};
    m_unitCount = kept;
}

void CD3DScreensaver::Interrupt()
{
    // The preview never ends by input. During a password check this also stops messages that
    // arrive meanwhile from starting a second check.
    if (!(m_mode == ModeTest || (m_mode == ModeFull && !m_passwordCheckRunning)))
        return;
    if (m_mode == ModeFull && m_isWin9x && m_verifyPassword) {
        // The devices are given up before the password dialog appears. Each unit goes in reverse
        // order of creation: the resources tied to a reset, the lasting resources, then the
        // device. The flags make sure that only what exists is released.
        for (int i = 0; i < m_unitCount; ++i) {
            UnitDevice& unit = m_units[i];
            MakeUnitCurrent(i);
            if (unit.restored)
                ReleaseDeviceResources();
            if (unit.created)
                DestroyDeviceResources();
            unit.restored = false;
            unit.created = false;
            if (unit.device) {
                unit.device->Release();
                unit.device = nullptr;
            }
        }
        m_device = nullptr;
        for (int a = 0; a < m_adapterCount; ++a) {
            if (HWND w = m_adapters[a]->window) {
                ShowWindow(w, SW_RESTORE);
                ShowWindow(w, SW_MAXIMIZE);
            }
        }
        // The flag is up exactly as long as the dialog runs; WM_SETCURSOR and the test at the top
        // of this method depend on it.
        m_passwordCheckRunning = 1;
        BOOL accepted = m_verifyPassword(m_saverWindow);
        m_passwordCheckRunning = 0;
        if (!accepted) {
            SetCursor(nullptr);
            // The saver goes on after a refused password, so the mouse count starts again from
            // zero. Otherwise the next small move would bring the dialog back.
            m_mouseMoveCount = 0;
            for (int i = 0; i < m_unitCount; ++i) {
                UnitDevice& unit = m_units[i];
                // The devices are rebuilt from the parameters kept in each unit. A failure
                // switches to the error display, but the remaining units are still tried.
                if (FAILED(m_d3d->CreateDevice(unit.adapter, unit.type, m_saverWindow, unit.behaviour,
                                               &unit.presentParams, &unit.device))) {
                    unit.device = nullptr;
                    EnterErrorMode(D3DAPPERR_CREATEDEVICEFAILED);
                }
            }
            // A unit without a device is of no further use: no pass may touch it.
            DropDeviceLessUnits();
            for (int i = 0; i < m_unitCount; ++i) {
                MakeUnitCurrent(i);
                if (FAILED(CreateDeviceResources())) {
                    EnterErrorMode(D3DAPPERR_DEVICEOBJECTS);
                    continue;
                }
                // Each flag is set directly after its step succeeds, so a later clean-up releases
                // just the steps that were completed.
                m_units[i].created = true;
                if (FAILED(ResetDeviceResources())) {
                    EnterErrorMode(D3DAPPERR_DEVICEOBJECTS);
                    continue;
                }
                m_units[i].restored = true;
            }
            return;
        }
        // The units were already torn down before the dialog, so the count goes to zero before
        // Shutdown.
        m_unitCount = 0;
    }
    Shutdown();
}

void CD3DScreensaver::Shutdown()
{
    if (m_mode == ModeFull)
        SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    // The units go before Finish, and the password library is freed after both. The routine's
    // pointer leads into that library, so it is cleared with it. The quit message comes last and
    // ends the loop in RunSaver.
    CleanupUnits();
    Finish();
    if (m_passwordLibrary) {
        FreeLibrary(m_passwordLibrary);
        m_passwordLibrary = nullptr;
    }
    m_verifyPassword = nullptr;
    PostQuitMessage(0);
}
