// The display settings dialog: which monitors show the saver, in which display mode, with or without hardware.
#include "app/D3DScreensaver.h"

#include <commctrl.h>
#include <cwchar>
#include <initializer_list>
#include <new>

namespace {

// The numbers have to match the control ids in the dialog templates, since GetDlgItem and the
// WM_COMMAND cases find the controls by them.
enum DisplayControl : int {
    CTL_MONITOR_LABEL = 2001,
    CTL_ADAPTER_NAME = 2002,
    CTL_RENDERING = 2003,
    CTL_HELP = 2004,
    CTL_DISABLE_HARDWARE = 2005,
    CTL_SHOW_GROUP = 2006,
    CTL_SHOW_SAVER = 2007,
    CTL_SHOW_NOTHING = 2008,
    CTL_MODE_GROUP = 2009,
    CTL_MODE_LABEL = 2010,
    CTL_MODE = 2011,
    CTL_AUTOMATIC_LABEL = 2012,
    CTL_MODE_NOTE = 2013,
    CTL_ALL_SCREENS_SAME = 2015,
    CTL_MODE_FORMAT = 2016,
    CTL_MONITOR_TABS = 2017,
};

const wchar_t kHardwareText[] = L"The screen saver can use hardware 3D rendering on this monitor.";
const wchar_t kSoftwareText[] = L"The screen saver can use software 3D rendering on this monitor.";
const wchar_t kNoRenderingText[] = L"The screen saver cannot be displayed on this monitor.";

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND dialog, int id, bool on)
{
    // A control that the loaded template lacks is skipped, so callers can pass ids without knowing
    // which template is open.
    if (HWND control = GetDlgItem(dialog, id))
        EnableWindow(control, on ? TRUE : FALSE);
}

// The text of a hidden label of the dialog (its template carries the formats).
void HiddenText(HWND dialog, int id, wchar_t* buffer, int capacity)
{
    // The buffer is emptied first, so a missing label leaves an empty string; capacity must be at
    // least 1.
    buffer[0] = 0;
    GetDlgItemTextW(dialog, id, buffer, capacity);
}

// Disabling hardware rules out only the hardware path. With hardwareUsable 1, disableHardware 1
// and softwareUsable 0 the result is false; with softwareUsable 1 it is true whatever the hardware
// flags say.
bool ShowsSaver(const AdapterInfo& a)
{
    return (a.hardwareUsable && !a.disableHardware) || a.softwareUsable;
}

} // namespace

// Picks the help string by walking from hardware to software: hardware present but disabled,
// present and usable, present but unusable, then absent, each split by the state of software.
// Hardware that exists but is unusable, beside usable software, gives 2201. 2206 serves both a
// missing monitor or adapter and an adapter with neither kind of rendering.
UINT CD3DScreensaver::DisplayHelpTextId(const MonitorInfo* monitor, const AdapterInfo* adapter)
{
    if (!monitor || !monitor->monitor || !adapter)
        return 2206;
    if (adapter->hardwareExists) {
        if (adapter->disableHardware) {
            if (!adapter->softwareExists)
                return 2209;
            return adapter->softwareUsable ? 2207 : 2208;
        }
        if (adapter->hardwareUsable)
            return 2200;
        if (!adapter->softwareExists)
            return 2203;
        return adapter->softwareUsable ? 2201 : 2202;
    }
    if (!adapter->softwareExists)
        return 2206;
    return adapter->softwareUsable ? 2204 : 2205;
}

INT_PTR CD3DScreensaver::ShowDisplaySettings(HWND owner)
{
    // Template 200 serves a single adapter or the one-screen mode, 201 the case of several
    // adapters. The dialog is modal, and the result is the id given to EndDialog, IDOK or
    // IDCANCEL, unless the dialog could not be created.
    const int dialog = m_adapterCount < 2 || m_oneScreenOnly ? 200 : 201;
    return DialogBoxParamW(m_instance, MAKEINTRESOURCEW(dialog), owner, DisplayDialogThunk, 0);
}

INT_PTR CALLBACK CD3DScreensaver::DisplayDialogThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return TheScreensaver ? TheScreensaver->DisplayDialogProc(dialog, message, wParam, lParam) : FALSE;
}

// Gives the index of the monitor being edited, or -1. In one-screen mode it is the best adapter's
// monitor; otherwise it is the selected tab, whose index equals the monitor index because
// WM_INITDIALOG inserts the tabs in that order. A template without tabs edits monitor 0.
int CD3DScreensaver::EditedMonitor(HWND dialog)
{
    if (m_oneScreenOnly) {
        const int best = FindBestAdapter();
        return best < 0 ? -1 : m_adapters[best]->monitorIndex;
    }
    HWND tabs = GetDlgItem(dialog, CTL_MONITOR_TABS);
    int monitor = tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)) : 0;
    // With no tab selected TCM_GETCURSEL gives -1, and the tab holding the focus is taken instead.
    if (tabs && monitor < 0)
        monitor = static_cast<int>(SendMessageW(tabs, TCM_GETCURFOCUS, 0, 0));
    return monitor >= 0 && monitor < m_monitorCount ? monitor : -1;
}

