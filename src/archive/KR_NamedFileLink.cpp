/*
 * Moves, compares and serializes a named list of image file links with its current entry. The
 * stored version follows the name and the links, so it governs only the fields after them, each
 * version adding to the tail. Reader and writer must keep the same field order.
 */
#include "archive/KR_NamedFileLink.h"

#include "archive/KR_IOF_Archive.h"

KR_NamedFileLinkData::KR_NamedFileLinkData(KR_NamedFileLinkData&& other) noexcept
    : links(std::move(other.links)), columns(other.columns), rows(other.rows),
      currentName(std::move(other.currentName)), currentStamp(other.currentStamp), flag(other.flag),
      version(other.version)
{
    // Only the string inside name is moved; name itself is default-constructed first.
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

// Compares keys position by position, so the same links in another order count as different, while
// differences outside the key go unnoticed.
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

void KR_IOF_Archive::ReadNamedFileLinkData(KR_NamedFileLinkData& data)
{
    m_stream->ReadWString(data.name.value);
    ReadImageFileLinks(data.links);
    unsigned int version = 0;
    m_stream->ReadUInt(version);
    if (version >= 1) {
        m_stream->ReadUInt(data.columns);
        m_stream->ReadUInt(data.rows);
    }
    if (version >= 2) {
        m_stream->ReadWString(data.currentName);
        m_stream->ReadInt64(data.currentStamp);
    } else if (!data.links.empty()) {
        // Records below version 2 hold no current entry, so the first link supplies it; the
        // emptiness test guards front(). A version 1 record thus reads columns and rows, takes
        // name and stamp from the first link, and leaves flag as the caller had it.
        data.currentName = data.links.front().key.name;
        data.currentStamp = data.links.front().key.stamp;
    }
    if (version >= 3)
        m_stream->ReadByte(data.flag);
}

void KR_IOF_Archive::WriteNamedFileLinkData(const KR_NamedFileLinkData& data)
{
    m_stream->WriteWString(data.name.value);
    WriteImageLinks(data.links);
    // The tail below is written unconditionally, so this number must be at least 3 for the reader
    // to consume all of it.
    m_stream->WriteUInt(KR_NamedFileLinkData::kVersion);
    m_stream->WriteUInt(data.columns);
    m_stream->WriteUInt(data.rows);
    m_stream->WriteWString(data.currentName);
    m_stream->WriteInt64(data.currentStamp);
    m_stream->WriteByte(data.flag);
}
