// The settings, display and sound dialogs run in-process, and the browser command of the web button.
#include <gtest/gtest.h>

#include "SaverTestSupport.h"
#include "app/BrowserCommand.h"
#include "app/Settings.h"

#include <commctrl.h>

using namespace apptest;

namespace {

// Reads from the test program's own resources. An unknown id gives an empty string, and text
// beyond 511 characters is cut.
std::wstring StringResource(UINT id)
{
    wchar_t text[512] = {};
    LoadStringW(GetModuleHandleW(nullptr), id, text, 512);
    return text;
}

// The buffer starts out zeroed, so a control that does not exist reads as empty text.
std::wstring Text(HWND dialog, int id)
{
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
}

// Like the other helpers that send messages, this blocks until the dialog's thread has handled it,
// so the answer reflects the messages sent before.
bool Checked(HWND dialog, int id)
{
    return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// A control that does not exist counts as disabled.
bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

std::vector<std::wstring> ComboItems(HWND dialog, int id)
{
    std::vector<std::wstring> items;
    const LRESULT n = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        // CB_GETLBTEXT takes no buffer length, so the items have to be shorter than 128
        // characters.
        wchar_t text[128] = {};
        SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// Returns only when the button's handler has finished. A button that opens a modal dialog would
// therefore block the helper thread; the tests post WM_COMMAND for those instead.
void Click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void ChooseItem(HWND dialog, int id, int item)
{
    SendDlgItemMessageW(dialog, id, CB_SETCURSEL, item, 0);
    // CB_SETCURSEL does not notify the dialog, so the message that a user's choice would cause is
    // sent by hand.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void ChooseTab(HWND dialog, int tab)
{
    HWND tabs = GetDlgItem(dialog, 2017);
    SendMessageW(tabs, TCM_SETCURSEL, tab, 0);
    // TCM_SETCURSEL is just as silent: without this notification the tab would change but the
    // controls would go on showing the previous monitor.
    NMHDR header = {tabs, 2017, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog, WM_NOTIFY, 2017, reinterpret_cast<LPARAM>(&header));
}

// A dialog of this process with the given caption, other than `other`, once it is shown (null after 5 s).
HWND WaitForDialog(const wchar_t* caption, HWND other = nullptr)
{
    // 250 rounds of 20 ms make up the 5 s. Waiting until the window is visible, not merely
    // created, keeps a test from reading controls before they are filled.
    for (int i = 0; i < 250; ++i) {
        for (HWND w : ProcessWindows(L"#32770")) {
            wchar_t text[128] = {};
            GetWindowTextW(w, text, 128);
            if (w != other && wcscmp(text, caption) == 0 && IsWindowVisible(w))
                return w;
        }
        Sleep(20);
    }
    return nullptr;
}

// A null subkey reads from the settings key itself. Tests pass a fallback that differs from the
// expected value, such as 7 where 0 or 1 is stored, so a missing key or value fails the check
// instead of passing by chance.
DWORD StoredDword(const wchar_t* subkey, const wchar_t* name, DWORD fallback)
{
    const RegKey key = OpenSettingsKey();
    if (!key)
        return fallback;
    if (!subkey)
        return ReadSettingDword(key.Get(), name, fallback);
    const RegKey sub = OpenSettingsSubkey(key.Get(), subkey);
    return sub ? ReadSettingDword(sub.Get(), name, fallback) : fallback;
}

// Two monitors: the first adapter has only a software device, the second hardware and software.
struct DisplayRig : FakeRig {
    DisplayRig() : FakeRig(2, ModeSettings)
    {
        // The adapters carry the same FakeMonitor handles as the base rig's monitors, and they
        // have to be in place before BuildDeviceList runs.
        for (int i = 0; i < 2; ++i)
            d3d.adapters.push_back(FakeAdapter(i, {Mode(800, 600), Mode(1024, 768)}, Mode(1024, 768)));
        IDirect3D9* real = d3d.Real();
        d3d.caps = [real](UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
            // Any other request is answered with the hardware caps of real adapter 0 under the
            // asked type and ordinal, so the software device needs no reference rasterizer on the
            // machine.
            if (adapter == 0 && type == D3DDEVTYPE_HAL)
                return D3DERR_NOTAVAILABLE;
            HRESULT hr = real->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
            caps->AdapterOrdinal = adapter;
            caps->DeviceType = type;
            return hr;
        };
        saver.BuildDeviceList();
        // The base rig zeroed the monitor records, so the names the dialog displays are set here
        // by hand.
        wcscpy(saver.m_monitors[0].adapterName, L"Adapter A");
        wcscpy(saver.m_monitors[1].adapterName, L"Adapter B");
    }
};

// Runs the modal dialog while `body` works it from another thread; whatever dialog the body leaves open is
// cancelled, so that a failed check cannot hang the test.
void RunDialog(const std::function<void()>& modal, const std::function<void()>& body)
{
    WhileRunning(modal, [&] {
        // A failed ASSERT returns from body only, so the cleanup below still runs.
        body();
        // Gives dialogs that body has already told to close up to 3 s to go, so that a late cancel
        // does not mix with their own result.
        for (int i = 0; i < 150 && !ProcessWindows(L"#32770").empty(); ++i)
            Sleep(20);
        // Cancels whatever is open in up to 100 rounds, because an outer dialog may be able to
        // close only after the one above it has gone.
        for (int i = 0; i < 100; ++i) {
            std::vector<HWND> open = ProcessWindows(L"#32770");
            if (open.empty())
                break;
            for (HWND w : open)
                PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
            Sleep(50);
        }
    });
}

// The registered browser command replaced, while it lives, by reg.exe recording the address it is given under the
// tests' own key.
class StandInBrowser {
public:
    StandInBrowser()
    {
        RegCreateKeyExW(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &command_, nullptr);
        // Holds back one character of the zeroed buffer, so the saved text stays terminated even
        // if the registry value is not.
        DWORD size = sizeof saved_ - sizeof(wchar_t);
        hadValue_ = RegQueryValueExW(command_, nullptr, nullptr, &savedType_, reinterpret_cast<BYTE*>(saved_),
                                     &size) == ERROR_SUCCESS;
        savedSize_ = size;
        DeleteTestKey();
        RegDeleteTreeW(HKEY_CURRENT_USER, kRecordKey);
        Record();
    }
    ~StandInBrowser()
    {
        if (hadValue_)
            RegSetValueExW(command_, nullptr, 0, savedType_, reinterpret_cast<BYTE*>(saved_), savedSize_);
        else
            RegDeleteValueW(command_, nullptr);
        RegCloseKey(command_);
        RegDeleteTreeW(HKEY_CURRENT_USER, kRecordKey);
        DeleteTestKey();
    }

    void SetCommand(const std::wstring& text)
    {
        RegSetValueExW(command_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    // The stand-in: reg.exe writes the address as the record key's "Url".
    void Record()
    {
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        // Gives a command such as "C:\Windows\system32\reg.exe" add
        // HKCU\Software\VelmoraTests\Browser /v Url /d "%1" /f. The full path avoids a search for
        // the program, and /f makes reg.exe overwrite without asking, which would otherwise leave
        // it waiting for an answer.
        SetCommand(std::wstring(L"\"") + system + L"\\reg.exe\" add HKCU\\" + kRecordKey + L" /v Url /d \"%1\" /f");
    }
    // The address the stand-in was started with, waiting up to 5 s for it; empty when none came.
    std::wstring WaitForAddress() const
    {
        for (int i = 0; i < 250; ++i) {
            HKEY key = nullptr;
            // Another process creates the key at some later time, so it is opened afresh in each
            // round. A key that has no Url value yet counts as not ready and the wait goes on.
            if (RegOpenKeyExW(HKEY_CURRENT_USER, kRecordKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
                wchar_t text[512] = {};
                DWORD size = sizeof text - sizeof(wchar_t);
                const bool read = RegQueryValueExW(key, L"Url", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                                                   &size) == ERROR_SUCCESS;
                RegCloseKey(key);
                if (read)
                    return text;
            }
            Sleep(20);
        }
        return std::wstring();
    }

private:
    // Lies under the key that DeleteTestKey removes. Creating or destroying a TestSaver therefore
    // erases a recorded address, which must be read before that.
    static constexpr const wchar_t* kRecordKey = L"Software\\VelmoraTests\\Browser";
    HKEY command_ = nullptr;
    wchar_t saved_[1024] = {};
    DWORD savedType_ = 0;
    DWORD savedSize_ = 0;
    bool hadValue_ = false;
};

// Written out instead of loaded from the resources, so a changed resource text fails the
// comparisons below.
const wchar_t kHardwareText[] = L"The screen saver can use hardware 3D rendering on this monitor.";
const wchar_t kSoftwareText[] = L"The screen saver can use software 3D rendering on this monitor.";

} // namespace

TEST(BrowserCommand, TheAddressTakesThePlaceholderOrFollowsTheCommandQuoted)
{
    const std::wstring url = L"https://example.org/velmora";
    // Each row holds a registered command, the program expected from it and the full command line
    // expected. In the results the program and the address are quoted even where the command had
    // them bare, leading blanks are dropped, and an address without a placeholder goes to the end.
    struct Case {
        const wchar_t* command;
        const wchar_t* program;
        const wchar_t* line;
    } cases[] = {
        {L"\"C:\\b\\browser.exe\" \"%1\"", L"C:\\b\\browser.exe", L"\"C:\\b\\browser.exe\" \"https://example.org/velmora\""},
        {L"\"C:\\b\\browser.exe\" -osint -url \"%1\"", L"C:\\b\\browser.exe",
         L"\"C:\\b\\browser.exe\" -osint -url \"https://example.org/velmora\""},
        {L"C:\\b\\browser.exe %1", L"C:\\b\\browser.exe", L"\"C:\\b\\browser.exe\" \"https://example.org/velmora\""},
        {L"  \"C:\\b\\browser.exe\"", L"C:\\b\\browser.exe", L"\"C:\\b\\browser.exe\" \"https://example.org/velmora\""},
        {L"C:\\b\\browser.exe -nohome", L"C:\\b\\browser.exe",
         L"\"C:\\b\\browser.exe\" -nohome \"https://example.org/velmora\""},
        // Whatever else the command holds is passed as it stands, never used as a format.
        {L"\"C:\\b\\b.exe\" \"%1\" %s%n%2", L"C:\\b\\b.exe", L"\"C:\\b\\b.exe\" \"https://example.org/velmora\" %s%n%2"},
        // An unquoted path with a blank names its first word only.
        {L"C:\\Program Files\\b.exe %1", L"C:\\Program", L"\"C:\\Program\" Files\\b.exe \"https://example.org/velmora\""},
    };
    for (const Case& c : cases) {
        std::wstring program, line;
        ASSERT_TRUE(BuildBrowserCommand(c.command, url, program, line)) << testing::PrintToString(c.command);
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(line, c.line);
    }

    // Covers commands that name no program or leave a quote open, and addresses that are not web
    // addresses or hold a quote, blank or tab. The last address is 19 + 240 = 259 characters long
    // and is refused for its length.
    struct Refused {
        const wchar_t* command;
        std::wstring address;
    } refused[] = {
        {L"", url},
        {L"   ", url},
        {L"\"C:\\b\\browser.exe \"%1\"", L"x"},
        {L"\"unterminated", url},
        {L"%1", url},
        {L"\"C:\\b\\browser.exe\" \"%1\"", L"file:///C:/windows/system32/calc.exe"},
        {L"\"C:\\b\\browser.exe\" \"%1\"", L"calc.exe"},
        {L"\"C:\\b\\browser.exe\" \"%1\"", L"http://a\" & calc.exe & \""},
        {L"\"C:\\b\\browser.exe\" \"%1\"", L"http://a b"},
        {L"\"C:\\b\\browser.exe\" \"%1\"", L"http://a\tb"},
        {L"\"C:\\b\\browser.exe\" \"%1\"", L"http://example.org/" + std::wstring(240, L'x')},
    };
    for (const Refused& r : refused) {
        // Filled beforehand, so the check below proves that a refusal clears both results and does
        // not merely leave them alone.
        std::wstring program = L"x", line = L"x";
        EXPECT_FALSE(BuildBrowserCommand(r.command, r.address, program, line)) << testing::PrintToString(r.command);
        EXPECT_TRUE(program.empty() && line.empty());
    }
}

// The registered browser command runs with the address in place of "%1": here reg.exe records it.
TEST(BrowserCommand, OpenUrlRunsTheRegisteredCommand)
{
    StandInBrowser browser;
    // The query's ? and & must reach the program unchanged.
    const std::wstring url = L"https://example.org/velmora?a=1&b=2";
    EXPECT_TRUE(OpenUrl(url.c_str()));
    EXPECT_EQ(browser.WaitForAddress(), url);

    // A command whose program does not exist, or an address that is not a web address, runs nothing.
    browser.SetCommand(L"\"C:\\no\\such\\browser.exe\" \"%1\"");
    EXPECT_FALSE(OpenUrl(url.c_str()));
    // Brings back a command that works, so that the refusals below can come only from the address.
    browser.Record();
    EXPECT_FALSE(OpenUrl(L"cmd.exe"));
    EXPECT_FALSE(OpenUrl(L""));
}

TEST(DisplayDialog, HelpTextFollowsTheAdaptersDevices)
{
    // The flags count only in combination. Usable hardware does not matter once it is disabled
    // (2208), and a usable flag without an existing device is ignored: {0, 1, 1, 0, 1} gives 2206,
    // the same as no device at all. Working hardware that is not disabled gives 2200 whatever the
    // software device is like.
    struct Case {
        int hardware, disabled, hardwareUsable, software, softwareUsable;
        UINT text;
    } cases[] = {
        {1, 1, 0, 0, 0, 2209}, {1, 1, 1, 1, 0, 2208}, {1, 1, 0, 1, 1, 2207}, {1, 0, 1, 0, 0, 2200},
        {1, 0, 1, 1, 1, 2200}, {1, 0, 0, 0, 0, 2203}, {1, 0, 0, 1, 0, 2202}, {1, 0, 0, 1, 1, 2201},
        {0, 0, 0, 0, 0, 2206}, {0, 1, 1, 0, 1, 2206}, {0, 0, 0, 1, 0, 2205}, {0, 1, 0, 1, 1, 2204},
    };
    MonitorInfo monitor = {};
    // Any handle that is not null will do; without one the monitor would count as detached and
    // every row would give 2206.
    monitor.monitor = FakeMonitor(0);
    for (const Case& c : cases) {
        AdapterInfo adapter = {};
        adapter.hardwareExists = c.hardware;
        adapter.disableHardware = c.disabled;
        adapter.hardwareUsable = c.hardwareUsable;
        adapter.softwareExists = c.software;
        adapter.softwareUsable = c.softwareUsable;
        EXPECT_EQ(CD3DScreensaver::DisplayHelpTextId(&monitor, &adapter), c.text) << c.text;
        // Also makes sure that the id chosen has a text in the resources.
        EXPECT_FALSE(StringResource(c.text).empty());
    }
    // An adapter that gives 2200 with a proper monitor, so the three results of 2206 below come
    // from the missing handle, adapter or monitor record alone.
    AdapterInfo usable = {};
    usable.hardwareExists = usable.hardwareUsable = 1;
    MonitorInfo detached = {};
    EXPECT_EQ(CD3DScreensaver::DisplayHelpTextId(&detached, &usable), 2206u);
    EXPECT_EQ(CD3DScreensaver::DisplayHelpTextId(&monitor, nullptr), 2206u);
    EXPECT_EQ(CD3DScreensaver::DisplayHelpTextId(nullptr, &usable), 2206u);
}

TEST(DisplayDialog, TabsShowEachMonitorAndCancelRestoresTheRecords)
{
    DisplayRig rig;
    TestSaver& saver = rig.saver;
    // The dialog checks depend on these device lists, so the test stops here if the rig did not
    // produce them.
    ASSERT_EQ(saver.m_adapterCount, 2);
    ASSERT_TRUE(rig.Adapter(0).softwareUsable && !rig.Adapter(0).hardwareUsable);
    ASSERT_TRUE(rig.Adapter(1).hardwareUsable);
    // Gives the second adapter a saved mode before the dialog opens. It should appear selected on
    // that tab, and cancelling must bring back this 800, not 0.
    saver.m_adapters[1]->savedWidth = 800;
    saver.m_adapters[1]->savedHeight = 600;
    saver.m_adapters[1]->savedFormat = D3DFMT_X8R8G8B8;

    std::wstring helpCaption, helpText;
    RunDialog([&] { EXPECT_EQ(saver.ShowDisplaySettings(nullptr), IDCANCEL); },
                 [&] {
                     HWND d = WaitForDialog(L"Display Settings");
                     ASSERT_NE(d, nullptr);
                     HWND tabs = GetDlgItem(d, 2017);
                     ASSERT_NE(tabs, nullptr);
                     EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
                     wchar_t label[32] = {};
                     TCITEMW item = {};
                     item.mask = TCIF_TEXT;
                     item.pszText = label;
                     item.cchTextMax = 32;
                     SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
                     EXPECT_STREQ(label, L"Monitor 2");

                     // Monitor 1: software only.
                     EXPECT_EQ(Text(d, 2002), L"Adapter A");
                     EXPECT_EQ(Text(d, 2003), kSoftwareText);
                     // There is no hardware device to switch off here, so the box is disabled,
                     // while the software choice is both set and available.
                     EXPECT_FALSE(Enabled(d, 2005));
                     EXPECT_TRUE(Checked(d, 2007) && Enabled(d, 2007));
                     EXPECT_EQ(ComboItems(d, 2011), (std::vector<std::wstring>{L"Automatic", L"800 by 600, 32 bit color",
                                                                               L"1024 by 768, 32 bit color"}));
                     // Nothing is saved for this adapter, so item 0, Automatic, is selected.
                     EXPECT_EQ(SendDlgItemMessageW(d, 2011, CB_GETCURSEL, 0, 0), 0);
                     // Item 2 is 1024 by 768, which the check of savedWidth further down relies
                     // on. It has to be chosen before the next click, which disables the list.
                     ChooseItem(d, 2011, 2);
                     Click(d, 2008);
                     EXPECT_FALSE(Enabled(d, 2011));
                     EXPECT_FALSE(Enabled(d, 2013));

                     // Monitor 2: hardware, its saved mode selected.
                     ChooseTab(d, 1);
                     EXPECT_EQ(Text(d, 2002), L"Adapter B");
                     EXPECT_EQ(Text(d, 2003), kHardwareText);
                     EXPECT_TRUE(Enabled(d, 2005));
                     EXPECT_FALSE(Checked(d, 2005));
                     EXPECT_TRUE(Enabled(d, 2011));
                     // Item 0 is Automatic and the modes follow in order, so the saved 800 by 600
                     // is item 1.
                     EXPECT_EQ(SendDlgItemMessageW(d, 2011, CB_GETCURSEL, 0, 0), 1);
                     // Switches hardware off for this adapter, and the text changes at once to the
                     // software one.
                     Click(d, 2005);
                     EXPECT_EQ(Text(d, 2003), kSoftwareText);
                     Click(d, 2015);

                     // Help: the adapter's description over its help text.
                     PostMessageW(d, WM_COMMAND, MAKEWPARAM(2004, BN_CLICKED), 0);
                     HWND box = WaitForDialog(L"Adapter B", d);
                     ASSERT_NE(box, nullptr);
                     // The box's children include its button as well as the message. Only the
                     // message is longer than 40 characters, so the length picks it out.
                     for (const std::wstring& t : ChildTexts(box))
                         if (t.size() > 40)
                             helpText = t;
                     helpCaption = L"Adapter B";
                     PostMessageW(box, WM_COMMAND, IDOK, 0);
                     Sleep(100);

                     // The records follow the controls while the dialog is open.
                     EXPECT_EQ(rig.Adapter(0).leaveBlack, 1);
                     EXPECT_EQ(rig.Adapter(0).savedWidth, 1024u);
                     EXPECT_EQ(rig.Adapter(1).disableHardware, 1);
                     EXPECT_EQ(saver.m_allScreensSame, 1);
                     PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
                 });
    // The hardware of Adapter B was switched off before help was opened and its software device is
    // usable, which is the 2207 row of the help text table.
    EXPECT_EQ(helpText, StringResource(2207));
    EXPECT_EQ(rig.Adapter(0).leaveBlack, 0);
    EXPECT_EQ(rig.Adapter(0).savedWidth, 0u);
    EXPECT_EQ(rig.Adapter(1).disableHardware, 0);
    EXPECT_EQ(rig.Adapter(1).savedWidth, 800u);
    EXPECT_EQ(saver.m_allScreensSame, 0);

    // OK keeps the changes in memory.
    RunDialog([&] { EXPECT_EQ(saver.ShowDisplaySettings(nullptr), IDOK); },
                 [&] {
                     HWND d = WaitForDialog(L"Display Settings");
                     ASSERT_NE(d, nullptr);
                     ChooseTab(d, 1);
                     // Choosing Automatic clears the saved mode, width and format alike. As above,
                     // it comes before the click that disables the list.
                     ChooseItem(d, 2011, 0);
                     Click(d, 2008);
                     PostMessageW(d, WM_COMMAND, IDOK, 0);
                 });
    EXPECT_EQ(rig.Adapter(1).leaveBlack, 1);
    EXPECT_EQ(rig.Adapter(1).savedWidth, 0u);
    EXPECT_EQ(rig.Adapter(1).savedFormat, D3DFMT_UNKNOWN);
    // The other monitor's record is untouched: the setting for treating all screens alike was
    // restored to 0 by the cancel.
    EXPECT_EQ(rig.Adapter(0).leaveBlack, 0);
}

TEST(DisplayDialog, OneScreenOnlyEditsTheBestAdaptersMonitorWithoutTabs)
{
    DisplayRig rig;
    // With a single screen in use the dialog has no tab control and goes straight to Adapter B,
    // the one with hardware, although Adapter A comes first in the list.
    rig.saver.m_oneScreenOnly = 1;
    RunDialog([&] { rig.saver.ShowDisplaySettings(nullptr); },
                 [&] {
                     HWND d = WaitForDialog(L"Display Settings");
                     ASSERT_NE(d, nullptr);
                     EXPECT_EQ(GetDlgItem(d, 2017), nullptr);
                     EXPECT_EQ(Text(d, 2002), L"Adapter B");
                     EXPECT_EQ(Text(d, 2003), kHardwareText);
                     PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
                 });
}

TEST(SettingsDialog, OkStoresThePictureAndAntialiasingChoicesAndTheMonitors)
{
    FakeSystem system;
    // The /c switch selects the settings mode, which the check after Start confirms. Displays and
    // Direct3D are the machine's own here, as the fake's defaults pass those calls on.
    system.commandLine = L"velmora.scr /c";
    TestSaver saver(&system);
    saver.Start();
    ASSERT_EQ(saver.m_mode, ModeSettings);
    ASSERT_FALSE(saver.m_errorFlag);
    RunDialog([&] { EXPECT_EQ(saver.RunMode(), 0); },
                 [&] {
                     HWND d = WaitForDialog(L"Velmoran");
                     ASSERT_NE(d, nullptr);
                     // Opening wrote the monitors' settings.
                     EXPECT_EQ(StoredDword(L"Screen 1", L"Leave Black", 7), 0u);
                     EXPECT_EQ(ComboItems(d, 1023), (std::vector<std::wstring>{L"Stretch", L"Fit", L"Fill"}));
                     EXPECT_EQ(ComboItems(d, 1024), (std::vector<std::wstring>{L"Off", L"2xAA", L"4xAA"}));
                     // The test key starts out empty, so these are the defaults: Fill and no
                     // antialiasing.
                     EXPECT_EQ(SendDlgItemMessageW(d, 1023, CB_GETCURSEL, 0, 0), 2);
                     EXPECT_EQ(SendDlgItemMessageW(d, 1024, CB_GETCURSEL, 0, 0), 0);
                     EXPECT_EQ(Text(d, 1028), StringResource(129));
                     // No notification is sent for these two choices, so the dialog has to read
                     // the lists when OK is pressed.
                     SendDlgItemMessageW(d, 1023, CB_SETCURSEL, 1, 0);
                     SendDlgItemMessageW(d, 1024, CB_SETCURSEL, 2, 0);
                     PostMessageW(d, WM_COMMAND, IDOK, 0);
                 });
    // The number stored is the item's index: 1 for Fit, and 2 for 4xAA below.
    EXPECT_EQ(StoredDword(nullptr, PicPosValue, 9), 1u);
    EXPECT_EQ(StoredDword(nullptr, AntialiasingValue, 9), 2u);
    // The running program's cached copies have to agree with the registry without being dropped
    // first.
    EXPECT_EQ(CachedPicturePosition(), 1u);
    EXPECT_EQ(CachedAntialiasing(), 2u);
}

// The credits line names the player and its version; the Website button is disabled while the build has no web
// address, and otherwise starts the browser command on it.
TEST(SettingsDialog, CreditsLineAndWebsiteButton)
{
    // Lives through both rounds, so no real browser is started by the click.
    StandInBrowser browser;
    for (const wchar_t* address : {L"", L"https://example.org/velmora"}) {
        SCOPED_TRACE(*address ? "with an address" : "without an address");
        FakeSystem system;
        system.commandLine = L"velmora.scr /c";
        TestSaver saver(&system);
        // Set before Start, so the address is in place by the time the dialog is built.
        saver.webAddress = address;
        saver.Start();
        ASSERT_FALSE(saver.m_errorFlag);
        RunDialog([&] { saver.ShowSettings(); },
                  [&] {
                      HWND d = WaitForDialog(L"Velmoran");
                      ASSERT_NE(d, nullptr);
                      const std::wstring credits = Text(d, 1028);
                      EXPECT_NE(credits.find(L"Velmoran"), std::wstring::npos) << std::string(credits.begin(), credits.end());
                      EXPECT_NE(credits.find(L"1.0.0"), std::wstring::npos);
                      EXPECT_EQ(Enabled(d, 1017), *address != 0);
                      if (*address)
                          Click(d, 1017);
                      PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
                  });
        if (*address) {
            // Has to happen while this round's saver still lives, since its destructor deletes the
            // key in which the address is recorded.
            EXPECT_EQ(browser.WaitForAddress(), address);
        }
    }
}

TEST(SettingsDialog, CancelAfterDisplayChangesRestoresTheStoredMonitorSettings)
{
    FakeSystem system;
    system.commandLine = L"velmora.scr /c";
    TestSaver saver(&system);
    saver.Start();
    // The checks below read adapter 0, so the machine needs at least one display adapter.
    ASSERT_GT(saver.m_adapterCount, 0);
    RunDialog([&] { saver.ShowSettings(); },
                 [&] {
                     HWND d = WaitForDialog(L"Velmoran");
                     ASSERT_NE(d, nullptr);
                     // Posted, as this button opens another modal dialog.
                     PostMessageW(d, WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0);
                     HWND display = WaitForDialog(L"Display Settings");
                     ASSERT_NE(display, nullptr);
                     Click(display, 2008);
                     PostMessageW(display, WM_COMMAND, IDOK, 0);
                     // Waits up to 2 s for the inner dialog to go, so that its OK has taken effect
                     // and the outer dialog is back in charge before either is checked or closed.
                     for (int i = 0; i < 100 && IsWindow(display); ++i)
                         Sleep(20);
                     // OK in the inner dialog changes the record in memory; only the outer dialog
                     // decides whether it is stored.
                     EXPECT_EQ(saver.m_adapters[0]->leaveBlack, 1);
                     PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
                 });
    // The outer cancel brings back the stored value in memory, and the store itself still holds
    // the 0 written when the dialog opened.
    EXPECT_EQ(saver.m_adapters[0]->leaveBlack, 0);
    EXPECT_EQ(StoredDword(L"Screen 1", L"Leave Black", 7), 0u);

    // The same change confirmed by both dialogs is stored.
    RunDialog([&] { saver.ShowSettings(); },
                 [&] {
                     HWND d = WaitForDialog(L"Velmoran");
                     ASSERT_NE(d, nullptr);
                     PostMessageW(d, WM_COMMAND, MAKEWPARAM(1006, BN_CLICKED), 0);
                     HWND display = WaitForDialog(L"Display Settings");
                     ASSERT_NE(display, nullptr);
                     Click(display, 2008);
                     PostMessageW(display, WM_COMMAND, IDOK, 0);
                     for (int i = 0; i < 100 && IsWindow(display); ++i)
                         Sleep(20);
                     PostMessageW(d, WM_COMMAND, IDOK, 0);
                 });
    EXPECT_EQ(StoredDword(L"Screen 1", L"Leave Black", 7), 1u);
}

TEST(SoundDialog, TheTopOfTheVolumeBarIsLoudAndOkStoresVolumeAndMute)
{
    FakeSystem system;
    system.commandLine = L"velmora.scr /c";
    TestSaver saver(&system);
    saver.Start();
    // Written after the saver's constructor, which empties the key, and before the dialog opens
    // and reads them. The values differ from each other and from 50, so a mix-up or an inverted
    // scale would show.
    if (const RegKey key = OpenSettingsKey()) {
        WriteSettingDword(key.Get(), SoundVolumeValue, 30);
        WriteSettingDword(key.Get(), SoundBalanceValue, 20);
    }
    RunDialog([&] { saver.ShowSettings(); },
                 [&] {
                     HWND d = WaitForDialog(L"Velmoran");
                     ASSERT_NE(d, nullptr);
                     PostMessageW(d, WM_COMMAND, MAKEWPARAM(1007, BN_CLICKED), 0);
                     HWND sound = WaitForDialog(L"Sound Settings");
                     ASSERT_NE(sound, nullptr);
                     HWND volume = GetDlgItem(sound, 1021);
                     // A vertical bar has position 0 at its top, so the dialog shows 100 minus the
                     // volume: 30 is shown at 70.
                     EXPECT_EQ(SendMessageW(volume, TBM_GETPOS, 0, 0), 70);
                     EXPECT_EQ(SendMessageW(volume, TBM_GETRANGEMIN, 0, 0), 0);
                     EXPECT_EQ(SendMessageW(volume, TBM_GETRANGEMAX, 0, 0), 100);
                     EXPECT_EQ(SendMessageW(volume, TBM_GETPAGESIZE, 0, 0), 10);
                     EXPECT_FALSE(Checked(sound, 1022));
                     // By the same rule position 25 stands for volume 75, the value expected in
                     // the store.
                     SendMessageW(volume, TBM_SETPOS, TRUE, 25);
                     Click(sound, 1022);
                     PostMessageW(sound, WM_COMMAND, IDOK, 0);
                     for (int i = 0; i < 100 && IsWindow(sound); ++i)
                         Sleep(20);
                     // Cancelling the outer dialog does not take the sound settings back: the
                     // inner OK has already stored them.
                     PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
                 });
    SoundSettings stored = ReadSoundSettings();
    EXPECT_EQ(stored.volume, 75u);
    EXPECT_EQ(stored.mute, 1u);
    EXPECT_EQ(stored.balance, 20u); // kept: the dialog has no balance bar
}
