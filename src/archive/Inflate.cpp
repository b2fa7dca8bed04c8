/*
 * Decompresses a raw DEFLATE stream and appends the result to a byte vector, refusing to grow it
 * past a limit. Control runs from the block loop to a stored copy or to a pair of Huffman tables,
 * and both compressed kinds end in the same symbol loop. One bit reader is shared by all steps, so
 * each must consume exactly its own bits before the next starts. The output vector doubles as the
 * history that back-references copy from. Any failure ends the whole run with false, and bytes
 * appended before it stay in the vector.
 */
#include "archive/Inflate.h"

#include <cstdint>

namespace {

constexpr int kMaxBits = 15; // the longest code
// Two more than the symbol loop accepts: the fixed code assigns lengths to 286 and 287 as well,
// and needs them to be complete.
constexpr int kLiteralCodes = 288;
constexpr int kDistanceCodes = 30;

// The bits of the stream, least significant first; reading past the end fails.
class BitReader {
public:
    BitReader(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    bool Read(int count, unsigned& value)
    {
        // Loads a byte only when the held bits run short, so fewer than 8 remain after any read.
        // Align relies on this: what it drops is never more than the rest of one byte. The largest
        // request here is 13 bits, which fits the 32-bit buffer easily.
        while (m_held < count) {
            if (m_at == m_size)
                return false;
            m_bits |= std::uint32_t(m_bytes[m_at++]) << m_held;
            m_held += 8;
        }
        // A count of 0 gives the value 0 and consumes nothing, as symbols without extra bits need.
        value = m_bits & ((1u << count) - 1);
        m_bits >>= count;
        m_held -= count;
        return true;
    }
    // Drops the rest of the current byte; the next read starts at a byte.
    void Align()
    {
        m_bits = 0;
        m_held = 0;
    }
    // Hands out the next count whole bytes, when the stream holds them.
    const unsigned char* TakeBytes(std::size_t count)
    {
        // Compares against what remains, as a sum of position and count could overflow. The
        // position ignores held bits, so Align must come first.
        if (m_size - m_at < count)
            return nullptr;
        const unsigned char* taken = m_bytes + m_at;
        m_at += count;
        return taken;
    }

private:
    const unsigned char* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::uint32_t m_bits = 0;
    int m_held = 0;
};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
    std::uint16_t count[kMaxBits + 1] = {};
    std::uint16_t symbol[kLiteralCodes] = {};

    // From the code length of each symbol: the codes left unused (0 for a complete code), negative when the
    // lengths ask for more codes than there are.
    int Build(const unsigned char* lengths, int symbols)
    {
        for (int s = 0; s < symbols; ++s)
            ++count[lengths[s]];
        // The number of free codes doubles with each bit and drops by those used. Lengths 2, 1, 2
        // leave 1 after one bit and 0 after two, which is complete; three codes of one bit give 2
        // - 3 = -1.
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left = (left << 1) - count[len];
            if (left < 0)
                return left;
        }
        // Each length's symbols start after those of all shorter lengths, in ascending symbol
        // order. Lengths 2, 1, 2 for symbols 0, 1, 2 give the table 1, 0, 2. Length 0 means the
        // symbol has no code.
        std::uint16_t offset[kMaxBits + 2] = {};
        for (int len = 1; len <= kMaxBits; ++len)
            offset[len + 1] = std::uint16_t(offset[len] + count[len]);
        for (int s = 0; s < symbols; ++s)
            if (lengths[s])
                symbol[offset[lengths[s]]++] = std::uint16_t(s);
        return left;
    }

