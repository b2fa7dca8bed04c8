/*
 * Builds the archive's composite forms from the typed reads and writes of its stream. Counted
 * reads pass through ReadCount, which weighs the count against the bytes left before a container
 * is sized by it. A failure stays in the stream instead of being thrown, so the record loops test
 * Failed() and callers check it after reading. The family readers at the end differ only in the
 * registry they hand to ReadMember.
 */
#include "archive/KR_IOF_Archive.h"

#include "archive/ArchiveText.h"
#include "archive/NamedData.h"

void KR_IOF_Archive::WriteGuid(const GUID& guid)
{
    m_stream->WriteWString(GuidToText(guid));
}

void KR_IOF_Archive::ReadGuid(GUID& guid)
{
    std::wstring text;
    m_stream->ReadWString(text);
    guid = TextToGuid(text);
}

void KR_IOF_Archive::WriteBlockHeader(const wchar_t* tag, int version)
{
    m_stream->WriteWString(tag);
    m_stream->WriteInt(version);
}

int KR_IOF_Archive::ReadBaseBlockHeader()
{
    std::wstring tag;
    int version = 0;
    m_stream->ReadWString(tag);
    m_stream->ReadInt(version);
    return version;
}

bool KR_IOF_Archive::CheckCount(std::int64_t count, std::size_t elementBytes)
{
    if (Failed())
        return false;
    // Dividing the bytes left avoids the overflow that multiplying count by elementBytes could
    // cause. With 40 bytes left and 16 bytes per element, 40 / 16 gives 2, so a count of 2 passes
    // and 3 fails. An elementBytes of 0 skips this bound and also avoids a division by zero.
    if (count < 0 || (elementBytes && static_cast<std::uint64_t>(count) > m_stream->BytesLeft() / elementBytes)) {
        Fail(ArchiveError::BadCount);
        return false;
    }
    return true;
}

int KR_IOF_Archive::ReadCount(std::size_t elementBytes)
{
    int count = 0;
    m_stream->ReadInt(count);
    // A failed read and a rejected count both come back as 0, the same as a genuinely empty
    // sequence; only Failed() tells them apart.
    return CheckCount(count, elementBytes) ? count : 0;
}

void KR_IOF_Archive::WriteFloatVector(const std::vector<float>& values)
{
    m_stream->WriteInt(static_cast<int>(values.size()));
    for (float value : values)
        m_stream->WriteFloat(value);
}

void KR_IOF_Archive::ReadFloatVector(std::vector<float>& values)
{
    values.clear();
    const int count = ReadCount(4);
    values.resize(static_cast<std::size_t>(count));
    for (float& value : values)
        m_stream->ReadFloat(value);
}

// The smallest stream form of a stored record: id, two empty strings and a size.
static constexpr std::size_t kStoredResourceMinBytes = 4 + 4 + 4 + 4;

void KR_IOF_Archive::WriteStoredResources(const std::vector<StoredResource>& records)
{
    m_stream->WriteInt(static_cast<int>(records.size()));
    for (const StoredResource& record : records)
        m_stream->WriteStoredResource(record);
}

void KR_IOF_Archive::ReadStoredResources(std::vector<StoredResource>& records)
{
    records.clear();
    const int count = ReadCount(kStoredResourceMinBytes);
    records.reserve(static_cast<std::size_t>(count));
    // Stops at the first failure instead of appending blank records up to count. The record being
    // read when the stream failed stays at the back, so the contents count only if Failed() is
    // false afterwards.
    for (int i = 0; i < count && !Failed(); ++i) {
        records.emplace_back();
        m_stream->ReadStoredResource(records.back());
    }
}

void KR_IOF_Archive::ReadStoredResourceList(std::list<StoredResource>& records)
{
    const int count = ReadCount(kStoredResourceMinBytes);
    for (int i = 0; i < count && !Failed(); ++i) {
        records.emplace_back();
        m_stream->ReadStoredResource(records.back());
    }
}

KR_ABObj_Constructor* KR_IOF_Archive::ReadLayer() { return ReadMember(LayerReaderRegistry()); }
KR_2D_Light* KR_IOF_Archive::ReadLight() { return ReadMember(LightReaderRegistry()); }
ZEL_TextureSRC* KR_IOF_Archive::ReadTextureSource() { return ReadMember(TextureSourceReaderRegistry()); }
ZEL_Timing* KR_IOF_Archive::ReadTiming() { return ReadMember(TimingReaderRegistry()); }
ZEL_VGeom2D* KR_IOF_Archive::ReadVGeom2D() { return ReadMember(VGeom2DReaderRegistry()); }
ZEL_VGraph* KR_IOF_Archive::ReadVGraph() { return ReadMember(VGraphReaderRegistry()); }
ZEL_VFigure* KR_IOF_Archive::ReadFigure() { return ReadMember(VFigureReaderRegistry()); }
KR_SlideContainer* KR_IOF_Archive::ReadSlide() { return ReadMember(SlideContainerReaderRegistry()); }
