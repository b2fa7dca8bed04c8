#pragma once
// Resource modules: modules that hold pictures, meshes and effects as resources, loaded as data files only.
#include <windows.h>

#include <string>

inline const wchar_t* const QrnResourceType = L"QRN";

// The module loaded as an exclusive data file (never as code), once per file name for the whole process; null when
// it cannot be loaded (or the path is empty or refused by archive/NetworkNameGate.h), in which case callers search
// the program's own resources.
HMODULE LoadResourceModule(const std::wstring& path);
// The file a module name stands for: a name with a folder at its local path (archive/NetworkNameGate.h), a bare file
// name looked for in the loader's folders that are local (the program's, the current one, the system's, Windows',
// then the PATH's); ".dll" is added to a name without an extension. Empty when there is none or the name is refused.
std::wstring FindModuleFile(const std::wstring& name);

// The bytes of a resource of a module (null module: the program's own resources); empty when absent or empty.
struct ResourceBytes {
    const void* data = nullptr;
    DWORD size = 0;
    explicit operator bool() const { return data && size; }
};
ResourceBytes FindResourceBytes(HMODULE module, int id, const wchar_t* type);
