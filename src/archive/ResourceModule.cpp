#include "archive/ResourceModule.h"

#include "archive/NetworkNameGate.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The part after the last backslash or slash; the whole path when it holds neither.
std::wstring ModuleFileName(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Whether a module name says where it is (a folder, a drive) rather than being a bare file name to look for.
bool NamesFolder(const std::wstring& name)
{
    return name.find_first_of(L"\\/:") != std::wstring::npos;
}

// A text that a call fills (GetCurrentDirectoryW and the like): asked for its length first; empty on failure.
template <class Fill>
std::wstring FilledText(Fill fill)
{
    const DWORD needed = fill(nullptr, 0);
    if (needed == 0)
        return std::wstring();
    std::wstring text(needed, L'\0');
    const DWORD length = fill(text.data(), needed);
    if (length == 0 || length >= needed)
        return std::wstring();
    text.resize(length);
    return text;
}

// The folders a bare module name is looked for in, in the loader's order, without those the gate refuses. Vetting a
// folder asks for its drive's type, which takes long: the list is made again only when the current folder or PATH
// has changed. Used on the program's one thread, as the module table is.
const std::vector<std::wstring>& LocalSearchFolders()
{
    static std::wstring current, path;
    static std::vector<std::wstring> local;
    static bool made = false;
    const std::wstring nowCurrent = FilledText([](wchar_t* t, DWORD size) { return GetCurrentDirectoryW(size, t); });
    const std::wstring nowPath =
        FilledText([](wchar_t* t, DWORD size) { return GetEnvironmentVariableW(L"PATH", t, size); });
    if (made && nowCurrent == current && nowPath == path)
        return local;
    made = true;
    current = nowCurrent;
    path = nowPath;
    std::vector<std::wstring> folders;
    wchar_t program[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring programPath(program, n < MAX_PATH ? n : 0);
    const std::size_t slash = programPath.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        folders.push_back(programPath.substr(0, slash));
    folders.push_back(current);
    folders.push_back(FilledText([](wchar_t* t, DWORD size) { return DWORD(GetSystemDirectoryW(t, size)); }));
    folders.push_back(FilledText([](wchar_t* t, DWORD size) { return DWORD(GetWindowsDirectoryW(t, size)); }));
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(L';', start), path.size());
        folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    local.clear();
    for (const std::wstring& folder : folders)
        if (!folder.empty() && !IsNetworkPath(folder))
            local.push_back(folder);
    return local;
}

} // namespace

std::wstring FindModuleFile(const std::wstring& name)
{
    // A full path is only looked at, whatever folders SearchPathW is given.
    auto search = [](const wchar_t* folders, const std::wstring& file) {
        wchar_t where[MAX_PATH];
        const DWORD length = SearchPathW(folders, file.c_str(), L".dll", MAX_PATH, where, nullptr);
        return length > 0 && length < MAX_PATH ? std::wstring(where, length) : std::wstring();
    };
    if (NamesFolder(name)) {
        const std::wstring local = LocalPath(name);
        return local.empty() ? local : search(nullptr, local);
    }
    if (name.empty())
        return name;
    for (const std::wstring& folder : LocalSearchFolders())
        if (std::wstring found = search(folder.c_str(), name); !found.empty())
            return found;
    return std::wstring();
}

HMODULE LoadResourceModule(const std::wstring& path)
{
    static std::map<std::wstring, HMODULE> modules; // never freed: handed-out resource memory stays valid
    if (path.empty() || (NamesFolder(path) && IsNetworkPath(path)))
        return nullptr;
    const std::wstring fileName = ModuleFileName(path);
    auto found = modules.find(fileName);
    if (found != modules.end())
        return found->second;
    // A module that is not there is looked for first: a failed load costs several times that search (the built-in
    // pictures of a project look for their module one by one while it loads).
    const std::wstring file = FindModuleFile(path);
    if (file.empty())
        return nullptr;
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE);
    if (module)
        modules.emplace(fileName, module);
    return module;
}

ResourceBytes FindResourceBytes(HMODULE module, int id, const wchar_t* type)
{
    ResourceBytes bytes;
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id & 0xFFFF), type);
    if (!info)
        return bytes;
    HGLOBAL loaded = LoadResource(module, info);
    const DWORD size = SizeofResource(module, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data && size) {
        bytes.data = data;
        bytes.size = size;
    }
    return bytes;
}
