/*
 * Keeps the saver's settings as DWORD values under one per-user registry key, whose path must be
 * set before the first read or write. Each access opens the key, creating it if needed, and closes
 * it again through RegKey. Picture position and antialiasing are cached after the first read,
 * while the sound values go to the registry every time. Failures are not reported: reads fall back
 * to a default or the previous value, and writes are dropped.
 */
#include "app/Settings.h"

#include "sound/ShowMusic.h"

#include <cstdio>

wchar_t SettingsKeyPath[200] = {};

const wchar_t* const PicPosValue = L"\"PicPos\"";
const wchar_t* const SoundVolumeValue = L"\"SoundVolume\"";
const wchar_t* const SoundBalanceValue = L"\"SoundBalance\"";
const wchar_t* const MuteSoundValue = L"\"MuteSound\"";
const wchar_t* const AntialiasingValue = L"\"Antialiasing\"";

namespace {

// The flag tells a value not yet read from a stored zero.
struct CachedValue {
    bool loaded;
    DWORD value;
};

CachedValue cachedPicPos = {false, DefaultPicturePosition};
CachedValue cachedAntialiasing = {false, 0};

DWORD ReadKeyValue(const wchar_t* name, DWORD fallback)
{
    const RegKey key = OpenSettingsKey();
    return key ? ReadSettingDword(key.Get(), name, fallback) : fallback;
}

void WriteKeyValue(const wchar_t* name, DWORD value)
{
    if (const RegKey key = OpenSettingsKey())
        WriteSettingDword(key.Get(), name, value);
}

DWORD Clamp100(DWORD v)
{
    // The type is unsigned, so a negative number converted to it becomes huge and ends at 100, not
    // at 0.
    return v > 100 ? 100 : v;
}

// Volume, balance and mute from the open key; a missing value keeps what the fields hold.
void ReadSoundValues(HKEY key, DWORD& volume, DWORD& balance, DWORD& mute)
{
    // The field's present value is the fallback and is clamped too: a stored 130 gives 100, and a
    // missing value leaves a field of 70 at 70. Any nonzero mute becomes 1.
    volume = Clamp100(ReadSettingDword(key, SoundVolumeValue, volume));
    balance = Clamp100(ReadSettingDword(key, SoundBalanceValue, balance));
    mute = ReadSettingDword(key, MuteSoundValue, mute) ? 1 : 0;
}

} // namespace

RegKey OpenSettingsSubkey(HKEY parent, const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return RegKey();
    return RegKey(key);
}

RegKey OpenSettingsKey()
{
    return OpenSettingsSubkey(HKEY_CURRENT_USER, SettingsKeyPath);
}

DWORD ReadSettingDword(HKEY key, const wchar_t* name, DWORD fallback)
{
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    // Data longer than four bytes makes the query fail; shorter data succeeds and is caught by the
    // size test.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return fallback;
    return value;
}

void WriteSettingDword(HKEY key, const wchar_t* name, DWORD value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void ScreenKeyName(int monitor, wchar_t (&name)[32])
{
    // The index counts from zero and the name from one, so monitor 2 gives "Screen 3".
    swprintf(name, 32, L"Screen %d", monitor + 1);
}

void WriteAdapterId(HKEY screen, const GUID& id)
{
    RegSetValueExW(screen, L"Adapter ID", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&id), sizeof id);
}

DWORD CachedPicturePosition()
{
    if (!cachedPicPos.loaded) {
        DWORD v = ReadKeyValue(PicPosValue, DefaultPicturePosition);
        // A value above the last position becomes the default: a stored 7 is cached as 2. The
        // registry itself is not corrected.
        cachedPicPos = {true, v <= DefaultPicturePosition ? v : DefaultPicturePosition};
    }
    return cachedPicPos.value;
}

DWORD CachedAntialiasing()
{
    if (!cachedAntialiasing.loaded)
        cachedAntialiasing = {true, ReadKeyValue(AntialiasingValue, 0)};
    // No range is enforced here, so callers must cope with any number that the registry holds.
    return cachedAntialiasing.value;
}

void StorePicturePosition(DWORD value)
{
    // The cache is set first, so the choice holds for this process even when the key cannot be
    // opened. The value is stored unchecked.
    cachedPicPos = {true, value};
    WriteKeyValue(PicPosValue, value);
}

void StoreAntialiasing(DWORD value)
{
    cachedAntialiasing = {true, value};
    WriteKeyValue(AntialiasingValue, value);
}

void ForgetCachedSettings()
{
    cachedPicPos.loaded = false;
    cachedAntialiasing.loaded = false;
}

SoundSettings ReadSoundSettings()
{
    // These defaults double as the fallbacks for each missing value, and are returned whole when
    // the key cannot be opened.
    SoundSettings s = {100, 50, 0};
    if (const RegKey key = OpenSettingsKey())
        ReadSoundValues(key.Get(), s.volume, s.balance, s.mute);
    return s;
}

MusicSettings ReadMusicSettings(const MusicSettings& previous)
{
    const RegKey key = OpenSettingsKey();
    if (!key)
        return previous;
    // The previous settings are the starting values, so each one missing from the registry
    // survives on its own.
    DWORD volume = static_cast<DWORD>(previous.volume), balance = static_cast<DWORD>(previous.balance),
          mute = static_cast<DWORD>(previous.mute);
    ReadSoundValues(key.Get(), volume, balance, mute);
    MusicSettings settings;
    settings.volume = static_cast<int>(volume);
    settings.balance = static_cast<int>(balance);
    settings.mute = static_cast<int>(mute);
    return settings;
}

void WriteSoundSettings(const SoundSettings& s)
{
    // The three values are brought into range before writing, so that the registry receives only 0
    // to 100 and a mute of 0 or 1.
    if (const RegKey key = OpenSettingsKey()) {
        WriteSettingDword(key.Get(), SoundVolumeValue, Clamp100(s.volume));
        WriteSettingDword(key.Get(), SoundBalanceValue, Clamp100(s.balance));
        WriteSettingDword(key.Get(), MuteSoundValue, s.mute ? 1 : 0);
    }
}
