#pragma once
// The key of every resource map: a wide path, module file name or GUID text, and a signed 64-bit stamp (a file's
// modification time, a module resource's identifier, 0 for a key made from a GUID).
#include <windows.h>

#include <cstdint>
#include <string>

struct ResourceKey {
    ResourceKey() = default;
    ResourceKey(std::wstring keyName, std::int64_t keyStamp) : name(std::move(keyName)), stamp(keyStamp) {}

    // A key named by the text of a fresh GUID, stamp 0 (the identity of a device-loss object).
    static ResourceKey NewGuidKey();

    std::wstring name;
    std::int64_t stamp = 0;
};

// By name (UTF-16 code units; a prefix first), then by stamp as a signed 64-bit value.
inline bool operator<(const ResourceKey& a, const ResourceKey& b)
{
    const int byName = a.name.compare(b.name);
    return byName != 0 ? byName < 0 : a.stamp < b.stamp;
}

// The key of a GUID: its 38-character registry text and stamp 0.
ResourceKey ResourceKeyFromGuid(const GUID& guid);

inline bool operator==(const ResourceKey& a, const ResourceKey& b)
{
    return a.stamp == b.stamp && a.name == b.name;
}

class KR_IOF_Archive;

// Archive form of a key: archive string name, then the 8-byte stamp.
void ReadFileKey(KR_IOF_Archive& archive, ResourceKey& key);
void WriteFileKey(KR_IOF_Archive& archive, const ResourceKey& key);
