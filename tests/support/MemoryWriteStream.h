#pragma once
// A writing archive stream for tests and tools: every write operation in the archive's byte forms, into memory.
// ArchiveWriter and ArchiveReader pair it with an archive, and read saved bytes back through the player's stream.
#include "archive/KR_IOF_Archive.h"
#include "archive/KR_IOF_R.h"
#include "archive/ResourceBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class MemoryWriteStream : public KR_IOF_Virtual {
public:
    // Length field of an archive string: the shortest that holds the count, or a chosen longer one.
    enum class LengthForm { Shortest, Byte, Word, DWord };

    void WriteStoredResource(const StoredResource& value) override;
    void WriteNamedData(const NamedData& value) override;
    void WriteWString(const std::wstring& value) override;
    void WriteInt64(std::int64_t value) override;
    void WriteFloat(float value) override;
    void WritePair32(const POINT& value) override;
    void WriteInt(int value) override;
    void WriteShort(unsigned short value) override;
    void WriteUInt(unsigned int value) override;
    void WriteChar(char value) override;
    void WriteByte(unsigned char value) override;
    void WriteULong(unsigned long value) override;
    void WriteBytes(int count, const void* data) override;

    // Writes the text with the given length field (the code units as they are, NULs included).
    void WriteWStringForm(const std::wstring& value, LengthForm form);
    // The narrow form that ReadString reads: the length field without prefix, then the bytes.
    void WriteNarrowString(const std::string& value);

    // This stream only writes: every read fails it.
    void ReadStoredResource(StoredResource& value) override;
    void ReadNamedData(NamedData& value) override;
    void ReadString(std::string& value) override;
    void ReadWString(std::wstring& value) override;
    void ReadQWord(std::uint64_t& value) override;
    void ReadInt64(std::int64_t& value) override;
    void ReadFloat(float& value) override;
    void ReadPair32(POINT& value) override;
    void ReadInt(int& value) override;
    void ReadShort(unsigned short& value) override;
    void ReadUInt(unsigned int& value) override;
    void ReadChar(char& value) override;
    void ReadByte(unsigned char& value) override;
    void ReadULong(unsigned long& value) override;
    void ReadBytes(int count, void* destination) override;

    const std::vector<unsigned char>& Bytes() const { return m_bytes; }
    void Clear() { m_bytes.clear(); }

private:
    void Put(const void* data, std::size_t n);
    void PutLength(std::uint32_t count, LengthForm form);

    std::vector<unsigned char> m_bytes;
};

// An archive over a new MemoryWriteStream.
class ArchiveWriter {
public:
    ArchiveWriter();
    KR_IOF_Archive& Archive() { return m_archive; }
    MemoryWriteStream& Stream() { return *m_stream; }
    const std::vector<unsigned char>& Bytes() const { return m_stream->Bytes(); }

private:
    MemoryWriteStream* m_stream;
    KR_IOF_Archive m_archive;
};

// An archive reading a private copy of the bytes through ResourceBuffer and KR_IOF_R, as the player reads.
class ArchiveReader {
public:
    // Lasting: the reader's bytes are attached as bytes that stay (they do, while the reader lives).
    explicit ArchiveReader(std::vector<unsigned char> bytes, bool lasting = false);
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }
    KR_IOF_Archive& Archive() { return *m_archive; }
    ResourceBuffer& Buffer() { return m_buffer; }
    std::uint64_t BytesLeft() const { return m_buffer.BytesLeft(); }
    std::size_t Consumed() const { return m_bytes.size() - static_cast<std::size_t>(m_buffer.BytesLeft()); }

private:
    std::vector<unsigned char> m_bytes;
    ResourceBuffer m_buffer;
    std::unique_ptr<KR_IOF_Archive> m_archive;
};

// The bytes of an object's saved record.
std::vector<unsigned char> SaveToBytes(KR_IOF_Item& item);

} // namespace testsupport
