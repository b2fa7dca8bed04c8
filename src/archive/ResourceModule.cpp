#include "archive/ResourceModule.h"

#include <map>

namespace {

// The part after the last backslash or slash; the whole path when it holds neither.
std::wstring ModuleFileName(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

HMODULE LoadResourceModule(const std::wstring& path)
{
    static std::map<std::wstring, HMODULE> modules; // never freed: handed-out resource memory stays valid
    if (path.empty())
        return nullptr;
    const std::wstring fileName = ModuleFileName(path);
    auto found = modules.find(fileName);
    if (found != modules.end())
        return found->second;
    // A module that is not there is looked for in the loader's folders first: a failed load costs several times
    // that search (the built-in pictures of a project look for their module one by one while it loads).
    wchar_t where[MAX_PATH];
    if (SearchPathW(nullptr, path.c_str(), L".dll", MAX_PATH, where, nullptr) == 0)
        return nullptr;
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE);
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
