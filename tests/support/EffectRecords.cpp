/*
 * Rewrites a compiled effect so that texture elements without an object record get an empty one.
 * It walks the records after the data block, collects the object ids of the texture parameters,
 * strikes out those that have a record and inserts records for the rest. The walk has to pass each
 * variable-length record exactly, because the object records are found only by reaching them.
 */
#include "support/EffectRecords.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

namespace {

// The values of D3DXPC_OBJECT, D3DXPT_TEXTURE and D3DXPT_TEXTURECUBE.
constexpr std::uint32_t kObject = 4, kTexture = 5, kTextureCube = 9;

// Asking for the last of the four bytes makes at() check the whole value: in 8 bytes offset 4
// passes, while offset 5 throws std::out_of_range.
std::uint32_t DwordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, &bytes.at(offset + 3) - 3, 4);
    return value;
}

void SetDwordAt(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    std::memcpy(&bytes.at(offset + 3) - 3, &value, 4);
}

} // namespace

std::vector<std::uint8_t> WithNullTextureRecords(const std::vector<std::uint8_t>& effect)
{
    // The fixed-size records up to the objects: parameters, techniques, passes, states.
    const std::size_t data = 8, dataSize = DwordAt(effect, 4);
    // Offsets in the records count from byte 8, so a data block of 100 bytes puts the first record
    // at 108.
    std::size_t at = data + dataSize;
    const std::uint32_t parameters = DwordAt(effect, at), techniques = DwordAt(effect, at + 4);
    at += 16;
    std::vector<std::uint32_t> textures;
    for (std::uint32_t p = 0; p < parameters; ++p) {
        const std::size_t type = data + DwordAt(effect, at), value = data + DwordAt(effect, at + 4);
        const std::uint32_t kind = DwordAt(effect, type), cls = DwordAt(effect, type + 4);
        // An element count of 0 means no array and counts as one element. The value holds one
        // object id per element.
        if (cls == kObject && kind >= kTexture && kind <= kTextureCube)
            for (std::uint32_t e = 0; e < std::max<std::uint32_t>(DwordAt(effect, type + 16), 1); ++e)
                textures.push_back(DwordAt(effect, value + 4 * e));
        at += 16 + 8 * DwordAt(effect, at + 12);
    }
    for (std::uint32_t t = 0; t < techniques; ++t) {
        const std::uint32_t passes = DwordAt(effect, at + 8);
        at += 12 + 8 * DwordAt(effect, at + 4);
        // A pass with counts 1 and 3 takes 12 + 8 + 48 = 68 bytes.
        for (std::uint32_t p = 0; p < passes; ++p)
            at += 12 + 8 * DwordAt(effect, at + 4) + 16 * DwordAt(effect, at + 8);
    }
    // The position of the object count, kept to raise it later.
    const std::size_t count = at;
    const std::uint32_t objects = DwordAt(effect, count);
    at += 8;
    for (std::uint32_t o = 0; o < objects; ++o) {
        textures.erase(std::remove(textures.begin(), textures.end(), DwordAt(effect, at)), textures.end());
        // Data is padded to four bytes: a length of 5 takes 8, the record 16.
        at += 8 + (DwordAt(effect, at + 4) + 3) / 4 * 4;
    }
    std::vector<std::uint8_t> out(effect.begin(), effect.begin() + static_cast<std::ptrdiff_t>(at));
    SetDwordAt(out, count, objects + static_cast<std::uint32_t>(textures.size()));
    for (std::uint32_t id : textures) {
        // The zeroed second half is the length, 0. The data block before stays in place, so
        // offsets into it still hold.
        out.resize(out.size() + 8, 0);
        SetDwordAt(out, out.size() - 8, id);
    }
    out.insert(out.end(), effect.begin() + static_cast<std::ptrdiff_t>(at), effect.end());
    return out;
}

} // namespace testsupport
