#include "sound/TempSoundFile.h"

#include <windows.h>

namespace {

std::wstring PlainExtension(const std::wstring& name)
{
    const std::size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos)
        return L".tmp";
    const std::size_t length = name.size() - dot - 1;
    if (length < 1 || length > 8)
        return L".tmp";
    std::wstring extension = L".";
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        const wchar_t c = name[i];
        if (c >= L'A' && c <= L'Z')
            extension += static_cast<wchar_t>(c - L'A' + L'a');
        else if ((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9'))
            extension += c;
        else
            return L".tmp";
    }
    return extension;
}

} // namespace

std::wstring CreateTempSoundFile(const std::wstring& sourceName)
{
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH)
        return std::wstring();
    const std::wstring extension = PlainExtension(sourceName);
    // GetTempFileNameW makes the unique part; the file itself is created exclusively under its final name.
    static UINT counter = 0;
    const UINT seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        wchar_t name[MAX_PATH + 1] = {};
        UINT unique = (seed + ++counter) & 0xFFFF;
        if (unique == 0)
            unique = 1;
        if (GetTempFileNameW(folder, L"vsn", unique, name) == 0)
            return std::wstring();
        std::wstring path(name);
        const std::size_t dot = path.find_last_of(L'.');
        path.replace(dot, std::wstring::npos, extension);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return std::wstring();
    }
    return std::wstring();
}

std::wstring WriteTempSoundFile(const std::wstring& sourceName, const void* bytes, int size)
{
    std::wstring path = CreateTempSoundFile(sourceName);
    if (path.empty())
        return path;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY,
                              nullptr);
    bool written = file != INVALID_HANDLE_VALUE;
    if (written) {
        DWORD done = 0;
        written = size <= 0 || (WriteFile(file, bytes, static_cast<DWORD>(size), &done, nullptr) &&
                                done == static_cast<DWORD>(size));
        CloseHandle(file);
    }
    if (!written) {
        DeleteFileW(path.c_str());
        path.clear();
    }
    return path;
}

std::wstring CopyToTempSoundFile(const std::wstring& sourcePath)
{
    const std::wstring source = LocalPath(sourcePath);
    if (source.empty())
        return source;
    std::wstring path = CreateTempSoundFile(sourcePath);
    if (path.empty())
        return path;
    if (!CopyFileW(source.c_str(), path.c_str(), FALSE)) {
        DeleteFileW(path.c_str());
        path.clear();
    }
    return path;
}
