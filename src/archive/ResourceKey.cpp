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

void KR_IOF_Archive::ReadFileKey(ResourceKey& key)
{
    m_stream->ReadWString(key.name);
    m_stream->ReadInt64(key.stamp);
}

void KR_IOF_Archive::WriteFileKey(const ResourceKey& key)
{
    m_stream->WriteWString(key.name);
    m_stream->WriteInt64(key.stamp);
}
