#include "archive/NamedData.h"

#include "archive/ResourceModule.h"

bool StoredResource::LoadBytes()
{
    const int id = resourceId & 0xFFFF;
    HMODULE module = LoadResourceModule(sourcePath);
    ResourceBytes bytes = FindResourceBytes(module, id, QrnResourceType);
    if (!bytes)
        bytes = FindResourceBytes(module, id, RT_RCDATA);
    if (bytes) {
        SetData(bytes.data, static_cast<int>(bytes.size));
        return true;
    }
    // Last try as a plain data file; as everywhere, the module is mapped as data and never run.
    const std::wstring file = FindModuleFile(sourcePath);
    if (file.empty())
        return false;
    HMODULE library = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!library)
        return false;
    bytes = FindResourceBytes(library, id, QrnResourceType);
    if (bytes)
        SetData(bytes.data, static_cast<int>(bytes.size));
    FreeLibrary(library);
    return static_cast<bool>(bytes);
}
