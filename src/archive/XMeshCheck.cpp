#include "archive/XMeshCheck.h"

#include "archive/Inflate.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using u64 = std::uint64_t;

constexpr std::size_t kHeaderSize = 16;

enum class Format { Text, Binary, TextZip, BinaryZip };

struct Header {
    Format format = Format::Text;
    unsigned floatBytes = 4;
};

unsigned Word(const unsigned char* p)
{
    return p[0] | unsigned(p[1]) << 8;
}

std::uint32_t Dword(const unsigned char* p)
{
    return Word(p) | std::uint32_t(Word(p + 2)) << 16;
}

bool Digits(const unsigned char* p, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

bool ReadHeader(const unsigned char* p, std::size_t size, Header& header)
{
    struct Known {
        const char* tag;
        Format format;
    };
    static constexpr Known kFormats[] = {
        {"txt ", Format::Text}, {"bin ", Format::Binary}, {"tzip", Format::TextZip}, {"bzip", Format::BinaryZip}};
    if (size < kHeaderSize || std::memcmp(p, "xof ", 4) != 0 || !Digits(p + 4, 4))
        return false;
    if (std::memcmp(p + 12, "0032", 4) != 0 && std::memcmp(p + 12, "0064", 4) != 0)
        return false;
    header.floatBytes = std::memcmp(p + 12, "0064", 4) == 0 ? 8 : 4;
    for (const Known& k : kFormats)
        if (std::memcmp(p + 8, k.tag, 4) == 0) {
            header.format = k.format;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Binary tokens

enum Token : unsigned {
    TokenName = 1,
    TokenString = 2,
    TokenInteger = 3,
    TokenGuid = 5,
    TokenIntegerList = 6,
    TokenFloatList = 7,
    TokenComma = 19,
    TokenSemicolon = 20,
};

// The tokens of one word: the brackets and punctuation (10-20), "template" (31) and the type names (40-52).
bool SingleWord(unsigned token)
{
    return (token >= 10 && token <= 20) || token == 31 || (token >= 40 && token <= 52);
}

class TokenWalk {
public:
    TokenWalk(const unsigned char* bytes, std::size_t size, unsigned floatBytes)
        : m_bytes(bytes), m_size(size), m_floatBytes(floatBytes)
    {
    }

    // Every token whole within the bytes, up to their end.
    bool Whole()
    {
        while (m_at < m_size)
            if (!Next())
                return false;
        return true;
    }

private:
    bool Next()
    {
        if (!Fits(2))
            return false;
        const unsigned token = Word(m_bytes + m_at);
        m_at += 2;
        switch (token) {
        case TokenName: return Counted(1);
        case TokenString: return Counted(1) && Terminator();
        case TokenInteger: return Skip(4);
        case TokenGuid: return Skip(16);
        case TokenIntegerList: return Counted(4);
        case TokenFloatList: return Counted(m_floatBytes);
        default: return SingleWord(token);
        }
    }

    bool Fits(u64 bytes) const { return bytes <= m_size - m_at; }

    bool Skip(u64 bytes)
    {
        if (!Fits(bytes))
            return false;
        m_at += static_cast<std::size_t>(bytes);
        return true;
    }

    // A DWORD count, then that many items of the size.
    bool Counted(unsigned itemBytes)
    {
        if (!Fits(4))
            return false;
        const u64 count = Dword(m_bytes + m_at);
        m_at += 4;
        return Skip(count * itemBytes);
    }

    // A string's terminator, when it is written as a DWORD (a comma or semicolon token and a zero word); written as
    // a word it is the next token.
    bool Terminator()
    {
        if (Fits(4) && Word(m_bytes + m_at + 2) == 0) {
            const unsigned token = Word(m_bytes + m_at);
            if (token == TokenComma || token == TokenSemicolon)
                m_at += 4;
        }
        return true;
    }

    const unsigned char* m_bytes;
    std::size_t m_size;
    unsigned m_floatBytes;
    std::size_t m_at = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// MSZIP

// The data after the header, decompressed block by block; false when a block or the sizes do not hold.
bool Decompress(const unsigned char* p, std::size_t size, std::vector<unsigned char>& out)
{
    if (size < kHeaderSize + 4)
        return false;
    const std::uint32_t total = Dword(p + kHeaderSize);
    if (total < kHeaderSize)
        return false;
    const std::size_t expected = total - kHeaderSize;
    std::size_t at = kHeaderSize + 4;
    while (out.size() < expected) {
        if (size - at < 4)
            return false;
        const std::size_t stated = Word(p + at), packed = Word(p + at + 2);
        at += 4;
        if (size - at < packed || packed < 2 || p[at] != 'C' || p[at + 1] != 'K' || expected - out.size() < stated)
            return false;
        const std::size_t limit = out.size() + stated;
        out.reserve(limit);
        if (!InflateAppend(p + at + 2, packed - 2, out, limit) || out.size() != limit)
            return false;
        at += packed;
    }
    return true;
}

} // namespace

bool XMeshFault(const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    Header header;
    if (!p || !ReadHeader(p, size, header))
        return true;
    switch (header.format) {
    case Format::Text: return false;
    case Format::Binary: return !TokenWalk(p + kHeaderSize, size - kHeaderSize, header.floatBytes).Whole();
    case Format::TextZip: {
        std::vector<unsigned char> text;
        return !Decompress(p, size, text);
    }
    case Format::BinaryZip: {
        std::vector<unsigned char> tokens;
        return !Decompress(p, size, tokens) || !TokenWalk(tokens.data(), tokens.size(), header.floatBytes).Whole();
    }
    }
    return true;
}
