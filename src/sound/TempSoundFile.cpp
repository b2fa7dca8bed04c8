/*
 * Makes temporary sound files and keeps a list of their paths, so that only files made here are
 * ever deleted here. CreateTempSoundFile reserves an empty file under a fresh name and lists it;
 * the write and copy functions then fill that file, and on failure delete it again and answer an
 * empty path. The list has no lock, so calls must stay on one thread.
 */
#include "sound/TempSoundFile.h"

#include "sound/SoundFileTypes.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// The temporary files made and not yet deleted (the player's one thread makes and deletes them).
std::vector<std::wstring> g_made;

void Remember(const std::wstring& path)
{
    g_made.push_back(path);
}

} // namespace

std::wstring CreateTempSoundFile(const std::wstring& type)
{
    if (!IsAudioType(type))
        return std::wstring();
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    // A result above MAX_PATH is the size the buffer would need, not a path that was written.
    if (n == 0 || n > MAX_PATH)
        return std::wstring();
    // GetTempFileNameW makes the unique part; the file itself is created exclusively under its final name.
    static UINT counter = 0;
    const UINT seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        wchar_t name[MAX_PATH + 1] = {};
        UINT unique = (seed + ++counter) & 0xFFFF;
        // Zero would make GetTempFileNameW pick a number and create a .tmp file itself; with any
        // other number it only builds the name.
        if (unique == 0)
            unique = 1;
        if (GetTempFileNameW(folder, L"vsn", unique, name) == 0)
            return std::wstring();
        std::wstring path(name);
        const std::size_t dot = path.find_last_of(L'.');
        // Only the extension is exchanged: vsn1A2B.tmp becomes vsn1A2B.mp3. The new name has not
        // been checked for existence, so CREATE_NEW decides, and a name already taken leads to the
        // next number.
        path.replace(dot + 1, std::wstring::npos, type);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            Remember(path);
            return path;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return std::wstring();
    }
    return std::wstring();
}

std::wstring WriteTempSoundFile(const std::wstring& type, const void* bytes, int size)
{
    std::wstring path = CreateTempSoundFile(type);
    if (path.empty())
        return path;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY,
                              nullptr);
    bool written = file != INVALID_HANDLE_VALUE;
    if (written) {
        DWORD done = 0;
        // A size of 0 or less leaves the file empty and counts as success; a short write, as on a
        // full disk, counts as failure.
        written = size <= 0 || (WriteFile(file, bytes, static_cast<DWORD>(size), &done, nullptr) &&
                                done == static_cast<DWORD>(size));
        CloseHandle(file);
    }
    if (!written) {
        DeleteTempSoundFile(path);
        path.clear();
    }
    return path;
}

std::wstring CopyToTempSoundFile(const std::wstring& sourcePath, const std::wstring& type)
{
    const std::wstring source = LocalPath(sourcePath);
    if (source.empty())
        return source;
    std::wstring path = CreateTempSoundFile(type);
    if (path.empty())
        return path;
    // FALSE lets the copy overwrite, which it must, because the empty file already stands under
    // this name.
    if (!CopyFileW(source.c_str(), path.c_str(), FALSE)) {
        DeleteTempSoundFile(path);
        path.clear();
    }
    return path;
}

bool IsTempSoundFile(const std::wstring& path)
{
    return !path.empty() && std::find(g_made.begin(), g_made.end(), path) != g_made.end();
}

void DeleteTempSoundFile(const std::wstring& path)
{
    const auto made = std::find(g_made.begin(), g_made.end(), path);
    if (made == g_made.end())
        return;
    // The file must be closed by now: the entry is dropped whatever DeleteFileW answers, so no
    // later call tries again.
    DeleteFileW(path.c_str());
    g_made.erase(made);
}

std::size_t TempSoundFileCount()
{
    return g_made.size();
}
