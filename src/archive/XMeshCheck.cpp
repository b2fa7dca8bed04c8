#include "archive/XMeshCheck.h"

#include <zlib.h>

#include <algorithm>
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
// The platform's limits

// D3DX on this platform (Wine 8's d3dxof) reads a binary name or string into a buffer of its own: one of 520 bytes
// or more faults there (519 do not); it faults on the 168th template a file declares (its table holds D3DX's own
// templates too), in either form; and it keeps a template member's name in 40 characters: a longer one runs over
// the member's other fields, and a data object of that template then faults (41 do, 40 do not).
constexpr u64 kMaxTokenText = 512;
constexpr std::size_t kMaxTemplates = 160;
constexpr u64 kMaxMemberName = 40;

bool NameChar(unsigned char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_' || c == '-';
}

// The word, in any case.
bool IsWord(const unsigned char* p, std::size_t length, const char* word)
{
    if (length != std::strlen(word))
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if ((p[i] | 0x20) != word[i])
            return false;
    return true;
}

// How often "template", in any case, stands as a word in the text: comments and strings count too.
std::size_t TemplateWords(const unsigned char* p, std::size_t size)
{
    constexpr std::size_t length = 8;
    std::size_t count = 0;
    for (std::size_t at = 0; size - at >= length; ++at)
        if (IsWord(p + at, length, "template") && (at == 0 || !NameChar(p[at - 1])) &&
            (size - at == length || !NameChar(p[at + length])))
            ++count;
    return count;
}

// Where a token stands in the templates: outside any, between "template" and its brace, or in its body, where
// each member is [array] <type> <name> [sizes]; and where the square brackets of sizes and of the restrictions
// hold other names than members'.
class TemplateBodies {
public:
    void Keyword() { m_place = Place::Named; }
    void Open()
    {
        if (m_place == Place::Named) {
            m_place = Place::Body;
            m_typed = false;
        } else if (m_place == Place::Body) {
            ++m_depth;
        }
    }
    void Close()
    {
        if (m_place == Place::Body && m_depth-- == 0) {
            m_place = Place::Outside;
            m_depth = 0;
            m_brackets = 0;
        }
    }
    void OpenBracket() { m_brackets += m_place == Place::Body; }
    void CloseBracket() { m_brackets -= m_place == Place::Body && m_brackets > 0; }
    void EndMember() { m_typed = false; }
    // A member's type written as a keyword token (binary).
    void Type() { m_typed = m_typed || AtMember(); }
    // A name or word of this length: true when it is a member's name longer than the platform keeps. The first
    // name of a member is its type (a keyword in text, or a template's name).
    bool MemberNameTooLong(u64 length)
    {
        if (!AtMember())
            return false;
        if (!m_typed) {
            m_typed = true;
            return false;
        }
        m_typed = false;
        return length > kMaxMemberName;
    }

private:
    bool AtMember() const { return m_place == Place::Body && m_brackets == 0; }

    enum class Place { Outside, Named, Body } m_place = Place::Outside;
    unsigned m_depth = 0, m_brackets = 0;
    bool m_typed = false;
};

bool TextSeparator(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0 || std::strchr("{}[]()<>,;", c);
}

// Whether a text's templates name a member longer than the platform keeps, read as its reader tokenises text:
// comments (# or //) to the end of their line, strings in double quotes, GUIDs in angle brackets, and words up to
// the next separator.
bool TextMemberTooLong(const unsigned char* p, std::size_t size)
{
    TemplateBodies templates;
    std::size_t at = 0;
    while (at < size) {
        const unsigned char c = p[at];
        const auto skipTo = [&](unsigned char end) {
            const void* found = std::memchr(p + at + 1, end, size - at - 1);
            at = found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - p) + 1 : size;
        };
        if (c == '#' || (c == '/' && at + 1 < size && p[at + 1] == '/'))
            skipTo('\n');
        else if (c == '"')
            skipTo('"');
        else if (c == '<')
            skipTo('>');
        else if (TextSeparator(c)) {
            if (c == '{')
                templates.Open();
            else if (c == '}')
                templates.Close();
            else if (c == '[')
                templates.OpenBracket();
            else if (c == ']')
                templates.CloseBracket();
            else if (c == ';')
                templates.EndMember();
            ++at;
        } else {
            const std::size_t start = at;
            while (at < size && !TextSeparator(p[at]))
                ++at;
            if (IsWord(p + start, at - start, "template"))
                templates.Keyword();
            else if (!IsWord(p + start, at - start, "array") && templates.MemberNameTooLong(at - start))
                return true;
        }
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
    TokenOpenBrace = 10,
    TokenCloseBrace = 11,
    TokenOpenBracket = 14,
    TokenCloseBracket = 15,
    TokenComma = 19,
    TokenSemicolon = 20,
    TokenTemplate = 31,
    TokenFirstType = 40, // WORD, DWORD, FLOAT, ... CSTRING
    TokenArray = 52,
};

