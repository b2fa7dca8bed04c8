#pragma once
// Compiled effects rewritten into the forms the vendor's compiler writes where our packer writes others.
#include <cstdint>
#include <vector>

namespace testsupport {

// The effect with a record of no bytes for every element of a texture parameter that has none, as the compiler
// writes a texture without an initializer.
std::vector<std::uint8_t> WithNullTextureRecords(const std::vector<std::uint8_t>& effect);

} // namespace testsupport
