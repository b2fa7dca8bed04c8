#pragma once
// Saved text records with a mesh block of the test's own, as a project stores it.
#include "support/MemoryWriteStream.h"

#include "text/ZEL_3DTex.h"

#include <cstring>
#include <vector>

namespace texttest {

// The mesh block's offset in a saved "ZEL_3DTex" record (the head, 22 + 4 bytes, and 18 values) and the size of
// the block a text without a mesh saves.
constexpr std::size_t kMeshBlockOffset = 26 + 18 * 4;
constexpr std::size_t kSavedEmptyMeshBlock = 5 * 4;

// The text's saved record with its mesh block replaced by the five head values and the data bytes.
inline std::vector<unsigned char> WithMeshBlock(ZEL_3DTex& text, const std::vector<int>& head,
                                                const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> bytes = testsupport::SaveToBytes(text);
    std::vector<unsigned char> block(head.size() * 4);
    std::memcpy(block.data(), head.data(), block.size());
    block.insert(block.end(), data.begin(), data.end());
    bytes.erase(bytes.begin() + kMeshBlockOffset, bytes.begin() + kMeshBlockOffset + kSavedEmptyMeshBlock);
    bytes.insert(bytes.begin() + kMeshBlockOffset, block.begin(), block.end());
    return bytes;
}

} // namespace texttest
