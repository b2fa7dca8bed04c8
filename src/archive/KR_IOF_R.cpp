/*
 * Carries out the stream's typed reads on a ResourceBuffer. Strings, pairs and records go to the
 * buffer's own readers, while plain values are requested as raw bytes straight into the caller's
 * variable. This layer does no byte-order conversion and keeps no position or error of its own.
 */
#include "archive/KR_IOF_R.h"


namespace {

template <class T>
void Read4(ResourceBuffer& buffer, T& value)
{
    // The byte count is fixed by the stored form, so a type of another size must fail to compile
    // rather than be partly filled or overrun.
    static_assert(sizeof(T) == 4);
    buffer.ReadRaw(&value, 4);
}

template <class T>
void Read8(ResourceBuffer& buffer, T& value)
{
    static_assert(sizeof(T) == 8);
    buffer.ReadRaw(&value, 8);
}

template <class T>
void Read1(ResourceBuffer& buffer, T& value)
{
    static_assert(sizeof(T) == 1);
    buffer.ReadRaw(&value, 1);
}

} // namespace

void KR_IOF_R<ResourceBuffer>::ReadStoredResource(StoredResource& value) { m_buffer->ReadStoredResource(value); }
void KR_IOF_R<ResourceBuffer>::ReadNamedData(NamedData& value) { m_buffer->ReadNamedData(value); }
void KR_IOF_R<ResourceBuffer>::ReadString(std::string& value) { m_buffer->ReadString(value); }
void KR_IOF_R<ResourceBuffer>::ReadWString(std::wstring& value) { m_buffer->ReadWString(value); }
void KR_IOF_R<ResourceBuffer>::ReadQWord(std::uint64_t& value) { Read8(*m_buffer, value); }
void KR_IOF_R<ResourceBuffer>::ReadInt64(std::int64_t& value) { Read8(*m_buffer, value); }
void KR_IOF_R<ResourceBuffer>::ReadFloat(float& value) { Read4(*m_buffer, value); }
void KR_IOF_R<ResourceBuffer>::ReadPair32(POINT& value) { m_buffer->ReadPair32(value); }
void KR_IOF_R<ResourceBuffer>::ReadInt(int& value) { Read4(*m_buffer, value); }
void KR_IOF_R<ResourceBuffer>::ReadShort(unsigned short& value) { m_buffer->ReadRaw(&value, 2); }
void KR_IOF_R<ResourceBuffer>::ReadUInt(unsigned int& value) { Read4(*m_buffer, value); }
void KR_IOF_R<ResourceBuffer>::ReadChar(char& value) { Read1(*m_buffer, value); }
void KR_IOF_R<ResourceBuffer>::ReadByte(unsigned char& value) { Read1(*m_buffer, value); }
// Relies on unsigned long being 4 bytes, as it is on Windows; where it is 8, the assertion in
// Read4 stops the build.
void KR_IOF_R<ResourceBuffer>::ReadULong(unsigned long& value) { Read4(*m_buffer, value); }

void KR_IOF_R<ResourceBuffer>::ReadBytes(int count, void* destination)
{
    // Must come before the cast: -1 converted to size_t becomes the largest value it can hold. A
    // count of 0 goes through as an empty read.
    if (count < 0) {
        m_buffer->Fail(ArchiveError::BadCount);
        return;
    }
    m_buffer->ReadRaw(destination, static_cast<std::size_t>(count));
}
