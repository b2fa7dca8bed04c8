// file_calls.dll: loaded into a player before it runs (driver::SaverProcess::Start), it records every name the
// player hands to the file system (support/FileCallRecorder.h) into "file_calls_<process id>.log" beside itself, a
// line of UTF-16 text each, as the calls are made.
#include "support/FileCallRecorder.h"

#include <windows.h>

#include <string>

namespace {

testsupport::FileCallRecorder* g_recorder = nullptr;

} // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t own[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, own, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    std::wstring path(own, length);
    path.replace(path.find_last_of(L'\\') + 1, std::wstring::npos,
                 L"file_calls_" + std::to_wstring(GetCurrentProcessId()) + L".log");
    HANDLE log = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return FALSE;
    // The recorder and the log stay until the process ends.
    g_recorder = new testsupport::FileCallRecorder(log);
    return g_recorder->Installed();
}
