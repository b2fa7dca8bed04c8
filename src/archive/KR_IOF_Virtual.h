#pragma once
// The abstract archive stream: typed writes and reads in a fixed order.
#include <windows.h>

#include <cstdint>
#include <string>

class StoredResource;
class NamedData;

// Why a stream stopped reading. The first failure sticks: later reads yield zero or empty values and consume nothing.
enum class ArchiveError {
    None,
    NoSource,      // nothing attached to read from
    Truncated,     // a read past the end of the block
    BadCount,      // a negative count, or one that cannot fit in the bytes left
    BadString,     // a string length whose buffer cannot exist
    UnknownTag,    // a class tag that no reader is registered for
    NotReadable,   // a read on a stream that only writes
};

const char* ArchiveErrorText(ArchiveError error);

class KR_IOF_Virtual {
public:
    virtual ~KR_IOF_Virtual() = default;

    // The player's own streams write nothing; the test and tool streams override these.
    virtual void WriteStoredResource(const StoredResource& value) {}
    virtual void WriteNamedData(const NamedData& value) {}
    virtual void WriteWString(const std::wstring& value) {}
    virtual void WriteInt64(std::int64_t value) {}
    virtual void WriteFloat(float value) {}
    virtual void WritePair32(const POINT& value) {}
    virtual void WriteInt(int value) {}
    virtual void WriteShort(unsigned short value) {}
    virtual void WriteUInt(unsigned int value) {}
    virtual void WriteChar(char value) {}
    virtual void WriteByte(unsigned char value) {}
    virtual void WriteULong(unsigned long value) {}
    virtual void WriteBytes(int count, const void* data) {}

    virtual void ReadStoredResource(StoredResource& value) = 0;
    virtual void ReadNamedData(NamedData& value) = 0;
    virtual void ReadString(std::string& value) = 0;
    virtual void ReadWString(std::wstring& value) = 0;
    virtual void ReadQWord(std::uint64_t& value) = 0;
    virtual void ReadInt64(std::int64_t& value) = 0;
    virtual void ReadFloat(float& value) = 0;
    virtual void ReadPair32(POINT& value) = 0;
    virtual void ReadInt(int& value) = 0;
    virtual void ReadShort(unsigned short& value) = 0;
    virtual void ReadUInt(unsigned int& value) = 0;
    virtual void ReadChar(char& value) = 0;
    virtual void ReadByte(unsigned char& value) = 0;
    virtual void ReadULong(unsigned long& value) = 0;
    // A negative count, or one beyond the bytes left, fails the stream and fills nothing.
    virtual void ReadBytes(int count, void* destination) = 0;

    // Failure state and the bytes still readable (writing streams answer the largest value).
    virtual ArchiveError Error() const { return m_error; }
    virtual void Fail(ArchiveError error)
    {
        if (m_error == ArchiveError::None)
            m_error = error;
    }
    virtual std::uint64_t BytesLeft() const { return UINT64_MAX; }

    bool Failed() const { return Error() != ArchiveError::None; }

private:
    ArchiveError m_error = ArchiveError::None;
};
