/*
 * Keeps a named block of bytes that is either owned or only pointed at. One read pointer serves
 * both cases, and a set pointer without an owned block marks shared bytes, so pointer, owner and
 * size must change together. Copies keep the source's kind: shared bytes stay shared, owned ones
 * are duplicated through SetData, which ends in AdoptData.
 */
#include "archive/NamedData.h"

#include <cstring>
#include <utility>

NamedData::NamedData(const NamedData& other) : name(other.name)
{
    if (other.SharesLastingData())
        ShareLastingData(other.m_bytes, other.size);
    else
        SetData(other.m_bytes, other.size);
}

NamedData& NamedData::operator=(const NamedData& other)
{
    if (this != &other) {
        name = other.name;
        if (other.SharesLastingData())
            ShareLastingData(other.m_bytes, other.size);
        else
            SetData(other.m_bytes, other.size);
    }
    return *this;
}

NamedData::NamedData(NamedData&& other) noexcept
    : name(std::move(other.name)), size(other.size), m_owned(std::move(other.m_owned)), m_bytes(other.m_bytes)
{
    // Left set with no owned block, this pointer would make the emptied source pass for one
    // sharing lasting bytes.
    other.m_bytes = nullptr;
    other.size = 0;
}

NamedData& NamedData::operator=(NamedData&& other) noexcept
{
    if (this != &other) {
        name = std::move(other.name);
        m_owned = std::move(other.m_owned);
        m_bytes = other.m_bytes;
        size = other.size;
        other.m_bytes = nullptr;
        other.size = 0;
    }
    return *this;
}

void NamedData::SetName(const std::wstring& newName)
{
    if (newName == name)
        return;
    ClearData();
    name = newName;
}

void NamedData::SetData(const void* bytes, int count)
{
    // Lasting bytes set again unchanged stay shared.
    if (bytes == m_bytes && count == size)
        return;
    // The copy is made before AdoptData frees the old block, so bytes may point into it, as in
    // SetData(Data() + 4, Size() - 4).
    std::unique_ptr<unsigned char[]> copy;
    const int copied = (bytes && count > 0) ? count : 0;
    if (copied) {
        copy.reset(new unsigned char[copied]);
        std::memcpy(copy.get(), bytes, static_cast<size_t>(copied));
    }
    AdoptData(std::move(copy), copied);
}

void NamedData::AdoptData(std::unique_ptr<unsigned char[]> bytes, int count)
{
    m_owned = std::move(bytes);
    m_bytes = m_owned.get();
    // A null block with a count of 5 gives size 0.
    size = m_owned ? count : 0;
}

void NamedData::ShareLastingData(const void* bytes, int count)
{
    m_owned.reset();
    const bool any = bytes && count > 0;
    m_bytes = any ? static_cast<const unsigned char*>(bytes) : nullptr;
    size = any ? count : 0;
}

std::unique_ptr<unsigned char[]> NamedData::ReleaseOwnedData()
{
    std::unique_ptr<unsigned char[]> owned = std::move(m_owned);
    m_bytes = nullptr;
    size = 0;
    return owned;
}

void NamedData::ClearData()
{
    m_owned.reset();
    m_bytes = nullptr;
    size = 0;
}
