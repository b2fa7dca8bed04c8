#pragma once
// The screensaver's settings under its per-user registry key.
#include <windows.h>

// The per-user key of the settings (below HKEY_CURRENT_USER); the application sets it at construction.
extern wchar_t SettingsKeyPath[200];

// Value names, stored with their double quotes.
extern const wchar_t* const PicPosValue;
extern const wchar_t* const SoundVolumeValue;
extern const wchar_t* const SoundBalanceValue;
extern const wchar_t* const MuteSoundValue;
extern const wchar_t* const AntialiasingValue;

// Picture positions 0 stretch, 1 fit, 2 fill (the default).
constexpr DWORD DefaultPicturePosition = 2;

// Opens (creating when missing) the settings key or a subkey of an open key; null on failure.
HKEY OpenSettingsKey();
HKEY OpenSettingsSubkey(HKEY key, const wchar_t* name);
// A REG_DWORD value, or `fallback` when it is missing, too long or of another type.
DWORD ReadSettingDword(HKEY key, const wchar_t* name, DWORD fallback);
void WriteSettingDword(HKEY key, const wchar_t* name, DWORD value);

// The subkey of a monitor's settings ("Screen 1" for the first record of the monitor table).
void ScreenKeyName(int monitor, wchar_t (&name)[32]);
// The adapter's device identifier as the monitor subkey's "Adapter ID".
void WriteAdapterId(HKEY screen, const GUID& id);

// Read from the registry on first use and kept for the process; the Store calls write both.
DWORD CachedPicturePosition();
DWORD CachedAntialiasing();
void StorePicturePosition(DWORD value);
void StoreAntialiasing(DWORD value);
// Forgets the cached values, so that the next use reads the registry again.
void ForgetCachedSettings();

struct SoundSettings {
    DWORD volume;  // 0..100
    DWORD balance; // 0..100
    DWORD mute;    // 0 or 1
};
// Read afresh at every call.
SoundSettings ReadSoundSettings();
void WriteSoundSettings(const SoundSettings& settings);
