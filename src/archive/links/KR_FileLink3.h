#pragma once
// File links: observable parameters naming a picture, compiled effect or mesh by a ResourceKey. The document store
// turns a link into Direct3D objects; a link converts to its key wherever a key is expected.
#include "archive/ResourceKey.h"
#include "params/MediaParam.h"

#include <cstdint>
#include <string>

class KR_IOF_Archive;
class StoredResource;

class KR_FileLink3 : public MediaParam {
public:
    KR_FileLink3() = default;
    // Name and stamp; the controls are not copied.
    KR_FileLink3(const KR_FileLink3& other) : MediaParam(), key(other.key) {}
    KR_FileLink3& operator=(const KR_FileLink3& other)
    {
        key = other.key;
        return *this;
    }
    // A file: stamp = its modification time in seconds since 1970, 0 when it cannot be examined (a network name is
    // not examined).
    explicit KR_FileLink3(const std::wstring& path);
    // A module resource: stamp = the identifier, sign-extended.
    KR_FileLink3(int resourceId, const std::wstring& moduleName);
    explicit KR_FileLink3(const ResourceKey& resourceKey) : key(resourceKey) {}
    // A stored record: its source path and identifier when the identifier is not 0 (extended with zeros); otherwise
    // its own name and the next value of a process-wide counter that starts at 0.
    explicit KR_FileLink3(const StoredResource& record);

    // From the last "." on, dot included, lower-cased; empty without a dot.
    std::wstring GetExtension() const { return ExtensionOf(key.name); }
    static std::wstring ExtensionOf(const std::wstring& name);
    // The part after the last backslash; empty without one.
    std::wstring GetFileName() const;
    std::wstring GetName() const { return key.name; }

    const ResourceKey& Key() const { return key; }
    operator const ResourceKey&() const { return key; }

    ResourceKey key;
};

// Archive form of a link: its key's (archive string name, then the 8-byte stamp), read into the link directly
// without notification.
void ReadFileLink(KR_IOF_Archive& archive, KR_FileLink3& link);
void WriteFileLink(KR_IOF_Archive& archive, const KR_FileLink3& link);

// How a Save writes a link to stored bytes other than a picture (a compiled effect, a wave): the current document
// (when there is one) stages the bytes for the save, then the link is written. Picture links use
// WriteUsedImageLink (archive/links/KR_ImageFileLink.h).
void WriteUsedEffectLink(KR_IOF_Archive& archive, const KR_FileLink3& link);

// Names a compiled effect (KR_DocResManager::GetEffect).
class KR_HLSLEffectFile : public KR_FileLink3 {
public:
    using KR_FileLink3::KR_FileLink3;
    KR_HLSLEffectFile() = default;
};

// Names a .x mesh (KR_DocResManager::GetMesh).
class KR_MeshFile : public KR_FileLink3 {
public:
    using KR_FileLink3::KR_FileLink3;
    KR_MeshFile() = default;
};

// The order of the document store's maps keyed by GUID: the 16 bytes compared unsigned in memory order.
bool GuidLess(const GUID& a, const GUID& b);
