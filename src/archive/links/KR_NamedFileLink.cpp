/*
 * Moves, compares and archives a picture link list with its grid and current key. The reader and
 * the writer share one field order and have to change together: name and links come before the
 * version number, so they are read the same way for any version, and the version then decides
 * which later fields are read. A new field therefore goes at the end, behind a higher version
 * test.
 */
#include "archive/links/KR_NamedFileLink.h"

#include "archive/KR_IOF_Archive.h"

KR_NamedFileLinkData::KR_NamedFileLinkData(KR_NamedFileLinkData&& other) noexcept
    : links(std::move(other.links)), columns(other.columns), rows(other.rows),
      currentName(std::move(other.currentName)), currentStamp(other.currentStamp), flag(other.flag),
      version(other.version)
{
    // The value alone is moved; the rest of the name parameter stays as this object's own default
    // construction made it.
    name.value = std::move(other.name.value);
}

KR_NamedFileLinkData& KR_NamedFileLinkData::operator=(KR_NamedFileLinkData&& other) noexcept
{
    if (this != &other) {
        name.value = std::move(other.name.value);
        links = std::move(other.links);
        columns = other.columns;
        rows = other.rows;
        currentName = std::move(other.currentName);
        currentStamp = other.currentStamp;
        flag = other.flag;
        version = other.version;
    }
    return *this;
}

bool LinkListsDiffer(const std::vector<KR_ImageFileLink>& a, const std::vector<KR_ImageFileLink>& b)
{
    if (a.size() != b.size())
        return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].key == b[i].key))
            return true;
    }
    return false;
}

void ReadNamedFileLinkData(KR_IOF_Archive& archive, KR_NamedFileLinkData& data)
{
    archive->ReadWString(data.name.value);
    ReadImageFileLinks(archive, data.links);
    unsigned int version = 0;
    archive->ReadUInt(version);
    if (version >= 1) {
        archive->ReadUInt(data.columns);
        archive->ReadUInt(data.rows);
    }
    // Older data has no current key, so the first link's key stands in for it; with an empty list
    // both fields keep what the caller passed in.
    if (version >= 2) {
        archive->ReadWString(data.currentName);
        archive->ReadInt64(data.currentStamp);
    } else if (!data.links.empty()) {
        data.currentName = data.links.front().key.name;
        data.currentStamp = data.links.front().key.stamp;
    }
    if (version >= 3)
        archive->ReadByte(data.flag);
}

void WriteNamedFileLinkData(KR_IOF_Archive& archive, const KR_NamedFileLinkData& data)
{
    archive->WriteWString(data.name.value);
    WriteImageLinks(archive, data.links);
    archive->WriteUInt(KR_NamedFileLinkData::kVersion);
    archive->WriteUInt(data.columns);
    archive->WriteUInt(data.rows);
    archive->WriteWString(data.currentName);
    archive->WriteInt64(data.currentStamp);
    archive->WriteByte(data.flag);
}
