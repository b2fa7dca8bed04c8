// The settings mode of the real player: its dialogs seen and worked from outside, and what they store.
#include <gtest/gtest.h>

#include "SaverDriver.h"

#include <commctrl.h>

using namespace driver;

namespace {

// Both limits are milliseconds and upper bounds: a wait returns as soon as the dialog shows or the
// process ends, so a large value costs time only when a test fails.
const DWORD kStartTimeout = 15000;
const DWORD kExitTimeout = 10000;
const wchar_t kKey[] = L"Software\\Corvanesoft\\Velmora\\Screensaver";

// The player's settings key of the test prefix, empty at the start and removed at the end of each test.
class SettingsMode : public ::testing::Test {
protected:
    // Deletes the subkeys too, such as "Screen 1". The result is ignored because the key may not
    // exist yet. This has to come before the player starts, since the tests read an absent value
    // as "nothing was stored".
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

    // Answers `fallback` when the key or value is missing or has another type. Callers therefore
    // pass a number the player is not expected to store: with 9 for "PicPos", a result of 9 means
    // never written and 0 means written as 0.
    static DWORD Stored(const wchar_t* subkey, const wchar_t* name, DWORD fallback)
    {
        std::wstring path = kKey;
        if (subkey)
            path += std::wstring(L"\\") + subkey;
        DWORD value = fallback, size = sizeof value, type = 0;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return fallback;
        // On input `size` is the room in `value`, so longer data fails the query. Four bytes of
        // another type would still fill `value`, which is why the type is checked and the fallback
        // put back.
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
            type != REG_DWORD)
            value = fallback;
        RegCloseKey(key);
        return value;
    }

    // Asks with a null buffer, so the query reports only the length in bytes. A missing key or
    // value, or one that is not REG_BINARY, counts as 0.
    static DWORD StoredSize(const wchar_t* subkey, const wchar_t* name)
    {
        HKEY key = nullptr;
        std::wstring path = std::wstring(kKey) + L"\\" + subkey;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return 0;
        DWORD size = 0, type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY)
            size = 0;
        RegCloseKey(key);
        return size;
    }

    // Posts rather than sends: a sent message would hold the test until the player's handler
    // returned, even while that handler ran a dialog of its own.
    static void Command(HWND dialog, int id)
    {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }

    static std::wstring Text(HWND dialog, int id)
    {
        wchar_t text[512] = {};
        GetDlgItemTextW(dialog, id, text, 512);
        return text;
    }

    // An ASSERT in a helper leaves only the helper, so the calling test goes on after a timeout.
    // The start value 1234 cannot be mistaken for the expected code 0.
    void ExpectCleanExit(const char* what)
    {
        DWORD code = 1234;
        ASSERT_TRUE(saver.WaitExit(kExitTimeout, &code)) << what << ": the player did not end";
        EXPECT_EQ(code, 0u) << what;
    }

    SaverProcess saver;
};

} // namespace

