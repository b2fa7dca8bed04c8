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

struct MusicSettings;

// An open registry key, closed when it goes; moved, never copied.
class RegKey {
public:
    RegKey() = default;
    explicit RegKey(HKEY key) : m_key(key) {}
    RegKey(RegKey&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
    RegKey& operator=(RegKey&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_key = other.m_key;
            other.m_key = nullptr;
        }
        return *this;
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() { Close(); }

    HKEY Get() const { return m_key; }
    explicit operator bool() const { return m_key != nullptr; }
    void Close()
    {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

// Opens (creating when missing) the settings key or a subkey of an open key; empty on failure.
RegKey OpenSettingsKey();
RegKey OpenSettingsSubkey(HKEY key, const wchar_t* name);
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
// Read afresh at every call; missing values give the defaults.
SoundSettings ReadSoundSettings();
void WriteSoundSettings(const SoundSettings& settings);
// The show music's settings (sound/ShowMusic.h) read afresh: a value that is missing keeps the previous one.
MusicSettings ReadMusicSettings(const MusicSettings& previous);
