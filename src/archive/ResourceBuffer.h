#pragma once
// The byte source of the reading stream: a memory block that its owner attaches (or, unused by the player, a file).
#include "archive/KR_IOF_Virtual.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class ResourceBuffer {
public:
    ResourceBuffer() = default;
    ResourceBuffer(const ResourceBuffer&) = delete;
    ResourceBuffer& operator=(const ResourceBuffer&) = delete;
    ~ResourceBuffer();

    // The block stays the owner's; reads never go beyond size bytes from data. Clears an earlier failure. A lasting
    // block stays where it is for the rest of the run (the program's own resources): named data read from it refer
    // to its bytes instead of copying them.
    void Attach(const void* data, std::size_t size, bool lasting = false);
    void Detach();
    // Reads from a file when no block is attached; false for a network name (archive/NetworkNameGate.h).
    bool OpenFile(const std::wstring& path);
    void Close();

    const unsigned char* Cursor() const { return m_cursor; }
    std::uint64_t BytesLeft() const;
    ArchiveError Error() const { return m_error; }
    bool Failed() const { return m_error != ArchiveError::None; }
    void Fail(ArchiveError error)
    {
        if (m_error == ArchiveError::None)
            m_error = error;
    }

    // Copies n bytes and advances; on failure fills the destination with zeros and consumes nothing.
    bool ReadRaw(void* destination, std::size_t n);

    void ReadWString(std::wstring& value);
    void ReadString(std::string& value);
    void ReadUInt32(std::uint32_t& value);
    void ReadPair32(POINT& value);
    void ReadNamedData(NamedData& value);
    void ReadStoredResource(StoredResource& value);

    // A 4-byte count, then that many 4-byte values (frame delays of a resource pack).
    template <class T>
    void ReadVector32(std::vector<T>& values)
    {
        static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>);
        std::uint32_t count = 0;
        ReadUInt32(count);
        values.clear();
        if (!CheckCount(count, 4))
            return;
        values.resize(count);
        ReadRaw(values.data(), std::size_t(count) * 4);
    }

    // True when count elements of at least elementBytes each fit in what is left; otherwise fails.
    bool CheckCount(std::uint64_t count, std::uint64_t elementBytes);

private:
    // The character count of an archive string or narrow string (after any prefix).
    bool ReadLengthField(std::uint32_t& count);

    const unsigned char* m_cursor = nullptr;
    const unsigned char* m_end = nullptr;
    bool m_lasting = false;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::uint64_t m_fileLeft = 0;
    ArchiveError m_error = ArchiveError::None;
};
