#pragma once
// Named byte blocks and the stored bytes of one file or module resource.
#include <memory>
#include <string>

class NamedData {
public:
    NamedData() = default;
    explicit NamedData(const std::wstring& name) : name(name) {}
    NamedData(const NamedData& other);
    NamedData& operator=(const NamedData& other);
    NamedData(NamedData&&) noexcept = default;
    NamedData& operator=(NamedData&&) noexcept = default;
    ~NamedData() = default;

    // Only a different name replaces the old one, and it drops the data.
    void SetName(const std::wstring& newName);
    // Frees the old block and copies count bytes (none when count is not positive).
    void SetData(const void* bytes, int count);
    // Takes a block of count bytes that the caller allocated with new[].
    void AdoptData(std::unique_ptr<unsigned char[]> bytes, int count);
    void ClearData();

    const unsigned char* Data() const { return data.get(); }
    int Size() const { return size; }

    std::wstring name;
    std::unique_ptr<unsigned char[]> data;
    int size = 0;
};

class StoredResource : public NamedData {
public:
    StoredResource() = default;
    // A module resource: no name and no data until its bytes are loaded.
    StoredResource(int resourceId, const std::wstring& sourcePath) : resourceId(resourceId), sourcePath(sourcePath) {}
    // A file's contents, by its full path.
    explicit StoredResource(const std::wstring& name) : NamedData(name) {}

    // Fills the data from the module resource (archive/StoredResource.cpp): its "QRN" resource of the identifier,
    // else its RT_RCDATA one, the module loaded as data (the program's own resources when it cannot be loaded).
    // False when none is found.
    bool LoadBytes();

    int resourceId = 0;        // the low 16 bits are the resource identifier
    std::wstring sourcePath;   // the module's file name for a module resource
};
