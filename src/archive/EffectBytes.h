#pragma once
// Bounded reads of a compiled effect's bytes for the effect check's parts: windows on the bytes, the first fault
// found and the fields read, told to the check's visitor.
#include "archive/EffectCheck.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace effectcheck {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

constexpr int kMaxDepth = 16; // nesting of structures in a type

// A window on the effect's bytes; Base is where it starts in them (for the field visitor).
class Span {
public:
    Span() = default;
    Span(const unsigned char* data, std::size_t size, std::size_t base) : m_data(data), m_size(size), m_base(base) {}

    std::size_t Size() const { return m_size; }
    std::size_t Base() const { return m_base; }
    bool Holds(std::size_t at, u64 length) const { return at <= m_size && length <= m_size - at; }
    // Holds(at, 4) first.
    u32 Dword(std::size_t at) const
    {
        u32 value;
        std::memcpy(&value, m_data + at, 4);
        return value;
    }
    // Holds(at, 2) first.
    u32 Word(std::size_t at) const { return m_data[at] | static_cast<u32>(m_data[at + 1]) << 8; }
    // Holds(at, length) first.
    bool HasNul(std::size_t at, std::size_t length) const { return std::memchr(m_data + at, 0, length) != nullptr; }
    // The text at at up to its NUL; HasNul first.
    std::string_view Text(std::size_t at) const { return reinterpret_cast<const char*>(m_data + at); }
    // Holds(at, length) first.
    Span Part(std::size_t at, std::size_t length) const { return Span(m_data + at, length, m_base + at); }

private:
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_base = 0;
};

// The first fault found, and the visitor told of every field read.
class Context {
public:
    explicit Context(EffectFieldVisitor* fields) : m_fields(fields) {}

    bool Fail(const char* what)
    {
        if (!m_fault)
            m_fault = what;
        return false;
    }
    const char* Fault() const { return m_fault; }

    // The dword at at of the span, read as a field of that kind; false (the fault: what) when it lies outside.
    bool Read(const Span& span, std::size_t at, EffectField kind, u32& out, const char* what)
    {
        if (!span.Holds(at, 4))
            return Fail(what);
        if (m_fields)
            m_fields->Field(span.Base() + at, kind);
        out = span.Dword(at);
        return true;
    }

private:
    EffectFieldVisitor* m_fields;
    const char* m_fault = nullptr;
};

// A size rounded up to whole dwords, as the container pads its blocks.
inline u64 Padded(u64 size)
{
    return (size + 3) & ~u64(3);
}

} // namespace effectcheck