// The tokens of one word: the brackets and punctuation (10-20), "template" (31) and the type names (40-52).
bool SingleWord(unsigned token)
{
    return (token >= 10 && token <= 20) || token == TokenTemplate || (token >= 40 && token <= 52);
}

enum class Walk {
    Whole,    // every token whole within the bytes and known, up to their end
    Broken,   // a token cut short or unknown: a reader stops there
    OverLimit // before that, a token beyond the platform's limits
};

class TokenWalk {
public:
    TokenWalk(const unsigned char* bytes, std::size_t size, unsigned floatBytes)
        : m_bytes(bytes), m_size(size), m_floatBytes(floatBytes)
    {
    }

    Walk Run()
    {
        while (m_at < m_size) {
            const Walk next = Next();
            if (next != Walk::Whole)
                return next;
        }
        return Walk::Whole;
    }

private:
    Walk Next()
    {
        if (!Fits(2))
            return Walk::Broken;
        const unsigned token = Word(m_bytes + m_at);
        m_at += 2;
        switch (token) {
        case TokenName:
            if (Fits(4) && m_templates.MemberNameTooLong(Dword(m_bytes + m_at)))
                return Walk::OverLimit;
            return Text();
        case TokenString: {
            const Walk text = Text();
            if (text == Walk::Whole)
                Terminator();
            return text;
        }
        case TokenInteger: return Skip(4);
        case TokenGuid: return Skip(16);
        case TokenIntegerList: return Counted(4);
        case TokenFloatList: return Counted(m_floatBytes);
        case TokenTemplate:
            m_templates.Keyword();
            return ++m_templateCount > kMaxTemplates ? Walk::OverLimit : Walk::Whole;
        case TokenOpenBrace: m_templates.Open(); return Walk::Whole;
        case TokenCloseBrace: m_templates.Close(); return Walk::Whole;
        case TokenOpenBracket: m_templates.OpenBracket(); return Walk::Whole;
        case TokenCloseBracket: m_templates.CloseBracket(); return Walk::Whole;
        case TokenSemicolon: m_templates.EndMember(); return Walk::Whole;
        default:
            if (token >= TokenFirstType && token < TokenArray)
                m_templates.Type();
            return SingleWord(token) ? Walk::Whole : Walk::Broken;
        }
    }

    bool Fits(u64 bytes) const { return bytes <= m_size - m_at; }

    Walk Skip(u64 bytes)
    {
        if (!Fits(bytes))
            return Walk::Broken;
        m_at += static_cast<std::size_t>(bytes);
        return Walk::Whole;
    }

    // A DWORD count, then that many items of the size.
    Walk Counted(unsigned itemBytes)
    {
        if (!Fits(4))
            return Walk::Broken;
        const u64 count = Dword(m_bytes + m_at);
        m_at += 4;
        return Skip(count * itemBytes);
    }

    // A name's or string's DWORD count and its bytes.
    Walk Text()
    {
        if (Fits(4) && Dword(m_bytes + m_at) > kMaxTokenText)
            return Walk::OverLimit;
        return Counted(1);
    }

