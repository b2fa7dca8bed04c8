#include "archive/NamedData.h"

#include <cstring>

NamedData::NamedData(const NamedData& other) : name(other.name)
{
    SetData(other.data.get(), other.size);
}

NamedData& NamedData::operator=(const NamedData& other)
{
    if (this != &other) {
        name = other.name;
        SetData(other.data.get(), other.size);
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
    if (bytes == data.get() && count == size)
        return;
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
    data = std::move(bytes);
    size = data ? count : 0;
}

void NamedData::ClearData()
{
    data.reset();
    size = 0;
}
