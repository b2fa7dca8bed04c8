// Result-code messages, the error message box and the bouncing error box of the saver modes.
#include "app/D3DScreensaver.h"
#include "app/ResultCodes.h"

#include <mmsystem.h>

namespace {

struct CodeString {
    HRESULT code;
    UINT string;
};

// Maps result codes to string ids. A code missing from the table is treated like E_FAIL, whose
// generic entry ErrorStringId turns into 0.
const CodeString kMessages[] = {
    {E_FAIL, IDS_ERR_GENERIC},
    {D3DAPPERR_NODIRECT3D, IDS_ERR_NODIRECT3D},
    {D3DAPPERR_INITFAILED, IDS_ERR_INITFAILED},
    {D3DAPPERR_CREATEDEVICEFAILED, IDS_ERR_CREATEDEVICEFAILED},
    {D3DAPPERR_NOCOMPATIBLEDEVICES, IDS_ERR_NOCOMPATIBLEDEVICES},
    {D3DAPPERR_NOHARDWAREDEVICE, IDS_ERR_NOHARDWAREDEVICE},
    {D3DAPPERR_HALNOTCOMPATIBLE, IDS_ERR_HALNOTCOMPATIBLE},
    {D3DAPPERR_NOWINDOWEDHAL, IDS_ERR_NOHALTHISMODE},
    {D3DAPPERR_MEDIANOTFOUND, IDS_ERR_MEDIANOTFOUND},
    {D3DAPPERR_RESETFAILED, IDS_ERR_RESIZEFAILED},
    {E_OUTOFMEMORY, IDS_ERR_OUTOFMEMORY},
    {D3DERR_OUTOFVIDEOMEMORY, IDS_ERR_OUTOFVIDEOMEMORY},
    {D3DAPPERR_NOPREVIEW, IDS_ERR_NOPREVIEW},
};

// The box position is kept in floats and cut to whole pixels here. The far edges are cut from the
// sums: boxX 10.7 with width 300 gives left 10 and right 310.
RECT BoxRect(const MonitorInfo& info)
{
    RECT r;
    r.left = static_cast<LONG>(info.boxX);
    r.top = static_cast<LONG>(info.boxY);
    r.right = static_cast<LONG>(info.boxX + info.boxWidth);
    r.bottom = static_cast<LONG>(info.boxY + info.boxHeight);
    return r;
}

RECT ScreenToClientRect(HWND window, const RECT& screen)
{
    RECT r = screen;
    // A null source window means screen coordinates, and the count of 2 converts the rectangle as
    // its two corner points.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

UINT ErrorStringId(HRESULT code)
{
    for (const CodeString& entry : kMessages)
        if (entry.code == code)
            return entry.string == IDS_ERR_GENERIC ? 0 : entry.string;
    return 0;
}

// Returns whether the code has a message of its own. The buffer gets the generic text otherwise,
// so it is filled in both cases; a capacity of 0 leaves it untouched.
BOOL CD3DScreensaver::ErrorText(HRESULT code, wchar_t* buffer, DWORD capacity)
{
    UINT id = ErrorStringId(code);
    if (capacity > 0) {
        buffer[0] = 0;
        LoadStringW(m_instance, id ? id : IDS_ERR_GENERIC, buffer, static_cast<int>(capacity));
    }
    return id != 0;
}

HRESULT CD3DScreensaver::ShowErrorBox(HRESULT code)
{
    wchar_t text[512];
    ErrorText(code, text, 512);
    MessageBoxW(m_saverWindow, text, m_title, MB_ICONERROR);
    // The code is handed back unchanged, so a caller can show the error and return it in one
    // statement.
    return code;
}

// Takes each unit down in the reverse order of its setup: restored resources, then created ones,
// then the device. The unit is made current first because the two resource calls take no unit
// argument. The flags are cleared along the way, so each stage is undone once.
void CD3DScreensaver::ReleaseUnits()
{
    for (int i = 0; i < m_unitCount; ++i) {
        UnitDevice& unit = m_units[i];
        MakeUnitCurrent(i);
        if (unit.restored) {
            ReleaseDeviceResources();
            unit.restored = false;
        }
        if (unit.created) {
            DestroyDeviceResources();
            unit.created = false;
        }
        if (unit.device) {
            unit.device->Release();
            unit.device = nullptr;
        }
    }
    m_unitCount = 0;
    m_device = nullptr;
}

// One step of the error display: it moves each monitor's box by the time passed and asks for a
// repaint. Its first run also releases the units and Direct3D; ReleaseUnits sets m_unitCount to 0,
// so later passes skip that.
void CD3DScreensaver::ErrorPass()
{
    if (m_unitCount > 0) {
        ReleaseUnits();
        ReleaseDirect3D();
    }

    DWORD now = timeGetTime();
    // The first pass sets the last time to now, giving a step of 0 instead of a jump. Later, 40 ms
    // between passes give a step of 0.04 seconds.
    if (!m_errorTimed) {
        m_errorLastTime = now;
        m_errorTimed = true;
    }
    float step = static_cast<float>(now - m_errorLastTime) / 1000.0f;
    m_errorLastTime = now;

    if (m_errorText[0] == 0)
        ErrorText(m_resultCode, m_errorText, 400);

    for (int i = 0; i < m_monitorCount; ++i) {
        MonitorInfo& info = m_monitors[i];
        if (!info.window)
            continue;
        RECT area;
        if (m_mode == ModeFull)
            area = ScreenToClientRect(info.window, info.rect);
        else
            GetClientRect(m_saverWindow, &area);

        // A width of 0 marks a box not yet placed. In preview it fills the window, stands still
        // and is painted once. Otherwise it is 300 by 150 and centred: an area of 1920 by 1080
        // puts it at 810, 465 with speeds of 192 and 54 pixels a second.
        if (info.boxWidth == 0.0f) {
            if (m_mode == ModePreview) {
                info.boxX = 0.0f;
                info.boxY = 0.0f;
                info.boxWidth = static_cast<float>(area.right - area.left);
                info.boxHeight = static_cast<float>(area.bottom - area.top);
                info.boxSpeedX = 0.0f;
                info.boxSpeedY = 0.0f;
                InvalidateRect(info.window, nullptr, FALSE);
                UpdateWindow(info.window);
            } else {
                info.boxWidth = 300.0f;
                info.boxHeight = 150.0f;
                info.boxX = static_cast<float>((area.left + area.right - 300) / 2);
                info.boxY = static_cast<float>((area.top + area.bottom - 150) / 2);
                info.boxSpeedX = static_cast<float>(area.right - area.left) / 10.0f;
                info.boxSpeedY = static_cast<float>(area.bottom - area.top) / 20.0f;
            }
            continue;
        }
        if (m_mode == ModePreview)
            continue;

        RECT before = BoxRect(info);
        float dx = info.boxSpeedX * step;
        float dy = info.boxSpeedY * step;
        // The edge is tested against the next position, and only in the direction of travel, so a
        // box already past an edge isn't turned back towards it. At boxX 1615, speed 192 and step
        // 0.04, the right side would reach 1922.68; in an area 1920 wide the speed flips and boxX
        // becomes 1607.32.
        if ((info.boxSpeedX > 0 && info.boxX + dx + info.boxWidth > area.right) ||
            (info.boxSpeedX < 0 && info.boxX + dx < area.left))
            info.boxSpeedX = -info.boxSpeedX;
        if ((info.boxSpeedY > 0 && info.boxY + dy + info.boxHeight > area.bottom) ||
            (info.boxSpeedY < 0 && info.boxY + dy < area.top))
            info.boxSpeedY = -info.boxSpeedY;
        info.boxX += info.boxSpeedX * step;
        info.boxY += info.boxSpeedY * step;
        RECT after = BoxRect(info);
        // Moves smaller than a pixel cause no repaint. Both the old and the new place are
        // invalidated, so PaintError can blacken the strip the box has left.
        if (after.left != before.left || after.top != before.top) {
            InvalidateRect(info.window, &before, FALSE);
            InvalidateRect(info.window, &after, FALSE);
            UpdateWindow(info.window);
        }
    }
}

void CD3DScreensaver::PaintError(HWND window, HDC dc)
{
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    MonitorInfo* info = nullptr;
    for (int i = 0; i < m_monitorCount && !info; ++i)
        if (m_monitors[i].monitor == monitor)
            info = &m_monitors[i];
    if (!info)
        return;

    RECT box = BoxRect(*info);
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT text = box;
    // DT_CALCRECT only measures and alters the rectangle, so it is reset before drawing. Text 40
    // high in a box of 150 starts 55 below the box's top.
    int height = DrawTextW(dc, m_errorText, -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    text = box;
    text.top = (box.top + box.bottom - height) / 2;
    DrawTextW(dc, m_errorText, -1, &text, DT_WORDBREAK | DT_CENTER);

    // The box is cut out of the clip region before the black fill, which would otherwise paint
    // over it; this also avoids flicker.
    ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
    RECT screen = ScreenToClientRect(window, info->rect);
    FillRect(dc, &screen, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
