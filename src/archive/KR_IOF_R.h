/*
 * Adapts a ResourceBuffer to the abstract stream, so that loaders written against KR_IOF_Virtual
 * can read from it. Only the reading side is overridden; writes keep the base's empty bodies and
 * do nothing.
 */
#pragma once
// The reading stream over a byte source.
#include "archive/KR_IOF_Virtual.h"
#include "archive/ResourceBuffer.h"

// Declared without a body, so a source type that has no specialization cannot be instantiated.
template <class Source>
class KR_IOF_R;

// Reads from a ResourceBuffer that it does not own.
template <>
class KR_IOF_R<ResourceBuffer> : public KR_IOF_Virtual {
public:
    // The buffer must outlive this stream, since only its address is kept.
    explicit KR_IOF_R(ResourceBuffer& buffer) : m_buffer(&buffer) {}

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

    // Failure state lives in the buffer, not in the base's m_error, so errors raised inside the
    // buffer and those raised through the stream are one state. The base's Failed() sees it
    // because it calls this override.
    ArchiveError Error() const override { return m_buffer->Error(); }
    void Fail(ArchiveError error) override { m_buffer->Fail(error); }
    std::uint64_t BytesLeft() const override { return m_buffer->BytesLeft(); }

    ResourceBuffer& Buffer() const { return *m_buffer; }

private:
    ResourceBuffer* m_buffer;
};
