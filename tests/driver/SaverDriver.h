#pragma once
// Runs velmora.scr as the screensaver host would, and looks at its windows from outside.
#include "support/TestWindows.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace driver {

// The player beside the test programs' folder.
std::wstring SaverPath();

class SaverProcess {
public:
    SaverProcess() = default;
    ~SaverProcess();
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;

    // Starts the player (or another copy of it) with the arguments after its quoted name. Recording, file_calls.dll
    // is loaded into it before it runs and records the names it hands to the file system (FileCalls).
    bool Start(const std::wstring& arguments, const std::wstring& program = SaverPath(), bool recordFileCalls = false);
    // The player's windows of class "D3DSaverWndClass": its top-level ones and the children of `parent`.
    std::vector<HWND> Windows(HWND parent = nullptr) const;
    // Waits (pumping this thread's messages) until at least `count` windows exist and are shown.
    std::vector<HWND> WaitForWindows(size_t count, DWORD timeoutMs, HWND parent = nullptr) const;
    // The player's dialog with the given caption (class "#32770"), other than `other`, once shown; null when none
    // came within the time.
    HWND WaitForDialog(const wchar_t* caption, DWORD timeoutMs, HWND other = nullptr) const;
    // Waits for the exit; true with its code when it ended in time.
    bool WaitExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
    bool Running() const;
    DWORD Id() const { return info_.dwProcessId; }
    // The names the player has handed to the file system so far, as the system sees them ("\??\C:\...",
    // "\??\UNC\host\..."), in order, when it was started recording.
    std::vector<std::wstring> FileCalls() const;

private:
    // The file the player's recorder writes to; empty when it does not record.
    std::wstring FileCallLog() const;

    PROCESS_INFORMATION info_ = {};
    bool recording_ = false;
};

// A setting the player reads at its project load (in its registry key), set for one test and put back afterwards.
class ScopedSetting {
public:
    ScopedSetting(const wchar_t* name, DWORD value);
    ~ScopedSetting();
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;
    bool Written() const { return written_; }

private:
    const wchar_t* const name_;
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool hadValue_ = false;
    bool written_ = false;
};

// The picture position ("fit" is 1, so that the slides show their bars) and the mute flag.
inline constexpr wchar_t kPicturePosition[] = L"\"PicPos\"";
inline constexpr wchar_t kMuteSound[] = L"\"MuteSound\"";

// The colours the screen shows in the player's client area, rows top to bottom, 0x00RRGGBB.
struct ClientImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
ClientImage CaptureClient(HWND window);

using testsupport::PumpMessagesFor;

// Pumps this thread's messages until `done` answers true, looking every 20 ms; false when the time ran out first.
bool PumpUntil(DWORD timeoutMs, const std::function<bool()>& done);

// A visible top-level window of the driver with the given client size, as a host's preview pane.
HWND CreateHostWindow(int clientWidth, int clientHeight);

} // namespace driver
