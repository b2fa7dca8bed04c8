// Settings under the per-user key: defaults, the quoted value names, bad values and the per-monitor subkeys.
#include <gtest/gtest.h>

#include "SaverTestSupport.h"
#include "app/Settings.h"
#include "sound/ShowMusic.h"

using namespace apptest;

namespace {

// The tests put raw values into the registry below kTestKeyPath, call the readers or LoadSettings,
// and compare what comes back. A TestSaver is built before any value is written, because it
// removes the test key and so gives each test an empty start. Picture position and antialiasing
// are cached at their first read, so values must be in place before that read or
// ForgetCachedSettings must come between. SettingsRig adds an adapter for the per-monitor values,
// which sit in subkeys such as "Screen 1". Whoever takes a key from TestKey closes it.
HKEY TestKey(const wchar_t* subkey = L"")
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kTestKeyPath) + subkey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    return key;
}

// The name is used literally, so quotes that belong to a value name must be passed in by the
// caller.
void SetDword(HKEY key, const wchar_t* name, DWORD value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The identifier is stored as its 16 bytes in memory order, the form in which a monitor subkey
// names the adapter its values belong to.
void SetGuid(HKEY key, const GUID& id)
{
    RegSetValueExW(key, L"Adapter ID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&id), sizeof id);
}

// Member order matters: system is built before the saver that takes its address and outlives it,
// while adapter, declared last, is destroyed first.
struct SettingsRig {
    FakeSystem system;
    TestSaver saver{&system};
    AdapterInfo adapter = {};

    SettingsRig()
    {
        // Monitor 0 leads to m_adapters[0] and uses the subkey "Screen 1", so subkey numbers are
        // one above the index.
        saver.m_monitorCount = 2;
        saver.m_monitors[0].adapterIndex = 0;
        saver.m_monitors[1].adapterIndex = -1; // no adapter: never read or written
        adapter.identifier.DeviceIdentifier = {0xCAFE, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
        saver.m_adapters[0] = &adapter;
        saver.m_adapterCount = 1;
    }
    ~SettingsRig()
    {
        // The saver only borrows the adapter, which is gone by the time the saver's own destructor
        // runs, so the table is emptied here first.
        saver.m_adapters[0] = nullptr;
        saver.m_adapterCount = 0;
    }
};

} // namespace

TEST(Settings, MissingKeyGivesDefaultsAndIsCreated)
{
    FakeSystem system;
    TestSaver saver(&system); // removes the test key
    HKEY probe = nullptr;
    // The key must be absent at this point. Otherwise the defaults below could be leftovers, and
    // the second open could not show that reading created the key.
    ASSERT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKeyPath, 0, KEY_READ, &probe), ERROR_SUCCESS);
    EXPECT_EQ(CachedPicturePosition(), 2u);
    EXPECT_EQ(CachedAntialiasing(), 0u);
    SoundSettings sound = ReadSoundSettings();
    EXPECT_EQ(sound.volume, 100u);
    EXPECT_EQ(sound.balance, 50u);
    EXPECT_EQ(sound.mute, 0u);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKeyPath, 0, KEY_READ, &probe), ERROR_SUCCESS);
    RegCloseKey(probe);
}

TEST(Settings, ValueNamesCarryTheirQuotes)
{
    FakeSystem system;
    TestSaver saver(&system);
    HKEY key = TestKey();
    // These decoys differ from the defaults and from the quoted values: a reader using the bare
    // names would return 0 and 10 instead of 1 and 40.
    SetDword(key, L"PicPos", 0); // unquoted names are other values
    SetDword(key, L"SoundVolume", 10);
    SetDword(key, L"\"PicPos\"", 1);
    SetDword(key, L"\"SoundVolume\"", 40);
    SetDword(key, L"\"SoundBalance\"", 70);
    SetDword(key, L"\"MuteSound\"", 1);
    SetDword(key, L"\"Antialiasing\"", 2);
    RegCloseKey(key);
    EXPECT_EQ(CachedPicturePosition(), 1u);
    EXPECT_EQ(CachedAntialiasing(), 2u);
    SoundSettings sound = ReadSoundSettings();
    EXPECT_EQ(sound.volume, 40u);
    EXPECT_EQ(sound.balance, 70u);
    EXPECT_EQ(sound.mute, 1u);
}

