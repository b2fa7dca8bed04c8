/*
 * Decodes archive values from an attached memory block or an open file; the block wins when both
 * are present. The typed readers draw their bytes through ReadRaw, except that named data in a
 * lasting block are taken by pointer. The first failure stays in m_error, and later reads then
 * give zeros and empty strings, so a caller can read a whole record and test Failed once at the
 * end. Attach or a successful OpenFile clears it.
 */
#include "archive/ResourceBuffer.h"

#include "archive/NamedData.h"
#include "archive/NetworkNameGate.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

ResourceBuffer::~ResourceBuffer()
{
    Close();
}

void ResourceBuffer::Attach(const void* data, std::size_t size, bool lasting)
{
    m_cursor = static_cast<const unsigned char*>(data);
    // A null block counts as no block whatever its size, so BytesLeft and ReadRaw then turn to the
    // file.
    m_end = m_cursor ? m_cursor + size : nullptr;
    m_lasting = lasting && m_cursor;
    m_error = ArchiveError::None;
}

// m_error is left alone, so the outcome of the reads can still be asked for afterwards.
void ResourceBuffer::Detach()
{
    m_cursor = nullptr;
    m_end = nullptr;
    m_lasting = false;
}

// An attached block still takes precedence over the opened file, so Detach must come first for the
// file to be read.
bool ResourceBuffer::OpenFile(const std::wstring& path)
{
    Close();
    const std::wstring local = LocalPath(path);
    if (local.empty())
        return false;
    m_file = CreateFileW(local.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    GetFileSizeEx(m_file, &size);
    m_fileLeft = static_cast<std::uint64_t>(size.QuadPart);
    m_error = ArchiveError::None;
    return true;
}

void ResourceBuffer::Close()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    m_fileLeft = 0;
}

std::uint64_t ResourceBuffer::BytesLeft() const
{
    if (m_cursor)
        return static_cast<std::uint64_t>(m_end - m_cursor);
    return m_file != INVALID_HANDLE_VALUE ? m_fileLeft : 0;
}

bool ResourceBuffer::ReadRaw(void* destination, std::size_t n)
{
    if (!Failed()) {
        if (!m_cursor && m_file == INVALID_HANDLE_VALUE) {
            Fail(ArchiveError::NoSource);
        } else if (n > BytesLeft()) {
            Fail(ArchiveError::Truncated);
        } else if (m_cursor) {
            std::memcpy(destination, m_cursor, n);
            m_cursor += n;
            return true;
        } else {
            // Files are read in pieces that a DWORD can count.
            unsigned char* out = static_cast<unsigned char*>(destination);
            std::size_t done = 0;
            while (done < n) {
                const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
                DWORD got = 0;
                if (!ReadFile(m_file, out + done, piece, &got, nullptr) || got == 0)
                    break;
                done += got;
            }
            m_fileLeft -= done;
            if (done == n)
                return true;
            Fail(ArchiveError::Truncated);
        }
    }
    // Callers such as ReadUInt32 and ReadPair32 ignore the result and rely on these zeros.
    if (n)
        std::memset(destination, 0, n);
    return false;
}

bool ResourceBuffer::CheckCount(std::uint64_t count, std::uint64_t elementBytes)
{
    if (Failed())
        return false;
    // Dividing avoids the overflow that count * elementBytes could have. With 10 bytes left and
    // 4-byte elements, 10 / 4 = 2, so a count of 3 fails before anything is allocated for it.
    if (elementBytes && count > BytesLeft() / elementBytes) {
        Fail(ArchiveError::BadCount);
        return false;
    }
    return true;
}

// The length takes 1, 3 or 7 bytes, each all-ones value leading to the next wider field: 05 gives
// 5, FF 2C 01 gives 300, and FF FF FF is followed by a 32-bit count.
bool ResourceBuffer::ReadLengthField(std::uint32_t& count)
{
    count = 0;
    unsigned char shortLength = 0;
    if (!ReadRaw(&shortLength, 1))
        return false;
    if (shortLength != 0xFF) {
        count = shortLength;
        return true;
    }
    std::uint16_t mediumLength = 0;
    if (!ReadRaw(&mediumLength, 2))
        return false;
    if (mediumLength != 0xFFFF) {
        count = mediumLength;
        return true;
    }
    return ReadRaw(&count, 4);
}

void ResourceBuffer::ReadWString(std::wstring& value)
{
    value.clear();
    unsigned char prefix[3];
    std::uint32_t count = 0;
    // The three prefix bytes are skipped unexamined. A count of zero is a valid empty string, not
    // a failure.
    if (!ReadRaw(prefix, 3) || !ReadLengthField(count) || count == 0)
        return;
    if (!CheckCount(count, 2)) {
        // Assigned directly because Fail would keep the BadCount that CheckCount has just stored.
        m_error = ArchiveError::BadString;
        return;
    }
    value.resize(count);
    if (!ReadRaw(value.data(), std::size_t(count) * 2)) {
        value.clear();
        return;
    }
    // The stored text ends at its first NUL unit.
    value.resize(std::wcslen(value.c_str()));
}

void ResourceBuffer::ReadString(std::string& value)
{
    value.clear();
    std::uint32_t count = 0;
    if (!ReadLengthField(count) || count == 0)
        return;
    if (!CheckCount(count, 1)) {
        m_error = ArchiveError::BadString;
        return;
    }
    value.resize(count);
    if (!ReadRaw(value.data(), count)) {
        value.clear();
        return;
    }
    value.resize(std::strlen(value.c_str()));
}

void ResourceBuffer::ReadUInt32(std::uint32_t& value)
{
    ReadRaw(&value, 4);
}

void ResourceBuffer::ReadPair32(POINT& value)
{
    std::int32_t pair[2];
    ReadRaw(pair, 8);
    value.x = pair[0];
    value.y = pair[1];
}

void ResourceBuffer::ReadNamedData(NamedData& value)
{
    std::int32_t size = 0;
    ReadRaw(&size, 4);
    value.ClearData();
    // The failure also makes the name read below come out empty.
    if (size < 0)
        Fail(ArchiveError::BadCount);
    if (size > 0 && m_lasting && !Failed() && CheckCount(static_cast<std::uint64_t>(size), 1)) {
        value.ShareLastingData(m_cursor, size);
        // No ReadRaw happens on this path, so the cursor must step over the shared bytes by hand
        // to reach the name.
        m_cursor += size;
    } else if (size > 0 && CheckCount(static_cast<std::uint64_t>(size), 1)) {
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
        if (ReadRaw(bytes.get(), static_cast<std::size_t>(size)))
            value.AdoptData(std::move(bytes), size);
    }
    ReadWString(value.name);
}

void ResourceBuffer::ReadStoredResource(StoredResource& value)
{
    std::int32_t id = 0;
    ReadRaw(&id, 4);
    value.resourceId = id;
    ReadWString(value.sourcePath);
    ReadNamedData(value);
}
