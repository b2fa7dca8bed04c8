#include "archive/NetworkNameGate.h"

#include <atomic>

namespace {

std::atomic<DriveTypeQuery> g_driveType{nullptr};
std::atomic<NetworkNameObserver> g_observer{nullptr};

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// "\??\", the system's own prefix, which a Win32 call passes on unresolved (to shares and devices alike).
bool HasSystemPrefix(const std::wstring& name)
{
    return name.size() >= 4 && IsSeparator(name[0]) && name[1] == L'?' && name[2] == L'?' && IsSeparator(name[3]);
}

// A URL's scheme before the first colon: a letter, then letters, digits, "+", "-" or ".", two characters at least.
bool HasScheme(const std::wstring& name)
{
    if (name.empty() || !IsAsciiLetter(name[0]))
        return false;
    std::size_t i = 1;
    while (i < name.size() && (IsAsciiLetter(name[i]) || (name[i] >= L'0' && name[i] <= L'9') || name[i] == L'+' ||
                               name[i] == L'-' || name[i] == L'.'))
        ++i;
    return i >= 2 && i < name.size() && name[i] == L':';
}

// The name made full from the current folder (and the drive's own current folder); empty when it cannot be.
std::wstring FullPath(const std::wstring& name)
{
    const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return std::wstring();
    full.resize(length);
    return full;
}

// Where the drive letter of a full path stands: 0 in "X:\...", 4 in "\\?\X:\..."; npos for every other form.
std::size_t DriveLetterAt(const std::wstring& full)
{
    std::size_t at = 0;
    if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
        if (full.size() < 4 || full[2] != L'?' || !IsSeparator(full[3]))
            return std::wstring::npos;
        at = 4;
    }
    if (full.size() < at + 3 || !IsAsciiLetter(full[at]) || full[at + 1] != L':' || !IsSeparator(full[at + 2]))
        return std::wstring::npos;
    return at;
}

UINT DriveType(const wchar_t* root)
{
    const DriveTypeQuery query = g_driveType.load();
    return query ? query(root) : GetDriveTypeW(root);
}

// The local full path of a name, or empty when the name is empty or refused.
std::wstring Decide(const std::wstring& name, bool& refused)
{
    refused = false;
    if (name.empty())
        return std::wstring();
    std::wstring full;
    if (!HasSystemPrefix(name) && !HasScheme(name))
        full = FullPath(name);
    const std::size_t drive = DriveLetterAt(full);
    if (drive != std::wstring::npos) {
        const wchar_t root[] = {full[drive], L':', L'\\', 0};
        switch (DriveType(root)) {
        case DRIVE_FIXED:
        case DRIVE_REMOVABLE:
        case DRIVE_CDROM:
        case DRIVE_RAMDISK: return full;
        default: break; // a mapped share, or a letter that names no drive now
        }
    }
    refused = true;
    return std::wstring();
}

std::wstring Ask(const std::wstring& name, bool& refused)
{
    std::wstring local = Decide(name, refused);
    if (const NetworkNameObserver observer = g_observer.load())
        observer(name, refused);
    return local;
}

} // namespace

bool IsNetworkPath(const std::wstring& name)
{
    bool refused = false;
    Ask(name, refused);
    return refused;
}

std::wstring LocalPath(const std::wstring& name)
{
    bool refused = false;
    return Ask(name, refused);
}

std::vector<unsigned char> ReadLocalFile(const std::wstring& name, std::uint64_t maxBytes)
{
    std::vector<unsigned char> bytes;
    const std::wstring local = LocalPath(name);
    if (local.empty())
        return bytes;
    HANDLE file = CreateFileW(local.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && static_cast<std::uint64_t>(size.QuadPart) <= maxBytes &&
        size.QuadPart <= MAXDWORD) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

void SetDriveTypeQuery(DriveTypeQuery query)
{
    g_driveType.store(query);
}

void SetNetworkNameObserver(NetworkNameObserver observer)
{
    g_observer.store(observer);
}