TEST(Settings, BadValuesLeaveTheDefaults)
{
    FakeSystem system;
    TestSaver saver(&system);
    HKEY key = TestKey();
    // L"1" with its terminator takes four bytes, the size of a DWORD, so only the type marks this
    // value as bad.
    RegSetValueExW(key, PicPosValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 4);
    const BYTE eight[8] = {5, 0, 0, 0, 0, 0, 0, 0};
    // Eight bytes are too long for a DWORD. The next value uses the first four of them, so there
    // the size fits and only the type is wrong.
    RegSetValueExW(key, MuteSoundValue, 0, REG_BINARY, eight, 8);
    RegSetValueExW(key, AntialiasingValue, 0, REG_BINARY, eight, 4);
    // Numbers above the range are limited, not dropped: the balance becomes 100 although its
    // default is 50. It also has to be compared as unsigned, since 0xFFFFFFFF taken as signed
    // would be -1. For the volume, limit and default are both 100.
    SetDword(key, SoundVolumeValue, 250);
    SetDword(key, SoundBalanceValue, 0xFFFFFFFF);
    RegCloseKey(key);
    EXPECT_EQ(CachedPicturePosition(), 2u);
    EXPECT_EQ(CachedAntialiasing(), 0u);
    SoundSettings sound = ReadSoundSettings();
    EXPECT_EQ(sound.volume, 100u);
    EXPECT_EQ(sound.balance, 100u);
    EXPECT_EQ(sound.mute, 0u);

    // An out-of-range picture position falls back to fill.
    ForgetCachedSettings();
    key = TestKey();
    SetDword(key, PicPosValue, 7);
    RegCloseKey(key);
    EXPECT_EQ(CachedPicturePosition(), 2u);
}

// The show's music reads its settings at every track change; a value that is missing keeps the one read before.
TEST(Settings, MusicSettingsAreReadAfreshAndMissingValuesKeepTheLastOnes)
{
    FakeSystem system;
    TestSaver saver(&system);
    HKEY key = TestKey();
    SetDword(key, SoundVolumeValue, 30);
    SetDword(key, SoundBalanceValue, 70);
    SetDword(key, MuteSoundValue, 1);
    MusicSettings music = ReadMusicSettings(MusicSettings());
    EXPECT_EQ(music.volume, 30);
    EXPECT_EQ(music.balance, 70);
    EXPECT_EQ(music.mute, 1);
    // With two values gone, volume 30 and mute 1 can come only from the settings passed in. The
    // balance is still present, so 400 is limited to 100 and does not fall back to the earlier 70.
    RegDeleteValueW(key, SoundVolumeValue);
    RegDeleteValueW(key, MuteSoundValue);
    SetDword(key, SoundBalanceValue, 400);
    music = ReadMusicSettings(music);
    EXPECT_EQ(music.volume, 30);
    EXPECT_EQ(music.balance, 100);
    EXPECT_EQ(music.mute, 1);
    RegCloseKey(key);
}

TEST(Settings, PictureAndAntialiasingAreReadOncePerProcess)
{
    FakeSystem system;
    TestSaver saver(&system);
    // This first read fixes 2 in the cache, which is why the 0 written to the registry afterwards
    // goes unnoticed.
    EXPECT_EQ(CachedPicturePosition(), 2u);
    HKEY key = TestKey();
    SetDword(key, PicPosValue, 0);
    RegCloseKey(key);
    EXPECT_EQ(CachedPicturePosition(), 2u);
    // Storing changes the cache and the registry: the next check sees the new cached position, and
    // those after ForgetCachedSettings see what was written to the key.
    StorePicturePosition(1);
    StoreAntialiasing(1);
    EXPECT_EQ(CachedPicturePosition(), 1u);
    ForgetCachedSettings();
    EXPECT_EQ(CachedPicturePosition(), 1u); // written through
    EXPECT_EQ(CachedAntialiasing(), 1u);
}