TEST_F(SettingsMode, SlashCShowsTheSettingsAndOkStoresThem)
{
    ASSERT_TRUE(saver.Start(L"/c"));
    HWND d = saver.WaitForDialog(L"Velmoran", kStartTimeout);
    ASSERT_NE(d, nullptr);
    // Opening wrote the monitor's settings.
    EXPECT_EQ(Stored(L"Screen 1", L"Leave Black", 7), 0u);
    EXPECT_EQ(StoredSize(L"Screen 1", L"Adapter ID"), 16u);
    EXPECT_EQ(SendDlgItemMessageW(d, 1023, CB_GETCOUNT, 0, 0), 3);
    // The index counts from 0, so 2 is the last of three entries. Sending to a missing control
    // also returns 0, so the count checked first is what gives a selection of 0 meaning.
    EXPECT_EQ(SendDlgItemMessageW(d, 1023, CB_GETCURSEL, 0, 0), 2); // fill
    EXPECT_EQ(SendDlgItemMessageW(d, 1024, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageW(d, 1024, CB_GETCURSEL, 0, 0), 0); // off
    for (int id : {1006, 1007, 1017, IDOK, IDCANCEL})
        EXPECT_NE(GetDlgItem(d, id), nullptr) << id;
    // The credits line names the player and its version; this build has no web address to open.
    const std::wstring credits = Text(d, 1028);
    EXPECT_NE(credits.find(L"Velmoran"), std::wstring::npos);
    EXPECT_NE(credits.find(L"version 1.0.0"), std::wstring::npos);
    // The loop above showed that the button exists, so false here means disabled and not a null
    // handle.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1017)));
    // CB_SETCURSEL raises no CBN_SELCHANGE, so the new choices sit only in the lists when OK
    // arrives.
    SendDlgItemMessageW(d, 1023, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageW(d, 1024, CB_SETCURSEL, 1, 0);
    Command(d, IDOK);
    // The process ends by itself once the dialog has closed.
    ExpectCleanExit("settings OK");
    EXPECT_EQ(Stored(nullptr, L"\"PicPos\"", 9), 0u);
    EXPECT_EQ(Stored(nullptr, L"\"Antialiasing\"", 9), 1u);
}

TEST_F(SettingsMode, TheDialogBelongsToTheHostWindowAndCancelStoresNothing)
{
    HWND host = CreateHostWindow(320, 240);
    ASSERT_NE(host, nullptr);
    // The host's handle goes into the command line as a decimal number after "/c:".
    ASSERT_TRUE(saver.Start(L"/c:" + std::to_wstring(reinterpret_cast<UINT_PTR>(host))));
    HWND d = saver.WaitForDialog(L"Velmoran", kStartTimeout);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetWindow(d, GW_OWNER), host);
    SendDlgItemMessageW(d, 1023, CB_SETCURSEL, 0, 0);
    Command(d, IDCANCEL);
    ExpectCleanExit("settings Cancel");
    // 9 is the fallback: the selection was moved to 0 before Cancel, yet no value was written.
    EXPECT_EQ(Stored(nullptr, L"\"PicPos\"", 9), 9u);
    // Destroying an owner also destroys the windows it owns, so the host stays until the player
    // has ended.
    DestroyWindow(host);

    // Without a switch the settings show too; closing the dialog cancels it.
    SaverProcess plain;
    ASSERT_TRUE(plain.Start(L""));
    HWND p = plain.WaitForDialog(L"Velmoran", kStartTimeout);
    ASSERT_NE(p, nullptr);
    PostMessageW(p, WM_CLOSE, 0, 0);
    DWORD code = 1234;
    ASSERT_TRUE(plain.WaitExit(kExitTimeout, &code));
    EXPECT_EQ(code, 0u);
}

TEST_F(SettingsMode, DisplayAndSoundDialogsStoreTheirChangesThroughTheSettingsOk)
{
    ASSERT_TRUE(saver.Start(L"/c"));
    HWND d = saver.WaitForDialog(L"Velmoran", kStartTimeout);
    ASSERT_NE(d, nullptr);

    Command(d, 1006);
    HWND display = saver.WaitForDialog(L"Display Settings", kStartTimeout);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Text(display, 2003), L"The screen saver can use hardware 3D rendering on this monitor.");
    EXPECT_GE(SendDlgItemMessageW(display, 2011, CB_GETCOUNT, 0, 0), 2); // "Automatic" and the desktop's mode
    wchar_t item[64] = {};
    SendDlgItemMessageW(display, 2011, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Automatic");
    SendDlgItemMessageW(display, 2007, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageW(display, 2008, BM_SETCHECK, BST_CHECKED, 0);
    // BM_SETCHECK changes only the look of a button and sends no click, so the command is posted
    // as well. Posted messages keep their order, so the dialog handles 2008 before IDOK.
    Command(display, 2008);
    Command(display, IDOK);
    // Waits at most 100 x 20 ms, about two seconds, for the posted OK to close the dialog, before
    // the next command goes to the settings dialog.
    for (int i = 0; i < 100 && IsWindow(display); ++i)
        PumpMessagesFor(20);
    EXPECT_FALSE(IsWindow(display));
    // The display dialog changes nothing in the registry by itself.
    EXPECT_EQ(Stored(L"Screen 1", L"Leave Black", 7), 0u);

    Command(d, 1007);
    HWND sound = saver.WaitForDialog(L"Sound Settings", kStartTimeout);
    ASSERT_NE(sound, nullptr);
    HWND volume = GetDlgItem(sound, 1021);
    EXPECT_EQ(SendMessageW(volume, TBM_GETPOS, 0, 0), 0); // full volume at the top
    // The slider counts down from full volume at 0, so position 40 is stored as 100 - 40 = 60.
    SendMessageW(volume, TBM_SETPOS, TRUE, 40);
    SendDlgItemMessageW(sound, 1022, BM_SETCHECK, BST_CHECKED, 0);
    Command(sound, IDOK);
    for (int i = 0; i < 100 && IsWindow(sound); ++i)
        PumpMessagesFor(20);
    // Read before the settings dialog gets its OK: the sound values are stored by the sound
    // dialog's own OK, unlike the display change, which shows up only after the last OK below.
    EXPECT_EQ(Stored(nullptr, L"\"SoundVolume\"", 999), 60u);
    EXPECT_EQ(Stored(nullptr, L"\"MuteSound\"", 9), 1u);

    Command(d, IDOK);
    ExpectCleanExit("settings OK after the display and sound dialogs");
    EXPECT_EQ(Stored(L"Screen 1", L"Leave Black", 7), 1u);
}
