/*
 * Turns archive values into bytes appended to one vector, and pairs that stream with an archive
 * for tests to save into and read back from. The write operations end in Put, so the order of
 * calls is the order of the bytes. Strings send their count through PutLength first, and named
 * data and stored resources are composed from the simpler writes. The read operations only fail
 * the stream, most of them blanking their output first. SaveToBytes runs an item's Save against a
 * fresh ArchiveWriter and hands back what was collected.
 */
#include "MemoryWriteStream.h"

#include "archive/NamedData.h"

#include <cstring>

namespace testsupport {

// Values arrive here as raw memory, so numbers are stored little-endian as the processor holds
// them, with no padding between one write and the next.
void MemoryWriteStream::Put(const void* data, std::size_t n)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + n);
}

void MemoryWriteStream::PutLength(std::uint32_t count, LengthForm form)
{
    // 0xFF and 0xFFFF are escape marks, so the largest byte count is 254 and the largest word
    // count 65534. A count of 255 becomes FF FF 00, and 65535 becomes FF FF FF FF FF 00 00.
    if (form == LengthForm::Shortest)
        form = count < 0xFF ? LengthForm::Byte : count < 0xFFFF ? LengthForm::Word : LengthForm::DWord;
    // A form named by the caller is used as it is and the count is cast to its width, so the
    // caller must name one that holds the count.
    if (form == LengthForm::Byte) {
        WriteByte(static_cast<unsigned char>(count));
        return;
    }
    WriteByte(0xFF);
    if (form == LengthForm::Word) {
        WriteShort(static_cast<unsigned short>(count));
        return;
    }
    WriteShort(0xFFFF);
    WriteUInt(count);
}

void MemoryWriteStream::WriteWStringForm(const std::wstring& value, LengthForm form)
{
    // These three bytes mark text of 16-bit units; the narrow form has no such mark. "AB" is
    // stored as FF FE FF 02 41 00 42 00.
    static const unsigned char prefix[3] = {0xFF, 0xFE, 0xFF};
    Put(prefix, 3);
    PutLength(static_cast<std::uint32_t>(value.size()), form);
    // The length field counts code units, while Put takes bytes, two to each unit on Windows.
    Put(value.data(), value.size() * 2);
}

void MemoryWriteStream::WriteNarrowString(const std::string& value)
{
    PutLength(static_cast<std::uint32_t>(value.size()), LengthForm::Shortest);
    Put(value.data(), value.size());
}

void MemoryWriteStream::WriteWString(const std::wstring& value) { WriteWStringForm(value, LengthForm::Shortest); }
void MemoryWriteStream::WriteInt64(std::int64_t value) { Put(&value, 8); }
void MemoryWriteStream::WriteFloat(float value) { Put(&value, 4); }
void MemoryWriteStream::WriteInt(int value) { Put(&value, 4); }
void MemoryWriteStream::WriteShort(unsigned short value) { Put(&value, 2); }
void MemoryWriteStream::WriteUInt(unsigned int value) { Put(&value, 4); }
void MemoryWriteStream::WriteChar(char value) { Put(&value, 1); }
void MemoryWriteStream::WriteByte(unsigned char value) { Put(&value, 1); }
void MemoryWriteStream::WriteULong(unsigned long value) { Put(&value, 4); }

void MemoryWriteStream::WritePair32(const POINT& value)
{
    // Copying into fixed 32-bit integers, x before y, keeps the stored form independent of the
    // field types of POINT.
    const std::int32_t pair[2] = {static_cast<std::int32_t>(value.x), static_cast<std::int32_t>(value.y)};
    Put(pair, 8);
}

void MemoryWriteStream::WriteBytes(int count, const void* data)
{
    // Without this test a negative count would turn into a huge size_t in the cast.
    if (count > 0)
        Put(data, static_cast<std::size_t>(count));
}

void MemoryWriteStream::WriteNamedData(const NamedData& value)
{
    // The size must agree with the bytes that follow, so an object without data is written with
    // size 0 whatever its Size says. The name follows in both cases.
    WriteInt(value.Data() ? value.Size() : 0);
    if (value.Data())
        WriteBytes(value.Size(), value.Data());
    WriteWString(value.name);
}

void MemoryWriteStream::WriteStoredResource(const StoredResource& value)
{
    WriteInt(value.resourceId);
    WriteWString(value.sourcePath);
    WriteNamedData(value);
}

namespace {
template <class T>
void Zero(T& value)
{
    // Clearing byte by byte suits only plain data; strings are emptied with clear() instead.
    std::memset(&value, 0, sizeof(T));
}
} // namespace

void MemoryWriteStream::ReadStoredResource(StoredResource&) { Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadNamedData(NamedData&) { Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadString(std::string& value) { value.clear(); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadWString(std::wstring& value) { value.clear(); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadQWord(std::uint64_t& value) { Zero(value); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadInt64(std::int64_t& value) { Zero(value); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadFloat(float& value) { Zero(value); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadPair32(POINT& value) { Zero(value); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadInt(int& value) { Zero(value); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadShort(unsigned short& value) { Zero(value); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadUInt(unsigned int& value) { Zero(value); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadChar(char& value) { Zero(value); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadByte(unsigned char& value) { Zero(value); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadULong(unsigned long& value) { Zero(value); Fail(ArchiveError::NotReadable); }
void MemoryWriteStream::ReadBytes(int, void*) { Fail(ArchiveError::NotReadable); }

// The header declares m_stream before m_archive, so the pointer is already set when the archive is
// built from it.
ArchiveWriter::ArchiveWriter() : m_stream(new MemoryWriteStream), m_archive(m_stream) {}

ArchiveReader::ArchiveReader(std::vector<unsigned char> bytes, bool lasting) : m_bytes(std::move(bytes))
{
    // The buffer is attached to the member, since the parameter has been moved from by now.
    m_buffer.Attach(m_bytes.data(), m_bytes.size(), lasting);
    m_archive = std::make_unique<KR_IOF_Archive>(new KR_IOF_R<ResourceBuffer>(m_buffer));
}

std::vector<unsigned char> SaveToBytes(KR_IOF_Item& item)
{
    ArchiveWriter writer;
    item.Save(writer.Archive());
    // Returning by value copies the bytes before the writer goes out of scope.
    return writer.Bytes();
}

} // namespace testsupport
