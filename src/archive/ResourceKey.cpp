/*
 * Makes resource keys from GUIDs and moves keys to and from an archive, where reader and writer
 * must keep the same order: the name, then the stamp.
 */
#include "archive/ResourceKey.h"

#include "archive/ArchiveText.h"
#include "archive/KR_IOF_Archive.h"

#include <objbase.h>

ResourceKey ResourceKey::NewGuidKey()
{
    GUID guid = {};
    CoCreateGuid(&guid);
    return ResourceKeyFromGuid(guid);
}

ResourceKey ResourceKeyFromGuid(const GUID& guid)
{
    return ResourceKey(GuidToText(guid), 0);
}

void ReadFileKey(KR_IOF_Archive& archive, ResourceKey& key)
{
    archive->ReadWString(key.name);
    archive->ReadInt64(key.stamp);
}

void WriteFileKey(KR_IOF_Archive& archive, const ResourceKey& key)
{
    archive->WriteWString(key.name);
    archive->WriteInt64(key.stamp);
}
