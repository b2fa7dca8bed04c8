#pragma once
// The key of the document's GUID-named pictures and render-target sets: ordered by the GUID's 16 bytes only.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

struct GuidResourceKey {
    // A fresh GUID, an empty name and flag 1.
    GuidResourceKey();
    explicit GuidResourceKey(const GUID& keyGuid, std::wstring keyName = std::wstring())
        : guid(keyGuid), name(std::move(keyName))
    {
    }

    GUID guid = {};
    std::wstring name;
    std::uint8_t flag = 1;
};

// Unsigned bytes in memory order; name and flag take no part.
inline bool operator<(const GuidResourceKey& a, const GuidResourceKey& b)
{
    return std::memcmp(&a.guid, &b.guid, sizeof(GUID)) < 0;
}