    // A string's terminator, when it is written as a DWORD (a comma or semicolon token and a zero word); written as
    // a word it is the next token.
    void Terminator()
    {
        if (Fits(4) && Word(m_bytes + m_at + 2) == 0) {
            const unsigned token = Word(m_bytes + m_at);
            if (token == TokenComma || token == TokenSemicolon)
                m_at += 4;
        }
    }

    const unsigned char* m_bytes;
    std::size_t m_size;
    unsigned m_floatBytes;
    std::size_t m_at = 0;
    std::size_t m_templateCount = 0;
    TemplateBodies m_templates;
};

// ---------------------------------------------------------------------------------------------------------------
// MSZIP

// One block's deflate data inflated onto out, to exactly its stated size; its back references may reach the data
// of the blocks before it, as far as a deflate window (32 KiB) goes.
bool InflateBlock(z_stream& stream, const unsigned char* bytes, std::size_t size, std::vector<unsigned char>& out,
                  std::size_t stated)
{
    if (inflateReset(&stream) != Z_OK)
        return false;
    const std::size_t history = std::min<std::size_t>(out.size(), std::size_t(1) << MAX_WBITS);
    if (history && inflateSetDictionary(&stream, out.data() + out.size() - history, static_cast<uInt>(history)) != Z_OK)
        return false;
    const std::size_t start = out.size();
    out.resize(start + stated);
    unsigned char none = 0; // zlib takes no null output, even for no bytes
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = stated ? out.data() + start : &none;
    stream.avail_out = static_cast<uInt>(stated);
    return inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.avail_out == 0;
}

// An MSZIP block holds at most 32 KiB of the data: D3DX breaks its heap on larger ones.
constexpr std::size_t kMaxBlock = 32768;

// The data after the header, decompressed block by block; false when a block or the sizes do not hold. D3DX makes
// room for the stated total less the header and inflates every block while bytes remain: the blocks must reach the
// total exactly, with no byte after the last.
bool Decompress(const unsigned char* p, std::size_t size, std::vector<unsigned char>& out)
{
    if (size < kHeaderSize + 4)
        return false;
    const std::uint32_t total = Dword(p + kHeaderSize);
    if (total <= kHeaderSize)
        return false;
    const std::size_t expected = total - kHeaderSize;
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    std::size_t at = kHeaderSize + 4;
    bool whole = true;
    while (whole && out.size() < expected) {
        if (size - at < 4) {
            whole = false;
            break;
        }
        const std::size_t stated = Word(p + at), packed = Word(p + at + 2);
        at += 4;
        whole = stated <= kMaxBlock && size - at >= packed && packed >= 2 && p[at] == 'C' && p[at + 1] == 'K' &&
                expected - out.size() >= stated && InflateBlock(stream, p + at + 2, packed - 2, out, stated);
        at += packed;
    }
    inflateEnd(&stream);
    return whole && at == size;
}

// A binary token stream as the format reads it; and, since D3DX on this platform reads every float of a binary
// stream as 4 bytes, as that reads it too, up to where that reading breaks off.
bool TokensFault(const unsigned char* p, std::size_t size, unsigned floatBytes)
{
    if (TokenWalk(p, size, floatBytes).Run() != Walk::Whole)
        return true;
    return floatBytes != 4 && TokenWalk(p, size, 4).Run() == Walk::OverLimit;
}

bool TextFault(const unsigned char* p, std::size_t size)
{
    return TemplateWords(p, size) > kMaxTemplates || TextMemberTooLong(p, size);
}

} // namespace

bool XMeshFault(const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    Header header;
    if (!p || !ReadHeader(p, size, header))
        return true;
    const unsigned char* body = p + kHeaderSize;
    const std::size_t bodySize = size - kHeaderSize;
    std::vector<unsigned char> inflated;
    switch (header.format) {
    case Format::Text: return TextFault(body, bodySize);
    case Format::Binary: return TokensFault(body, bodySize, header.floatBytes);
    case Format::TextZip: return !Decompress(p, size, inflated) || TextFault(inflated.data(), inflated.size());
    case Format::BinaryZip:
        return !Decompress(p, size, inflated) || TokensFault(inflated.data(), inflated.size(), header.floatBytes);
    }
    return true;
}