    // The next symbol; -1 when the bits end or make no code.
    int Decode(BitReader& bits) const
    {
        // Codes arrive highest bit first, unlike plain numbers, so they are built one bit at a
        // time. Here first is the lowest code of the current length and index its place in the
        // symbol table. With the table 1, 0, 2 and the bits 1, 1: the first bit matches nothing,
        // first becomes 2 and index 1; then code 3 picks entry 1 + (3 - 2), symbol 2.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            unsigned bit = 0;
            if (!bits.Read(1, bit))
                return -1;
            code |= int(bit);
            if (code - count[len] < first)
                return symbol[index + (code - first)];
            index += count[len];
            first = (first + count[len]) << 1;
            code <<= 1;
        }
        return -1;
    }
};

class Inflater {
public:
    Inflater(BitReader& bits, std::vector<unsigned char>& out, std::size_t limit)
        : m_bits(bits), m_out(out), m_limit(limit)
    {
    }

    // Stops after the block whose leading bit is set; input bytes beyond it are not looked at.
    bool Stream()
    {
        unsigned last = 0, type = 0;
        do {
            if (!m_bits.Read(1, last) || !m_bits.Read(2, type) || !Block(type))
                return false;
        } while (!last);
        return true;
    }

private:
    bool Block(unsigned type)
    {
        switch (type) {
        case 0: return Stored();
        case 1: return Fixed();
        case 2: return Dynamic();
        default: return false;
        }
    }

    bool Stored()
    {
        m_bits.Align();
        const unsigned char* header = m_bits.TakeBytes(4);
        if (!header)
            return false;
        // The length is little-endian and followed by its complement: 5 is stored as 05 00 FA FF.
        const unsigned length = header[0] | unsigned(header[1]) << 8;
        if ((header[2] | unsigned(header[3]) << 8) != (~length & 0xFFFF) || m_limit - m_out.size() < length)
            return false;
        const unsigned char* data = m_bits.TakeBytes(length);
        if (!data)
            return false;
        m_out.insert(m_out.end(), data, data + length);
        return true;
    }

    bool Fixed()
    {
        unsigned char lengths[kLiteralCodes + kDistanceCodes];
        for (int s = 0; s < kLiteralCodes; ++s)
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        // Thirty codes of five bits leave two unused, so this table is incomplete by design and
        // the result of Build is not checked; the two spare patterns decode to -1.
        for (int s = 0; s < kDistanceCodes; ++s)
            lengths[kLiteralCodes + s] = 5;
        Huffman literals, distances;
        literals.Build(lengths, kLiteralCodes);
        distances.Build(lengths + kLiteralCodes, kDistanceCodes);
        return Codes(literals, distances);
    }

    bool Dynamic()
    {
        unsigned literalCount = 0, distanceCount = 0, lengthCount = 0;
        if (!m_bits.Read(5, literalCount) || !m_bits.Read(5, distanceCount) || !m_bits.Read(4, lengthCount))
            return false;
        literalCount += 257;
        distanceCount += 1;
        lengthCount += 4;
        if (literalCount > 286 || distanceCount > kDistanceCodes)
            return false;
        unsigned char lengths[kLiteralCodes + kDistanceCodes] = {};
        // Symbol 256 ends the block, so a table that gives it no code is refused.
        if (!CodeLengths(lengthCount, literalCount + distanceCount, lengths) || !lengths[256])
            return false;
        Huffman literals, distances;
        const int literalsLeft = literals.Build(lengths, int(literalCount));
        const int distancesLeft = distances.Build(lengths + literalCount, int(distanceCount));
        // An incomplete code is allowed only when it is a single code of one bit.
        if (!Usable(literals, literalsLeft, literalCount) || !Usable(distances, distancesLeft, distanceCount))
            return false;
        return Codes(literals, distances);
    }

    static bool Usable(const Huffman& code, int left, unsigned symbols)
    {
        // Codes that are all one bit long yet leave room can number one or none. None passes too:
        // a block of literals alone needs no distances, and decoding one would return -1.
        return left == 0 || (left > 0 && symbols - code.count[0] == code.count[1]);
    }

