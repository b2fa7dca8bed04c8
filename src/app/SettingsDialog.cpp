// The settings dialog and the sound dialog of the application.
#include "app/ZererScreensaver.h"

#include "app/BrowserCommand.h"
#include "app/ResultCodes.h"
#include "app/Settings.h"

#include <commctrl.h>
#include <initializer_list>

namespace {

// The numbers must match the controls of the dialog templates. Balance, volume and mute belong to
// the sound dialog, the others to the settings dialog.
enum SettingsControl : int {
    CTL_DISPLAY_SETTINGS = 1006,
    CTL_SOUND_SETTINGS = 1007,
    CTL_WEBSITE = 1017,
    CTL_PICTURE_POSITION = 1023,
    CTL_ANTIALIASING = 1024,
    CTL_CREDITS = 1028,
    CTL_BALANCE = 1002,
    CTL_VOLUME = 1021,
    CTL_MUTE = 1022,
};

constexpr UINT IDS_WEB_ADDRESS = 3;
constexpr UINT IDS_CREDITS = 129;

// The sound dialog's copies, refreshed from the registry each time it opens.
SoundSettings soundCopies = {100, 50, 0};

// The position of an item in the list is the value that gets stored, so the order of the items
// must not change. A selection beyond the list falls back to the first item: a stored 5 with three
// items selects item 0.
void FillCombo(HWND dialog, int id, std::initializer_list<const wchar_t*> items, DWORD selected)
{
    HWND combo = GetDlgItem(dialog, id);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const wchar_t* item : items)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(combo, CB_SETCURSEL, selected < items.size() ? selected : 0, 0);
}

// The selected item, or `fallback` when none is.
DWORD ComboChoice(HWND dialog, int id, DWORD fallback)
{
    // CB_GETCURSEL answers -1 when nothing is selected, which is why the result is tested as a
    // signed number.
    const LRESULT item = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    return item >= 0 ? static_cast<DWORD>(item) : fallback;
}

INT_PTR CALLBACK SettingsThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Windows calls a plain function, so the message is passed on to the one application object.
    // Without that object FALSE leaves the message to the default handling.
    return TheApplication ? TheApplication->SettingsDialogProc(dialog, message, wParam, lParam) : FALSE;
}

INT_PTR CALLBACK SoundThunk(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return TheApplication ? TheApplication->SoundDialogProc(dialog, message, wParam, lParam) : FALSE;
}

} // namespace

std::wstring CZererScreensaver::WebAddress() const
{
    wchar_t address[251] = {};
    // LoadStringW gives 0 for a missing string, and the caller then receives an empty address,
    // which disables the button for the site.
    if (LoadStringW(m_instance, IDS_WEB_ADDRESS, address, 251) <= 0)
        return std::wstring();
    return address;
}

void CZererScreensaver::ShowSettings()
{
    // A parent window that has gone since it was recorded would make the dialog fail, so it is
    // shown without an owner then. The call returns only after the dialog has ended.
    HWND owner = m_parentWindow && IsWindow(m_parentWindow) ? m_parentWindow : nullptr;
    DialogBoxParamW(m_instance, MAKEINTRESOURCEW(106), owner, SettingsThunk, 0);
}

INT_PTR CZererScreensaver::SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        wchar_t text[250] = {};
        if (LoadStringW(m_instance, IDS_TITLE, text, 200) > 0)
            SetWindowTextW(dialog, text);
        // The settings are saved before the user can change anything, and Cancel later reads the
        // monitor settings back from the same key.
        SaveSettings();
        FillCombo(dialog, CTL_PICTURE_POSITION, {L"Stretch", L"Fit", L"Fill"}, CachedPicturePosition());
        FillCombo(dialog, CTL_ANTIALIASING, {L"Off", L"2xAA", L"4xAA"}, CachedAntialiasing());
        // The buffer still holds the title; clearing it keeps the title from appearing as the
        // credits if their string cannot be loaded.
        text[0] = 0;
        LoadStringW(m_instance, IDS_CREDITS, text, 250);
        SetDlgItemTextW(dialog, CTL_CREDITS, text);
        // A build without a web address has nothing to open.
        EnableWindow(GetDlgItem(dialog, CTL_WEBSITE), !WebAddress().empty());
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // If a list has no selection, the cached value is stored again, so OK never replaces a
            // setting by accident. Both lists are read before EndDialog, while their controls
            // still exist.
            StorePicturePosition(ComboChoice(dialog, CTL_PICTURE_POSITION, CachedPicturePosition()));
            StoreAntialiasing(ComboChoice(dialog, CTL_ANTIALIASING, CachedAntialiasing()));
            SaveSettings();
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            // Monitor settings changed in memory since the dialog opened are replaced by the
            // stored ones. The two lists need no undoing, since only OK stores them.
            if (const RegKey key = OpenSettingsKey())
                ReadMonitorSettings(key.Get());
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case CTL_DISPLAY_SETTINGS:
            ShowDisplaySettings(dialog);
            return TRUE;
        case CTL_SOUND_SETTINGS:
            // The sound dialog is modal on top of this one and saves by its own OK button. A later
            // Cancel here does not take those sound values back.
            DialogBoxParamW(m_instance, MAKEINTRESOURCEW(2214), dialog, SoundThunk, 0);
            return TRUE;
        case CTL_WEBSITE: {
            const std::wstring address = WebAddress();
            if (!address.empty())
                OpenUrl(address.c_str());
            return TRUE;
        }
        }
        break;
    }
    return FALSE;
}

INT_PTR CZererScreensaver::SoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        // A fresh read at each opening discards edits left over from a cancelled visit.
        soundCopies = ReadSoundSettings();
        HWND volume = GetDlgItem(dialog, CTL_VOLUME);
        SendMessageW(volume, TBM_SETPAGESIZE, 0, 10);
        SendMessageW(volume, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        // The slider runs opposite to the volume: a volume of 80 stands at position 20, and OK
        // turns it back with 100 - 20. The range is set first, because a position is limited to
        // the range in force.
        SendMessageW(volume, TBM_SETPOS, TRUE, static_cast<LPARAM>(100 - soundCopies.volume));
        // The balance control may be absent from the template, and is then simply left out.
        if (HWND balance = GetDlgItem(dialog, CTL_BALANCE)) {
            SendMessageW(balance, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
            SendMessageW(balance, TBM_SETPOS, TRUE, static_cast<LPARAM>(soundCopies.balance));
        }
        CheckDlgButton(dialog, CTL_MUTE, soundCopies.mute ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            const LRESULT position = SendDlgItemMessageW(dialog, CTL_VOLUME, TBM_GETPOS, 0, 0);
            // The position is limited to 0 to 100 before the subtraction, since a result below
            // zero would wrap to a huge DWORD.
            soundCopies.volume = static_cast<DWORD>(100 - (position < 0 ? 0 : position > 100 ? 100 : position));
            // Without a balance control the value read at opening is written back unchanged.
            if (HWND balance = GetDlgItem(dialog, CTL_BALANCE))
                soundCopies.balance = static_cast<DWORD>(SendMessageW(balance, TBM_GETPOS, 0, 0));
            soundCopies.mute = IsDlgButtonChecked(dialog, CTL_MUTE) == BST_CHECKED ? 1 : 0;
            WriteSoundSettings(soundCopies);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
