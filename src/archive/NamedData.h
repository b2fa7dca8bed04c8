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
    NamedData(NamedData&& other) noexcept;
    NamedData& operator=(NamedData&& other) noexcept;
    ~NamedData() = default;

    // Only a different name replaces the old one, and it drops the data.
    void SetName(const std::wstring& newName);
    // Frees the old block and copies count bytes (none when count is not positive).
    void SetData(const void* bytes, int count);
    // Takes a block of count bytes that the caller allocated with new[].
    void AdoptData(std::unique_ptr<unsigned char[]> bytes, int count);
    // Refers to count bytes that stay where they are for the rest of the run (the program's own resources) instead
    // of copying them; copies of this object refer to them too.
    void ShareLastingData(const void* bytes, int count);
    void ClearData();
    // Hands over the block of its own (null for lasting bytes) and holds nothing afterwards.
    std::unique_ptr<unsigned char[]> ReleaseOwnedData();

    const unsigned char* Data() const { return m_bytes; }
    int Size() const { return size; }
    // Whether the bytes are the lasting ones of ShareLastingData rather than a block of its own.
    bool SharesLastingData() const { return m_bytes && !m_owned; }

    std::wstring name;
    int size = 0;

private:
    std::unique_ptr<unsigned char[]> m_owned;
    const unsigned char* m_bytes = nullptr; // m_owned's block, or the lasting bytes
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