    // The literal and distance code lengths, themselves coded with the code-length code.
    bool CodeLengths(unsigned lengthCount, unsigned total, unsigned char* lengths)
    {
        // The lengths come in this order so that a stream can leave off the rarely used last ones,
        // which stay 0.
        static constexpr unsigned char kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        unsigned char codeLengths[19] = {};
        for (unsigned i = 0; i < lengthCount; ++i) {
            unsigned value = 0;
            if (!m_bits.Read(3, value))
                return false;
            codeLengths[kOrder[i]] = static_cast<unsigned char>(value);
        }
        Huffman lengthCode;
        if (lengthCode.Build(codeLengths, 19) != 0)
            return false;
        // Literal and distance lengths form one sequence, so a repeat may run across the boundary
        // between them.
        for (unsigned at = 0; at < total;) {
            const int symbol = lengthCode.Decode(m_bits);
            if (symbol < 0)
                return false;
            if (symbol < 16) {
                lengths[at++] = static_cast<unsigned char>(symbol);
                continue;
            }
            unsigned repeat = 0;
            // 16 repeats the previous length 3 to 6 times, and so cannot come first; 17 writes 3
            // to 10 zeros, 18 writes 11 to 138.
            const bool ok = symbol == 16 ? at > 0 && m_bits.Read(2, repeat) : m_bits.Read(symbol == 17 ? 3 : 7, repeat);
            if (!ok)
                return false;
            repeat += symbol == 18 ? 11 : 3;
            const unsigned char value = symbol == 16 ? lengths[at - 1] : 0;
            if (total - at < repeat)
                return false;
            for (; repeat; --repeat)
                lengths[at++] = value;
        }
        return true;
    }

    bool Codes(const Huffman& literals, const Huffman& distances)
    {
        static constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                          15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr std::uint16_t kDistanceBase[30] = {
            1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
            193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr unsigned char kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            const int symbol = literals.Decode(m_bits);
            if (symbol < 0 || symbol > 285)
                return false;
            if (symbol == 256)
                return true;
            if (symbol < 256) {
                if (m_out.size() == m_limit)
                    return false;
                m_out.push_back(static_cast<unsigned char>(symbol));
                continue;
            }
            // The extra bits are added to the base: symbol 266 has base 13 and one extra bit, so
            // it means 13 or 14. The length's extra bits must be read before the distance code, as
            // they precede it in the stream.
            unsigned lengthExtra = 0, distanceExtra = 0;
            if (!m_bits.Read(kLengthExtra[symbol - 257], lengthExtra))
                return false;
            const int distanceSymbol = distances.Decode(m_bits);
            if (distanceSymbol < 0 || distanceSymbol >= kDistanceCodes ||
                !m_bits.Read(kDistanceExtra[distanceSymbol], distanceExtra))
                return false;
            if (!Copy(kLengthBase[symbol - 257] + lengthExtra, kDistanceBase[distanceSymbol] + distanceExtra))
                return false;
        }
    }

    // Repeats length bytes from distance back (the copy may overlap what it writes).
    bool Copy(std::size_t length, std::size_t distance)
    {
        // The subtraction cannot wrap, because every append keeps the size within the limit. The
        // distance may reach into bytes the vector held before this stream.
        if (distance > m_out.size() || m_limit - m_out.size() < length)
            return false;
        // Works by index, since push_back may move the storage, and byte by byte, so that a copy
        // can read what it has just written: distance 2 and length 5 after "ab" append "ababa".
        for (std::size_t from = m_out.size() - distance; length; --length)
            m_out.push_back(m_out[from++]);
        return true;
    }

    BitReader& m_bits;
    std::vector<unsigned char>& m_out;
    std::size_t m_limit;
};

} // namespace

bool InflateAppend(const unsigned char* bytes, std::size_t size, std::vector<unsigned char>& out, std::size_t limit)
{
    // The limit is for the whole vector, its earlier contents included; the later subtractions
    // depend on this check.
    if (out.size() > limit)
        return false;
    BitReader bits(bytes, size);
    return Inflater(bits, out, limit).Stream();
}
