#pragma once
// Resource pack: a module resource holding the frames of one animated built-in picture, without magic: a uint32
// count and that many float delays, then a uint32 count and that many StoredResource records.
#include "archive/NamedData.h"

#include <cstddef>
#include <vector>

// True, and both vectors replaced, when the whole pack fits in the block. Anything else (a picture resource found in
// place of a pack, a truncated pack) answers false and leaves both vectors empty.
bool ReadResourcePack(const void* block, std::size_t length, std::vector<float>& delays,
                      std::vector<StoredResource>& records);