TEST(Settings, MonitorValuesOfAnotherAdapterKeepOnlyLeaveBlack)
{
    struct Case {
        const char* what;
        int guid; // 0 none stored, 1 this adapter's, 2 another's
        bool applied;
    } cases[] = {{"no identifier", 0, true}, {"this adapter", 1, true}, {"another adapter", 2, false}};
    for (const Case& c : cases) {
        // A new rig for each case brings an empty key and a zeroed adapter. With a shared one, the
        // 800 by 600 of an earlier case would still be there when the foreign adapter expects
        // zeros.
        SettingsRig rig;
        HKEY root = TestKey();
        SetDword(root, L"AllScreensSame", 1);
        RegCloseKey(root);
        HKEY screen = TestKey(L"Screen 1");
        SetDword(screen, L"Leave Black", 1);
        SetDword(screen, L"Disable Hardware", 1);
        SetDword(screen, L"Width", 800);
        SetDword(screen, L"Height", 600);
        SetDword(screen, L"Format", D3DFMT_R5G6B5);
        if (c.guid == 1)
            SetGuid(screen, rig.adapter.identifier.DeviceIdentifier);
        // Only the first field differs from the rig's identifier, so a match has to compare that
        // field too.
        if (c.guid == 2)
            SetGuid(screen, GUID{0xBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
        RegCloseKey(screen);

        rig.saver.LoadSettings();
        EXPECT_EQ(rig.saver.m_allScreensSame, 1) << c.what;
        EXPECT_EQ(rig.adapter.leaveBlack, 1) << c.what;
        EXPECT_EQ(rig.adapter.disableHardware, c.applied ? 1 : 0) << c.what;
        EXPECT_EQ(rig.adapter.savedWidth, c.applied ? 800u : 0u) << c.what;
        EXPECT_EQ(rig.adapter.savedHeight, c.applied ? 600u : 0u) << c.what;
        EXPECT_EQ(rig.adapter.savedFormat, c.applied ? D3DFMT_R5G6B5 : D3DFMT_UNKNOWN) << c.what;
        // Only monitors with an adapter have a subkey.
        HKEY probe = nullptr;
        // The probe opens without creating, so it cannot itself make the subkey it looks for.
        EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, (std::wstring(kTestKeyPath) + L"Screen 2").c_str(), 0, KEY_READ,
                                &probe),
                  ERROR_SUCCESS);
    }
}

TEST(Settings, SavedMonitorSettingsReadBack)
{
    SettingsRig rig;
    rig.saver.m_allScreensSame = 1;
    rig.adapter.leaveBlack = 1;
    rig.adapter.disableHardware = 1;
    rig.adapter.savedWidth = 1024;
    rig.adapter.savedHeight = 768;
    rig.adapter.savedFormat = D3DFMT_X8R8G8B8;
    rig.saver.SaveSettings();

    // Everything saved is cleared first, so the values checked below can have come only from the
    // registry.
    rig.saver.m_allScreensSame = 0;
    rig.adapter.leaveBlack = 0;
    rig.adapter.disableHardware = 0;
    rig.adapter.savedWidth = 0;
    rig.adapter.savedHeight = 0;
    rig.adapter.savedFormat = D3DFMT_UNKNOWN;
    rig.saver.LoadSettings();
    EXPECT_EQ(rig.saver.m_allScreensSame, 1);
    EXPECT_EQ(rig.adapter.leaveBlack, 1);
    EXPECT_EQ(rig.adapter.disableHardware, 1);
    EXPECT_EQ(rig.adapter.savedWidth, 1024u);
    EXPECT_EQ(rig.adapter.savedHeight, 768u);
    EXPECT_EQ(rig.adapter.savedFormat, D3DFMT_X8R8G8B8);
}