// Returns the live adapter record, not a copy, so whatever a handler writes through it takes
// effect at once and is undone only by the copies restored on IDCANCEL. Callers must expect null.
AdapterInfo* CD3DScreensaver::EditedAdapter(HWND dialog)
{
    const int m = EditedMonitor(dialog);
    if (m < 0)
        return nullptr;
    const int a = m_monitors[m].adapterIndex;
    return a >= 0 && a < m_adapterCount ? m_adapters[a] : nullptr;
}

void CD3DScreensaver::EnableModeControls(HWND dialog)
{
    // The state is read from the radio button itself, so this has to run after that button has
    // been set.
    const bool on = !Checked(dialog, CTL_SHOW_NOTHING);
    for (int id : {CTL_MODE_GROUP, CTL_MODE_LABEL, CTL_MODE, CTL_MODE_NOTE})
        Enable(dialog, id, on);
}

// Brings the controls in line with the monitor being edited; it runs at start, on a tab change and
// when hardware is switched on or off. It changes no adapter setting, only what the dialog shows.
void CD3DScreensaver::RefreshDisplayControls(HWND dialog)
{
    const int m = EditedMonitor(dialog);
    AdapterInfo* adapter = EditedAdapter(dialog);

    SetDlgItemTextW(dialog, CTL_ADAPTER_NAME, m >= 0 ? m_monitors[m].adapterName : L"");
    const wchar_t* rendering = kNoRenderingText;
    if (adapter && adapter->hardwareExists && adapter->hardwareUsable && !adapter->disableHardware)
        rendering = kHardwareText;
    else if (adapter && adapter->softwareExists && adapter->softwareUsable)
        rendering = kSoftwareText;
    SetDlgItemTextW(dialog, CTL_RENDERING, rendering);

    const bool hardware = adapter && adapter->hardwareExists && adapter->hardwareUsable;
    Enable(dialog, CTL_DISABLE_HARDWARE, hardware);
    // The && also guards the pointer: with no adapter, hardware is false and disableHardware is
    // not read.
    Check(dialog, CTL_DISABLE_HARDWARE, hardware && adapter->disableHardware);

    const bool shows = adapter && ShowsSaver(*adapter);
    Check(dialog, CTL_SHOW_SAVER, shows && !adapter->leaveBlack);
    // An adapter that can't show the saver displays "show nothing" whatever leaveBlack holds, and
    // leaveBlack keeps its value for when rendering becomes possible again.
    Check(dialog, CTL_SHOW_NOTHING, !shows || adapter->leaveBlack);
    for (int id : {CTL_SHOW_GROUP, CTL_SHOW_SAVER, CTL_SHOW_NOTHING})
        Enable(dialog, id, shows);
    EnableModeControls(dialog);

    HWND modes = GetDlgItem(dialog, CTL_MODE);
    // The list is emptied before the null test, so modes of the previously shown adapter don't
    // stay behind when there is none now.
    SendMessageW(modes, CB_RESETCONTENT, 0, 0);
    if (!adapter)
        return;
    wchar_t text[100];
    HiddenText(dialog, CTL_AUTOMATIC_LABEL, text, 100);
    LRESULT item = SendMessageW(modes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The automatic entry must stay at index 0, because the CTL_MODE handler takes item 0 as
    // automatic; a sorted combo box would break that. Its data of -1 is no valid mode index
    // either.
    SendMessageW(modes, CB_SETITEMDATA, item, static_cast<LPARAM>(-1));
    // Index 0, automatic, stays selected when the saved mode is not among the device's modes.
    LRESULT selected = 0;
    if (adapter->chosenDevice >= 0 && adapter->chosenDevice < adapter->deviceCount) {
        const DeviceInfo& device = adapter->devices[adapter->chosenDevice];
        wchar_t format[100];
        HiddenText(dialog, CTL_MODE_FORMAT, format, 100);
        for (int i = 0; i < device.modeCount; ++i) {
            const ModeInfo& mode = device.modes[i];
            // The three formats with 8 bits per colour are shown as 32 and the rest as 16, so a
            // 1024 by 768 mode in D3DFMT_X8R8G8B8 passes 1024, 768 and 32 to the format. The
            // label's text must therefore take exactly three integers.
            const bool bits32 = mode.format == D3DFMT_R8G8B8 || mode.format == D3DFMT_A8R8G8B8 ||
                                mode.format == D3DFMT_X8R8G8B8;
            swprintf(text, 100, format, static_cast<int>(mode.width), static_cast<int>(mode.height), bits32 ? 32 : 16);
            item = SendMessageW(modes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            // Each item carries its index in device.modes, so the handler need not derive the mode
            // from the list position.
            SendMessageW(modes, CB_SETITEMDATA, item, static_cast<LPARAM>(i));
            if (mode.width == adapter->savedWidth && mode.height == adapter->savedHeight &&
                mode.format == adapter->savedFormat)
                selected = item;
        }
    }
    SendMessageW(modes, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Edits go straight into the live adapters and m_allScreensSame. WM_INITDIALOG takes copies of
// both beforehand, and IDCANCEL puts them back.
INT_PTR CD3DScreensaver::DisplayDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        if (HWND tabs = GetDlgItem(dialog, CTL_MONITOR_TABS)) {
            wchar_t format[64], label[64];
            HiddenText(dialog, CTL_MONITOR_LABEL, format, 64);
            for (int m = 0; m < m_monitorCount; ++m) {
                // Labels count from 1 while indexes count from 0: monitor 0 gets the number 1.
                swprintf(label, 64, format, m + 1);
                TCITEMW tab = {};
                tab.mask = TCIF_TEXT;
                tab.pszText = label;
                SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(m), reinterpret_cast<LPARAM>(&tab));
            }
        }
        for (int a = 0; a < m_adapterCount; ++a) {
            // Any copy left from before is freed first; deleting null does nothing. The allocation
            // gives null on failure instead of throwing, which is why IDCANCEL tests each copy.
            delete m_displayCopies[a];
            m_displayCopies[a] = new (std::nothrow) AdapterInfo(*m_adapters[a]);
        }
        m_displayAllScreensSame = m_allScreensSame;
        RefreshDisplayControls(dialog);
        // This box belongs to all monitors together, so it is set once here and not in
        // RefreshDisplayControls.
        Check(dialog, CTL_ALL_SCREENS_SAME, m_allScreensSame != 0);
        return TRUE;
    }
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        // TCN_SELCHANGE arrives after the tab control has changed its selection, so EditedMonitor
        // already finds the new tab.
        if (header && header->idFrom == CTL_MONITOR_TABS && header->code == TCN_SELCHANGE)
            RefreshDisplayControls(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        AdapterInfo* adapter = EditedAdapter(dialog);
        switch (id) {
        case CTL_DISABLE_HARDWARE:
            if (adapter)
                adapter->disableHardware = Checked(dialog, id) ? 1 : 0;
            // Switching hardware can change the rendering text and whether the adapter can show
            // the saver at all, so every control is refreshed, not just the mode list.
            RefreshDisplayControls(dialog);
            return TRUE;
        case CTL_SHOW_SAVER:
        case CTL_SHOW_NOTHING:
            if (adapter)
                adapter->leaveBlack = Checked(dialog, CTL_SHOW_NOTHING) ? 1 : 0;
            EnableModeControls(dialog);
            return TRUE;
        case CTL_MODE:
            // Only a choice by the user sends CBN_SELCHANGE; the CB_SETCURSEL in
            // RefreshDisplayControls does not, so refreshing the list can't overwrite the saved
            // mode.
            if (code == CBN_SELCHANGE && adapter) {
                HWND modes = GetDlgItem(dialog, CTL_MODE);
                const LRESULT item = SendMessageW(modes, CB_GETCURSEL, 0, 0);
                const int mode = static_cast<int>(SendMessageW(modes, CB_GETITEMDATA, item, 0));
                const bool known = adapter->chosenDevice >= 0 && adapter->chosenDevice < adapter->deviceCount &&
                                   mode >= 0 && mode < adapter->devices[adapter->chosenDevice].modeCount;
                // Automatic is stored as 0 by 0 with D3DFMT_UNKNOWN. No selection, or data that is
                // not an index of the chosen device's modes, ends up there as well.
                if (item <= 0 || !known) {
                    adapter->savedWidth = 0;
                    adapter->savedHeight = 0;
                    adapter->savedFormat = D3DFMT_UNKNOWN;
                } else {
                    // The mode is kept by its values, not its index: list item 3 carries data 2,
                    // so the size and format of modes[2] are saved and looked up again at the next
                    // refresh.
                    const ModeInfo& m = adapter->devices[adapter->chosenDevice].modes[mode];
                    adapter->savedWidth = m.width;
                    adapter->savedHeight = m.height;
                    adapter->savedFormat = m.format;
                }
            }
            return TRUE;
        case CTL_ALL_SCREENS_SAME:
            m_allScreensSame = Checked(dialog, id) ? 1 : 0;
            return TRUE;
        case CTL_HELP: {
            const int m = EditedMonitor(dialog);
            wchar_t text[500] = {};
            LoadStringW(m_instance, DisplayHelpTextId(m >= 0 ? &m_monitors[m] : nullptr, adapter), text, 500);
            MessageBoxW(dialog, text, m >= 0 ? m_monitors[m].adapterName : L"", MB_ICONINFORMATION | MB_OK);
            return TRUE;
        }
        // Both buttons free the copies; only IDCANCEL writes them back first, while IDOK simply
        // leaves the edits in place. Escape also arrives as IDCANCEL.
        case IDOK:
        case IDCANCEL:
            for (int a = 0; a < m_adapterCount; ++a) {
                if (id == IDCANCEL && m_displayCopies[a])
                    *m_adapters[a] = *m_displayCopies[a];
                delete m_displayCopies[a];
                m_displayCopies[a] = nullptr;
            }
            if (id == IDCANCEL)
                m_allScreensSame = m_displayAllScreensSame;
            EndDialog(dialog, id);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}
